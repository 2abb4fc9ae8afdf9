// engine/services/analytics.cpp
#include "engine/services/analytics.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/services/data_dir.h"

namespace rs::Analytics {

namespace {

// Appends to analytics.jsonl in the data folder, opening the file for each
// event (a run sends a handful) so every line is on disk at once.
class LocalAnalytics : public Backend {
public:
    void Initialize() override {}
    void ProgressionEvent(Progression status, const std::string& name) override {
        std::string path = services::DataFile("analytics.jsonl");
        // Without a path the event is dropped here with no warning.
        if (path.empty()) return;
        nlohmann::json line = {{"event", "progression"}, {"status", StatusName(status)}, {"name", name}};
        std::error_code ec;
        // The error code form does not throw on a file system error; a missing folder then shows
        // up as a failed stream below.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::ofstream out(path, std::ios::app);
        out << line.dump() << '\n';
        // Flushed before the test, so that a write error still held in the buffer is noticed.
        out.flush();
        if (!out) {
            // Warns once for a path that keeps failing, and again when a different path fails.
            if (failedPath_ != path) Log::Warning("Analytics: cannot write " + path);
            failedPath_ = path;
        }
    }

private:
    std::string failedPath_;
};

struct State {
    std::unique_ptr<Backend> backend = std::make_unique<LocalAnalytics>();
    bool initialized = false;
    std::vector<SentEvent> sent;
};

State& S() {
    // Built on first use, so it is ready even when called during static initialisation.
    static State s;
    return s;
}

}  // namespace

const char* StatusName(Progression status) {
    switch (status) {
        case Progression::Start:
            return "start";
        case Progression::Complete:
            return "complete";
        case Progression::Fail:
            return "fail";
    }
    return "start";
}

void SetBackend(std::unique_ptr<Backend> backend) {
    // Null brings back the local file backend. The initialized flag is left alone, so a backend
    // that needs Initialize must be set before that call.
    S().backend = backend ? std::move(backend) : std::make_unique<LocalAnalytics>();
}

void Initialize() {
    State& s = S();
    if (s.initialized) return;
    // Set first, so a repeated call, even from within the backend, returns at once.
    s.initialized = true;
    s.backend->Initialize();
    Log::Info("Analytics initialized");
}

bool IsInitialized() { return S().initialized; }

void ProgressionEvent(Progression status, const std::string& name) {
    State& s = S();
    if (!s.initialized)
        Log::Warning(std::string("Analytics: progression event ") + StatusName(status) + " \"" + name +
                     "\" sent before the service was initialized; it is kept");
    // The last field marks events sent before Initialize; they are recorded and passed on like the
    // others.
    s.sent.push_back({status, name, !s.initialized});
    s.backend->ProgressionEvent(status, name);
    Trace::Emit("analytics", {{"status", StatusName(status)}, {"name", name}});
}

// A reference to the live list, which grows with later events and is emptied by Reset.
const std::vector<SentEvent>& SentEvents() { return S().sent; }

// Keeps the current backend, whose Initialize runs again on the next Initialize.
void Reset() {
    S().initialized = false;
    S().sent.clear();
}

}  // namespace rs::Analytics
