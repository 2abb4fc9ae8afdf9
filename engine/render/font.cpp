// engine/render/font.cpp
// stb_truetype's implementation lives in libstb; this file only includes
// its declarations.
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/rich_text.h"

namespace rs {

namespace {
// Finds a TrueType font file, reads it through stb_truetype, and turns text into positioned,
// coloured glyphs. A Font must load successfully before its metrics or bitmaps are used, and its
// scaling method converts the file's font units to pixels for the other measurements. The layouter
// first runs a pen along each line from x = 0, then moves the finished lines into the rectangle.
// It reuses its glyph and line width buffers, so each layout replaces the previous one.
constexpr const char* kDebianDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kColorStackDepth = 16;
}  // namespace

// An override, or a non-empty environment variable, is final: if it names no regular file the
// result is empty, with no fall back to the next choice. Passing `ec` keeps a failed file check
// from throwing.
std::string FindFontPath(const std::string& override) {
    std::error_code ec;
    if (!override.empty()) return std::filesystem::is_regular_file(override, ec) ? override : std::string();
    if (const char* env = std::getenv("RAILSHOT_FONT"); env && *env)
        return std::filesystem::is_regular_file(env, ec) ? std::string(env) : std::string();
    if (std::filesystem::is_regular_file(kDebianDejaVuSans, ec)) return kDebianDejaVuSans;
    return {};
}

Font::Font() : info_(std::make_unique<stbtt_fontinfo>()) {}
Font::~Font() = default;

bool Font::Load(const std::string& path, std::string& error) {
    // Cleared first, so a failed load leaves the font marked as not loaded even if an earlier one
    // succeeded.
    loaded_ = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "font file cannot be read: " + path;
        return false;
    }
    // The bytes stay in a member because stbtt_fontinfo points into them instead of copying; they
    // must live as long as the font is used.
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(info_.get(), data_.data(), offset)) {
        error = "not a TrueType font: " + path;
        data_.clear();
        return false;
    }
    stbtt_GetFontVMetrics(info_.get(), &ascent_, &descent_, &lineGap_);
    loaded_ = true;
    return true;
}

// `size` is the em square in pixels: with 2048 units per em and size 32 the scale is 1/64, so an
// advance of 1024 units becomes 16 pixels.
float Font::Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(info_.get(), size); }
float Font::Ascent(float size) const { return float(ascent_) * Scale(size); }
float Font::Descent(float size) const { return float(descent_) * Scale(size); }
// Descent is normally negative, below the baseline, so subtracting it adds to the height.
float Font::LineHeight(float size) const { return float(ascent_ - descent_ + lineGap_) * Scale(size); }

int Font::GlyphIndex(uint32_t codepoint) const { return stbtt_FindGlyphIndex(info_.get(), int(codepoint)); }

float Font::Advance(int glyph, float size) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(info_.get(), glyph, &advance, &bearing);
    return float(advance) * Scale(size);
}

float Font::Kerning(int left, int right, float size) const {
    return float(stbtt_GetGlyphKernAdvance(info_.get(), left, right)) * Scale(size);
}

GlyphBitmap Font::Rasterize(int glyph, float size, std::vector<uint8_t>& pixels) const {
    float scale = Scale(size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(info_.get(), glyph, scale, scale, &x0, &y0, &x1, &y1);
    GlyphBitmap b;
    b.width = std::max(x1 - x0, 0);
    b.height = std::max(y1 - y0, 0);
    b.left = x0;
    // stb's box has y down from the baseline, so the sign flips: y0 = -12 and y1 = 3 give height
    // 15 and top 12.
    b.top = -y0;
    pixels.assign(size_t(b.width) * size_t(b.height), 0);
    if (b.width > 0 && b.height > 0)
        stbtt_MakeGlyphBitmap(info_.get(), pixels.data(), b.width, b.height, b.width, scale, scale, glyph);
    return b;
}

TextBlock TextLayouter::Layout(const Font& font, std::string_view text, const Rect& rect,
                               const TextStyle& style) {
    glyphs_.clear();
    lineWidths_.clear();
    TextBlock block;
    if (!font.loaded() || style.size <= 0) return block;

    const float size = style.size;
    // Zero means no wrapping.
    const float maxWidth = style.wrap ? rect.width : 0;
    Color colors[kColorStackDepth];
    int depth = 0;
    colors[0] = style.color;

    // Pass 1: pen positions from x = 0 on each line.
    int line = 0;
    float penX = 0;
    int previous = -1;
    size_t breakAt = 0;  // first glyph after the last space on this line
    bool lineHasBreak = false;
    size_t pos = 0;
    while (pos < text.size()) {
        if (style.richText && text[pos] == '<') {
            RichTag tag;
            if (ParseRichTag(text, pos, tag)) {
                pos += tag.length;
                if (tag.kind == RichTag::Kind::ColorOpen) {
                    // Slot 0 holds the style's colour, so 15 tags can nest; a further one replaces
                    // the top colour instead of writing past the array.
                    if (depth + 1 < kColorStackDepth) ++depth;
                    colors[depth] = tag.color;
                    colors[depth].a *= style.color.a;  // a fading label fades its tagged runs too
                } else if (tag.kind == RichTag::Kind::ColorClose) {
                    if (depth > 0) --depth;
                }
                continue;
            }
        }
        uint32_t cp = DecodeUtf8(text, pos);
        if (cp == '\r') continue;
        if (cp == '\n') {
            ++line;
            penX = 0;
            // No kerning is applied across a line break.
            previous = -1;
            lineHasBreak = false;
            continue;
        }
        int glyph = font.GlyphIndex(cp);
        if (previous >= 0) penX += font.Kerning(previous, glyph, size);
        float advance = font.Advance(glyph, size);
        // Wrapping needs an earlier space on the line, so a single word wider than the limit runs
        // over. With a limit of 100, a word starting at 60 and the pen at 95, an advance of 10
        // overflows: the word shifts left by 60 and this glyph lands at 35 on the next line.
        if (maxWidth > 0 && cp != ' ' && lineHasBreak && penX + advance > maxWidth) {
            // Move the word being written onto a new line.
            float shift = breakAt < glyphs_.size() ? glyphs_[breakAt].x : penX;
            for (size_t k = breakAt; k < glyphs_.size(); ++k) {
                glyphs_[k].x -= shift;
                glyphs_[k].line = line + 1;
            }
            penX -= shift;
            ++line;
            lineHasBreak = false;
        }
        glyphs_.push_back({cp, glyph, penX, 0, advance, line, colors[depth]});
        if (cp == ' ') {
            breakAt = glyphs_.size();
            lineHasBreak = true;
        }
        penX += advance;
        previous = glyph;
    }
    block.lines = line + 1;
    lineWidths_.assign(size_t(block.lines), 0.0f);
    // Spaces do not count towards the width, so a trailing space does not push centred or
    // right-aligned text aside.
    for (const PlacedGlyph& g : glyphs_)
        if (g.codepoint != ' ')
            lineWidths_[size_t(g.line)] = std::max(lineWidths_[size_t(g.line)], g.x + g.advance);
    for (float w : lineWidths_) block.width = std::max(block.width, w);

    // Pass 2: place the lines in the rect.
    const float ascent = font.Ascent(size);
    const float lineHeight = font.LineHeight(size) * style.lineSpacing;
    // Three lines with line height 20, ascent 15 and descent -4 take 40 + 19 = 59 pixels.
    block.height = float(block.lines - 1) * lineHeight + ascent - font.Descent(size);
    float top = 0;
    switch (style.valign) {
        case TextVAlign::Top:
            top = rect.y + rect.height;
            break;
        case TextVAlign::Middle:
            top = rect.y + rect.height * 0.5f + block.height * 0.5f;
            break;
        case TextVAlign::Bottom:
            top = rect.y + block.height;
            break;
    }
    // With y up, later lines subtract from this baseline; rounding puts baselines on whole pixels.
    const float firstBaseline = std::round(top - ascent);
    for (PlacedGlyph& g : glyphs_) {
        float lineWidth = lineWidths_[size_t(g.line)];
        float left = rect.x;
        if (style.align == TextAlign::Center) left = rect.x + (rect.width - lineWidth) * 0.5f;
        if (style.align == TextAlign::Right) left = rect.x + rect.width - lineWidth;
        // One rounded offset moves the whole line, which preserves the spacing between its glyphs.
        g.x += std::round(left);
        g.y = firstBaseline - std::round(float(g.line) * lineHeight);
    }
    return block;
}

}  // namespace rs
