// tests/engine/services/analytics_test.cpp
// Progression events: one JSON line each in analytics.jsonl, in order, and
// one "analytics" trace event each; early events warned about and kept.
#include <gtest/gtest.h>

#include "tests/engine/services/services_fixture.h"

using namespace rs;
using rs::test::ServicesTest;

namespace {

using P = Analytics::Progression;

// Turns the lines of the file into status and name pairs in file order, so a test can compare the
// whole log in one step. A line that is not JSON makes parse throw, which fails the test.
std::vector<std::pair<std::string, std::string>> StatusAndName(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& l : lines) {
        auto j = nlohmann::json::parse(l);
        EXPECT_EQ(j["event"], "progression");
        out.emplace_back(j["status"], j["name"]);
    }
    return out;
}

}  // namespace

using AnalyticsTest = ServicesTest;

TEST_F(AnalyticsTest, EventsAreWrittenInOrderWithStatusAndName) {
    Analytics::Initialize();
    Analytics::ProgressionEvent(P::Start, "1");
    Analytics::ProgressionEvent(P::Fail, "1");
    Analytics::ProgressionEvent(P::Start, "1");
    Analytics::ProgressionEvent(P::Complete, "1");
    Analytics::ProgressionEvent(P::Start, "2");

    const std::vector<std::pair<std::string, std::string>> want = {
        {"start", "1"}, {"fail", "1"}, {"start", "1"}, {"complete", "1"}, {"start", "2"}};
    EXPECT_EQ(StatusAndName(ReadLines("analytics.jsonl")), want);
    // This has to be an ASSERT: the loop below indexes trace_ by the positions of want, and a
    // shorter trace would be read past its end.
    ASSERT_EQ(trace_.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(trace_[i]["kind"], "analytics");
        // Compares the whole object, so an extra or a missing field fails too, not just a wrong
        // value.
        EXPECT_EQ(trace_[i]["fields"], (nlohmann::json{{"status", want[i].first}, {"name", want[i].second}}));
    }
    EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
    EXPECT_TRUE(log_.Contains("Analytics initialized"));

    // A second initialisation changes nothing; lines are appended.
    Analytics::Initialize();
    Analytics::ProgressionEvent(P::Fail, "2");
    // Five lines from above plus this one. A second initialisation that emptied the file would
    // leave 1.
    EXPECT_EQ(ReadLines("analytics.jsonl").size(), 6u);
    EXPECT_EQ(log_.Count("Analytics initialized"), 1);
}

TEST_F(AnalyticsTest, EventBeforeInitializeIsWarnedAboutAndKept) {
    Analytics::ProgressionEvent(P::Start, "1");
    auto warnings = log_.Lines(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("before the service was initialized"), std::string::npos);
    // The fixture has already set a data folder, so the early event reaches the file although the
    // service was not initialised.
    EXPECT_EQ(StatusAndName(ReadLines("analytics.jsonl")),
              (std::vector<std::pair<std::string, std::string>>{{"start", "1"}}));
    EXPECT_EQ(trace_.size(), 1u);

    Analytics::Initialize();
    Analytics::ProgressionEvent(P::Complete, "1");
    // The log is not cleared in between, so a count that stays at 1 means the second event added
    // no warning.
    EXPECT_EQ(log_.Lines(LogLevel::Warning).size(), 1u);
    ASSERT_EQ(Analytics::SentEvents().size(), 2u);
    // The mark belongs to the single event: initialising later does not take it back from the
    // first one.
    EXPECT_TRUE(Analytics::SentEvents()[0].beforeInitialize);
    EXPECT_FALSE(Analytics::SentEvents()[1].beforeInitialize);
}

TEST_F(AnalyticsTest, WithoutADataFolderNothingIsWrittenButEventsAreTraced) {
    // Undoes the folder the fixture has set. dir_ still names it, which lets the test look there
    // for a file that must not exist.
    services::SetDataDir({});
    Analytics::Initialize();
    Analytics::ProgressionEvent(P::Start, "1");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "analytics.jsonl"));
    EXPECT_EQ(trace_.size(), 1u);
    EXPECT_EQ(Analytics::SentEvents().size(), 1u);
}

TEST_F(AnalyticsTest, ABackendReplacesTheLocalLog) {
    // SetBackend takes over the fake, so it records into a vector that the test keeps and can read
    // afterwards.
    struct Fake : Analytics::Backend {
        std::vector<std::string>* calls;
        explicit Fake(std::vector<std::string>* c) : calls(c) {}
        void Initialize() override { calls->push_back("init"); }
        void ProgressionEvent(P s, const std::string& name) override {
            calls->push_back(std::string(Analytics::StatusName(s)) + " " + name);
        }
    };
    std::vector<std::string> calls;
    Analytics::SetBackend(std::make_unique<Fake>(&calls));
    // The backend is in place before this call, which is why "init" comes first in the recorded
    // calls.
    Analytics::Initialize();
    Analytics::ProgressionEvent(P::Complete, "3");
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "complete 3"}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "analytics.jsonl"));
    EXPECT_EQ(trace_.size(), 1u);  // the trace stays in front of any backend
}
