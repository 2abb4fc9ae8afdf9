// tests/engine/core/text_format_test.cpp
// Texts filled in from values: numbers in their shortest exact form (fixed
// between 1E-05 and the type's limit), flags as True/False, enumerations by
// name, placeholders by number with doubled braces as escapes.
#include "engine/core/text_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

using namespace rs;

namespace {
enum class Level { None = 0, Good = 1, Perfect = 2 };
}  // namespace

RS_ENUM(Level, "TestPraiseLevel", {"None", 0}, {"Good", 1}, {"Perfect", 2});

TEST(TextFormat, NumbersTakeTheirShortestExactForm) {
    struct Row {
        float value;
        const char* text;
    } rows[] = {
        {100, "100"},
        {0, "0"},
        {-0.0f, "-0"},
        {0.5f, "0.5"},
        {-2.25f, "-2.25"},
        {100.0f / 3, "33.333332"},
        {0.1f, "0.1"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1234567, "1234567"},
        {1e7f, "1E+07"},
        {12345678, "1.2345678E+07"},
        {3.4028235e38f, "3.4028235E+38"},
    };
    for (const Row& r : rows) EXPECT_EQ(ToText(r.value), r.text) << r.text;
    EXPECT_EQ(ToText(1e14), "100000000000000");
    EXPECT_EQ(ToText(1e15), "1E+15");
    EXPECT_EQ(ToText(0.1), "0.1");
    EXPECT_EQ(ToText(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(ToText(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(TextFormat, FlagsEnumerationsAndWholeNumbers) {
    EXPECT_EQ(ToText(true), "True");
    EXPECT_EQ(ToText(false), "False");
    EXPECT_EQ(ToText(Level::Perfect), "Perfect");
    EXPECT_EQ(ToText(static_cast<Level>(7)), "7");
    EXPECT_EQ(EnumName(Level::Good), "Good");
    EXPECT_EQ(ToText(-42), "-42");
    EXPECT_EQ(ToText(7u), "7");
}

TEST(TextFormat, PlaceholdersAreFilledByNumber) {
    EXPECT_EQ(Format("Return null with {0} weight. Maybe weight are not assigned.", 0),
              "Return null with 0 weight. Maybe weight are not assigned.");
    EXPECT_EQ(Format("\n MinValue = {0}, MaxValue = {1}, CurrentValue = {2}.", 0.0f, 100.0f, 37.5f),
              "\n MinValue = 0, MaxValue = 100, CurrentValue = 37.5.");
    EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(Format("Is this progress decreasing?={0}.", true), "Is this progress decreasing?=True.");
    EXPECT_EQ(Format("Visual behaviour == {0}", Level::None), "Visual behaviour == None");
    EXPECT_EQ(Format("Initialized {0} with Values", std::string("ExampleStageBar")),
              "Initialized ExampleStageBar with Values");
    // Escapes, and what is not a placeholder stays as written.
    EXPECT_EQ(Format("{{0}} is {0}", 1), "{0} is 1");
    EXPECT_EQ(Format("{2} {x} {} {0", 5), "{2} {x} {} {0");
    EXPECT_EQ(Format("no values {0}"), "no values {0}");
}

// Where the standard library has no floating-point to_chars, the digits come
// from printf and read-back; they must be the same digits to_chars gives.
TEST(TextFormat, PrintfDigitsMatchToChars) {
    auto toChars = [](auto v) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        EXPECT_EQ(ec, std::errc());
        return std::string(buf, end);
    };
    const float floats[] = {0, -0.0f, 1, 0.1f, 100.0f / 3, 1e-5f, 1e7f, 12345678, 3.4028235e38f,
                            1.17549435e-38f, 1e-45f, 0.3f, 2.5f, 16777216, 16777217.0f};
    for (float f : floats) EXPECT_EQ(detail::ShortestScientificByPrintf(f), toChars(f)) << toChars(f);
    const double doubles[] = {0, 0.1, 1.0 / 3, 1e15, 1e-300, 5e-324, 1.7976931348623157e308, 0.3, 123456.789};
    for (double d : doubles) EXPECT_EQ(detail::ShortestScientificByPrintf(d), toChars(d)) << toChars(d);
    // A spread of values over many magnitudes, as game numbers come.
    uint32_t bits = 12345;
    for (int i = 0; i < 2000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float f = static_cast<float>(bits % 2000003) / 1000.0f * ((i % 7) == 0 ? 1e-6f : 1.0f);
        ASSERT_EQ(detail::ShortestScientificByPrintf(f), toChars(f)) << toChars(f);
        double d = static_cast<double>(bits) / 3.0e3;
        ASSERT_EQ(detail::ShortestScientificByPrintf(d), toChars(d)) << toChars(d);
    }
}
