// tests/engine/io/prefs_test.cpp
// Stored settings: read with a default, write, delete, written through to
// the data folder at once (a kill -9 right after a write keeps it), a corrupt
// file moved aside with defaults used, and every write traced.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/io/player_prefs.h"

using namespace rs;
namespace fs = std::filesystem;

namespace {

// Drives the settings store against a new temporary folder for each test, then checks it three
// ways: through its own getters, through the raw bytes on disk, and through its log and trace
// output. PlayerPrefs, Trace and Log are used through static calls, so their state outlives a
// fixture and TearDown has to put it back. Several tests switch the store between folder and
// memory to prove that a value comes from the file rather than from what was already loaded. The
// last test needs no folder and works on environment variables instead.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // is copied into dir_ only afterwards.
        char tmpl[] = "/tmp/railshot-prefs-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        Log::SetConsoleEnabled(false);
    }
    void TearDown() override {
        // Detach the store before the folder is removed. The trace sink goes too, because
        // WritesAreTraced installs one that refers to a local of its test body.
        PlayerPrefs::OpenInMemory();
        Trace::SetSink({});
        Log::SetConsoleEnabled(true);
        fs::remove_all(dir_);
    }
    // Returns the whole file byte for byte; a file that cannot be opened gives an empty string.
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces any earlier content. The temporary stream is closed at the end of the statement, so
    // the text is on disk before the next call.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
    std::string dir_;
};

TEST_F(PrefsTest, ReadWriteDeleteInMemory) {
    PlayerPrefs::OpenInMemory();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney", 7), 7);
    // Reading with a default does not store that default, so the key is still absent after both
    // reads.
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentMoney"));
    PlayerPrefs::SetInt("CurrentMoney", 15);
    PlayerPrefs::SetInt("LastLevelIndex", -2);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney", 7), 15);
    EXPECT_TRUE(PlayerPrefs::HasKey("CurrentMoney"));
    PlayerPrefs::DeleteKey("CurrentMoney");
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentMoney"));
    EXPECT_EQ(PlayerPrefs::ToJson(), (nlohmann::json{{"LastLevelIndex", -2}}));
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(PlayerPrefs::ToJson(), nlohmann::json::object());
    // An empty path is how the store shows that no file is behind it.
    EXPECT_TRUE(PlayerPrefs::filePath().empty());
}

TEST_F(PrefsTest, EveryChangeIsWrittenThroughAndSurvivesReopening) {
    std::string sub = dir_ + "/nested/data";
    ASSERT_TRUE(PlayerPrefs::Open(sub));  // the folder is made
    EXPECT_EQ(PlayerPrefs::filePath(), sub + "/prefs.json");
    PlayerPrefs::SetInt("CurrentLevelCount", 3);
    // Read the file while the store is still open: the value must be there without a close or a
    // save call.
    EXPECT_EQ(nlohmann::json::parse(Read("nested/data/prefs.json")),
              (nlohmann::json{{"CurrentLevelCount", 3}}));
    PlayerPrefs::SetInt("currentLevel", 9);
    PlayerPrefs::DeleteKey("currentLevel");
    // Going to memory drops the loaded values, so the 3 found after reopening can only come from
    // the file, and the deleted key must be gone from there as well.
    PlayerPrefs::OpenInMemory();
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLevelCount"));
    ASSERT_TRUE(PlayerPrefs::Open(sub));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), 3);
    EXPECT_FALSE(PlayerPrefs::HasKey("currentLevel"));
    // No temporary files are left behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(sub)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(PrefsTest, AValueSurvivesKillRightAfterTheWrite) {
    // The child changes only its own copy of the process memory. The parent can see 1234 solely
    // through the file in the shared folder.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlayerPrefs::Open(dir_);
        PlayerPrefs::SetInt("CurrentMoney", 1234);
        ::raise(SIGKILL);  // no exit handlers, no destructors, no flush
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by signal shows that the child was stopped by the kill and did not reach its normal
    // exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 1234);
}

TEST_F(PrefsTest, ACorruptFileIsMovedAsideAndDefaultsAreUsed) {
    // Each row pairs the file's text with the start of the reason the log must give. The first
    // text is 18 characters long, so the missing brace is reported at column 19; 99999999999 is
    // whole but far above the 32-bit limit of 2147483647.
    struct Row {
        const char* text;
        const char* why;
    } rows[] = {
        {"{\"CurrentMoney\": 5", "line 1, column 19: syntax error"},
        {"[1, 2]", "expected an object of whole numbers, got array"},
        {"{\"CurrentMoney\": \"five\"}", "the value of \"CurrentMoney\" is not a whole number"},
        {"{\"CurrentMoney\": 99999999999}", "the value of \"CurrentMoney\" is out of range"},
        {"", "line 1, column 1: syntax error"},
    };
    // The folder is not cleared between rows, so the files moved aside pile up and their suffix
    // runs from corrupt-1 to corrupt-5 in step with n.
    int n = 0;
    for (auto& r : rows) {
        ++n;
        Write("prefs.json", r.text);
        // A new capture for each row, so the count of one error below belongs to this row alone.
        LogCapture log;
        // A corrupt file is not a failed open: the store still uses the folder, with no values.
        ASSERT_TRUE(PlayerPrefs::Open(dir_));
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney", -1), -1) << r.text;
        std::string aside = dir_ + "/prefs.json.corrupt-" + std::to_string(n);
        EXPECT_EQ(Read("prefs.json.corrupt-" + std::to_string(n)), r.text) << "kept as it was";
        // Opening does not write a replacement; the file returns with the first change.
        EXPECT_FALSE(fs::exists(dir_ + "/prefs.json"));
        ASSERT_EQ(log.Lines(LogLevel::Error).size(), 1u);
        std::string line = log.Lines(LogLevel::Error)[0];
        // rfind with position 0 tests for a prefix, so more detail from the parser may follow the
        // given reason.
        EXPECT_EQ(line.rfind("stored settings file '" + dir_ + "/prefs.json' is corrupt (" + r.why, 0), 0u)
            << line;
        EXPECT_NE(line.find("moved it to '" + aside + "' and started with defaults"), std::string::npos)
            << line;
    }
    // Writing afterwards makes a good file again.
    PlayerPrefs::SetInt("CurrentMoney", 1);
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 1);
}

TEST_F(PrefsTest, WritesAreTraced) {
    std::vector<nlohmann::json> lines;
    // The kind is folded into the fields so that each trace line can be compared as one JSON
    // value.
    Trace::SetSink([&](std::string_view kind, nlohmann::json f) {
        f["kind"] = kind;
        lines.push_back(f);
    });
    ASSERT_TRUE(PlayerPrefs::Open(dir_));
    PlayerPrefs::SetInt("CurrentMoney", 10);
    PlayerPrefs::DeleteKey("CurrentMoney");
    PlayerPrefs::DeleteKey("CurrentMoney");  // nothing to delete: no write
    PlayerPrefs::SetInt("A", 1);
    PlayerPrefs::SetInt("B", 2);
    PlayerPrefs::DeleteAll();
    using J = nlohmann::json;
    // A deletion is traced as a null value, and DeleteAll gives one such line per key it held,
    // here A and then B. Opening the store adds no line.
    std::vector<J> expected = {
        {{"kind", "prefs"}, {"key", "CurrentMoney"}, {"value", 10}},
        {{"kind", "prefs"}, {"key", "CurrentMoney"}, {"value", nullptr}},
        {{"kind", "prefs"}, {"key", "A"}, {"value", 1}},
        {{"kind", "prefs"}, {"key", "B"}, {"value", 2}},
        {{"kind", "prefs"}, {"key", "A"}, {"value", nullptr}},
        {{"kind", "prefs"}, {"key", "B"}, {"value", nullptr}},
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(PrefsTest, AFolderThatCannotBeMadeLeavesTheStoreInMemory) {
    // A plain file stands where a parent folder is needed, so the folder below it cannot be
    // created.
    Write("file", "x");
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(dir_ + "/file/sub"));
    EXPECT_TRUE(PlayerPrefs::filePath().empty());
    EXPECT_EQ(log.Lines(LogLevel::Error).size(), 1u);
    PlayerPrefs::SetInt("A", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("A"), 1);
}

TEST(DataDirTest, DefaultFollowsXdgThenHome) {
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(DataDir::Default(), "/data/x/railshot");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(DataDir::Default(), "/home/p/.local/share/railshot");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataDir::Default(), "/home/p/.local/share/railshot");
    // Neither set (a service, a bare container): the home the system records
    // for the user, never the folder the command happens to run in.
    ::unsetenv("HOME");
    const passwd* pw = ::getpwuid(::getuid());
    if (pw && pw->pw_dir && *pw->pw_dir == '/')
        EXPECT_EQ(DataDir::Default(), std::string(pw->pw_dir) + "/.local/share/railshot");
    else
        EXPECT_EQ(DataDir::Default(), ".railshot");
    if (oldXdg.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    ::setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
