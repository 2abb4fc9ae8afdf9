// engine/render/sprite_art.cpp
#include "engine/render/sprite_art.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace rs {

namespace {

struct Rgba {
    float r, g, b, a;
};

const Rgba kRim{0.08f, 0.06f, 0.05f, 0.9f};

// Signed distance (pixels, negative inside) of a rounded box centred at
// (cx, cy) with half sizes (hx, hy) and corner radius rr.
float RoundBox(float x, float y, float cx, float cy, float hx, float hy, float rr) {
    float qx = std::abs(x - cx) - (hx - rr), qy = std::abs(y - cy) - (hy - rr);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - rr;
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float Coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// `over` laid on `under` (straight alpha).
Rgba Over(const Rgba& under, const Rgba& over, float coverage) {
    float a = over.a * coverage;
    float outA = a + under.a * (1 - a);
    if (outA <= 0) return {0, 0, 0, 0};
    auto mix = [&](float o, float u) { return (o * a + u * under.a * (1 - a)) / outA; };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), outA};
}

// Paints w x h pixels: `shade` gives each pixel centre's colour, y from the top.
void Paint(SpriteArt& out, int w, int h, const std::function<Rgba(float x, float y)>& shade) {
    out.width = w;
    out.height = h;
    out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = shade(float(x) + 0.5f, float(y) + 0.5f);
            uint8_t* p = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            p[3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
        }
}

// A cartridge standing up: a brass case and a copper tip, a dark rim round both.
void Bullet(SpriteArt& out) {
    Paint(out, 32, 64, [](float x, float y) {
        float caseD = RoundBox(x, y, 16, 43, 9, 18, 2);
        // The tip: a half ellipse on top of the case.
        float ex = (x - 16) / 9, ey = (y - 25) / 20;
        float tipD = y > 25 ? 1e3f : (std::sqrt(ex * ex + ey * ey) - 1) * 9;
        float body = std::min(caseD, tipD);
        Rgba c{0, 0, 0, 0};
        c = Over(c, kRim, Coverage(body - 2));
        c = Over(c, {0.93f, 0.72f, 0.28f, 1}, Coverage(caseD));
        c = Over(c, {1.0f, 0.9f, 0.55f, 1}, Coverage(RoundBox(x, y, 12, 43, 2, 15, 1)));  // shine
        c = Over(c, {0.82f, 0.42f, 0.2f, 1}, Coverage(tipD));
        c = Over(c, {0.6f, 0.45f, 0.18f, 1}, Coverage(RoundBox(x, y, 16, 57, 9, 1.2f, 0.5f)));  // rim groove
        return c;
    });
}

// A gold coin: a darker milled rim, a lighter face and a raised inner ring.
void Coin(SpriteArt& out) {
    Paint(out, 64, 64, [](float x, float y) {
        float d = Circle(x, y, 32, 32, 28);
        Rgba c{0, 0, 0, 0};
        c = Over(c, kRim, Coverage(d - 2));
        c = Over(c, {0.85f, 0.6f, 0.1f, 1}, Coverage(d));
        c = Over(c, {1.0f, 0.82f, 0.25f, 1}, Coverage(Circle(x, y, 32, 32, 23)));
        float ring = std::abs(Circle(x, y, 32, 32, 16)) - 1.6f;
        c = Over(c, {0.85f, 0.6f, 0.1f, 1}, Coverage(ring));
        c = Over(c, {1.0f, 0.95f, 0.7f, 0.8f}, Coverage(Circle(x, y, 24, 22, 4)));  // glint
        return c;
    });
}

// A white ring with four ticks and a centre dot (tinted by the image), each
// stroke edged dark.
void Crosshair(SpriteArt& out) {
    Paint(out, 64, 64, [](float x, float y) {
        float ring = std::abs(Circle(x, y, 32, 32, 18)) - 1.8f;
        float ticks = std::min(RoundBox(x, y, 32, 8, 1.8f, 7, 1), RoundBox(x, y, 32, 56, 1.8f, 7, 1));
        ticks = std::min(ticks, std::min(RoundBox(x, y, 8, 32, 7, 1.8f, 1), RoundBox(x, y, 56, 32, 7, 1.8f, 1)));
        float dot = Circle(x, y, 32, 32, 2.5f);
        float stroke = std::min(ring, std::min(ticks, dot));
        Rgba c{0, 0, 0, 0};
        c = Over(c, {0, 0, 0, 0.7f}, Coverage(stroke - 1.5f));
        c = Over(c, {1, 1, 1, 1}, Coverage(stroke));
        return c;
    });
}

// A bar's frame: a white rounded border (tinted by the image), clear inside,
// with a dark edge outside and in.
void Frame(SpriteArt& out) {
    Paint(out, 256, 32, [](float x, float y) {
        float outer = RoundBox(x, y, 128, 16, 126, 14, 7);
        float border = std::max(outer, -RoundBox(x, y, 128, 16, 121, 9, 4));
        Rgba c{0, 0, 0, 0};
        c = Over(c, kRim, Coverage(std::abs(border + 1.5f) - 3.0f));
        c = Over(c, {1, 1, 1, 1}, Coverage(border));
        return c;
    });
}

// A vignette: white (tinted by the image), clear over the middle of the
// screen and thickening smoothly towards the edges and corners.
void Vignette(SpriteArt& out) {
    Paint(out, 128, 128, [](float x, float y) {
        const float dx = (x - 64) / 64, dy = (y - 64) / 64;
        const float r = std::sqrt(dx * dx + dy * dy);  // 0 at the centre, 1 at the edges' middles
        const float t = std::clamp((r - 0.55f) / 0.85f, 0.0f, 1.0f);
        return Rgba{1, 1, 1, t * t * (3 - 2 * t)};
    });
}

// A hit marker: four short white strokes on the diagonals round a clear
// centre (tinted by the image), each edged dark, so the crosshair inside it
// stays readable.
void HitMarker(SpriteArt& out) {
    Paint(out, 64, 64, [](float x, float y) {
        const float u = (x - 32 + y - 32) * 0.70710678f, v = (x - 32 - (y - 32)) * 0.70710678f;
        float d = std::min(RoundBox(u, v, 20, 0, 7, 2.2f, 1.5f), RoundBox(u, v, -20, 0, 7, 2.2f, 1.5f));
        d = std::min(d, std::min(RoundBox(u, v, 0, 20, 2.2f, 7, 1.5f), RoundBox(u, v, 0, -20, 2.2f, 7, 1.5f)));
        Rgba c{0, 0, 0, 0};
        c = Over(c, {0, 0, 0, 0.7f}, Coverage(d - 1.5f));
        c = Over(c, {1, 1, 1, 1}, Coverage(d));
        return c;
    });
}

// A direction gauge's face: a dark round face with a light ring and ticks
// at every quarter turn (white, tinted by the image), the one at the top,
// straight ahead, longer; clear outside the ring.
void Dial(SpriteArt& out) {
    Paint(out, 96, 96, [](float x, float y) {
        const float face = Circle(x, y, 48, 48, 44);
        const float ring = std::abs(Circle(x, y, 48, 48, 41)) - 2.0f;
        float ticks = 1e3f;
        for (int i = 0; i < 4; ++i) {
            const float a = float(i) * 1.5707963f;
            // The tick's own frame: u along the radius, v across it.
            const float u = (x - 48) * std::sin(a) - (y - 48) * std::cos(a);
            const float v = (x - 48) * std::cos(a) + (y - 48) * std::sin(a);
            const float inner = i == 0 ? 26.0f : 32.0f;
            ticks = std::min(ticks, RoundBox(u, v, (inner + 38) * 0.5f, 0, (38 - inner) * 0.5f, 1.6f, 1));
        }
        const float stroke = std::min(ring, ticks);
        Rgba c{0, 0, 0, 0};
        c = Over(c, {0.07f, 0.04f, 0.04f, 0.62f}, Coverage(face));
        c = Over(c, {0, 0, 0, 0.7f}, Coverage(stroke - 1.5f));
        c = Over(c, {1, 1, 1, 1}, Coverage(stroke));
        return c;
    });
}

// A gauge's needle: a pointer tapering from a round hub to its tip at the
// top (white, tinted by the image), edged dark. The hub's centre, the point
// it turns about, lies 12 pixels above the bottom edge.
void Needle(SpriteArt& out) {
    Paint(out, 24, 64, [](float x, float y) {
        constexpr float kTip = 4, kBase = 52, kHalf = 5;
        const float w = kHalf * std::clamp((y - kTip) / (kBase - kTip), 0.0f, 1.0f);
        const float slope = kHalf / (kBase - kTip);
        const float blade = std::max({(std::abs(x - 12) - w) / std::sqrt(1 + slope * slope), kTip - y, y - kBase});
        const float hub = Circle(x, y, 12, kBase, 7);
        const float shape = std::min(blade, hub);
        Rgba c{0, 0, 0, 0};
        c = Over(c, {0, 0, 0, 0.75f}, Coverage(shape - 1.5f));
        c = Over(c, {1, 1, 1, 1}, Coverage(shape));
        c = Over(c, {0.25f, 0.12f, 0.1f, 1}, Coverage(Circle(x, y, 12, kBase, 2.5f)));  // the pin through the hub
        return c;
    });
}

}  // namespace

bool PaintSpriteArt(std::string_view name, SpriteArt& out) {
    if (name == "Bullet")
        Bullet(out);
    else if (name == "Coin")
        Coin(out);
    else if (name == "Crosshair")
        Crosshair(out);
    else if (name == "Frame")
        Frame(out);
    else if (name == "Vignette")
        Vignette(out);
    else if (name == "HitMarker")
        HitMarker(out);
    else if (name == "Dial")
        Dial(out);
    else if (name == "Needle")
        Needle(out);
    else
        return false;
    return true;
}

}  // namespace rs
