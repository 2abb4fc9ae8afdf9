// tests/engine/core/text_format_test.cpp
// Texts filled in from values: numbers in their shortest exact form (fixed
// between 1E-05 and the type's limit), flags as True/False, enumerations by
// name, placeholders by number with doubled braces as escapes.
#include "engine/core/text_format.h"

#include <gtest/gtest.h>

#include <limits>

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
