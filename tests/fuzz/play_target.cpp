// tests/fuzz/play_target.cpp
// A played game. The input is one content file, wrapped:
//   {"file": "templates/levels/Level2.json", "content": {...}}
// naming a level, template, resource, sound or scene of the bundled content
// (or "prefs.json", the stored settings), with the file's JSON (or its raw
// text as a string). It replaces that file in a copy of the bundled content
// (or starts a fresh data folder), then the start scene is played headless
// for a few seconds of game time by the autoplay player, as
// `railshot --headless --autoplay` plays it. A level file is played by
// storing its index as the last level played. A refused file, error lines
// and a failed run are sound results; a crash, a sanitizer report, an
// unexpected exception or a hang is a finding.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/io/content.h"
#include "tests/fuzz/fuzz_target.h"

const char* const kFuzzKind = "play";

namespace {
namespace fs = std::filesystem;

// Game seconds each input is played, at 30 frames a second.
constexpr long kFrames = 150;

struct Folders {
    std::string content;  // a copy of the bundled content
    std::string data;     // the data folder, emptied before each input
};

Folders MakeFolders() {
    rs::Log::SetConsoleEnabled(false);
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string t = (base / "railshot-fuzz-play-XXXXXX").string();
    if (!::mkdtemp(t.data())) FuzzFinding("cannot make a temporary folder");
    Folders f{t + "/content", t + "/data"};
    fs::copy(rs::Content::Root(), f.content, fs::copy_options::recursive);
    fs::create_directories(f.data);
    rs::Content::SetRoot(f.content);
    return f;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A content file the input may replace: relative, inside the folder, one
// that the bundled content has.
bool Replaceable(const std::string& root, const std::string& file) {
    if (file.empty() || file[0] == '/' || file.find("..") != std::string::npos) return false;
    std::error_code ec;
    return fs::is_regular_file(root + "/" + file, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the life of the process: the clean-up at exit still needs it.
    static const Folders& folders = *new Folders(MakeFolders());
    static const bool cleanup = std::atexit([] {
        std::error_code ec;
        fs::remove_all(fs::path(folders.content).parent_path(), ec);
    }) == 0;
    (void)cleanup;

    nlohmann::json input = nlohmann::json::parse(reinterpret_cast<const char*>(data),
                                                 reinterpret_cast<const char*>(data) + size, nullptr, false);
    if (!input.is_object() || !input.contains("file") || !input["file"].is_string() || !input.contains("content"))
        return 0;
    const std::string file = input["file"].get<std::string>();
    const nlohmann::json& content = input["content"];
    std::string text = content.is_string() ? content.get<std::string>()
                                           : content.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::error_code ec;
    for (auto& e : fs::directory_iterator(folders.data, ec)) fs::remove_all(e.path(), ec);
    std::string replaced, original;
    if (file == "prefs.json") {
        WriteAll(folders.data + "/prefs.json", text);
    } else if (Replaceable(folders.content, file)) {
        replaced = folders.content + "/" + file;
        original = ReadAll(replaced);
        WriteAll(replaced, text);
        // A level is played from a fresh start by storing it as the last level played.
        const std::string levels = "templates/levels/Level";
        if (file.rfind(levels, 0) == 0) {
            int n = std::atoi(file.c_str() + levels.size());
            if (n >= 1) WriteAll(folders.data + "/prefs.json", "{\"LastLevelIndex\": " + std::to_string(n - 1) + "}");
        }
    } else {
        return 0;
    }

    rs::RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.dataDir = folders.data;
    o.seed = 1;
    o.seedGiven = true;
    o.fixedDt = 1.0f / 30.0f;
    o.frames = kFrames;
    try {
        int status = rs::app::RunGame(o);
        if (std::getenv("RAILSHOT_FUZZ_VERBOSE"))  // one line per input: the file replaced, the run's status
            std::fprintf(stderr, "railshot-fuzz play: %s: exit %d\n", file.c_str(), status);
    } catch (const std::exception& e) {
        FuzzFinding(e.what());
    }
    // A kill or Ctrl-C ends the run it interrupted; then the process ends by it.
    if (int sig = rs::app::InterruptedBy()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    rs::Log::SetConsoleEnabled(false);
    if (!replaced.empty()) WriteAll(replaced, original);
    return 0;
}
