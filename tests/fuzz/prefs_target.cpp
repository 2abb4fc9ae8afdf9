// tests/fuzz/prefs_target.cpp
// The stored settings file: whatever prefs.json holds, opening the store
// keeps it (a good file) or moves it aside (a bad one), and the store then
// writes a file that reads back the same.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/io/player_prefs.h"
#include "tests/fuzz/fuzz_target.h"

const char* const kFuzzKind = "prefs";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    // Kept for the life of the process: the clean-up at exit still needs it.
    static const std::string& dir = *new std::string([] {
        rs::Log::SetConsoleEnabled(false);
        // Memory-backed when the system has it: every stored change is flushed to disk.
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string t = (base / "railshot-fuzz-prefs-XXXXXX").string();
        if (!::mkdtemp(t.data())) FuzzFinding("cannot make a temporary folder");
        return t;
    }());
    static const bool cleanup = std::atexit([] {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }) == 0;
    (void)cleanup;
    {
        std::ofstream out(dir + "/prefs.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (!rs::PlayerPrefs::Open(dir)) FuzzFinding("the data folder could not be opened");
    nlohmann::json before = rs::PlayerPrefs::ToJson();
    rs::PlayerPrefs::SetInt("FuzzKey", 1);
    rs::PlayerPrefs::DeleteKey("FuzzKey");
    if (!rs::PlayerPrefs::Open(dir)) FuzzFinding("the data folder could not be opened again");
    if (rs::PlayerPrefs::ToJson() != before) FuzzFinding("the stored settings did not read back the same");
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename() != "prefs.json") fs::remove(e.path(), ec);
    return 0;
}
