// engine/render/private/glyph_atlas.h
// One single-channel texture holding the glyph bitmaps text has used, filled
// on demand row by row and started again when full.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/private/gl.h"

namespace rs {

class Font;

// A glyph bitmap's place in the atlas.
struct AtlasGlyph {
    float u0, v0, u1, v1;
    int width, height, left, top;
    float rasterSize;
};

class GlyphAtlas {
public:
    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    void Init();
    GLuint texture() const { return texture_; }
    // The glyph rasterised at `size` pixels (bitmaps stop growing at 160 px;
    // larger text scales them up), added on first use; nullptr when it cannot
    // be drawn. Before a full atlas starts again, `beforeReset(context)` runs
    // so the batch draws what uses the atlas so far.
    const AtlasGlyph* Get(const Font& font, int glyph, float size, void (*beforeReset)(void*), void* context);

private:
    GLuint texture_ = 0;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
    int x_ = 1, y_ = 1, rowHeight_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace rs
