// tests/engine/render/text_test.cpp
// Rich-text tags, UTF-8 decoding and the placement of a label's lines
// (alignment, line breaks, word wrap, tag colours). No GL needed; the layout
// cases need DejaVu Sans and skip without it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/font.h"
#include "engine/render/rich_text.h"

namespace rs {
namespace {

// The tolerance is finer than one 8-bit step (1/255 is about 0.0039), so a channel parsed as 127
// instead of 128 still fails.
void ExpectColorNear(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-3f);
    EXPECT_NEAR(a.g, b.g, 1e-3f);
    EXPECT_NEAR(a.b, b.b, 1e-3f);
    EXPECT_NEAR(a.a, b.a, 1e-3f);
}

// Each row is parsed from offset 0. The colour is compared for ColorOpen rows alone, which is why
// the other rows leave it as {}.
TEST(RichText, RecognisedTags) {
    struct Case {
        const char* text;
        RichTag::Kind kind;
        Color color;
    };
    const Case cases[] = {
        {"<color=red>x", RichTag::Kind::ColorOpen, {1, 0, 0, 1}},
        {"<color=#00FF00>", RichTag::Kind::ColorOpen, {0, 1, 0, 1}},
        {"<color=#0000ff80>", RichTag::Kind::ColorOpen, {0, 0, 1, 128 / 255.0f}},
        {"<color=#f00>", RichTag::Kind::ColorOpen, {1, 0, 0, 1}},
        {"<color=\"orange\">", RichTag::Kind::ColorOpen, {1, 165 / 255.0f, 0, 1}},
        {"<color=Yellow>", RichTag::Kind::ColorOpen, {1, 1, 0, 1}},
        {"</color>", RichTag::Kind::ColorClose, {}},
        {"<b>", RichTag::Kind::Plain, {}},
        {"</i>", RichTag::Kind::Plain, {}},
        {"<size=30>", RichTag::Kind::Plain, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string_view text = c.text;
        RichTag tag;
        ASSERT_TRUE(ParseRichTag(text, 0, tag));
        EXPECT_EQ(tag.kind, c.kind);
        // The length covers both brackets and nothing after them: in "<color=red>x" the '>' is at
        // index 10, so the length is 11 and the x is left for the caller to draw.
        EXPECT_EQ(tag.length, text.find('>') + 1);
        if (c.kind == RichTag::Kind::ColorOpen) ExpectColorNear(tag.color, c.color);
    }
}

// A near miss has to be refused so that it can be drawn as ordinary text. "#12345" has five
// digits, which fits none of the 3, 6 and 8 digit forms accepted above, and "x<b>" does hold a
// tag, but not at offset 0 where parsing is asked for.
TEST(RichText, TextThatIsNotATag) {
    for (const char* text : {"<colour=red>", "<color=nosuch>", "<color=#12345>", "<color=#gg0000>", "<3 you",
                             "<color=red", "<>", "<color=>", "<size=big>", "x<b>"}) {
        SCOPED_TRACE(text);
        RichTag tag;
        EXPECT_FALSE(ParseRichTag(text, 0, tag));
    }
}

// Valid sequences yield their codepoint and full length: E2 82 AC gives 0x2000 + 0x80 + 0x2C =
// 0x20AC in 3 bytes. A malformed one yields U+FFFD and consumes exactly one byte, however many
// follow, so decoding moves on and a good character after a bad lead byte, such as the '(' in the
// last row, is not swallowed.
TEST(RichText, Utf8Decoding) {
    struct Case {
        const char* bytes;
        uint32_t codepoint;
        size_t length;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},             // é
        {"\xD0\x92", 0x412, 2},            // Cyrillic В
        {"\xE2\x82\xAC", 0x20AC, 3},       // €
        {"\xF0\x9F\x98\x80", 0x1F600, 4},  // emoji
        {"\xFF", 0xFFFD, 1},               // never valid
        {"\xE2\x82", 0xFFFD, 1},           // cut off
        {"\xC0\xAF", 0xFFFD, 1},           // overlong '/'
        {"\xED\xA0\x80", 0xFFFD, 1},       // surrogate
        {"\xC3(", 0xFFFD, 1},              // bad continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // In and out: the decoder reads at pos and advances it, so starting from 0 it ends up as
        // the number of bytes consumed.
        size_t pos = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, pos), c.codepoint);
        EXPECT_EQ(pos, c.length);
    }
}

// Loads one font per test and lays text out through a single layouter. Both the skip and the fatal
// assertion in SetUp keep the test body from running, so the tests use font_ without checking it.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = FindFontPath("");
        if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
        std::string error;
        ASSERT_TRUE(font_.Load(path, error)) << error;
    }

    TextBlock Layout(std::string_view text, const Rect& rect, const TextStyle& style) {
        return layouter_.Layout(font_, text, rect, style);
    }
    // Holds the glyphs of the latest Layout call alone, so read them before laying out again.
    const std::vector<PlacedGlyph>& glyphs() const { return layouter_.glyphs(); }

    Font font_;
    TextLayouter layouter_;
};

TEST_F(TextLayoutTest, AlignmentInRect) {
    const Rect rect{100, 200, 300, 50};
    TextStyle style;
    style.size = 20;
    // This first layout only measures the text; the expected centre and right positions below are
    // derived from its width.
    TextBlock block = Layout("Hi", rect, style);
    const float width = block.width;
    ASSERT_GT(width, 10);
    const float ascent = font_.Ascent(20), descent = font_.Descent(20);

    struct Case {
        TextAlign align;
        TextVAlign valign;
        float left;      // expected x of the first pen position
        float baseline;  // expected y
    };
    // Y grows upwards, so the rect's top is 200 + 50 = 250 and its middle 225. Descent is signed:
    // with an ascent of 19 and a descent of -5 the line is 24 high, and the baselines come to 231
    // for top, 225 + 12 - 19 = 218 for middle and 205 for bottom.
    const Case cases[] = {
        {TextAlign::Left, TextVAlign::Top, 100, 250 - ascent},
        {TextAlign::Center, TextVAlign::Middle, 100 + (300 - width) / 2,
         225 + (ascent - descent) / 2 - ascent},
        {TextAlign::Right, TextVAlign::Bottom, 400 - width, 200 - descent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        style.align = c.align;
        style.valign = c.valign;
        Layout("Hi", rect, style);
        ASSERT_EQ(glyphs().size(), 2u);
        EXPECT_NEAR(glyphs()[0].x, c.left, 1.0f);
        EXPECT_NEAR(glyphs()[0].y, c.baseline, 1.0f);
        EXPECT_EQ(glyphs()[0].y, glyphs()[1].y);
    }
}

TEST_F(TextLayoutTest, PointAlignmentCentresOnThePoint) {
    TextStyle style;
    style.size = 32;
    style.align = TextAlign::Center;
    // A rect of zero width makes the centring offset negative: (0 - width) / 2, so text 100 wide
    // would start at 220.
    TextBlock block = Layout("level 1", Rect{270, 480, 0, 0}, style);
    EXPECT_NEAR(glyphs().front().x, 270 - block.width / 2, 1.0f);
    EXPECT_EQ(block.lines, 1);
}

TEST_F(TextLayoutTest, LineBreaksAndWrap) {
    TextStyle style;
    style.size = 16;
    style.valign = TextVAlign::Top;
    const float lineHeight = font_.LineHeight(16);

    TextBlock two = Layout("ab\ncd", Rect{0, 0, 500, 100}, style);
    EXPECT_EQ(two.lines, 2);
    // The line break itself places no glyph, so "cd" starts at index 2.
    ASSERT_EQ(glyphs().size(), 4u);
    EXPECT_NEAR(glyphs()[0].y - glyphs()[2].y, lineHeight, 1.0f);
    EXPECT_EQ(glyphs()[2].x, glyphs()[0].x);
    // One line step for each line after the first, plus a single line's extent from ascent to
    // descent.
    EXPECT_NEAR(two.height, lineHeight + font_.Ascent(16) - font_.Descent(16), 1e-3f);

    // Wide enough for "aaa bbb" but not for the third word.
    float fits = Layout("aaa bbb", Rect{}, style).width + 2;
    style.wrap = true;
    TextBlock wrapped = Layout("aaa bbb ccc", Rect{10, 0, fits, 100}, style);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_LE(wrapped.width, fits);
    // Spaces are kept as glyphs, even the one at the break: "aaa bbb " fills indices 0 to 7, so
    // the first c is 8. Lines count from 0, and the space must not indent the new line, which
    // starts at the rect's x of 10.
    const PlacedGlyph& c = glyphs()[8];
    EXPECT_EQ(c.codepoint, uint32_t('c'));
    EXPECT_EQ(c.line, 1);
    EXPECT_NEAR(c.x, 10, 0.5f);

    style.wrap = false;
    EXPECT_EQ(Layout("aaa bbb ccc", Rect{10, 0, fits, 100}, style).lines, 1);

    // A word wider than the rect stays whole on its line.
    style.wrap = true;
    EXPECT_EQ(Layout("abcdefghijklmnop", Rect{0, 0, 20, 100}, style).lines, 1);
}

TEST_F(TextLayoutTest, TagsAreNotDrawnButOtherBracketsAre) {
    TextStyle style;
    // "<x>" is not a known tag, so its three characters come out as text.
    Layout("<color=red>ab</color>c<x>", Rect{}, style);
    std::u32string drawn;
    for (const PlacedGlyph& g : glyphs()) drawn += char32_t(g.codepoint);
    EXPECT_EQ(drawn, U"abc<x>");
}

TEST_F(TextLayoutTest, ColourTagRuns) {
    TextStyle style;
    style.color = Color{1, 1, 1, 0.5f};
    // Colours nest: closing the inner tag returns to red for the c, and closing the outer one
    // returns to the style's own white for the d.
    Layout("<color=red>a<color=#00ff00>b</color>c</color>d", Rect{}, style);
    ASSERT_EQ(glyphs().size(), 4u);
    ExpectColorNear(glyphs()[0].color, {1, 0, 0, 0.5f});  // the label's alpha still applies
    ExpectColorNear(glyphs()[1].color, {0, 1, 0, 0.5f});
    ExpectColorNear(glyphs()[2].color, {1, 0, 0, 0.5f});
    ExpectColorNear(glyphs()[3].color, {1, 1, 1, 0.5f});

    // With rich text off the tags are plain characters: 3 + 1 + 4 = 8 glyphs.
    style.richText = false;
    EXPECT_EQ(Layout("<b>x</b>", Rect{}, style).lines, 1);
    EXPECT_EQ(glyphs().size(), 8u);
}

}  // namespace
}  // namespace rs
