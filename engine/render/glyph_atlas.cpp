// engine/render/glyph_atlas.cpp
#include "engine/render/private/glyph_atlas.h"

#include "engine/render/font.h"

namespace rs {

namespace {
constexpr int kAtlasSize = 1024;
constexpr float kMaxRasterSize = 160;  // larger text scales the 160 px bitmaps up
}  // namespace

GlyphAtlas::~GlyphAtlas() { glDeleteTextures(1, &texture_); }

void GlyphAtlas::Init() {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    std::vector<uint8_t> zero(size_t(kAtlasSize) * kAtlasSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
    gl::SetSampling(true);
    glyphs_.reserve(512);
}

const AtlasGlyph* GlyphAtlas::Get(const Font& font, int glyph, float size, void (*beforeReset)(void*),
                                  void* context) {
    float raster = std::min(std::round(size), kMaxRasterSize);
    if (raster < 1) return nullptr;
    uint64_t key = (uint64_t(uint32_t(glyph)) << 16) | uint64_t(raster);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    GlyphBitmap bm = font.Rasterize(glyph, raster, pixels_);
    if (bm.width + 2 > kAtlasSize || bm.height + 2 > kAtlasSize) return nullptr;
    if (x_ + bm.width + 1 > kAtlasSize) {
        x_ = 1;
        y_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (y_ + bm.height + 1 > kAtlasSize) {
        // Full: draw what uses the atlas so far, then start it again.
        beforeReset(context);
        glyphs_.clear();
        x_ = y_ = 1;
        rowHeight_ = 0;
    }
    AtlasGlyph g{};
    g.width = bm.width;
    g.height = bm.height;
    g.left = bm.left;
    g.top = bm.top;
    g.rasterSize = raster;
    if (bm.width > 0 && bm.height > 0) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x_, y_, bm.width, bm.height, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
    }
    // Bitmap rows are top-down: the first row (the glyph's top) is at v0.
    g.u0 = float(x_) / kAtlasSize;
    g.v0 = float(y_) / kAtlasSize;
    g.u1 = float(x_ + bm.width) / kAtlasSize;
    g.v1 = float(y_ + bm.height) / kAtlasSize;
    x_ += bm.width + 1;
    rowHeight_ = std::max(rowHeight_, bm.height);
    return &glyphs_.emplace(key, g).first->second;
}

}  // namespace rs
