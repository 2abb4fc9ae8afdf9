// tests/fuzz/driver.cpp
// The seeded mutation driver, linked with one target when libFuzzer is not
// used. Each run takes a seed file, changes it a few times and hands the
// result to the target:
//   structural  the seed read as JSON; a random value replaced, a field of a
//               registered type (from the field table, as --list-components
//               shows it) given a well-typed edge value or a value of the
//               wrong kind, a component added, objects nested or copied;
//   byte-level  bytes flipped, inserted, deleted or repeated, and tokens
//               spliced in (huge numbers, brackets, quotes).
// The same seed number gives the same inputs. An input that crashes, trips
// a sanitizer or runs longer than the hang limit is written to the findings
// folder before the process ends.
//
//   railshot_fuzz_<target> [--runs N] [--seed S] [--hang-seconds T]
//                          [--findings DIR] SEED_FILE_OR_FOLDER...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/scene_dump.h"
#include "tests/fuzz/fuzz_target.h"

// Present only in sanitizer builds: called before a sanitizer ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The input being run, kept where a signal handler can reach it.
std::string g_current;
// Empty until main has made the findings folder; until then SaveCurrent does nothing.
std::string g_findingPath;

// Runs inside signal handlers and the sanitizer's death callback, so it keeps to open, write and
// close and allocates nothing: the heap may be broken or locked at that moment.
void SaveCurrent() {
    if (g_findingPath.empty()) return;
    // O_TRUNC lets a second save in the same process, or a later run with the same kind and seed,
    // replace the earlier file.
    int fd = ::open(g_findingPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < g_current.size()) {
        // write may take only part of the data, so the loop goes on from the bytes done; an error
        // or a zero count ends it with what was written so far.
        ssize_t n = ::write(fd, g_current.data() + done, g_current.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    const char msg[] = "railshot-fuzz: the input was saved as a finding\n";
    [[maybe_unused]] ssize_t w = ::write(2, msg, sizeof msg - 1);
}

// Runs when the alarm set by runOne expires. The process leaves through _exit, which skips
// destructors and atexit handlers, since the interrupted code may hold locks they need.
void OnHang(int) {
    const char msg[] = "railshot-fuzz: hang: one input ran past the limit\n";
    [[maybe_unused]] ssize_t w = ::write(2, msg, sizeof msg - 1);
    SaveCurrent();
    ::_exit(3);
}

// Saves first, then restores the default action and raises the same signal, so the process still
// ends by that signal and the caller sees it in the exit status.
void OnCrash(int sig) {
    SaveCurrent();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The type member is the field's description as DescribeRegisteredTypes gives it; Typed reads its
// "type", "values", "of" and "fields" keys.
struct FieldInfo {
    std::string name;
    Json type;
};
struct TypeEntry {
    std::string name;
    std::vector<FieldInfo> fields;
};

// Makes changed inputs from seed texts. The field table is copied once at construction, and the
// random choices all come from rng_, so the same seed, kind and sequence of calls give the same
// outputs.
class Mutator {
public:
    Mutator(uint32_t seed, std::string kind) : rng_(seed), kind_(std::move(kind)) {
        Json all = rs::DescribeRegisteredTypes();
        for (const char* group : {"components", "assets", "records"})
            for (auto& t : all[group]) {
                TypeEntry e{t["name"].get<std::string>(), {}};
                for (auto& f : t["fields"]) e.fields.push_back({f["name"].get<std::string>(), f["type"]});
                (std::string(group) == "components" ? components_ : std::string(group) == "assets" ? assets_ : records_)
                    .push_back(std::move(e));
            }
    }

    // Applies one to four rounds, each to the result of the round before. Once a byte round has
    // broken the JSON, later tree rounds fail to parse and fall back to Bytes.
    std::string Mutate(const std::string& seed) {
        std::string text = seed;
        int rounds = 1 + Below(4);
        for (int r = 0; r < rounds; ++r) {
            // Below(3) is 0, 1 or 2, so about two rounds in three try the tree and one goes
            // straight to bytes.
            if (Below(3) != 0) {
                // Only seeds the loaders would read as JSON at all (not too deep for the
                // recursive walks below) are changed as trees.
                Json j;
                bool parsed = true;
                try {
                    j = rs::ParseJsonText(text, "seed");
                } catch (const rs::LoadError&) {
                    parsed = false;
                }
                if (parsed) {
                    Structural(j);
                    // An indent of -1 writes one line, 1 writes an indented tree. The replace
                    // handler is needed because Odd can put invalid UTF-8 into a string, on which
                    // the default strict handler would throw.
                    text = j.dump(Below(2) ? -1 : 1, ' ', false, Json::error_handler_t::replace);
                    continue;
                }
            }
            Bytes(text);
        }
        // Repeated subtrees and inserts can grow the text past the limit; the cut may fall in the
        // middle of a token.
        if (text.size() > kMaxLen) text.resize(kMaxLen);
        return text;
    }

private:
    static constexpr size_t kMaxLen = 1 << 20;

    // Gives 0 to n-1, and 0 without a draw when n is 1 or less. Plain modulo on mt19937 output is
    // the same with every standard library, which the standard distributions do not promise.
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    // The vector must not be empty, as index 0 would be read anyway. The result refers into v, so
    // a caller passing a temporary must copy the value within the same expression.
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(Below(static_cast<int>(v.size())))]; }

    // Values of the wrong kind or at the edges, for any slot.
    Json Odd() {
        // The numbers sit on and just past the int, 32-bit and 64-bit limits; 3.5e38 fits a double
        // but not a float. The two-byte string is invalid UTF-8.
        static const std::vector<Json> pool = {
            nullptr, true, false, 0, -1, 1, 2147483647, -2147483648LL, 2147483648LL, 4294967296LL,
            9223372036854775807LL, 18446744073709551615ULL, 1.5, -0.0, 1e38, 3.5e38, 1e308, -1e308, "", "x",
            "..", "../scenes/demo", "/etc/passwd", std::string(300, 'a'), "\xC3\x28", Json::array(),
            Json::array({1}), Json::array({1, 2, 3, 4, 5}), Json::array({"a", nullptr}), Json::object(),
            Json{{"ref", "."}}, Json{{"ref", "nope/none"}}, Json{{"template", "../x"}}, Json{{"template", "ui/GetMoney"}},
            Json{{"asset", "DemoTuning"}}, Json{{"asset", "nothing"}}, Json{{"ref", "."}, {"path", "x"}}};
        return Pick(pool);
    }

    // A value that fits the field's kind, often at an edge.
    Json Typed(const Json& type) {
        // A description without a "type" gives an empty kind, which matches no branch and ends in
        // Odd.
        std::string t = type.value("type", "");
        // One value in four ignores the kind on purpose, at each level of a nested list or record
        // too.
        if (Below(4) == 0) return Odd();
        if (t == "int") return Pick(std::vector<Json>{0, -1, 1, 3, 100, 100000, 100001, 2147483647, -2147483648LL});
        if (t == "float") return Pick(std::vector<Json>{0.0, -1.0, 0.001, 1e9, -1e9, 3.4e38, 1e-45});
        if (t == "bool") return Below(2) == 0;
        if (t == "string") return Pick(std::vector<Json>{"", "Player", "Untagged", std::string(2000, 'z')});
        if (t == "enum" && type.contains("values") && !type["values"].empty())
            return Below(2) ? Json(Pick(type["values"].get<std::vector<Json>>())["name"]) : Json("NoSuchValue");
        // rfind from position 0 is a prefix test, so any kind starting with "vec" matches. The
        // array has four elements whatever the kind, the first between -50 and 49.
        if (t.rfind("vec", 0) == 0 || t == "color" || t == "quat")
            return Json::array({Below(100) - 50, 1e30, -0.5, 1});
        if (t == "list") {
            Json l = Json::array();
            int n = Below(4);
            // Zero to three elements, each drawn anew from the "of" description; without one, the
            // empty object makes each element an Odd value.
            for (int i = 0; i < n; ++i) l.push_back(Typed(type.value("of", Json::object())));
            return l;
        }
        if (t == "ref") return Below(2) ? Json{{"ref", "."}} : Json{{"ref", "Missing"}};
        if (t == "asset") return Json{{"asset", Below(2) ? "DemoTuning" : "DataGameMain"}};
        // Each field is kept about half the time, so records with missing fields and empty records
        // come up as well.
        if (t == "record" && type.contains("fields")) {
            Json r = Json::object();
            for (auto& f : type["fields"])
                if (Below(2)) r[f["name"].get<std::string>()] = Typed(f["type"]);
            return r;
        }
        return Odd();
    }

    // Every value of the tree, for picking one.
    static void Collect(Json& j, std::vector<Json*>& out) {
        // Parents come before their children and the root is first, so the list is never empty.
        // The pointers hold only until the tree is reshaped, which is why Structural makes one
        // change per call.
        out.push_back(&j);
        if (j.is_structured())
            for (auto& v : j) Collect(v, out);
    }

    // Needs at least one registered component type. Each field is set about one time in three, the
    // others are left out.
    Json Component() {
        const TypeEntry& t = Pick(components_);
        Json c{{"type", t.name}};
        for (auto& f : t.fields)
            if (Below(3) == 0) c[f.name] = Typed(f.type);
        return c;
    }

    // The depth bounds the recursion: Object(3) nests at most four objects, each further level
    // having an even chance, and Object(0) has no children.
    Json Object(int depth) {
        Json o{{"name", "n" + std::to_string(Below(1000))}};
        if (Below(2)) o["components"] = Json::array({Component()});
        if (depth > 0 && Below(2)) o["children"] = Json::array({Object(depth - 1)});
        // "fuzz/input" is the name under which the template target stores its own input, so there
        // a template can refer to itself.
        if (Below(6) == 0) o["template"] = Pick(std::vector<std::string>{"ui/GetMoney", "enemies/EnemyPistol", "fuzz/input"});
        return o;
    }

    // Makes at most one change: picks one value of the tree, which may be the root, and one of
    // seven kinds of change. Some kinds leave the tree as it is when the picked value has the
    // wrong shape.
    void Structural(Json& j) {
        std::vector<Json*> all;
        Collect(j, all);
        Json& at = *Pick(all);
        switch (Below(7)) {
            case 0: at = Odd(); break;
            // The value picked above is used only when no object has a string "type"; otherwise
            // one of the typed objects is picked.
            case 1: {  // a field of a registered type with a fitting or wrong value
                std::vector<Json*> typed;
                for (Json* v : all)
                    if (v->is_object() && v->contains("type") && (*v)["type"].is_string()) typed.push_back(v);
                if (typed.empty()) {
                    at = Odd();
                    break;
                }
                Json& c = *Pick(typed);
                std::string name = c["type"].get<std::string>();
                // The lists are searched in this order and the first type of that name with fields
                // wins.
                for (auto* list : {&components_, &assets_, &records_})
                    for (auto& t : *list)
                        if (t.name == name && !t.fields.empty()) {
                            const FieldInfo& f = Pick(t.fields);
                            c[f.name] = Typed(f.type);
                            return;
                        }
                // Reached when the name is unregistered or its type has no fields: the object
                // becomes some registered component but keeps its other keys.
                c["type"] = Pick(components_).name;
                break;
            }
            case 2:  // a component or an object added
                // An array gains one element; an object has any "components" it held replaced.
                if (at.is_array()) at.push_back(Below(2) ? Component() : Object(3));
                else if (at.is_object()) at["components"] = Json::array({Component()});
                break;
            case 3: {  // nested deeply
                Json nest = Object(0);
                // Half the time 0 to 39 levels, otherwise 200 to 399, to try both moderate and
                // very deep nesting.
                int depth = Below(2) ? Below(40) : 200 + Below(200);
                for (int i = 0; i < depth; ++i) nest = Json{{"name", "d"}, {"children", Json::array({nest})}};
                at = nest;
                break;
            }
            case 4:  // a subtree repeated
                if (at.is_array() && !at.empty()) {
                    // Taken by value first, because push_back may move the array's elements while
                    // it grows. One to twenty copies are added.
                    Json copy = at[0];
                    int n = 1 + Below(20);
                    for (int i = 0; i < n; ++i) at.push_back(copy);
                }
                break;
            case 5:  // a key removed
                // nlohmann's default objects keep their keys sorted, so the first key in that
                // order goes, not the first in the file.
                if (at.is_object() && !at.empty()) at.erase(at.begin());
                break;
            default:
                // The last kind of change depends on the target: an input event replaces the
                // picked value, while the other branches set one key and need an object.
                if (kind_ == "input") {
                    at = Json{{"t", Below(2) ? Json(Below(5)) : Odd()},
                              {"pointer", Pick(std::vector<Json>{"down", "move", "up", "press"})},
                              {"x", Below(2) ? Json(Below(600)) : Odd()},
                              {"y", Below(2) ? Json(Below(900)) : Odd()}};
                } else if (kind_ == "prefs") {
                    if (at.is_object()) at["CurrentLevelCount"] = Odd();
                } else if (at.is_object()) {
                    at[Pick(std::vector<std::string>{"override", "active", "layer", "position", "template", "format"})] =
                        Odd();
                }
        }
    }

    void Bytes(std::string& s) {
        // std::string(1, '\0') is a single zero byte; the plain literal "\0" would give an empty
        // string.
        static const std::vector<std::string> tokens = {
            "1e400", "-1e400", "99999999999999999999999", "[", "]", "{", "}", "\"", "\\", ",", ":", "null",
            "-", "0x10", "\xff\xfe", std::string(1, '\0'), "[[[[[[[[[[[[[[[[", "\\u0000", "\\ud800", "NaN"};
        // The position may equal the size, so that inserts can append; the cases that read or
        // remove bytes check for it.
        size_t pos = s.empty() ? 0 : static_cast<size_t>(Below(static_cast<int>(s.size()) + 1));
        switch (Below(5)) {
            case 0:
                // Flips exactly one of the byte's eight bits.
                if (!s.empty() && pos < s.size()) s[pos] = static_cast<char>(s[pos] ^ (1 << Below(8)));
                break;
            case 1: s.insert(pos, Pick(tokens)); break;
            case 2:
                if (pos < s.size()) s.erase(pos, static_cast<size_t>(1 + Below(16)));
                break;
            case 3:
                if (pos < s.size()) {
                    // One to 64 bytes, shortened at the end of the text and put in front of
                    // themselves: "abc" becomes "abcabc".
                    std::string chunk = s.substr(pos, static_cast<size_t>(1 + Below(64)));
                    s.insert(pos, chunk);
                }
                break;
            default: s.insert(pos, 1, static_cast<char>(Below(256))); break;
        }
    }

    // One stream feeds all choices, so adding or removing a single draw changes every later input
    // of a given seed.
    std::mt19937 rng_;
    std::string kind_;
    std::vector<TypeEntry> components_, assets_, records_;
};

// Folders are searched through all levels for .json files, while a file named directly is taken
// whatever its extension. A path that is neither is skipped without a message.
std::vector<std::string> ReadSeeds(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const auto& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());  // the same order on every machine
    std::vector<std::string> seeds;
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Files over 1 MiB, the size Mutate cuts its results to, are left out.
        if (text.size() <= (1u << 20)) seeds.push_back(std::move(text));
    }
    // Keeps the list non-empty: main takes a remainder by its size.
    if (seeds.empty()) seeds.push_back("{}");
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1000;
    uint32_t seed = 1;
    unsigned hangSeconds = 20;
    std::string findings = ".";
    std::vector<std::string> seedPaths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the option's value, so the loop does not read it again as a seed path. A
        // missing value ends the process with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "railshot-fuzz: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Text that is not a number parses as 0, so "--runs abc" runs the seeds alone.
        if (a == "--runs") runs = std::strtol(value().c_str(), nullptr, 10);
        else if (a == "--seed") seed = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        else if (a == "--hang-seconds") hangSeconds = static_cast<unsigned>(std::strtoul(value().c_str(), nullptr, 10));
        else if (a == "--findings") findings = value();
        else seedPaths.push_back(a);
    }
    rs::Log::SetConsoleEnabled(false);
    std::vector<std::string> seeds = ReadSeeds(seedPaths);
    Mutator mutator(seed, kFuzzKind);
    // A generator apart from the mutator's, so choosing seed files takes no draws from it; the XOR
    // makes the two start from different states.
    std::mt19937 pick(seed ^ 0x9e3779b9u);

    // Must come before any input runs, since SaveCurrent creates the file but not its folder.
    fs::create_directories(findings);
    // With the defaults and the kind "scene" the path is "./scene-seed1.finding". Built here
    // because a signal handler should not allocate.
    g_findingPath = findings + "/" + kFuzzKind + "-seed" + std::to_string(seed) + ".finding";
    ::signal(SIGALRM, OnHang);
    // SIGABRT also covers FuzzFinding, which aborts, and an exception that escapes the target.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, OnCrash);
    // The symbol is weak, so its address is null in a build without a sanitizer and the call is
    // skipped.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(SaveCurrent);

    // The seeds themselves first, unchanged: each must pass as it is.
    double slowest = 0;
    // Runs one input under the alarm and keeps the longest time. A limit of 0 seconds means no
    // limit, as alarm(0) sets none.
    auto runOne = [&](const std::string& input) {
        // Stored before the alarm and the call, so that the handlers find the input that is about
        // to run.
        g_current = input;
        ::alarm(hangSeconds);
        auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ::alarm(0);
        slowest = std::max(slowest, ms);
    };
    for (const auto& s : seeds) runOne(s);
    for (long n = 0; n < runs; ++n) runOne(mutator.Mutate(seeds[pick() % seeds.size()]));
    // The zero counts can be constants: a crash or a hang ends the process before this line.
    std::printf("railshot-fuzz %s: %zu seeds, %ld mutated inputs (seed %u), 0 crashes, 0 hangs, slowest %.1f ms\n",
                kFuzzKind, seeds.size(), runs, seed, slowest);
    return 0;
}
