// engine/render/renderer.h
// Immediate-mode drawing on OpenGL 3.3 core, independent of the scene: a
// system walks the scene each frame and calls these. One frame:
//
//   BeginFrame(w, h, sky)            clears to the sky (flat or gradient)
//   SetCamera(view, projection)      engine conventions: left-handed, +Z forward
//   SetLight(light) / SetFog(fog)    the sun (with its shadow) and ambient, fog
//   DrawMesh(...) / DrawBillboards   3D, depth-tested, in call order
//   DrawRect / DrawImage / DrawText  2D on top, screen pixels, origin bottom-left
//   EndFrame()
//   ReadPixels / SaveScreenshot      before the window's Present()
//
// Calls are drawn in the order they are made; 2D calls are batched and the
// batch is drawn before the next 3D call and at EndFrame. Meshes are queued
// and drawn together before the next call of another kind (billboards, a
// world quad, 2D, a new camera, light or fog) and at EndFrame: opaque ones
// sorted by mesh and drawn instanced, one draw per kind, after the sun's
// shadow map has been drawn from them; blended ones in call order, runs of
// the same kind instanced. With multisampling the frame is drawn into a
// multisampled buffer of the renderer's and resolved into the bound
// framebuffer at EndFrame. Colours are used
// as given (no gamma conversion), with straight (not premultiplied) alpha.
// A GL context must be current when the renderer is created and used; the
// renderer draws into whatever framebuffer is bound (the window binds its
// own). Drawing allocates nothing per frame once buffers have grown to the
// frame's needs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace rs {

// Built-in meshes, centred on the origin (sizes in metres):
//   Cube 1x1x1; Sphere diameter 1; Capsule radius 0.5, height 2 along Y;
//   Cylinder radius 0.5, height 2 along Y; Plane 10x10 in XZ facing +Y;
//   Quad 1x1 in XY facing -Z (seen from a camera looking along +Z);
//   Cone base radius 0.5 at y = -1, apex at y = +1;
//   RoundedBox 1x1x1 with edges rounded to a radius of 0.1.
enum class MeshKind : uint8_t { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Cone, RoundedBox };
inline constexpr int kMeshKindCount = 8;
const char* MeshKindName(MeshKind kind);  // "Cube", "Sphere", ...

// The background: a vertical gradient from bottom to top of the screen, or
// one colour when both are equal.
struct Sky {
    Color top{0.35f, 0.55f, 0.85f, 1};
    Color bottom{0.75f, 0.85f, 0.95f, 1};
    static Sky Flat(const Color& c) { return {c, c}; }
    static Sky Gradient(const Color& top, const Color& bottom) { return {top, bottom}; }
    bool flat() const { return top == bottom; }
};

// Lambert shading: colour * (ambient + light colour * intensity * max(0, n.-direction) * lit),
// where lit is 1 - shadowStrength in the sun's shadow and 1 elsewhere.
struct DirectionalLight {
    Vec3 direction{0.3f, -0.8f, 0.5f};  // world space, the way the light travels
    Color color{1, 1, 1, 1};
    float intensity = 0.75f;
    Color ambient{0.4f, 0.4f, 0.45f, 1};
    // Hemisphere ambient: faces turned up take `ambient` (the sky's light),
    // faces turned down `groundAmbient`, others a blend by the normal's height.
    // Off: `ambient` from every side.
    bool hemisphere = false;
    Color groundAmbient{0.3f, 0.28f, 0.25f, 1};
    // The sun's shadow map: opaque meshes shade what lies behind them from
    // the sun, within shadowDistance metres of the eye (the map is fitted to
    // that part of the view every frame; shadows fade out over the last fifth
    // of that distance), with edges filtered over 3x3 texels. Closed meshes
    // cast from their faces turned away from the sun, planes and quads from
    // both; the map draws coarser round meshes (kShadowMeshDetail).
    bool shadows = false;
    float shadowStrength = 0.7f;  // 0..1 of the sun's light a shadow takes away
    float shadowDistance = 40;    // metres
};

// Linear distance fog: from `start` to `end` metres from the eye, surfaces
// fade to `color` (a level's sky horizon, so the far end melts into the sky).
struct Fog {
    bool enabled = false;
    Color color{0.75f, 0.85f, 0.95f, 1};
    float start = 30;  // metres
    float end = 120;   // metres
};

struct MeshStyle {
    // 0..1: pulls vertices towards the mesh's local XZ plane (y *= 1 - squash)
    // before the model matrix; 1 is flat. A blink or a closed eye: the
    // blend-shape weight 0..100 divided by 100.
    float squash = 0;
    bool unlit = false;  // the colour as is, no lighting
};

// A camera-facing square of `size` metres (edge length) at `position`.
struct Billboard {
    Vec3 position{0, 0, 0};
    float size = 0.1f;
    Color color{1, 1, 1, 1};
    float rotation = 0;  // degrees, counter-clockwise on screen
    // World-space vector (metres): non-zero draws a strip from
    // position - stretch to position + stretch, `size` wide, turned to face
    // the camera about its length (tracers, sparks stretched along their
    // flight). `rotation` is ignored then.
    Vec3 stretch{0, 0, 0};
};
enum class BillboardShape : uint8_t { Square, Disc };  // Disc: round with a soft edge
enum class BlendMode : uint8_t { Alpha, Additive };

// Screen pixels, origin bottom-left, y up.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A texture made by the renderer; 0 is none.
struct TextureId {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureId&) const = default;
};

enum class FillMethod : uint8_t { Horizontal, Vertical };
// The edge the fill grows from: Left/Right for horizontal fills,
// Bottom/Top for vertical ones.
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };

struct ImageDraw {
    Rect rect;
    Color color{1, 1, 1, 1};  // multiplies the texture
    TextureId texture;        // none: a plain rectangle of `color`
    Rect uv{0, 0, 1, 1};      // part of the texture shown (0..1, origin bottom-left)
    float fillAmount = 1;     // 0..1 of the image shown, from `fillOrigin`
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    float rotation = 0;  // degrees, counter-clockwise about the rect's centre
};

enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
    float size = 24;  // pixels per em
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Middle;
    // <color=red>..</color>, <color=#RRGGBB>, <color=#RRGGBBAA>; <b>, <i>
    // and <size=..> are accepted and drawn plain.
    bool richText = true;
    bool wrap = false;      // break lines at spaces to fit the rect's width
    float lineSpacing = 1;  // multiple of the font's line height
    // An outline of `outlineWidth` pixels drawn under the glyphs, so labels
    // read over a bright sky; none while its alpha is 0. With `shadowOnly`
    // it is a drop shadow instead, offset down and to the right.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 2;
    bool shadowOnly = false;
};

// Texture coordinates of a whole texture, corners as the quads take them.
inline constexpr Vec2 kFullQuadUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

struct RenderStats {
    int drawCalls = 0;    // every GL draw, the shadow map's included
    int shadowCasters = 0;  // meshes drawn into the shadow map
    int meshes = 0;
    int triangles = 0;
    int billboards = 0;
    int quads2d = 0;
};

struct RendererOptions {
    // The TrueType font for text. Empty: the RAILSHOT_FONT environment
    // variable, then the standard Debian DejaVu Sans path.
    std::string fontPath;
    // Samples per pixel of the multisampled frame; 0 or 1 draws straight
    // into the bound framebuffer. Lowered to what the device offers.
    int multisample = 4;
    // Edge length of the sun's square shadow map, texels.
    int shadowMapSize = 1024;
};

class Renderer {
public:
    // Needs a current OpenGL 3.3 core context. On failure returns nullptr and
    // sets `error`. A missing font is not a failure: text then draws nothing
    // and fontError() says why.
    static std::unique_ptr<Renderer> Create(const RendererOptions& options, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void BeginFrame(int width, int height, const Sky& sky);
    // view: world to camera space, the camera looking along +Z (left-handed),
    // as ViewMatrix() makes. projection: camera space to GL clip space, as
    // PerspectiveMatrix() makes.
    void SetCamera(const Mat4& view, const Mat4& projection);
    void SetLight(const DirectionalLight& light);
    void SetFog(const Fog& fog);
    // Meshes with colour alpha below 1 are blended and do not write depth:
    // draw them after the opaque ones, far to near.
    void DrawMesh(MeshKind kind, const Mat4& model, const Color& color, const MeshStyle& style = {});
    // Depth-tested against the meshes, not written; drawn in the given order.
    void DrawBillboards(std::span<const Billboard> billboards, BillboardShape shape = BillboardShape::Disc,
                        BlendMode blend = BlendMode::Alpha);

    // A flat quad in the world (a world-space screen control): corners in
    // order bottom-left, bottom-right, top-right, top-left; blended,
    // depth-tested, seen from both sides.
    void DrawWorldQuad(const Vec3 (&corners)[4], const Color& color, TextureId texture = {},
                       const Vec2 (&uv)[4] = kFullQuadUv);

    // 2D, screen pixels. A quad of any four corners (bottom-left,
    // bottom-right, top-right, top-left), for rotated or scaled controls.
    void DrawQuad(const Vec2 (&corners)[4], const Color& color, TextureId texture = {},
                  const Vec2 (&uv)[4] = kFullQuadUv);
    void DrawRect(const Rect& rect, const Color& color);
    void DrawImage(const ImageDraw& image);
    // Lines are placed in `rect` by the style's alignment; a rect of zero
    // size aligns them about a point.
    void DrawText(std::string_view text, const Rect& rect, const TextStyle& style);
    void DrawText(std::string_view text, Vec2 position, const TextStyle& style) {
        DrawText(text, Rect{position.x, position.y, 0, 0}, style);
    }
    // Size in pixels of the text's lines (wrapped to wrapWidth when the
    // style wraps and wrapWidth > 0).
    Vec2 MeasureText(std::string_view text, const TextStyle& style, float wrapWidth = 0);

    void EndFrame();

    // The bound framebuffer's pixels, RGBA, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    // Writes the bound framebuffer as a PNG.
    bool SaveScreenshot(const std::string& path, std::string& error) const;

    // RGBA8, rows bottom-up as GL keeps them (pass flipRows for top-down data).
    TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool smooth = true,
                            bool flipRows = false);
    // PNG, JPEG, ... through stb_image.
    TextureId LoadTexture(const std::string& path, std::string& error);
    void DestroyTexture(TextureId texture);

    const RenderStats& stats() const;  // of the frame drawn last
    int width() const;
    int height() const;
    bool fontLoaded() const;
    const std::string& fontPath() const;
    const std::string& fontError() const;
    // "4.5 (Core Profile) Mesa 22.3.6, llvmpipe (...)"
    const std::string& glDescription() const;
    // Samples per pixel in use (1: not multisampled).
    int multisample() const;

    struct Impl;

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Camera matrices in the engine's conventions (left-handed, +Z forward).
// The view matrix of a camera placed at `position` with `rotation` (scale ignored).
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
// Vertical field of view in degrees; depth maps to GL's -1..1.
Mat4 PerspectiveMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane);
// `halfHeight` metres from the centre to the top edge.
Mat4 OrthographicMatrix(float halfHeight, float aspect, float nearPlane, float farPlane);

}  // namespace rs
