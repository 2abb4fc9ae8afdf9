// engine/render/private/ui_batch.h
// The 2D batch: images, quads and text in screen pixels, on top of the
// scene, gathered into one vertex list and drawn in one call until the image
// texture changes, a 3D draw comes, or the frame ends. Glyphs sample the
// atlas on a unit of their own, so text joins any batch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/private/gl.h"
#include "engine/render/private/glyph_atlas.h"

namespace rs {

class UiBatch {
public:
    // What the batch asks of the 3D side before its first quad: the queued
    // meshes drawn, so the 2D lands on top of them.
    class Before {
    public:
        virtual void FlushMeshes() = 0;

    protected:
        ~Before() = default;
    };

    UiBatch() = default;
    ~UiBatch();
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;

    // `white` is the texture of untextured images.
    bool Init(GLuint white, Before& before, std::string& error);
    void BeginFrame();
    void Flush(FrameState& frame);

    void DrawImage(const ImageDraw& d, FrameState& frame);
    void DrawQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& color, TextureId texture,
                  FrameState& frame);
    void DrawText(std::string_view text, const Rect& rect, const TextStyle& style, FrameState& frame);
    Vec2 MeasureText(std::string_view text, const TextStyle& style, float wrapWidth);
    // A texture about to be deleted: whatever the batch holds of it is drawn first.
    void ForgetTexture(GLuint texture, FrameState& frame);

    Font& font() { return font_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        float mode;  // 0 image, 1 text
    };
    struct GlyphContext {
        UiBatch* batch;
        FrameState* frame;
    };

    void UseTexture(GLuint texture, FrameState& frame);
    void PushQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& color, float mode, FrameState& frame);
    void PlaceGlyphs(const TextStyle& style, Vec2 offset, const Color* color, FrameState& frame);

    Before* before_ = nullptr;
    GLuint white_ = 0;
    GLuint program_ = 0;
    GLint screen_ = -1, image_ = -1, atlasUnit_ = -1;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    GLuint batchTexture_ = 0;
    Font font_;
    TextLayouter layouter_;
    GlyphAtlas atlas_;
};

}  // namespace rs
