/*
 * Draws a recipe into an RGBA canvas, adds an optional text label and encodes the result as PNG.
 * drawImage chooses the route: gradients, fills, glows and rays colour the pixels directly, while
 * other names go through makeShape, which builds a Shape from primitives, and paintShape, which
 * turns signed distances into soft edges. Coordinates are pixels with y growing downwards.
 * Painting goes through Canvas::blend except for gradients and fills, which overwrite the pixels,
 * and the label comes last so that it lies on top.
 */
#include "assets/generator/raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace assetpack {

namespace {

struct V {
    float x = 0, y = 0;
};
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y};
}
V operator*(V a, float k) {
    return {a.x * k, a.y * k};
}
float dot(V a, V b) {
    return a.x * b.x + a.y * b.y;
}
float len(V a) {
    return std::sqrt(dot(a, a));
}

// Signed distances in pixels: negative inside.
float sdRoundBox(V p, V c, V half, float r) {
    // Caps the radius at the smaller half side. The pill shape asks for more than that and so gets
    // fully round ends.
    r = std::min({r, half.x, half.y});
    const V q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
    const V qm{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    // The first term counts outside the inner box, the second inside it. With half sizes of 10 and
    // r = 2 the centre has q = (-8, -8), which gives 0 - 8 - 2 = -10.
    return len(qm) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float sdEllipse(V p, V c, V r) {
    // Close enough to the true distance for an outline a few pixels wide.
    const V q = p - c;
    // k0 is 1 on the ellipse, and k1 scales the excess back into pixels. With both radii 10 and a
    // point 12 away, k0 = 1.2, k1 = 0.12 and the result is 1.2 * 0.2 / 0.12 = 2. The radii must
    // not be zero.
    const float k0 = std::sqrt((q.x * q.x) / (r.x * r.x) + (q.y * q.y) / (r.y * r.y));
    const float k1 = std::sqrt((q.x * q.x) / (r.x * r.x * r.x * r.x) + (q.y * q.y) / (r.y * r.y * r.y * r.y));
    // At the centre k1 is 0 and cannot be a divisor; the nearest edge there lies at the smaller
    // radius.
    if (k1 < 1e-6f) return -std::min(r.x, r.y);
    return k0 * (k0 - 1.0f) / k1;
}

float sdSegment(V p, V a, V b, float radius) {
    const V pa = p - a, ba = b - a;
    // Position of the nearest point along the segment. Clamping it to 0..1 gives round ends, and
    // the lower bound on the divisor turns a segment with equal ends into a dot.
    const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return len(pa - ba * h) - radius;
}

// Handles concave outlines such as the star and needs at least one point. d keeps the smallest
// squared distance to an edge, so one square root at the end is enough. s flips for each edge that
// crosses the row of p on one side of it, and an odd number of crossings means inside.
float sdPolygon(V p, const std::vector<V>& v) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const V e = v[j] - v[i], w = p - v[i];
        const V b = w - e * std::clamp(dot(w, e) / std::max(dot(e, e), 1e-6f), 0.0f, 1.0f);
        d = std::min(d, dot(b, b));
        // One comparison is >= and the other <, so a corner exactly on the row belongs to one side
        // of it and an outline passing through there counts as one crossing.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A shape is a union of primitives; details are strokes and dots painted in the outline colour.
struct Prim {
    enum Type { RoundBox, Ellipse, Segment, Polygon, Ring, LowerHalfEllipse } type;
    V a, b;             // centre and half size / radii, or segment ends
    float r = 0;        // corner radius, stroke radius or ring thickness
    std::vector<V> pts; // polygon
};

float primDistance(const Prim& p, V q) {
    switch (p.type) {
    case Prim::RoundBox:
        return sdRoundBox(q, p.a, p.b, p.r);
    case Prim::Ellipse:
        return sdEllipse(q, p.a, p.b);
    case Prim::Segment:
        return sdSegment(q, p.a, p.b, p.r);
    case Prim::Polygon:
        return sdPolygon(q, p.pts);
    case Prim::Ring:
        // The band lies half inside and half outside the ellipse line, so its outer rim is r / 2
        // beyond the radii in b.
        return std::fabs(sdEllipse(q, p.a, p.b)) - p.r * 0.5f;
    // The larger of two distances is an intersection. With y growing downwards the second one is
    // negative below the centre, which keeps the lower half.
    case Prim::LowerHalfEllipse:
        return std::max(sdEllipse(q, p.a, p.b), p.a.y - q.y);
    }
    return 1e9f;
}

// Details show just where the body covers, so strokes that stand by themselves, as in the mouth,
// have to go into body.
struct Shape {
    std::vector<Prim> body;
    std::vector<Prim> details;
};

Prim roundBox(V c, V half, float r) {
    return {Prim::RoundBox, c, half, r, {}};
}
Prim ellipse(V c, V radii) {
    return {Prim::Ellipse, c, radii, 0, {}};
}
Prim segment(V a, V b, float r) {
    return {Prim::Segment, a, b, r, {}};
}
Prim polygon(std::vector<V> pts) {
    return {Prim::Polygon, {}, {}, 0, std::move(pts)};
}

// Segments have round ends, so neighbours meet in a round joint. Fewer than two points add
// nothing.
void addPolyline(std::vector<Prim>& out, const std::vector<V>& pts, float r) {
    for (size_t i = 1; i < pts.size(); ++i)
        out.push_back(segment(pts[i - 1], pts[i], r));
}

// Maps a point given in an upright frame (u across, v along the pointing direction, v = 0 at
// the tip) into pixels for the requested direction.
struct Frame {
    float w, h;
    std::string dir;
    float across() const { return (dir == "left" || dir == "right") ? h : w; }
    float along() const { return (dir == "left" || dir == "right") ? w : h; }
    // u, v in 0..1 of across / along; the tip (v = 0) is at the side named by dir.
    V map(float u, float v) const {
        // With w = 100, h = 40 and dir right, across is 40 and along is 100: the tip (0.5, 0)
        // gives U = 20 and L = 0, hence the pixel position (100, 20).
        const float U = u * across(), L = v * along();
        if (dir == "down") return {U, h - L};
        if (dir == "up") return {U, L};
        if (dir == "right") return {w - L, U};
        return {L, U}; // left
    }
};

// Builds the geometry for a shape name, mostly as fractions of the canvas so that it scales. A
// name without a branch gives an empty Shape, for which paintShape leaves the canvas as it was.
Shape makeShape(const ImageRecipe& recipe, float outline) {
    const float w = static_cast<float>(recipe.width), h = static_cast<float>(recipe.height);
    const float m = outline * 0.5f + 1.0f; // keep the outline inside the canvas
    const V c{w / 2, h / 2}, half{w / 2 - m, h / 2 - m};
    const float mn = std::min(w, h);
    Shape s;
    const std::string& k = recipe.shape;
    if (k == "box") {
        s.body.push_back(roundBox(c, half, 1.5f));
    } else if (k == "rounded") {
        s.body.push_back(roundBox(c, half, mn * 0.18f));
    } else if (k == "pill") {
        s.body.push_back(roundBox(c, half, mn * 0.5f));
    } else if (k == "circle") {
        s.body.push_back(ellipse(c, half));
    } else if (k == "ring") {
        const float t = std::max(mn * 0.16f, 3.0f);
        // The radii shrink by t / 2 so that the outer rim stays at half. At 100 by 100 with
        // outline 4.5, half is 46.75 and t is 16: radii of 38.75 plus 8 reach 46.75 again.
        s.body.push_back({Prim::Ring, c, {half.x - t / 2, half.y - t / 2}, t, {}});
    } else if (k == "speaker") {
        s.body.push_back(ellipse(c, half));
        s.details.push_back({Prim::Ring, c, half * 0.62f, std::max(outline, 2.0f), {}});
        s.details.push_back(ellipse(c, half * 0.2f));
    } else if (k == "key") {
        // A piano key: square top, rounded bottom, a line where the key meets the keybed.
        s.body.push_back(roundBox({c.x, c.y - mn * 0.1f}, {half.x, half.y - mn * 0.1f}, 1.5f));
        // The box above squares the top corners and stops 0.2 * mn short of the bottom, where the
        // round corners of this one show.
        s.body.push_back(roundBox(c, half, w * 0.22f));
        s.details.push_back(segment({m + outline, h * 0.1f}, {w - m - outline, h * 0.1f}, outline * 0.5f));
    } else if (k == "arrow") {
        const Frame f{w, h, recipe.dir};
        // The pixel margin in frame units, one per axis because across and along can differ.
        const float mu = m / f.across(), mv = m / f.along();
        s.body.push_back(
            polygon({f.map(0.5f, mv), f.map(1 - mu, 0.45f), f.map(0.68f, 0.45f), f.map(0.68f, 1 - mv),
                     f.map(0.32f, 1 - mv), f.map(0.32f, 0.45f), f.map(mu, 0.45f)}));
    } else if (k == "hand") {
        // A pointing hand: the index finger points to dir.
        const Frame f{w, h, recipe.dir};
        const float A = f.across(), L = f.along();
        auto box = [&](float u0, float v0, float u1, float v1, float r) {
            // The two corners can change places in pixels: with dir down the smaller v has the
            // larger y. The midpoint and absolute differences make their order irrelevant.
            const V p0 = f.map(u0, v0), p1 = f.map(u1, v1);
            const V cc{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
            return roundBox(cc, {std::fabs(p1.x - p0.x) / 2, std::fabs(p1.y - p0.y) / 2}, r);
        };
        const float fr = std::min(A * 0.11f, L * 0.11f);
        s.body.push_back(box(0.40f, m / L, 0.62f, 0.62f, fr));            // index finger
        s.body.push_back(box(0.18f, 0.45f, 0.86f, 1 - m / L, A * 0.16f)); // palm and folded fingers
        s.body.push_back(segment(f.map(0.22f, 0.62f), f.map(0.06f + m / A, 0.42f), A * 0.08f)); // thumb
        addPolyline(s.details, {f.map(0.62f, 0.6f), f.map(0.62f, 0.8f)}, outline * 0.4f);
        addPolyline(s.details, {f.map(0.74f, 0.6f), f.map(0.74f, 0.8f)}, outline * 0.4f);
    } else if (k == "star") {
        std::vector<V> pts;
        for (int i = 0; i < 10; ++i) {
            // Starts at the top, as -90 degrees points up here, and goes round in steps of 36
            // degrees, alternating between outer and inner radius.
            const float ang = static_cast<float>(-std::numbers::pi / 2 + i * std::numbers::pi / 5);
            const float rr = (i % 2 == 0) ? 1.0f : 0.45f;
            // The lower points of a star reach less far than the top one, so it is stretched and
            // moved down. At 100 by 100 with outline 4.5 the top lies at y = 50 - 49.1 + 3 = 3.9,
            // clear of the margin of 3.25; without the shift it would lie at 0.9.
            pts.push_back(
                {c.x + half.x * rr * std::cos(ang), c.y + half.y * rr * std::sin(ang) * 1.05f + h * 0.03f});
        }
        s.body.push_back(polygon(pts));
    } else if (k == "heart") {
        const float r = std::min(w * 0.26f, h * 0.3f);
        s.body.push_back(ellipse({c.x - w * 0.2f, h * 0.36f}, {r, r}));
        s.body.push_back(ellipse({c.x + w * 0.2f, h * 0.36f}, {r, r}));
        // The top edge at 0.42 h lies below the circle centres at 0.36 h, so that the triangle
        // overlaps both circles and leaves no seam.
        s.body.push_back(polygon({{m + w * 0.04f, h * 0.42f}, {w - m - w * 0.04f, h * 0.42f}, {c.x, h - m}}));
    } else if (k == "tick") {
        const float t = mn * 0.09f;
        addPolyline(s.body, {{w * 0.16f, h * 0.55f}, {w * 0.4f, h * 0.8f}, {w * 0.86f, h * 0.2f}}, t);
    } else if (k == "cross") {
        const float t = mn * 0.09f, a = 0.2f, b = 0.8f;
        s.body.push_back(segment({w * a, h * a}, {w * b, h * b}, t));
        s.body.push_back(segment({w * b, h * a}, {w * a, h * b}, t));
    } else if (k == "note") {
        s.body.push_back(ellipse({w * 0.36f, h * 0.77f}, {w * 0.22f, h * 0.15f}));
        s.body.push_back(segment({w * 0.55f, h * 0.75f}, {w * 0.55f, h * 0.14f}, w * 0.05f));
        s.body.push_back(segment({w * 0.55f, h * 0.14f}, {w * 0.84f, h * 0.36f}, w * 0.06f));
    } else if (k == "character") {
        const float r = std::min(w * 0.3f, h * 0.22f);
        s.body.push_back(ellipse({c.x, m + r}, {r, r}));
        // The body starts at 0.44 h + m. When the height limits the head, r = 0.22 h and the head
        // ends at m + 2r, the same row.
        s.body.push_back(roundBox({c.x, h * 0.71f}, {w * 0.34f, h * 0.27f - m}, w * 0.15f));
        s.details.push_back(ellipse({c.x - r * 0.38f, m + r * 0.9f}, {r * 0.12f, r * 0.16f}));
        s.details.push_back(ellipse({c.x + r * 0.38f, m + r * 0.9f}, {r * 0.12f, r * 0.16f}));
        addPolyline(
            s.details,
            {{c.x - r * 0.35f, m + r * 1.35f}, {c.x, m + r * 1.55f}, {c.x + r * 0.35f, m + r * 1.35f}},
            std::max(outline * 0.45f, 1.0f));
    } else if (k == "closedeyes") {
        const float t = std::max(mn * 0.06f, 2.0f);
        // The middle point of each stroke is lower than its ends, which bends the lid downwards.
        for (float ex : {0.3f, 0.7f})
            addPolyline(s.body,
                        {{w * (ex - 0.14f), h * 0.3f}, {w * ex, h * 0.4f}, {w * (ex + 0.14f), h * 0.3f}}, t);
    } else if (k == "mouth") {
        const float t = std::max(mn * 0.07f, 2.0f);
        addPolyline(s.body,
                    {{w * 0.2f, h * 0.45f},
                     {w * 0.35f, h * 0.62f},
                     {w * 0.5f, h * 0.68f},
                     {w * 0.65f, h * 0.62f},
                     {w * 0.8f, h * 0.45f}},
                    t);
    } else if (k == "openmouth") {
        // The flat edge lies at 0.4 h and the lowest point at 0.82 h.
        s.body.push_back({Prim::LowerHalfEllipse, {c.x, h * 0.4f}, {w * 0.32f, h * 0.42f}, 0, {}});
    }
    return s;
}

// Expects t from 0 to 1. The difference is taken as int, so a falling channel works too: 200 to
// 100 at 0.3 gives 170.
Colour mix(Colour a, Colour b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// Keeps the alpha of c, so an edge is no more opaque than its fill. A red of 200 becomes 200 - 180
// * 0.55 = 101.
Colour darker(Colour c) {
    return mix(c, {20, 20, 30, c.a}, 0.55f);
}

void paintShape(Canvas& cv, const Shape& shape, Colour fill, float outline) {
    const Colour edge = darker(fill);
    const Colour top = mix(fill, {255, 255, 255, fill.a}, 0.3f);
    for (int y = 0; y < cv.height(); ++y) {
        // Runs from 0 in the first row to 1 in the last; a canvas of one row would otherwise
        // divide by zero.
        const float t = cv.height() > 1 ? static_cast<float>(y) / (cv.height() - 1) : 0;
        const Colour body = mix(top, fill, t);
        for (int x = 0; x < cv.width(); ++x) {
            // Distances are taken at the pixel centre, hence the half.
            const V p{x + 0.5f, y + 0.5f};
            float d = 1e9f;
            for (const Prim& pr : shape.body)
                d = std::min(d, primDistance(pr, p));
            // Coverage is already 0 from a distance of 0.5 on, so skipping here changes no pixel
            // and saves the detail tests.
            if (d > 1.0f) continue;
            const float outer = std::clamp(0.5f - d, 0.0f, 1.0f);
            // The fill is the same shape with its edge moved inwards by outline. With outline 4.5,
            // d = -2 gives inner 0 and shows the edge colour, while d = -5 gives inner 1 and shows
            // the fill.
            const float inner = std::clamp(0.5f - (d + outline), 0.0f, 1.0f);
            // The edge colour goes over the whole shape first and the fill on top; the other way
            // round it would hide the fill.
            cv.blend(x, y, edge, outer);
            cv.blend(x, y, body, inner);
            float dd = 1e9f;
            for (const Prim& pr : shape.details)
                dd = std::min(dd, primDistance(pr, p));
            // Multiplying by outer cuts the details off at the silhouette.
            if (dd < 1.0f) cv.blend(x, y, edge, std::clamp(0.5f - dd, 0.0f, 1.0f) * outer);
        }
    }
}

void paintGlow(Canvas& cv, Colour c) {
    const float cx = cv.width() / 2.0f, cy = cv.height() / 2.0f;
    for (int y = 0; y < cv.height(); ++y)
        for (int x = 0; x < cv.width(); ++x) {
            // Scaled by the half sizes, so r = 1 is an ellipse touching the canvas borders. Later
            // pixels are skipped at r >= 1, which leaves the corners untouched.
            const float dx = (x + 0.5f - cx) / cx, dy = (y + 0.5f - cy) / cy;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r >= 1) continue;
            // Squared fall-off: halfway out the coverage is 0.25.
            cv.blend(x, y, c, (1 - r) * (1 - r));
        }
}

void paintRays(Canvas& cv, Colour c) {
    const float cx = cv.width() / 2.0f, cy = cv.height() / 2.0f;
    constexpr int kRays = 12;
    for (int y = 0; y < cv.height(); ++y)
        for (int x = 0; x < cv.width(); ++x) {
            const float dx = (x + 0.5f - cx) / cx, dy = (y + 0.5f - cy) / cy;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r >= 1) continue;
            const float ang = std::atan2(dy, dx);
            // The cosine repeats every 30 degrees, which makes a ray and a gap of 15 degrees each.
            const float wave = std::cos(ang * kRays); // positive inside a ray
            // The factor 4 steepens the wave into a ray with narrow soft sides: full coverage
            // starts at a wave of 0.125.
            const float ray = std::clamp(wave * 4.0f + 0.5f, 0.0f, 1.0f);
            cv.blend(x, y, c, ray * (1 - r) * 0.85f);
        }
}

} // namespace

// Zeroed bytes make a fully transparent canvas. Pixels are stored row by row, four bytes each in
// the order R, G, B, A; the cast makes the size product run in size_t instead of int.
Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height * 4, 0) {}

// Does no range check, unlike blend, so x and y must lie inside the canvas.
Colour Canvas::at(int x, int y) const {
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Lays c over the pixel with colours not multiplied by alpha, so the mix is divided by the new
// alpha oa. Half coverage of opaque white over opaque black gives 128 with alpha 255; over an
// empty pixel the colour stays 255 and the alpha becomes 128. Positions outside the canvas are
// ignored, so callers may paint past the border.
void Canvas::blend(int x, int y, Colour c, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0) return;
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    const float sa = std::min(coverage, 1.0f) * c.a / 255.0f;
    const float da = p[3] / 255.0f;
    const float oa = sa + da * (1 - sa);
    if (oa <= 0) return;
    auto ch = [&](uint8_t s, uint8_t d) {
        return static_cast<uint8_t>(std::lround((s * sa + d * da * (1 - sa)) / oa));
    };
    p[0] = ch(c.r, p[0]);
    p[1] = ch(c.g, p[1]);
    p[2] = ch(c.b, p[2]);
    p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

// Replaces the pixels instead of blending and forces alpha to 255, so the alpha of both colours is
// ignored.
void Canvas::fillGradient(Colour top, Colour bottom) {
    for (int y = 0; y < m_height; ++y) {
        const float t = m_height > 1 ? static_cast<float>(y) / (m_height - 1) : 0;
        Colour c = mix(top, bottom, t);
        c.a = 255;
        for (int x = 0; x < m_width; ++x) {
            uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    }
}

// info keeps a pointer into data, so data must live as long as info and must not be changed or
// reallocated after stbtt_InitFont.
struct LabelFont::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

LabelFont::~LabelFont() = default;

std::unique_ptr<LabelFont> LabelFont::load(const std::filesystem::path& ttf) {
    std::ifstream in(ttf, std::ios::binary);
    if (!in) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // stb_truetype is given no length, so a file too short for a font header is turned away before
    // it reads the bytes.
    if (impl->data.size() < 12) return nullptr;
    const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) return nullptr;
    std::unique_ptr<LabelFont> font(new LabelFont());
    // Moves the pointer and not the Impl itself, so the address held by info stays valid.
    font->m_impl = std::move(impl);
    return font;
}

// Adds advances and kerning in the same way as draw, which sizes its buffer from the result; the
// two have to change together. Each byte counts as one code point, and the cast to unsigned char
// keeps values above 127 from turning negative.
float LabelFont::measure(const std::string& text, float pixelHeight) const {
    const float scale = stbtt_ScaleForPixelHeight(&m_impl->info, pixelHeight);
    float x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&m_impl->info, static_cast<unsigned char>(text[i]), &advance, &lsb);
        x += advance * scale;
        if (i + 1 < text.size())
            x += scale * stbtt_GetCodepointKernAdvance(&m_impl->info, static_cast<unsigned char>(text[i]),
                                                       static_cast<unsigned char>(text[i + 1]));
    }
    return x;
}

void LabelFont::draw(Canvas& canvas, const std::string& text, float pixelHeight, float cx, float cy) const {
    const stbtt_fontinfo& info = m_impl->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float width = measure(text, pixelHeight);
    // descent is negative for a part below the baseline, so subtracting it adds that part to the
    // height.
    const float textHeight = (ascent - descent) * scale;
    // Glyph coverage into a buffer with a 2 px margin for the halo.
    const int bw = static_cast<int>(std::ceil(width)) + 4, bh = static_cast<int>(std::ceil(textHeight)) + 4;
    std::vector<float> cov(static_cast<size_t>(bw) * bh, 0.0f);
    const float baseline = 2 + ascent * scale;
    float x = 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, cp, &advance, &lsb);
        // The fraction is rendered into the glyph and the whole part positions it: x = 7.25 draws
        // with shift 0.25 from column 7. Rounding instead would make the letter gaps uneven.
        const float shift = x - std::floor(x);
        int gw = 0, gh = 0, xoff = 0, yoff = 0;
        unsigned char* bmp =
            stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, shift, 0, cp, &gw, &gh, &xoff, &yoff);
        // A glyph without an outline, such as a space, has no bitmap but still advances x.
        if (bmp) {
            const int ox = static_cast<int>(std::floor(x)) + xoff,
                      oy = static_cast<int>(std::lround(baseline)) + yoff;
            for (int gy = 0; gy < gh; ++gy)
                for (int gx = 0; gx < gw; ++gx) {
                    const int tx = ox + gx, ty = oy + gy;
                    // A glyph can reach beyond its advance box, so pixels outside the buffer are
                    // dropped.
                    if (tx < 0 || ty < 0 || tx >= bw || ty >= bh) continue;
                    float& v = cov[static_cast<size_t>(ty) * bw + tx];
                    // Neighbouring glyphs can share a pixel; their coverage adds up, capped at 1.
                    v = std::min(1.0f, v + bmp[gy * gw + gx] / 255.0f);
                }
            stbtt_FreeBitmap(bmp, nullptr);
        }
        x += advance * scale;
        if (i + 1 < text.size())
            x += scale * stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1]));
    }
    const int left = static_cast<int>(std::lround(cx - bw / 2.0f)),
              topY = static_cast<int>(std::lround(cy - bh / 2.0f));
    const Colour halo{255, 255, 255, 200}, ink{25, 25, 35, 255};
    for (int y = 0; y < bh; ++y)
        for (int x2 = 0; x2 < bw; ++x2) {
            // The largest coverage among the pixel and its eight neighbours widens the text by one
            // pixel, which makes the halo.
            float h = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int sx = x2 + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < bw && sy < bh)
                        h = std::max(h, cov[static_cast<size_t>(sy) * bw + sx]);
                }
            canvas.blend(left + x2, topY + y, halo, h);
        }
    // Goes over the halo, so that white remains just around the letters.
    for (int y = 0; y < bh; ++y)
        for (int x2 = 0; x2 < bw; ++x2)
            canvas.blend(left + x2, topY + y, ink, cov[static_cast<size_t>(y) * bw + x2]);
}

// Ordinal 0 keeps the colour of the recipe. A negative hueStep spreads the family evenly round the
// circle: in a family of 3, ordinal 2 turns by 240 degrees, while a hueStep of 15 gives 30.
Colour familyColour(const ImageRecipe& recipe, int ordinal, int familySize) {
    if (familySize <= 1 || ordinal == 0) return recipe.colour;
    const double step = recipe.hueStep >= 0 ? recipe.hueStep : 360.0 / familySize;
    return rotateHue(recipe.colour, step * ordinal);
}

Canvas drawImage(const ImageRecipe& recipe, const std::string& label, int ordinal, int familySize,
                 const LabelFont* font) {
    Canvas cv(recipe.width, recipe.height);
    const Colour colour = familyColour(recipe, ordinal, familySize);
    const bool background = recipe.shape == "gradient" || recipe.shape == "fill";
    if (recipe.shape == "gradient") {
        // The same step as in familyColour, so that both ends of the gradient turn together.
        const double step =
            familySize > 1 ? (recipe.hueStep >= 0 ? recipe.hueStep : 360.0 / familySize) * ordinal : 0;
        cv.fillGradient(colour, rotateHue(recipe.colour2, step));
    } else if (recipe.shape == "fill") {
        cv.fillGradient(colour, colour);
    } else if (recipe.shape == "glow") {
        paintGlow(cv, colour);
    } else if (recipe.shape == "rays") {
        paintRays(cv, colour);
    } else {
        // Relative to the shorter side within limits: 100 pixels give 4.5, 32 give 1.5 instead of
        // 1.44, and 200 give 5 instead of 9.
        const float outline = std::clamp(std::min(recipe.width, recipe.height) * 0.045f, 1.5f, 5.0f);
        paintShape(cv, makeShape(recipe, outline), colour, outline);
    }
    if (font && recipe.label && !label.empty()) {
        // Backgrounds carry their name at the top edge, clear of the scene's content; other
        // pictures in the middle. The text shrinks to fit and is left out on tiny pictures.
        float px = background ? 18.0f : std::clamp(std::min(recipe.height * 0.2f, 20.0f), 7.0f, 20.0f);
        const float room = recipe.width * 0.92f;
        const float wide = font->measure(label, px);
        // Text width grows in proportion to px, so one correction is enough: a label 184 wide at
        // 20 pixels on a picture 100 wide has room for 92 and is drawn at 10.
        if (wide > room) px *= room / wide;
        if (px >= 6.5f && recipe.height >= 9) {
            // Face overlays share one centre: their names go beside the feature they draw.
            float cy = recipe.height / 2.0f;
            if (background)
                cy = 14.0f;
            else if (recipe.shape == "closedeyes")
                cy = recipe.height * 0.12f;
            else if (recipe.shape == "mouth" || recipe.shape == "openmouth")
                cy = recipe.height * 0.9f;
            font->draw(cv, label, px, recipe.width / 2.0f, cy);
        }
    }
    return cv;
}

// stb hands the finished bytes to sink, which appends them to out. When encoding fails sink is not
// called and the result is empty, which generatePack reports as an error.
std::vector<uint8_t> encodePng(const Canvas& canvas) {
    std::vector<uint8_t> out;
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        const auto* bytes = static_cast<const uint8_t*>(data);
        v->insert(v->end(), bytes, bytes + size);
    };
    // Four channels and a stride of width * 4 match the storage of Canvas, which has no padding
    // between rows.
    stbi_write_png_to_func(sink, &out, canvas.width(), canvas.height(), 4, canvas.pixels().data(),
                           canvas.width() * 4);
    return out;
}

} // namespace assetpack
