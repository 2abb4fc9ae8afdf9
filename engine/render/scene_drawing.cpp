// engine/render/scene_drawing.cpp
#include "engine/render/scene_drawing.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/io/content.h"
#include "engine/render/sprite_art.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace rs {

// Supplies the renderer with the main camera's matrices and draws particles, UI images and labels
// each frame. InstallSceneDrawing registers the camera function and two passes that share one
// SceneDrawer. The world pass collects the UI draw list, then draws the particles, the world-space
// images and the world-space labels. The screen pass collects nothing itself: it draws the
// remaining items of that same list, so it has to run after the world pass of its frame. Textures
// for sprites are made on first use and looked up by name afterwards.
bool MainCameraMatrices(int width, int height, CameraMatrices& out) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    out.view = cam->worldToCameraMatrix();
    // The height is raised to at least 1 so that a zero-height window does not divide by zero.
    out.projection = cam->projectionMatrix(float(width) / float(std::max(height, 1)));
    out.position = cam->transform().position();
    return true;
}

namespace {

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The state the passes share: the frame's control list and the textures of
// sprite files, kept between frames.
class SceneDrawer {
public:
    void DrawWorld(Renderer& r, const CameraMatrices& camera) {
        // Cleared even when there is no UISystem, so that neither pass draws items left from an
        // earlier frame.
        items_.clear();
        if (UISystem* ui = Engine::Get().GetSystem<UISystem>()) ui->CollectDrawList(items_);
        DrawParticles(r);
        for (const UIDrawItem& item : items_)
            if (item.worldSpace && item.kind == UIDrawItem::Kind::Image) DrawImage(r, item);
        // After every world image, so a canvas's labels sit on its images.
        for (const UIDrawItem& item : items_)
            if (item.worldSpace && item.kind == UIDrawItem::Kind::Text) DrawWorldLabel(r, camera, item);
    }

    // Keeps the order of the collected list, so later items are drawn after earlier ones. Any item
    // that is not an image is treated as text.
    void DrawScreen(Renderer& r) {
        for (const UIDrawItem& item : items_) {
            if (item.worldSpace) continue;
            if (item.kind == UIDrawItem::Kind::Image)
                DrawImage(r, item);
            else
                DrawLabel(r, item);
        }
    }

private:
    // Each particle system gets its own draw call, because shape and blend mode are chosen per
    // system; the billboard list is emptied and refilled for each.
    void DrawParticles(Renderer& r) {
        FxSystem* fx = Engine::Get().GetSystem<FxSystem>();
        if (!fx) return;
        for (const ParticleSystem* ps : fx->systems()) {
            if (!ps || ps->particleCount() == 0) continue;
            billboards_.clear();
            // A streak ends at the particle, reaching back along its flight.
            for (const Particle& p : ps->particles()) {
                Vec3 half = ps->StreakOf(p);
                // The centre is moved back by half the streak so its front end stays on the
                // particle: at x = 10 with a half of 2, the centre is 8 and the streak runs from 6
                // to 10.
                billboards_.push_back({p.position - half, p.size, p.color, p.rotation, half});
            }
            r.DrawBillboards(billboards_, ps->round ? BillboardShape::Disc : BillboardShape::Square,
                             ps->additive ? BlendMode::Additive : BlendMode::Alpha);
        }
    }

    // Returns an empty id for a flat sprite or a failed image, and the caller then draws plain
    // colour. A file name takes precedence over a painted name, and the two kinds have separate
    // caches so that equal names cannot collide.
    TextureId SpriteTexture(Renderer& r, const Sprite& sprite) {
        if (sprite.flat()) return {};
        auto& cache = sprite.file.empty() ? painted_ : textures_;
        const std::string& key = sprite.file.empty() ? sprite.procedural : sprite.file;
        auto it = cache.find(key);
        // Failed images are found here too, with their empty id, so their warning is logged once
        // and not every frame.
        if (it != cache.end()) return it->second;
        TextureId t;
        if (sprite.file.empty()) {
            SpriteArt art;
            if (PaintSpriteArt(sprite.procedural, art))
                t = r.CreateTexture(art.width, art.height, art.rgba.data(), true, true);
            else
                Log::Warning("sprite " + sprite.assetName() + ": no painted image is called \"" +
                             sprite.procedural + "\"; drawn as its colour");
        } else {
            std::string error;
            t = r.LoadTexture(Content::Root() + "/" + sprite.file, error);
            if (!t) Log::Warning("sprite " + sprite.assetName() + ": " + error + "; drawn as its colour");
        }
        cache.emplace(key, t);  // a failed image is not tried again
        return t;
    }

    // The image's rectangle, less what its fill and preserved aspect leave
    // out, through the rectangle's corners (so rotation and scale apply).
    void DrawImage(Renderer& r, const UIDrawItem& item) {
        const Image& image = *item.image;
        const RectTransform& rt = *item.rect;
        const ScreenRect local = rt.rect();
        // The sizes tested here and below are divisors in the two mappings further down, so they
        // must be positive before those run.
        if (local.width <= 0 || local.height <= 0) return;
        const ScreenRect drawn = image.DrawnRect(local);
        const ScreenRect shown = image.FilledRect(drawn);
        if (shown.width <= 0 || shown.height <= 0 || drawn.width <= 0 || drawn.height <= 0) return;

        Color color = image.color;
        TextureId texture;
        Vec4 uvRect{0, 0, 1, 1};
        // An image without a sprite keeps its own colour and an empty texture id; with one, the
        // two colours are multiplied, alpha included.
        if (const Sprite* sprite = image.sprite.get()) {
            color = Multiply(color, sprite->color);
            texture = SpriteTexture(r, *sprite);
            uvRect = sprite->uv;
        }
        if (color.a <= 0) return;

        Vec3 c[4];  // bottom-left, top-left, top-right, bottom-right
        rt.GetWorldCorners(c);
        // Maps a point of the local rectangle into the world along its bottom and left edges.
        // Three corners are enough because a transformed rectangle is a parallelogram.
        auto at = [&](float x, float y) {
            float u = (x - local.x) / local.width, v = (y - local.y) / local.height;
            return c[0] + (c[3] - c[0]) * u + (c[1] - c[0]) * v;
        };
        // Measured against the drawn rectangle, not the shown one, so a partial fill cuts the
        // texture instead of squeezing it. With drawn running from 0 to 100 and shown ending at
        // 50, u stops at 0.5. The z and w of uvRect are sizes, not far corners.
        auto uvAt = [&](float x, float y) {
            float u = (x - drawn.x) / drawn.width, v = (y - drawn.y) / drawn.height;
            return Vec2{uvRect.x + uvRect.z * u, uvRect.y + uvRect.w * v};
        };
        const float x0 = shown.x, y0 = shown.y, x1 = shown.x + shown.width, y1 = shown.y + shown.height;
        // Positions and texture coordinates must list the corners in the same order, here round
        // the rectangle from (x0, y0).
        Vec3 p[4] = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
        Vec2 uv[4] = {uvAt(x0, y0), uvAt(x1, y0), uvAt(x1, y1), uvAt(x0, y1)};
        if (item.worldSpace) {
            r.DrawWorldQuad(p, color, texture, uv);
        } else {
            Vec2 q[4] = {Vec2(p[0]), Vec2(p[1]), Vec2(p[2]), Vec2(p[3])};
            r.DrawQuad(q, color, texture, uv);
        }
    }

    // Labels sit in their rectangle's screen bounds; a scaled rectangle
    // scales the font with it.
    void DrawLabel(Renderer& r, const UIDrawItem& item) {
        const Text& text = *item.text;
        if (text.text.empty() || text.color.a <= 0) return;
        const RectTransform& rt = *item.rect;
        ScreenRect bounds = rt.worldRect();
        ScreenRect local = rt.rect();
        // A rectangle 20 high locally and 40 high on screen gives 2, so a font size of 14 becomes
        // 28. A local height of zero falls back to 1 to avoid the division.
        float scale = local.height > 0 ? bounds.height / local.height : 1.0f;
        if (scale <= 0) return;
        TextStyle style;
        style.size = float(text.fontSize) * scale;
        style.color = text.color;
        static constexpr TextAlign kAlign[3] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
        static constexpr TextVAlign kVAlign[3] = {TextVAlign::Top, TextVAlign::Middle, TextVAlign::Bottom};
        // The index must be 0 to 2 and follow the order of the tables above.
        style.align = kAlign[HorizontalIndex(text.alignment)];
        style.valign = kVAlign[VerticalIndex(text.alignment)];
        style.richText = text.richText;
        style.outlineColor = text.outlineColor;
        style.outlineWidth = text.outlineWidth * scale;
        style.shadowOnly = text.dropShadow;
        style.wrap = true;
        r.DrawText(text.text, Rect{bounds.x, bounds.y, bounds.width, bounds.height}, style);
    }

    // A label of a world-space canvas: its rectangle's centre projected to
    // the screen, drawn upright facing the camera, its font scaled by how
    // many pixels the rectangle's world height covers at that distance (so
    // the canvas's scale sets its size in metres). Nothing is drawn when the
    // label is behind the camera.
    void DrawWorldLabel(Renderer& r, const CameraMatrices& camera, const UIDrawItem& item) {
        const Text& text = *item.text;
        if (text.text.empty() || text.color.a <= 0) return;
        const RectTransform& rt = *item.rect;
        const ScreenRect local = rt.rect();
        if (local.width <= 0 || local.height <= 0) return;
        Vec3 c[4];  // bottom-left, top-left, top-right, bottom-right
        rt.GetWorldCorners(c);
        // Measured along the left and bottom edges in world units, so the canvas's scale is
        // included. Zero lengths are refused because the height is a divisor below.
        const float worldHeight = glm::length(c[1] - c[0]);
        const float worldWidth = glm::length(c[3] - c[0]);
        if (worldHeight <= 0 || worldWidth <= 0) return;
        const Vec3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        // The camera's up axis in the world: the second row of the view
        // rotation.
        const Vec3 up = glm::normalize(Vec3(camera.view[0][1], camera.view[1][1], camera.view[2][1]));
        Vec2 at, above;
        // The second point lies one label height above the centre along the camera's up axis, so
        // tilting the label does not change its size. If either point cannot be projected, the
        // label is skipped.
        if (!ToScreen(r, camera, centre, at) || !ToScreen(r, camera, centre + up * worldHeight, above)) return;
        const float pixelHeight = glm::length(above - at);
        const float scale = pixelHeight / local.height;
        // Written as a negated test so that NaN is refused as well.
        if (!(scale > 0)) return;
        // Keeps the world proportions: a label 2 wide and 1 high that covers 100 pixels in height
        // gets a width of 200.
        const float pixelWidth = worldWidth / worldHeight * pixelHeight;
        TextStyle style;
        style.size = float(text.fontSize) * scale;
        style.color = text.color;
        static constexpr TextAlign kAlign[3] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
        static constexpr TextVAlign kVAlign[3] = {TextVAlign::Top, TextVAlign::Middle, TextVAlign::Bottom};
        style.align = kAlign[HorizontalIndex(text.alignment)];
        style.valign = kVAlign[VerticalIndex(text.alignment)];
        style.richText = text.richText;
        style.wrap = true;
        // The rectangle starts at its lower corner, so half of each size is subtracted to centre
        // it on the projected point.
        r.DrawText(text.text, Rect{at.x - pixelWidth * 0.5f, at.y - pixelHeight * 0.5f, pixelWidth, pixelHeight}, style);
    }

    // Screen pixels (origin bottom-left) of a world point; false behind the
    // camera.
    static bool ToScreen(const Renderer& r, const CameraMatrices& camera, const Vec3& p, Vec2& out) {
        const Vec4 clip = camera.projection * camera.view * Vec4(p, 1);
        // With a perspective projection, w is zero or negative at or behind the camera; dividing
        // by it would blow up or mirror the point.
        if (clip.w <= 1e-6f) return false;
        // Maps -1..1 to 0..1 and then to pixels: x / w = 0.5 on a 1920 wide screen gives 0.75 *
        // 1920 = 1440.
        out = {(clip.x / clip.w * 0.5f + 0.5f) * float(r.width()), (clip.y / clip.w * 0.5f + 0.5f) * float(r.height())};
        return true;
    }

    // Filled by DrawWorld and still needed by DrawScreen, so it must not be cleared between the
    // two.
    std::vector<UIDrawItem> items_;
    std::vector<Billboard> billboards_;
    std::unordered_map<std::string, TextureId> textures_;  // by file
    std::unordered_map<std::string, TextureId> painted_;   // by painted image name
};

}  // namespace

namespace {
std::vector<std::pair<int, SceneDrawingExtra>>& Extras() {
    static std::vector<std::pair<int, SceneDrawingExtra>> extras;
    return extras;
}
}  // namespace

void InstallSceneDrawing(RenderSystem& system) {
    system.SetCameraSource(MainCameraMatrices);
    auto drawer = std::make_shared<SceneDrawer>();
    system.AddPass(RenderSystem::Pass::World,
                   [drawer](Renderer& r, const CameraMatrices& camera) { drawer->DrawWorld(r, camera); });
    system.AddPass(RenderSystem::Pass::Screen,
                   [drawer](Renderer& r, const CameraMatrices&) { drawer->DrawScreen(r); });
    for (auto& [id, extra] : Extras()) extra(system);
}

int AddSceneDrawingExtra(SceneDrawingExtra extra) {
    static int last = 0;
    Extras().emplace_back(++last, std::move(extra));
    return last;
}

void RemoveSceneDrawingExtra(int id) {
    auto& extras = Extras();
    extras.erase(std::remove_if(extras.begin(), extras.end(), [id](const auto& e) { return e.first == id; }),
                 extras.end());
}

}  // namespace rs
