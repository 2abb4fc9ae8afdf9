// tests/engine/core/trace_test.cpp
// The trace's two ways of writing an event's fields: in place as key and
// value pairs, and as a JSON object. Both must give the sink the same value,
// number kinds included (a whole number stays whole, unsigned stays unsigned).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/core/trace.h"

using namespace rs;

namespace {
struct Seen {
    std::string kind;
    nlohmann::json fields;
};

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trace::SetSink([this](std::string_view kind, nlohmann::json fields) {
            seen.push_back({std::string(kind), std::move(fields)});
        });
    }
    void TearDown() override { Trace::SetSink({}); }
    std::vector<Seen> seen;
};
}  // namespace

TEST_F(TraceTest, FieldsInPlaceGiveTheSameObjectAsTheJsonForm) {
    const std::string name = "Enemy (2)";
    const std::string_view view = "view";
    const std::size_t size = 7;
    const std::uint8_t small = 200;
    const long long big = -(1LL << 40);

    Trace::Emit("e", {{"text", "fly"}, {"string", name}, {"view", view}, {"on", true}, {"off", false},
                      {"int", 3}, {"negative", -4}, {"size", size}, {"small", small}, {"big", big},
                      {"float", 0.15f}, {"double", 2.5}, {"zero", 0.0}});
    Trace::Emit("e", nlohmann::json{{"text", "fly"}, {"string", name}, {"view", view}, {"on", true}, {"off", false},
                                    {"int", 3}, {"negative", -4}, {"size", size}, {"small", small}, {"big", big},
                                    {"float", 0.15f}, {"double", 2.5}, {"zero", 0.0}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, "e");
    EXPECT_EQ(seen[0].fields, seen[1].fields);
    // Equal values of different number kinds compare equal as JSON, so the
    // kinds and the written text are checked too.
    EXPECT_EQ(seen[0].fields.dump(), seen[1].fields.dump());
    for (const auto& [key, value] : seen[1].fields.items())
        EXPECT_EQ(seen[0].fields.at(key).type(), value.type()) << key;
}

TEST_F(TraceTest, AKeyGivenTwiceKeepsItsFirstValueAndNoFieldsIsNull) {
    Trace::Emit("twice", {{"k", 1}, {"k", 2}});
    Trace::Emit("twice", nlohmann::json{{"k", 1}, {"k", 2}});
    Trace::Emit("none", {});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].fields, seen[1].fields);
    EXPECT_EQ(seen[0].fields.at("k"), 1);
    EXPECT_TRUE(seen[2].fields.is_null());
}

TEST_F(TraceTest, ValuesTheFieldsCannotHoldTakeTheJsonForm) {
    // A nested list is no text, flag or number: the whole list is JSON.
    Trace::Emit("sound", {{"name", "shot"}, {"position", {1.0f, 2.0f, 3.0f}}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fields, (nlohmann::json{{"name", "shot"}, {"position", {1.0f, 2.0f, 3.0f}}}));
}
