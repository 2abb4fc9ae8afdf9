// tests/engine/io/bad_data_test.cpp
// Bad data is refused with one short error naming the file (and the line
// where the parser knows it), never a crash, a hang or a silent wrong value:
// numbers too big, nesting too deep, chains of templates, files that are
// not regular files, values beyond a field's maximum or its range, huge
// values in messages, and stored settings that cannot be used.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_dump.h"
#include "engine/io/scene_loader.h"

using namespace rs;
namespace fs = std::filesystem;

namespace {

// A field that sizes memory, with a maximum.
class BadDataPool : public Component {
public:
    int capacity = 8;
    int plain = 0;
    float reach = 0;
    Vec3 at{0, 0, 0};
};

}  // namespace

namespace {
// A component one file may hold only three of.
class BadDataCapped : public Component {};
}  // namespace

RS_COMPONENT(BadDataCapped, "BadDataCapped") { t.mostPerFile(3); }

RS_COMPONENT(BadDataPool, "BadDataPool") {
    t.field("capacity", &BadDataPool::capacity).max(1000).field("plain", &BadDataPool::plain);
    t.field("reach", &BadDataPool::reach).field("at", &BadDataPool::at);
}

namespace {

// Nest(3) is "[[[]]]". The first bracket past a limit of n is at column n + 1, which the expected
// messages rely on.
std::string Nest(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A scene text whose root holds `depth` levels of objects in all.
std::string Chain(size_t depth) {
    // Built from the innermost object outwards: Chain(1) is a root alone, and each pass wraps the
    // text in one more parent, so depth - 1 passes give depth levels.
    std::string s = "{\"name\": \"o\"}";
    for (size_t i = 1; i < depth; ++i) s = "{\"name\": \"o\", \"children\": [" + s + "]}";
    return "{\"format\": \"railshot-scene/1\", \"root\": " + s + "}";
}

// Turns success into the text "(no error)", so that a case that must load and a case that must
// fail can both be checked by comparing strings.
std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Gives each test its own temporary content folder, so that bad files can be written freely. SetUp
// points the Content root there and creates the template cache, and TearDown undoes the shared
// state before it deletes the folder.
class BadDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/railshot-baddata-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ + "/templates/t");
        Content::SetRoot(dir_);
        h_.engine().System<TemplateCache>();
    }
    void TearDown() override {
        Content::SetRoot("");
        // Settings opened by a test refer to this folder, so they are switched to memory before
        // the folder is removed.
        PlayerPrefs::OpenInMemory();
        fs::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // Within this fixture the name means this method, not the exception type. A tree that does
    // load is destroyed at once, so several texts can be tried in one test without objects piling
    // up.
    std::string LoadError(const std::string& text) {
        return ErrorOf([&] {
            GameObject& root = BuildTreeDetached(h_.scene(), ParseJsonText(text, "bad.json"), "bad.json");
            h_.scene().DestroyImmediate(root);
        });
    }
    std::string dir_;
    Harness h_;
};

TEST_F(BadDataTest, JsonTextErrorsNameTheFileAndTheLine) {
    // 1e400 is beyond the largest double, about 1.8e308. In the last row the brackets start at
    // column 20 and the enclosing object already takes one level, so the 1024th bracket is the one
    // too many: 20 + 1023 = 1043. The four brackets inside the text do not count.
    struct Row {
        std::string text;
        std::string error;
    } rows[] = {
        {"{\"a\":\n  1e400}", "x.json: line 2, column 3: number too big: 1e400"},
        {"[1, -1e999]", "x.json: line 1, column 5: number too big: -1e999"},
        {"{\"a\": 1", "x.json: line 1, column 8: syntax error"},
        {Nest(kMaxJsonDepth + 1), "x.json: line 1, column 1025: lists and objects nest deeper than 1024 levels"},
        {"{\"a\": \"[[[[\", \"b\": " + Nest(kMaxJsonDepth + 1) + "}",
         "x.json: line 1, column 1043: lists and objects nest deeper than 1024 levels"},
    };
    for (auto& r : rows) {
        std::string e = ErrorOf([&] { ParseJsonText(r.text, "x.json"); });
        // rfind with position 0 tests for a prefix, which leaves the parser free to add its own
        // wording after the part that matters.
        EXPECT_EQ(e.rfind(r.error, 0), 0u) << e.substr(0, 300);
    }
    // At the limit, and brackets inside texts, are fine.
    EXPECT_NO_THROW(ParseJsonText(Nest(kMaxJsonDepth), "x.json"));
    EXPECT_NO_THROW(ParseJsonText("\"" + std::string(5000, '[') + "\"", "x.json"));
}

TEST_F(BadDataTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    fs::create_directories(dir_ + "/folder.json");
    // 2000 spaces and two braces make the 2002 bytes that the messages below mention.
    Write("big.json", std::string(2000, ' ') + "{}");
    EXPECT_EQ(ErrorOf([] { ReadTextFile("/dev/null", "/dev/null"); }), "/dev/null: cannot read (not a regular file)");
    EXPECT_EQ(ErrorOf([&] { ReadTextFile(dir_ + "/folder.json", "f.json"); }), "f.json: cannot read (it is a folder)");
    // The third argument is the largest size accepted. Without it, as in the last check, the
    // default limit lets the same file through.
    EXPECT_EQ(ErrorOf([&] { ReadTextFile(dir_ + "/big.json", "big.json", 1000); }),
              "big.json: cannot read (2002 bytes; the most is 1000)");
    EXPECT_EQ(ReadTextFile(dir_ + "/big.json", "big.json").size(), 2002u);
}

TEST_F(BadDataTest, ObjectsNestAtMostTheLimit) {
    std::string ok = LoadError(Chain(kMaxObjectDepth));
    EXPECT_EQ(ok, "(no error)");
    std::string e = LoadError(Chain(kMaxObjectDepth + 1));
    EXPECT_NE(e.find("bad.json: "), std::string::npos) << e;
    EXPECT_NE(e.find(": children: objects nest deeper than 256 levels"), std::string::npos) << e;
    // The bound is 300 + 256 * 16 = 4396 characters. The path may grow with depth, but a message
    // that repeated the whole path at each level would be far longer.
    EXPECT_LT(e.size(), 300u + 256u * 16u) << "the path of the deepest object, no more";
}

TEST_F(BadDataTest, TemplateChainsAreCutAtTheLimitAndNameTheTemplateFile) {
    // t/c0 uses t/c1 ... t/c40; the last one is a plain object.
    for (int i = 0; i <= 40; ++i) {
        // Each file refers to the next one, so loading t/c0 needs 40 nested uses, past the limit
        // of 32, and loading t/c20 needs only 20.
        std::string body = i == 40 ? "{\"name\": \"End\"}"
                                   : "{\"name\": \"C\", \"children\": [{\"template\": \"t/c" + std::to_string(i + 1) +
                                         "\"}]}";
        Write("templates/t/c" + std::to_string(i) + ".json", "{\"format\": \"railshot-scene/1\", \"root\": " + body + "}");
    }
    std::string e = ErrorOf([] { TemplateCache::Current().Get("t/c0"); });
    EXPECT_NE(e.find("templates use templates more than 32 levels deep"), std::string::npos) << e;
    // t/c20 was already visited during the failed load of t/c0. That it loads now shows that a
    // failure leaves no half-loaded entry behind that would block a later request.
    EXPECT_EQ(ErrorOf([] { TemplateCache::Current().Get("t/c20"); }), "(no error)") << "20 deep is fine";

    // A bad number inside a template is reported against the template file.
    Write("templates/t/big.json", "{\"format\": \"railshot-scene/1\", \"root\": {\"name\": \"B\", \"layer\": 1e400}}");
    e = LoadError(R"({"format": "railshot-scene/1", "root": {"name": "R", "children": [{"template": "t/big"}]}})");
    // The message starts with the file that holds the mistake and ends with the place that used
    // it, so both ends are checked.
    EXPECT_EQ(e.rfind("content/templates/t/big.json: line 1, column 63: number too big: 1e400", 0), 0u) << e;
    EXPECT_NE(e.find("(used by bad.json: R/children[0]: template)"), std::string::npos) << e;

    // A template that is a folder is not "not found".
    fs::create_directories(dir_ + "/templates/t/dir.json");
    e = LoadError(R"({"format": "railshot-scene/1", "root": {"name": "R", "children": [{"template": "t/dir"}]}})");
    EXPECT_NE(e.find("content/templates/t/dir.json is not a regular file"), std::string::npos) << e;
}

TEST_F(BadDataTest, FieldMaximumsRefuseLargerValuesAndAreDescribed) {
    // Puts the given fields into a scene that is otherwise valid, so that only the field value can
    // cause an error.
    auto scene = [](const std::string& fields) {
        return R"({"format": "railshot-scene/1", "root": {"name": "P", "components": [{"type": "BadDataPool", )" +
               fields + "}]}}";
    };
    EXPECT_EQ(LoadError(scene("\"capacity\": 1000")), "(no error)");
    EXPECT_EQ(LoadError(scene("\"capacity\": 1001")),
              "bad.json: P: BadDataPool.capacity: at most 1000 allowed, got 1001");
    // Whole numbers the field cannot hold are refused, not wrapped.
    for (const char* v : {"2147483648", "-2147483649", "1e300", "18446744073709551615"}) {
        std::string e = LoadError(scene(std::string("\"plain\": ") + v));
        EXPECT_EQ(e.rfind("bad.json: P: BadDataPool.plain: expected a whole number that fits the field", 0), 0u) << e;
    }
    EXPECT_EQ(LoadError(scene("\"plain\": 2147483647")), "(no error)");
    EXPECT_EQ(LoadError(scene("\"plain\": -2147483648")), "(no error)");

    nlohmann::json described = TypeRegistry::Get().Find("BadDataPool")->Describe();
    EXPECT_EQ(described["fields"][0]["max"], 1000);
    EXPECT_FALSE(described["fields"][1].contains("max"));
}

TEST_F(BadDataTest, NumbersBeyondWhatALevelHoldsAreRefusedWithFileObjectAndField) {
    // As floats these read as infinity or beyond anything physics can place.
    struct Row {
        const char* object;  // keys of the root object
        const char* error;   // "(no error)" when accepted
    };
    const Row rows[] = {
        {R"("position": [0, 0, -1e300])",
         "bad.json: P: position: expected a number from -1000000 to 1000000, got -1e+300"},
        {R"("scale": [1e30, 1, 1])", "bad.json: P: scale: expected a number from -1000000 to 1000000, got 1e+30"},
        {R"("rotation": [0, 3.5e38, 0])",
         "bad.json: P: rotation: expected a number from -1000000 to 1000000, got 3.5e+38"},
        {R"("components": [{"type": "BadDataPool", "reach": -3.4e38}])",
         "bad.json: P: BadDataPool.reach: expected a number from -1000000 to 1000000, got -3.4e+38"},
        {R"("components": [{"type": "BadDataPool", "at": [1, 1000000.5, 0]}])",
         "bad.json: P: BadDataPool.at: expected a number from -1000000 to 1000000, got 1000000.5"},
        {R"("position": [0, -1000000, 1000000], "components": [{"type": "BadDataPool", "reach": 1000000}])",
         "(no error)"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(LoadError(std::string(R"({"format": "railshot-scene/1", "root": {"name": "P", )") + r.object + "}}"),
                  r.error)
            << r.object;
}

TEST_F(BadDataTest, AFileHoldingMoreOfACappedComponentThanItsLimitIsRefusedAtTheFirstOnePast) {
    // Template copies count as the file's own: two copies of a template
    // holding two make four.
    Write("templates/t/Pair.json", R"({"format": "railshot-scene/1", "root": {"name": "Pair",
        "components": [{"type": "BadDataCapped"}], "children": [{"name": "Inner", "components": [{"type": "BadDataCapped"}]}]}})");
    auto file = [](const std::string& children) {
        return R"({"format": "railshot-scene/1", "root": {"name": "P", "components": [{"type": "BadDataPool"}], )"
               R"("children": [)" + children + "]}}";
    };
    const std::string capped = R"({"name": "C", "components": [{"type": "BadDataCapped"}, {"type": "BadDataPool"}]})";
    struct Row {
        std::string children;
        const char* error;
    } rows[] = {
        {capped + ", " + capped + ", " + capped, "(no error)"},
        {capped + ", " + capped + ", " + capped + ", " + R"({"name": "D", "components": [{"type": "BadDataCapped"}]})",
         "bad.json: P/D: BadDataCapped: more than 3 BadDataCapped components in one file (template copies included); "
         "this is one too many"},
        {R"({"template": "t/Pair", "name": "A"}, {"template": "t/Pair", "name": "B"})",
         "bad.json: P/B/Inner: BadDataCapped: more than 3 BadDataCapped components in one file (template copies "
         "included); this is one too many"},
        {R"({"template": "t/Pair", "name": "A"}, )" + capped, "(no error)"},
    };
    for (const Row& r : rows) EXPECT_EQ(LoadError(file(r.children)), r.error) << r.children;
    // The template itself, holding two, loads alone.
    EXPECT_NO_THROW(TemplateCache::Current().Get("t/Pair"));
}

TEST_F(BadDataTest, FilesAreWrittenWholeOrNotAtAll) {
    const std::string w = dir_ + "/w";
    fs::create_directory(w);
    std::string path = w + "/out.png";
    EXPECT_EQ(WriteWholeFile(path, "first"), "");
    EXPECT_EQ(ReadTextFile(path, "out"), "first");
    // The temporary file cannot be made (a folder stands in its place): the
    // old file is kept whole and the failure said.
    fs::create_directory(TemporaryFileFor(path));
    EXPECT_EQ(WriteWholeFile(path, "second"), "Is a directory");
    EXPECT_EQ(ReadTextFile(path, "out"), "first");
    fs::remove(TemporaryFileFor(path));
    EXPECT_EQ(WriteWholeFile(w + "/no/such/folder/out.png", "x"), "No such file or directory");
    EXPECT_EQ(WriteWholeFile(w, "x"), "it is a folder");
    // A device is written as it is, never replaced.
    EXPECT_EQ(WriteWholeFile("/dev/null", "x"), "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(WriteWholeFile(path, "third"), "");
    EXPECT_EQ(ReadTextFile(path, "out"), "third");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(w)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.png"});
}

TEST_F(BadDataTest, StreamedFilesAppearAtTheirPathOnlyWhenFinished) {
    const std::string w = dir_ + "/s";
    fs::create_directory(w);
    const std::string path = w + "/trace.jsonl";
    Write("s/trace.jsonl", "old");
    {
        StreamedFile f;
        ASSERT_EQ(f.Open(path), "");
        f.Write("line 1\n");
        f.Write("line 2\n");
        // Written as it goes, but beside the path, which keeps its old file.
        EXPECT_EQ(f.writingTo(), TemporaryFileFor(path));
        EXPECT_EQ(ReadTextFile(f.writingTo(), "t"), "line 1\nline 2\n");
        EXPECT_EQ(ReadTextFile(path, "t"), "old");
        EXPECT_EQ(f.Finish(), "");
        EXPECT_EQ(ReadTextFile(path, "t"), "line 1\nline 2\n");
    }
    {
        StreamedFile f;  // dropped unfinished: the old file stays, nothing beside it
        ASSERT_EQ(f.Open(path), "");
        f.Write("half");
    }
    EXPECT_EQ(ReadTextFile(path, "t"), "line 1\nline 2\n");
    struct Row {
        std::string path;
        bool direct;
        const char* open;    // Open's answer
        const char* finish;  // Finish's answer
    } rows[] = {
        {w, false, "it is a folder", ""},
        {w + "/no/such/t.jsonl", false, "No such file or directory", ""},
        {"/dev/full", false, "", "No space left on device"},  // a device is written as it is
        {"/dev/null", false, "", ""},
    };
    for (const Row& r : rows) {
        StreamedFile f;
        EXPECT_EQ(f.Open(r.path, r.direct), r.open) << r.path;
        f.Write("x");
        EXPECT_EQ(f.Finish(), r.finish) << r.path;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // In place when asked (a reader follows it as it grows).
    StreamedFile live;
    ASSERT_EQ(live.Open(w + "/live.jsonl", true), "");
    live.Write("now");
    EXPECT_EQ(ReadTextFile(w + "/live.jsonl", "t"), "now");
    EXPECT_EQ(live.Finish(), "");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(w)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"live.jsonl", "trace.jsonl"}));
}

TEST_F(BadDataTest, AFailedSettingsWriteIsSaidOnceAndTheValuesStayInMemory) {
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    // Nothing can be written: a folder stands where the temporary file goes.
    fs::create_directory(TemporaryFileFor(dir_ + "/prefs.json"));
    LogCapture log;
    PlayerPrefs::SetInt("CurrentMoney", 10);
    PlayerPrefs::SetInt("CurrentMoney", 20);
    PlayerPrefs::SetInt("SoundOn", 0);
    EXPECT_TRUE(PlayerPrefs::writeFailed());
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 20);
    auto errors = log.Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("cannot store settings in '" + dir_ + "/prefs.json': Is a directory", 0), 0u) << errors[0];
    fs::remove(TemporaryFileFor(dir_ + "/prefs.json"));
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    EXPECT_FALSE(PlayerPrefs::writeFailed());
    PlayerPrefs::OpenInMemory();
}

TEST_F(BadDataTest, LongPathsKeysAndValuesAreCutInTheMiddleWithTheCountLeftOut) {
    // A bad field 256 objects down: the path keeps its start and end.
    std::string e = LoadError([] {
        std::string s = "{\"name\": \"leaf\", \"layer\": 99}";
        for (int i = 1; i < 256; ++i) s = "{\"name\": \"o\", \"children\": [" + s + "]}";
        return "{\"format\": \"railshot-scene/1\", \"root\": " + s + "}";
    }());
    EXPECT_LT(e.size(), 400u) << e;
    EXPECT_EQ(e.rfind("bad.json: o/o/o/", 0), 0u) << e;
    EXPECT_NE(e.find(" characters left out)..."), std::string::npos) << e;
    EXPECT_NE(e.find("o/o/leaf: layer: expected a layer from 0 to 31, got 99"), std::string::npos) << e;
    // A deep "format" value, an empty key, a huge unknown key.
    std::string nested = "\"x\"";
    for (int i = 0; i < 500; ++i) nested = "[" + nested + "]";
    e = LoadError("{\"format\": " + nested + ", \"root\": {\"name\": \"R\"}}");
    EXPECT_LT(e.size(), 200u) << e;
    EXPECT_EQ(e.rfind("bad.json: format: expected \"railshot-scene/1\", got [[[[", 0), 0u) << e;
    e = LoadError(R"({"format": "railshot-scene/1", "root": {"name": "R", "": 1}})");
    EXPECT_EQ(e.rfind("bad.json: root: \"\": unknown key (expected one of:", 0), 0u) << e;
    e = LoadError(R"({"format": "railshot-scene/1", "root": {"name": "R", ")" + std::string(100000, 'k') + "\": 1}}");
    EXPECT_LT(e.size(), 400u) << e.substr(0, 300);
    // Whatever reaches the console stays one line of at most 400 characters.
    EXPECT_EQ(CutMiddle("abcdef", 6), "abcdef");
    std::string cut = CutMiddle(std::string(1000, 'a') + std::string(1000, 'b'), 100);
    EXPECT_EQ(cut.size(), 100u);
    EXPECT_EQ(cut, std::string(34, 'a') + "...(1932 characters left out)..." + std::string(34, 'b'));
}

TEST_F(BadDataTest, BadValuesAreShownAsShortExcerpts) {
    // 1 << 20 is the 1048576 characters that the message has to report while staying under 200
    // characters itself.
    std::string huge(1 << 20, 'x');
    std::string e = LoadError(R"({"format": "railshot-scene/1", "root": {"name": "L", "active": ")" + huge + "\"}}");
    EXPECT_EQ(e.rfind("bad.json: L: active: expected a flag, got a text \"xxxx", 0), 0u) << e.substr(0, 200);
    EXPECT_NE(e.find("(1048576 characters)"), std::string::npos);
    EXPECT_LT(e.size(), 200u);
    std::string many = "[";
    for (int i = 0; i < 5000; ++i) many += (i ? ",1" : "1");
    many += "]";
    e = LoadError(R"({"format": "railshot-scene/1", "root": {"name": "L", "active": )" + many + "}}");
    EXPECT_EQ(e, "bad.json: L: active: expected a flag, got a list [...] (5000 entries)");
    EXPECT_EQ(ValueExcerpt("abc"), "abc");
    // The second argument is how many characters are kept before the text is cut and its full
    // length added.
    EXPECT_EQ(ValueExcerpt(std::string(100, 'a'), 10), "aaaaaaaaaa... (100 characters)");
}

TEST_F(BadDataTest, StoredSettingsThatCannotBeUsedAreMovedAside) {
    // The texts are well-formed JSON by grammar, yet unusable: a number beyond double, a whole
    // number beyond signed 64 bits, and lists nested inside each other.
    const char* rows[] = {"{\"CurrentMoney\": 1e400}", "{\"CurrentMoney\": 18446744073709551615}",
                          "{\"a\": [[[[1]]]]}"};
    int n = 0;
    for (const char* text : rows) {
        ++n;
        Write("prefs.json", text);
        // Made anew for each row, so the count of error lines below covers only this one Open.
        LogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(dir_)) << text;
        // Open still succeeds and starts from empty settings. The refused files stay in the folder
        // under rising numbers, so the second row must yield "-2" and not overwrite the first.
        EXPECT_EQ(PlayerPrefs::ToJson(), nlohmann::json::object()) << text;
        EXPECT_TRUE(fs::exists(dir_ + "/prefs.json.corrupt-" + std::to_string(n))) << text;
        ASSERT_EQ(log.Lines(LogLevel::Error).size(), 1u) << text;
        EXPECT_NE(log.Lines(LogLevel::Error)[0].find("is corrupt ("), std::string::npos);
    }
    // A folder where the file should be is not read as settings either.
    fs::create_directories(dir_ + "/prefs.json");
    // The folder can take this name only because the last bad file was moved away from it.
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    ASSERT_EQ(log.Lines(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Lines(LogLevel::Error)[0].find("is corrupt (not a regular file)"), std::string::npos);
}

TEST_F(BadDataTest, StaleTemporarySettingsFilesAreRemovedAtStart) {
    // A child that exits at once gives the id of a process that is gone.
    pid_t gone = ::fork();
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise run a second time in the child.
    if (gone == 0) ::_exit(0);
    // A failed fork gives -1, which is no usable id. The wait that follows is needed because an
    // ended child keeps its process id until its parent has collected it.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    Write("prefs.json", "{\"CurrentMoney\": 7}");
    Write("prefs.json.tmp-" + std::to_string(gone), "{\"CurrentMoney\": 1}");
    Write("prefs.json.tmp-" + std::to_string(::getppid()), "{}");  // a live writer's
    // The ending is not a process id, so nothing tells whether its writer is gone, and the file
    // has to stay.
    Write("prefs.json.tmp-notanumber", "{}");
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    EXPECT_FALSE(fs::exists(dir_ + "/prefs.json.tmp-" + std::to_string(gone)));
    EXPECT_TRUE(fs::exists(dir_ + "/prefs.json.tmp-" + std::to_string(::getppid())));
    EXPECT_TRUE(fs::exists(dir_ + "/prefs.json.tmp-notanumber"));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 7) << "the live file is kept";
}

}  // namespace
