// engine/render/ui_batch.cpp
#include "engine/render/private/ui_batch.h"

#include <span>

#include "engine/render/private/shaders.h"

namespace rs {

UiBatch::~UiBatch() {
    if (program_) glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool UiBatch::Init(GLuint white, Before& before, std::string& error) {
    white_ = white;
    before_ = &before;
    if (!(program_ = gl::LinkProgram(shaders::ui_vert, shaders::ui_frag, error))) return false;
    screen_ = glGetUniformLocation(program_, "uScreen");
    image_ = glGetUniformLocation(program_, "uImage");
    atlasUnit_ = glGetUniformLocation(program_, "uAtlas");
    glUseProgram(program_);
    glUniform1i(image_, 0);
    glUniform1i(atlasUnit_, 1);
    glUseProgram(0);

    gl::MakeStreamArray(vao_, vbo_, sizeof(Vertex),
                        {{0, 2, GL_FLOAT, false, offsetof(Vertex, x)},
                         {1, 2, GL_FLOAT, false, offsetof(Vertex, u)},
                         {2, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, r)},
                         {3, 1, GL_FLOAT, false, offsetof(Vertex, mode)}});
    atlas_.Init();
    vertices_.reserve(6 * 2048);
    return true;
}

void UiBatch::BeginFrame() {
    vertices_.clear();
    batchTexture_ = 0;
}

void UiBatch::Flush(FrameState& frame) {
    if (vertices_.empty()) return;
    gl::Upload(vbo_, capacity_, vertices_.data(), vertices_.size());
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screen_, float(frame.width), float(frame.height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : white_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlas_.texture());
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    ++frame.stats.drawCalls;
    frame.stats.triangles += int(vertices_.size() / 3);
    vertices_.clear();
}

void UiBatch::ForgetTexture(GLuint texture, FrameState& frame) {
    Flush(frame);  // the batch may still use it
    if (batchTexture_ == texture) batchTexture_ = 0;
}

// Starts or continues the batch with the image texture (0: white).
void UiBatch::UseTexture(GLuint texture, FrameState& frame) {
    if (texture == 0) texture = white_;
    if (batchTexture_ == texture) return;
    Flush(frame);
    batchTexture_ = texture;
}

// Corners in order bottom-left, bottom-right, top-right, top-left.
void UiBatch::PushQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& color, float mode,
                       FrameState& frame) {
    before_->FlushMeshes();
    uint8_t r = gl::ToByte(color.r), g = gl::ToByte(color.g), b = gl::ToByte(color.b), a = gl::ToByte(color.a);
    auto v = [&](int i) { vertices_.push_back({p[i].x, p[i].y, uv[i].x, uv[i].y, r, g, b, a, mode}); };
    v(0);
    v(1);
    v(2);
    v(0);
    v(2);
    v(3);
    ++frame.stats.quads2d;
}

void UiBatch::DrawImage(const ImageDraw& d, FrameState& frame) {
    float fill = std::clamp(d.fillAmount, 0.0f, 1.0f);
    if (fill <= 0 || d.color.a <= 0 || d.rect.width == 0 || d.rect.height == 0) return;
    // The shown part of the rect and of the texture, as fractions 0..1.
    float fx0 = 0, fx1 = 1, fy0 = 0, fy1 = 1;
    if (d.fillMethod == FillMethod::Horizontal) {
        if (d.fillOrigin == FillOrigin::Right)
            fx0 = 1 - fill;
        else
            fx1 = fill;
    } else {
        if (d.fillOrigin == FillOrigin::Top)
            fy0 = 1 - fill;
        else
            fy1 = fill;
    }
    const Rect& r = d.rect;
    Vec2 p[4] = {{r.x + r.width * fx0, r.y + r.height * fy0},
                 {r.x + r.width * fx1, r.y + r.height * fy0},
                 {r.x + r.width * fx1, r.y + r.height * fy1},
                 {r.x + r.width * fx0, r.y + r.height * fy1}};
    if (d.rotation != 0) {
        Vec2 c = r.center();
        float cs = std::cos(d.rotation * kDeg2Rad), sn = std::sin(d.rotation * kDeg2Rad);
        for (Vec2& q : p) {
            Vec2 o = q - c;
            q = c + Vec2{o.x * cs - o.y * sn, o.x * sn + o.y * cs};
        }
    }
    const Rect& t = d.uv;
    auto u = [&](float f) { return t.x + t.width * f; };
    auto v = [&](float f) { return t.y + t.height * f; };
    Vec2 uv[4] = {{u(fx0), v(fy0)}, {u(fx1), v(fy0)}, {u(fx1), v(fy1)}, {u(fx0), v(fy1)}};
    UseTexture(d.texture.id, frame);
    PushQuad(p, uv, d.color, 0, frame);
}

void UiBatch::DrawQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& color, TextureId texture,
                       FrameState& frame) {
    if (color.a <= 0) return;
    UseTexture(texture.id, frame);
    PushQuad(p, uv, color, 0, frame);
}

void UiBatch::DrawText(std::string_view text, const Rect& rect, const TextStyle& style, FrameState& frame) {
    if (text.empty() || !font_.loaded() || style.size <= 0) return;
    layouter_.Layout(font_, text, rect, style);
    // The outline: every glyph stamped around its place first, in eight
    // directions (or once, down and right, for a drop shadow), so the
    // glyphs drawn after it sit on top.
    static constexpr Vec2 kRing[8] = {{1, 0},        {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                      {-1, 0},       {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
    static constexpr Vec2 kDrop[1] = {{0.7071f, -0.7071f}};
    if (style.outlineColor.a > 0 && style.outlineWidth > 0) {
        std::span<const Vec2> offsets = style.shadowOnly ? std::span<const Vec2>(kDrop) : kRing;
        for (const Vec2& o : offsets) PlaceGlyphs(style, o * style.outlineWidth, &style.outlineColor, frame);
    }
    PlaceGlyphs(style, Vec2(0), nullptr, frame);
}

Vec2 UiBatch::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
    TextStyle s = style;
    s.wrap = style.wrap && wrapWidth > 0;
    TextBlock b = layouter_.Layout(font_, text, Rect{0, 0, wrapWidth, 0}, s);
    return {b.width, b.height};
}

// Pushes the laid-out glyphs moved by `offset` pixels, in their own
// colours or, when given, in `color` (its alpha times each glyph's).
void UiBatch::PlaceGlyphs(const TextStyle& style, Vec2 offset, const Color* color, FrameState& frame) {
    GlyphContext context{this, &frame};
    auto flush = [](void* c) {
        auto* g = static_cast<GlyphContext*>(c);
        g->batch->Flush(*g->frame);
    };
    for (const PlacedGlyph& pg : layouter_.glyphs()) {
        if (pg.codepoint == ' ' || pg.color.a <= 0) continue;
        const AtlasGlyph* g = atlas_.Get(font_, pg.glyph, style.size, flush, &context);
        if (!g || g->width == 0 || g->height == 0) continue;
        // Glyphs sample the atlas on its own unit, so they join any batch.
        float k = style.size / g->rasterSize;
        float x0 = std::round(pg.x) + float(g->left) * k + offset.x;
        float y1 = pg.y + float(g->top) * k + offset.y;
        float x1 = x0 + float(g->width) * k;
        float y0 = y1 - float(g->height) * k;
        Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        Vec2 uv[4] = {{g->u0, g->v1}, {g->u1, g->v1}, {g->u1, g->v0}, {g->u0, g->v0}};
        Color c = pg.color;
        if (color) c = Color{color->r, color->g, color->b, color->a * pg.color.a};
        PushQuad(p, uv, c, 1, frame);
    }
}

}  // namespace rs
