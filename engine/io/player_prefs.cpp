// engine/io/player_prefs.cpp
#include "engine/io/player_prefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/io/content.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <fstream>
#endif

namespace rs {
namespace {

using Json = nlohmann::json;

// Far more than any number of whole-number settings the game stores.
constexpr size_t kMaxPrefsBytes = 1u << 20;

struct Store {
    std::mutex mutex;
    std::map<std::string, int> values;
    std::string dir;
    std::string path;  // empty: in memory only
    bool writeFailed = false;  // a write since Open failed (reported once)
};

Store& S() {
    static Store store;
    return store;
}

// In a browser the file system lives in the page's memory and is gone with
// the tab; each stored file is mirrored into the browser's localStorage,
// whose writes are synchronous, so a closed tab loses no stored value. The
// mirror is read back when the file is opened and missing (a new page).
#ifdef __EMSCRIPTEN__
void MirrorToBrowser(const std::string& path, const std::string& data) {
    int ok = EM_ASM_INT(
        {
            try {
                localStorage.setItem("railshot:" + UTF8ToString($0), UTF8ToString($1));
                return 1;
            } catch (e) {
                return 0;
            }
        },
        path.c_str(), data.c_str());
    if (!ok) Log::Error("cannot store settings in the browser's storage for '" + path + "'");
}

void RestoreFromBrowser(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return;
    // wasm32: a pointer fits the int the script returns.
    char* text = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
        {
            var v = null;
            try {
                v = localStorage.getItem("railshot:" + UTF8ToString($0));
            } catch (e) {
            }
            if (v === null) return 0;
            var n = lengthBytesUTF8(v) + 1;
            var p = _malloc(n);
            stringToUTF8(v, p, n);
            return p;
        },
        path.c_str())));
    if (!text) return;
    std::ofstream out(path, std::ios::binary);
    out << text;
    std::free(text);
}
#endif

// Loops because write may take fewer bytes than asked: of 100 bytes with 60 taken, the next call
// starts at offset 60 and asks for 40. A call interrupted by a signal is repeated; on any other
// error the function returns false with errno still set for the caller.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file, flush to disk, rename over the old file, flush the folder
// entry: after a crash the file is either the old one or the new one.
void WriteLocked(Store& s) {
    if (s.path.empty()) return;
    Json j = Json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    std::string data = j.dump(2) + "\n";
    std::string tmp = s.path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), s.path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        // Said once: a run on a full or read-only disk keeps playing, its
        // changes kept in memory, without an error line per coin.
        if (!s.writeFailed)
            Log::Error("cannot store settings in '" + s.path + "': " + std::strerror(err) +
                       " (changes are kept in memory only and are lost at exit)");
        s.writeFailed = true;
        return;
    }
    int dfd = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
#ifdef __EMSCRIPTEN__
    MirrorToBrowser(s.path, data);
#endif
}

// Why the text is not a stored-settings file, or empty when it is one.
std::string Parse(const std::string& text, std::map<std::string, int>& out) {
    Json j;
    try {
        j = ParseJsonText(text, "");
    } catch (const LoadError& e) {
        std::string m = e.what();
        // With an empty display name the parser's message starts with ": ", which is cut off so
        // that the reason fits inside the caller's sentence.
        return m.rfind(": ", 0) == 0 ? m.substr(2) : m;
    }
    if (!j.is_object()) return "expected an object of whole numbers, got " + std::string(j.type_name());
    for (auto& [k, v] : j.items()) {
        // A number written as 3.0 is parsed as floating point and refused here.
        if (!v.is_number_integer())
            return "the value of \"" + ValueExcerpt(k) + "\" is not a whole number";
        // Large unsigned values are caught before the signed conversion: 18446744073709551615
        // would turn into -1 there and pass the range check below. 2147483648 is refused,
        // 2147483647 accepted.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > INT_MAX)
            return "the value of \"" + ValueExcerpt(k) + "\" is out of range";
        long long x = v.get<long long>();
        if (x < INT_MIN || x > INT_MAX) return "the value of \"" + ValueExcerpt(k) + "\" is out of range";
        out[k] = static_cast<int>(x);
    }
    return {};
}

// Temporary files of writes that never finished (the process was killed
// between writing and renaming) are left as prefs.json.tmp-<pid>. Those of
// processes that are gone are removed; a live process may be writing its own.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = "prefs.json.tmp-";
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // Ten digits are enough for the largest id, 2147483647; longer suffixes and those with
        // other characters are not names made by WriteLocked and stay untouched.
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 10)
            continue;
        std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        long pid = std::strtol(digits.c_str(), nullptr, 10);
        if (pid <= 0 || pid > INT_MAX) continue;
        // Signal 0 only asks whether the process exists. ESRCH means it is gone; another error,
        // such as EPERM for another user's process, means it lives and its file stays. A file with
        // our own id is left from an earlier process that had the same number, because Open runs
        // this before it writes anything.
        if (pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

void Traced(const std::string& key, const Json& value) {
    if (Trace::Enabled()) Trace::Emit("prefs", {{"key", key}, {"value", value}});
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The value changes in memory first and stays changed there even if the write fails, which
        // only logs an error.
        s.values[key] = value;
        WriteLocked(s);
    }
    Traced(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Deleting an absent key neither rewrites the file nor emits a trace.
        if (s.values.erase(key) == 0) return;
        WriteLocked(s);
    }
    Traced(key, nullptr);
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::map<std::string, int> old;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The swap empties the store but keeps the old keys, so that each deletion can be traced
        // after the lock is released.
        old.swap(s.values);
        WriteLocked(s);
    }
    for (auto& [k, v] : old) Traced(k, nullptr);
}

void PlayerPrefs::Save() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    WriteLocked(s);
}

bool PlayerPrefs::Open(const std::string& dataDir) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.values.clear();
    s.dir.clear();
    s.path.clear();
    s.writeFailed = false;
    std::string error;
    if (!DataDir::Ensure(dataDir, error)) {
        Log::Error("cannot use the data folder '" + dataDir + "' for stored settings: " + error);
        return false;
    }
    s.dir = dataDir;
    s.path = dataDir + "/prefs.json";
    RemoveStaleTemporaries(dataDir);
#ifdef __EMSCRIPTEN__
    RestoreFromBrowser(s.path);
#endif
    struct stat live {};
    if (::lstat(s.path.c_str(), &live) != 0) return true;  // first run
    std::map<std::string, int> values;
    std::string why;
    if (!S_ISREG(live.st_mode)) {
        why = "not a regular file";
    } else {
        std::string text;
        try {
            text = ReadTextFile(s.path, s.path, kMaxPrefsBytes);
            why = Parse(text, values);
        } catch (const LoadError& e) {
            std::string m = e.what();
            why = m.substr(std::min(m.size(), s.path.size() + 2));
        }
    }
    if (why.empty()) {
        s.values = std::move(values);
        return true;
    }
    std::string aside;
    for (int n = 1;; ++n) {
        aside = s.path + ".corrupt-" + std::to_string(n);
        struct stat st {};
        if (::stat(aside.c_str(), &st) != 0) break;
    }
    if (::rename(s.path.c_str(), aside.c_str()) != 0) {
        Log::Error("stored settings file '" + s.path + "' is corrupt (" + why +
                   ") and could not be moved aside (" + std::strerror(errno) + "); starting with defaults");
        return true;
    }
    Log::Error("stored settings file '" + s.path + "' is corrupt (" + why + "); moved it to '" + aside +
               "' and started with defaults");
    return true;
}

void PlayerPrefs::OpenInMemory() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.values.clear();
    s.dir.clear();
    s.path.clear();
    s.writeFailed = false;
}

const std::string& PlayerPrefs::filePath() { return S().path; }

bool PlayerPrefs::writeFailed() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.writeFailed;
}

nlohmann::json PlayerPrefs::ToJson() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Json j = Json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    return j;
}

namespace DataDir {
namespace {
std::string& Chosen() {
    static std::string dir;
    return dir;
}
}  // namespace

std::string Default() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/railshot";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/railshot";
    // No HOME (a service, a bare container): the home the system records for the user.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return std::string(pw->pw_dir) + "/.local/share/railshot";
    Log::Warning("HOME and XDG_DATA_HOME are unset and the user has no home folder: settings are stored in "
                 "./.railshot (give --data-dir to choose)");
    return ".railshot";
}

const std::string& Get() {
    // The default is worked out on first use and then kept, so later changes to the environment
    // have no effect; setting an empty name brings the default back.
    if (Chosen().empty()) Chosen() = Default();
    return Chosen();
}

void Set(std::string dir) { Chosen() = std::move(dir); }

bool Ensure(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        error = "the folder name is empty";
        return false;
    }
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Each round makes one longer prefix: "/a/b" gives "/a", then "/a/b" when no slash is
        // left. Searching from pos + 1 steps over a leading slash.
        pos = dir.find('/', pos + 1);
        part = dir.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot make '" + part + "': " + std::strerror(errno);
            return false;
        }
    }
    // mkdir also reports EEXIST when a plain file has the name, so the final path is checked to be
    // a folder.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "'" + dir + "' is not a folder";
        return false;
    }
    return true;
}
}  // namespace DataDir

}  // namespace rs
