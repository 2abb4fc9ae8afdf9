// engine/render/font.h
// A TrueType font read through stb_truetype: metrics, kerning, glyph
// bitmaps, and the layout of a label's lines in a rect (alignment, word
// wrap, rich-text colours). Nothing here touches GL; the renderer turns
// the placed glyphs into quads from its glyph atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/renderer.h"

struct stbtt_fontinfo;

namespace rs {

// The font file to use: `override` when set, else $RAILSHOT_FONT, else the
// standard Debian DejaVu Sans path. Returns "" when none of them exists.
std::string FindFontPath(const std::string& override);

struct GlyphBitmap {
    int width = 0;  // pixels
    int height = 0;
    int left = 0;  // from the pen position to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top edge
};

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Load(const std::string& path, std::string& error);
    bool loaded() const { return loaded_; }

    // Metrics in pixels for a size in pixels per em.
    float Ascent(float size) const;   // above the baseline, > 0
    float Descent(float size) const;  // below the baseline, < 0
    float LineHeight(float size) const;
    int GlyphIndex(uint32_t codepoint) const;  // 0: the font's missing-glyph box
    float Advance(int glyph, float size) const;
    float Kerning(int left, int right, float size) const;

    // One-channel coverage bitmap of the glyph, rows top-down, into `pixels`.
    GlyphBitmap Rasterize(int glyph, float size, std::vector<uint8_t>& pixels) const;

private:
    float Scale(float size) const;

    std::vector<unsigned char> data_;
    std::unique_ptr<stbtt_fontinfo> info_;
    bool loaded_ = false;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;  // font units
};

struct PlacedGlyph {
    uint32_t codepoint = 0;
    int glyph = 0;
    float x = 0;  // pen position on the baseline, screen pixels
    float y = 0;
    float advance = 0;
    int line = 0;
    Color color;
};

struct TextBlock {
    float width = 0;   // widest line, pixels
    float height = 0;  // top of the first line to the bottom of the last
    int lines = 0;
};

// Lays out labels; keeps its buffers between calls so drawing allocates
// nothing once they have grown.
class TextLayouter {
public:
    // Places the glyphs of `text` in `rect` by the style's alignment and
    // colour (rich-text tags when the style allows them). With a zero-size
    // rect the alignment is about the point (x, y).
    TextBlock Layout(const Font& font, std::string_view text, const Rect& rect, const TextStyle& style);
    const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }

private:
    std::vector<PlacedGlyph> glyphs_;
    std::vector<float> lineWidths_;
};

}  // namespace rs
