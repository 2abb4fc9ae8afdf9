// tests/engine/services/services_fixture.h
// A fresh data folder per test, the services forgotten, the attribution
// setting cleared, and the log and the trace captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/services/analytics.h"
#include "engine/services/attribution.h"
#include "engine/services/data_dir.h"
#include "engine/services/social.h"

namespace rs::test {

// Gives each test its own data folder and returns the services to a known state, since their
// static functions keep state from one test to the next. The constructor sets up and the
// destructor undoes it. Tests then act on the services and compare the files in dir_, the log
// lines in log_ and the events in trace_.
class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() {
        Log::SetConsoleEnabled(false);
        static int counter = 0;
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one program.
        dir_ = std::filesystem::temp_directory_path() /
               ("railshot_services_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        services::SetDataDir(dir_.string());
        services::ResetAll();
        Analytics::SetBackend(nullptr);
        Attribution::SetBackend(nullptr);
        Social::SetBackend(nullptr);
        ::unsetenv("RAILSHOT_ATTRIBUTION_KEY");
        Trace::SetSink([this](std::string_view kind, nlohmann::json fields) {
            trace_.push_back({{"kind", std::string(kind)}, {"fields", std::move(fields)}});
        });
    }
    ~ServicesTest() override {
        // The sink holds this, so it must go before trace_ is destroyed, which happens after this
        // body.
        Trace::SetSink({});
        ::unsetenv("RAILSHOT_ATTRIBUTION_KEY");
        services::ResetAll();
        services::SetDataDir({});
        std::error_code ec;
        // The error_code form reports a failure instead of throwing, as a destructor must not
        // throw.
        std::filesystem::remove_all(dir_, ec);
        Log::SetConsoleEnabled(true);
    }

    // A missing file gives an empty list, the same as an empty file.
    std::vector<std::string> ReadLines(const std::string& file) const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / file);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void WriteFile(const std::string& file, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is written before
        // the caller goes on. Earlier content is replaced.
        std::ofstream(dir_ / file) << text;
    }
    // Every log line and trace event as text, to search for what must not
    // be there.
    std::string Everything() const {
        std::string all;
        for (auto& r : log_.Records()) all += r.text + "\n";
        for (auto& t : trace_) all += t.dump() + "\n";
        return all;
    }

    std::filesystem::path dir_;
    LogCapture log_;
    std::vector<nlohmann::json> trace_;
};

}  // namespace rs::test
