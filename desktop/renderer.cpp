/*
 * Draws the engine's scene tree through an SDL renderer, with a separate call for a caption and
 * notice on top. A frame first fixes the scale from design units to output pixels, then flattens
 * the visible tree into a list of items in paint order, then lets each item add triangles
 * according to its node kind. Triangles gather in one open batch, which is sent when the texture
 * or blend mode changes and at the end of a scene, so vertices may be added only after the batch
 * state is chosen. Textures for images and rasterised text are cached across frames and destroyed
 * with the renderer object; text that goes unused is dropped earlier. Presenting the finished
 * frame is left to the caller.
 */
#include "desktop/renderer.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/nodes/draw_node.h"
#include "engine/nodes/font.h"
#include "engine/nodes/label.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "engine/particles/particle_system.h"

namespace desktop {

namespace {

// Serves both as the age a text texture must pass and as the interval between sweeps, so an unused
// one lives 121 to 240 frames. Last used in frame 100, it survives the sweep at 120 (220 is not
// below 120) and goes at 240.
constexpr uint64_t kLabelKeepFrames = 120;
constexpr const char* kOverlayFont = "DesktopOverlay.ttf"; // any .ttf name: the resolver gives the default font

// Product of two 0..255 values scaled back to 0..255 and rounded to nearest. 255 leaves the other
// factor unchanged, and 128 by 128 gives 64. Small factors can vanish: 11 by 11 gives 0.
uint8_t mul255(int a, int b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Channels outside 0..1 are clamped before the conversion, so the cast cannot wrap; 0.5 becomes
// 128. The node's opacity goes into alpha alone, because blending already weights the colour by
// alpha.
SDL_Color toColor(const eng::Color4F& c, int opacity) {
    auto ch = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {ch(c.r), ch(c.g), ch(c.b), mul255(ch(c.a), opacity)};
}

// Returns at least one line: empty text gives one empty line, and "a\n" gives "a" and an empty
// line. Layout counts on this for a height of one line or more.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Breaks lines wider than `width` pixels at spaces (a single word wider than that stays whole).
std::vector<std::string> wrapLines(const eng::Font& font, const std::vector<std::string>& in, float px, float width) {
    std::vector<std::string> out;
    for (const std::string& line : in) {
        // A line that fits is passed through untouched, with its spacing. Only lines that are too
        // wide are rebuilt word by word, which loses their leading spaces.
        if (font.measureLine(line, px).width <= width) {
            out.push_back(line);
            continue;
        }
        std::string current;
        size_t i = 0;
        // The bound includes line.size() so that a line ending in a space still takes its last,
        // empty word; substr at exactly the size is valid and gives an empty string.
        while (i <= line.size()) {
            size_t sp = line.find(' ', i);
            std::string word = line.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string tryLine = current.empty() ? word : current + " " + word;
            // The test for an empty current line is what keeps an overlong word whole: it is
            // accepted as the start of a line whatever its width, and the next word then starts a
            // new one.
            if (!current.empty() && font.measureLine(tryLine, px).width > width) {
                out.push_back(current);
                current = word;
            } else {
                current = tryLine;
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        out.push_back(current);
    }
    return out;
}

struct TextBitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // white, alpha = coverage
};

// Lays text out in pixels: lines (explicit and, in a box, wrapped or shrunk to fit) aligned in the
// box, or in their own extent without one.
TextBitmap layoutText(const eng::Font& font, const std::string& text, float px, float boxW, float boxH,
                      eng::HAlign h, eng::VAlign v, bool shrink) {
    TextBitmap bmp;
    // Both sides must be positive. A box with one zero side counts as no box, so the text is
    // neither wrapped nor shrunk and the bitmap takes the size of the text.
    bool boxed = boxW > 0 && boxH > 0;
    std::vector<std::string> lines = splitLines(text);
    if (boxed && shrink) {
        // Shrinking keeps the explicit line breaks and tries sizes 10% apart until the text fits.
        // It also ends once the size is 4 pixels or less: text of 20 pixels that never fits stops
        // after 16 steps at about 3.7. What still sticks out is cut off below.
        for (int k = 0; k < 40 && px > 4; ++k) {
            float widest = 0;
            for (auto& l : lines) widest = std::max(widest, font.measureLine(l, px).width);
            if (widest <= boxW && font.lineHeight(px) * static_cast<float>(lines.size()) <= boxH) break;
            px *= 0.9f;
        }
    } else if (boxed) {
        lines = wrapLines(font, lines, px, boxW);
    }
    float lineH = font.lineHeight(px);
    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, font.measureLine(l, px).width);
    // At least one pixel each way, since a surface or texture of zero size cannot be made.
    // Fractions round up so the last column or row of text is not lost.
    bmp.width = std::max(1, static_cast<int>(std::ceil(boxed ? boxW : widest)));
    bmp.height = std::max(1, static_cast<int>(std::ceil(boxed ? boxH : lineH * static_cast<float>(lines.size()))));
    std::vector<uint8_t> alpha(static_cast<size_t>(bmp.width) * bmp.height, 0);
    float total = lineH * static_cast<float>(lines.size());
    // Goes negative when the lines are taller than the box. Bottom alignment then loses the first
    // lines, centring loses some at both ends, and the bounds checks in the loops below do the
    // cutting.
    float top = v == eng::VAlign::Top ? 0.0f : v == eng::VAlign::Bottom ? bmp.height - total : (bmp.height - total) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its height, because positions come from the index
        // i and not from a running offset.
        if (lines[i].empty()) continue;
        int lw = 0, lh = 0;
        std::vector<uint8_t> line = font.rasterizeLine(lines[i], px, lw, lh);
        float x = h == eng::HAlign::Left ? 0.0f : h == eng::HAlign::Right ? float(bmp.width - lw) : float(bmp.width - lw) / 2;
        int ox = static_cast<int>(std::lround(x));
        int oy = static_cast<int>(std::lround(top + lineH * static_cast<float>(i)));
        for (int row = 0; row < lh; ++row) {
            int ty = oy + row;
            if (ty < 0 || ty >= bmp.height) continue;
            for (int col = 0; col < lw; ++col) {
                int tx = ox + col;
                if (tx < 0 || tx >= bmp.width) continue;
                uint8_t& dst = alpha[static_cast<size_t>(ty) * bmp.width + tx];
                // The larger coverage wins, so where the bitmaps of neighbouring lines overlap,
                // the empty pixels of one do not erase the glyphs of the other.
                dst = std::max(dst, line[static_cast<size_t>(row) * lw + col]);
            }
        }
    }
    bmp.argb.resize(alpha.size());
    // The colour stays white so that the vertex colour alone tints the text, and one texture
    // serves a label in any colour.
    for (size_t i = 0; i < alpha.size(); ++i) bmp.argb[i] = (uint32_t(alpha[i]) << 24) | 0x00FFFFFFu;
    return bmp;
}

// The point where a ray from `m` inside the rectangle [0,w] x [0,h] leaves it.
eng::Vec2 rayToEdge(eng::Vec2 m, eng::Vec2 d, float w, float h) {
    // Each direction component gives the distance to the one edge it heads for, and the nearer
    // edge wins. From (50,50) in a 100 by 100 rectangle along (0.6,0.8), x gives 83.3 and y gives
    // 62.5, so the ray leaves at (87.5,100).
    float t = 1e30f;
    constexpr float eps = 1e-6f;
    if (d.x > eps) t = std::min(t, (w - m.x) / d.x);
    if (d.x < -eps) t = std::min(t, -m.x / d.x);
    if (d.y > eps) t = std::min(t, (h - m.y) / d.y);
    if (d.y < -eps) t = std::min(t, -m.y / d.y);
    // No component was large enough to head for an edge, so the start point itself is returned.
    if (t > 1e29f) t = 0;
    // Held to the rectangle: a corner a hair outside it gives texture coordinates past 1, which SDL
    // refuses (the whole batch would not be drawn).
    return {std::clamp(m.x + d.x * t, 0.0f, w), std::clamp(m.y + d.y * t, 0.0f, h)};
}

} // namespace

// The SDL renderer is borrowed, not owned, and must outlive this object because the destructor
// still frees textures made from it. The backend's name decides whether the paths for the software
// rasteriser are taken: direct blits for sprites and the cutting of large triangles.
Renderer::Renderer(SDL_Renderer* renderer) : m_sdl(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_sdl, &info) == 0 && info.name) m_software = std::string(info.name) == "software";
}

// The textures in m_byName are not freed here, since they are the same pointers that m_images
// holds; freeing both would destroy them twice. Entries for failed loads are null and skipped.
Renderer::~Renderer() {
    for (auto& [name, tex] : m_images)
        if (tex) SDL_DestroyTexture(tex);
    for (auto& [key, entry] : m_embedded)
        if (entry.second) SDL_DestroyTexture(entry.second);
    for (auto& [key, label] : m_labels)
        if (label.texture) SDL_DestroyTexture(label.texture);
}

// ---- frame -----------------------------------------------------------------------------------------

void Renderer::drawFrame() {
    eng::Director& d = eng::director();
    SDL_GetRendererOutputSize(m_sdl, &m_outW, &m_outH);
    eng::Size design = d.winSize();
    // Stands in for a design size that is not set yet, which would otherwise divide by zero just
    // below.
    if (design.width <= 0 || design.height <= 0) design = {1024, 768};
    // The two axes scale independently, so the design fills the output and is stretched when the
    // proportions differ. A 1024 by 768 design in a 1280 by 720 window gives 1.25 across and
    // 0.9375 down.
    m_kx = static_cast<float>(m_outW) / design.width;
    m_ky = static_cast<float>(m_outH) / design.height;
    m_designH = design.height;
    // Advanced before anything is drawn, so text used in this frame carries its number. The
    // counters are reset here and not at the end, so an overlay drawn afterwards is added to the
    // same frame's figures.
    ++m_frame;
    m_stats = {};

    SDL_SetRenderDrawColor(m_sdl, 0, 0, 0, 255);
    SDL_RenderClear(m_sdl);
    if (eng::TransitionFade* fade = d.transition()) {
        if (eng::Scene* s = fade->visibleScene()) drawScene(*s);
        if (uint8_t black = fade->blackOpacity()) {
            // quad() keeps the blend mode of an open batch, so the mode is set first. The scene
            // below has already been flushed, which puts the black over all of it.
            use(nullptr, SDL_BLENDMODE_BLEND);
            quad(nullptr, eng::Affine::identity(), {0, 0, design.width, design.height}, 0, 0, 1, 1, {0, 0, 0, black});
            flush();
        }
    } else if (eng::Scene* s = d.runningScene()) {
        drawScene(*s);
    }
    // Runs after the scene is drawn, since it destroys textures that a waiting batch could
    // otherwise still refer to.
    if (m_frame % kLabelKeepFrames == 0) dropStaleLabels();
}

void Renderer::drawScene(const eng::Node& root) {
    // Covers a scene drawn without an earlier drawFrame(). Once the width is known this block is
    // skipped, and from then on drawFrame() alone follows a change of window size.
    if (m_outW == 0) {
        SDL_GetRendererOutputSize(m_sdl, &m_outW, &m_outH);
        eng::Size design = eng::director().winSize();
        m_kx = static_cast<float>(m_outW) / std::max(1.0f, design.width);
        m_ky = static_cast<float>(m_outH) / std::max(1.0f, design.height);
        m_designH = design.height;
    }
    m_items.clear();
    collect(root, eng::Affine::identity(), 255);
    // Tree order is already the paint order when every global z is 0, so the sort is skipped. When
    // it runs it must be stable, as nodes with equal global z keep their tree order. The items
    // point straight at nodes, so the tree must not change until the loop below has ended.
    bool anyGlobal = std::any_of(m_items.begin(), m_items.end(), [](const Item& i) { return i.globalZ != 0; });
    if (anyGlobal)
        std::stable_sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return a.globalZ < b.globalZ; });
    for (const Item& item : m_items) drawItem(item);
    flush();
    m_stats.nodes += static_cast<int>(m_items.size());
}

// Walks the tree depth first and records each node that shows, with its transform and opacity
// combined from all its ancestors. Opacity multiplies down: 128 under 128 gives 64. A hidden node
// takes its whole subtree with it.
void Renderer::collect(const eng::Node& node, const eng::Affine& parent, int parentOpacity) {
    if (!node.isVisible()) return;
    int opacity = mul255(node.opacity(), parentOpacity);
    if (opacity == 0) return; // the whole subtree shows nothing
    eng::Affine world = parent * node.nodeToParentTransform();
    const std::vector<eng::Node*>& kids = node.children();
    size_t i = 0;
    // Children with negative local z are painted behind their parent, the others in front. The
    // walk relies on the children being in ascending local z, because it stops at the first one
    // that is not negative; a negative child placed later would end up in front.
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) collect(*kids[i], world, opacity);
    m_items.push_back({&node, world, static_cast<uint8_t>(opacity), node.globalZOrder()});
    for (; i < kids.size(); ++i) collect(*kids[i], world, opacity);
}

// The first matching kind wins, so the order matters for a class that derives from another one
// listed here. A node of no listed kind draws nothing itself, but its children have their own
// items.
void Renderer::drawItem(const Item& item) {
    const eng::Node* n = item.node;
    if (auto* s = dynamic_cast<const eng::Sprite*>(n)) drawSprite(*s, item);
    else if (auto* l = dynamic_cast<const eng::Label*>(n)) drawLabel(*l, item);
    else if (auto* p = dynamic_cast<const eng::ProgressBar*>(n)) drawProgress(*p, item);
    else if (auto* d = dynamic_cast<const eng::DrawNode*>(n)) drawShapes(*d, item);
    else if (auto* ps = dynamic_cast<const eng::ParticleSystem*>(n)) drawParticles(*ps, item);
}

// ---- geometry ----------------------------------------------------------------------------------------

void Renderer::use(SDL_Texture* tex, SDL_BlendMode blend) {
    if (m_inBatch && (tex != m_batchTexture || blend != m_batchBlend)) flush();
    m_batchTexture = tex;
    m_batchBlend = blend;
    m_inBatch = true;
}

// SDL's software rasteriser overflows on a triangle whose pixel bounds pass about 2^19 pixels (a
// full-screen background is two such triangles). Large triangles are cut into four at their edge
// midpoints until they are small enough; the mapping is affine, so the picture is the same.
void Renderer::subdivideLarge() {
    // Measured on the bounding box, not the triangle. Half of a 1920 by 1080 background has
    // 2,073,600 pixels; each cut divides that by four, to 518,400 and then 129,600, so two rounds
    // make 16 triangles.
    constexpr float kMaxArea = 262144.0f; // 2^18: half the limit
    auto area = [&](int a, int b, int c) {
        const SDL_FPoint &p = m_vertices[a].position, &q = m_vertices[b].position, &r = m_vertices[c].position;
        float w = std::max({p.x, q.x, r.x}) - std::min({p.x, q.x, r.x});
        float h = std::max({p.y, q.y, r.y}) - std::min({p.y, q.y, r.y});
        return w * h;
    };
    bool any = false;
    for (size_t i = 0; i + 2 < m_indices.size() && !any; i += 3)
        any = area(m_indices[i], m_indices[i + 1], m_indices[i + 2]) > kMaxArea;
    if (!any) return;
    // The new vertex is built completely before it is appended, because p and q refer into
    // m_vertices and push_back may move the storage. Callers work with indices for the same
    // reason.
    auto mid = [&](int a, int b) {
        const SDL_Vertex &p = m_vertices[a], &q = m_vertices[b];
        SDL_Vertex m;
        m.position = {(p.position.x + q.position.x) / 2, (p.position.y + q.position.y) / 2};
        m.tex_coord = {(p.tex_coord.x + q.tex_coord.x) / 2, (p.tex_coord.y + q.tex_coord.y) / 2};
        m.color = {static_cast<uint8_t>((p.color.r + q.color.r + 1) / 2), static_cast<uint8_t>((p.color.g + q.color.g + 1) / 2),
                   static_cast<uint8_t>((p.color.b + q.color.b + 1) / 2), static_cast<uint8_t>((p.color.a + q.color.a + 1) / 2)};
        m_vertices.push_back(m);
        return static_cast<int>(m_vertices.size() - 1);
    };
    std::vector<int> pending(m_indices.begin(), m_indices.end()), out;
    out.reserve(pending.size());
    while (!pending.empty()) {
        // Corners come off the stack in reverse order, so reading c, b, a restores the order in
        // which they were put there.
        int c = pending.back(); pending.pop_back();
        int b = pending.back(); pending.pop_back();
        int a = pending.back(); pending.pop_back();
        if (area(a, b, c) <= kMaxArea) {
            out.insert(out.end(), {a, b, c});
            continue;
        }
        int ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
        // Three corner triangles and the middle one, each with a bounding box half as wide and
        // half as high, so the loop is sure to end.
        pending.insert(pending.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    m_indices = std::move(out);
}

// Sends the open batch and closes it; with no vertices it only closes it. The blend mode has two
// homes: SDL takes it from the texture when there is one and from the renderer's draw state when
// there is none. A refused batch is logged once and not tried again.
void Renderer::flush() {
    if (!m_vertices.empty()) {
        if (m_software) subdivideLarge();
        if (m_batchTexture) SDL_SetTextureBlendMode(m_batchTexture, m_batchBlend);
        else SDL_SetRenderDrawBlendMode(m_sdl, m_batchBlend);
        if (SDL_RenderGeometry(m_sdl, m_batchTexture, m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size())) != 0 &&
            !m_warnedGeometry) {
            eng::log("render: a batch was refused (%s)", SDL_GetError());
            m_warnedGeometry = true;
        }
        m_stats.triangles += static_cast<int>(m_indices.size() / 3);
        ++m_stats.batches;
    }
    m_vertices.clear();
    m_indices.clear();
    m_inBatch = false;
}

// World y runs up and output y runs down, so y is mirrored in the design height before scaling.
// With a height of 768 and a scale of 0.9375, y = 700 lands at pixel 63.75.
void Renderer::vertex(const eng::Affine& world, eng::Vec2 local, eng::Vec2 uv, SDL_Color color) {
    eng::Vec2 p = world.apply(local);
    SDL_Vertex v;
    v.position = {p.x * m_kx, (m_designH - p.y) * m_ky};
    v.color = color;
    v.tex_coord = {std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f)}; // SDL refuses others
    m_vertices.push_back(v);
}

void Renderer::quad(SDL_Texture* tex, const eng::Affine& world, const eng::Rect& r, float u0, float v0, float u1,
                    float v1, SDL_Color color) {
    // Keeps the blend mode of the open batch, so a caller chooses it by calling use() first; with
    // no batch open it is ordinary blending.
    use(tex, m_inBatch ? m_batchBlend : SDL_BLENDMODE_BLEND);
    // Read after use(), since a flush there empties the vertex list and indices must count from
    // the new start.
    int base = static_cast<int>(m_vertices.size());
    // The lower edge gets v1 because texture v runs down while local y runs up.
    vertex(world, {r.minX(), r.minY()}, {u0, v1}, color);
    vertex(world, {r.maxX(), r.minY()}, {u1, v1}, color);
    vertex(world, {r.maxX(), r.maxY()}, {u1, v0}, color);
    vertex(world, {r.minX(), r.maxY()}, {u0, v0}, color);
    for (int k : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + k);
}

void Renderer::triangle(SDL_Texture* tex, const eng::Affine& world, eng::Vec2 a, eng::Vec2 b, eng::Vec2 c,
                        eng::Vec2 uva, eng::Vec2 uvb, eng::Vec2 uvc, SDL_Color color) {
    use(tex, m_inBatch ? m_batchBlend : SDL_BLENDMODE_BLEND);
    int base = static_cast<int>(m_vertices.size());
    vertex(world, a, uva, color);
    vertex(world, b, uvb, color);
    vertex(world, c, uvc, color);
    for (int k : {0, 1, 2}) m_indices.push_back(base + k);
}

// ---- node kinds --------------------------------------------------------------------------------------

void Renderer::drawSprite(const eng::Sprite& s, const Item& item) {
    eng::Size size = s.contentSize();
    if (size.width <= 0 || size.height <= 0 || s.image().empty()) return;
    SDL_Texture* tex = image(s.image());
    if (!tex) return;
    eng::Color3B c = s.color();
    // The direct blit can decline, and then the sprite takes the triangles like any other.
    if (m_software && blitAxisAligned(tex, item.world, size, s.isFlippedX(), {c.r, c.g, c.b, item.opacity})) return;
    float u0 = 0, u1 = 1;
    if (s.isFlippedX()) std::swap(u0, u1);
    use(tex, SDL_BLENDMODE_BLEND);
    quad(tex, item.world, {0, 0, size.width, size.height}, u0, 0, u1, 1, {c.r, c.g, c.b, item.opacity});
}

// The software rasteriser fills triangles a pixel at a time; an image that is only moved, scaled or
// mirrored is much faster through its blitter. Turned or skewed images take the triangles.
bool Renderer::blitAxisAligned(SDL_Texture* tex, const eng::Affine& world, eng::Size size, bool flipX, SDL_Color color) {
    constexpr float eps = 1e-5f;
    // The off-diagonal terms hold any turn or skew. With them at zero the image stays an upright
    // rectangle that two opposite corners describe.
    if (std::fabs(world.b) > eps || std::fabs(world.c) > eps) return false;
    eng::Vec2 p0 = world.apply({0, 0}), p1 = world.apply({size.width, size.height});
    float x0 = std::min(p0.x, p1.x) * m_kx, x1 = std::max(p0.x, p1.x) * m_kx;
    float y0 = (m_designH - std::max(p0.y, p1.y)) * m_ky, y1 = (m_designH - std::min(p0.y, p1.y)) * m_ky;
    // Returning true means handled: the caller must not draw it again as triangles.
    if (x1 - x0 < 0.5f || y1 - y0 < 0.5f) return true; // nothing to see
    int flip = SDL_FLIP_NONE;
    // Two mirrorings cancel out, so a flipped sprite under a negative x scale is drawn unflipped.
    if ((world.a < 0) != flipX) flip |= SDL_FLIP_HORIZONTAL;
    if (world.d < 0) flip |= SDL_FLIP_VERTICAL;
    // The blit goes straight to SDL, so triangles still waiting must be sent first or they would
    // appear on top of it.
    flush();
    SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    SDL_RenderCopyExF(m_sdl, tex, nullptr, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255); // the triangles carry their own colour
    SDL_SetTextureAlphaMod(tex, 255);
    ++m_stats.batches;
    m_stats.triangles += 2;
    return true;
}

void Renderer::drawLabel(const eng::Label& l, const Item& item) {
    if (l.string().empty()) return;
    // Text is rasterised at the output's pixel density (in steps of a quarter), so it stays sharp
    // in a large window without being redrawn at every step of a resize.
    float scale = std::max(0.25f, std::round(m_ky * 4.0f) / 4.0f);
    LabelTexture* t = labelTexture(l, scale);
    if (!t || !t->texture) return;
    eng::Color4B tc = l.textColor();
    eng::Color3B c = l.color();
    SDL_Color color{mul255(tc.r, c.r), mul255(tc.g, c.g), mul255(tc.b, c.b), mul255(tc.a, item.opacity)};
    // Divided by the scale the texture was made at, not by the current one, to get design units.
    // At m_ky = 0.9375 the text is rasterised at 1.0, so 100 texture rows are 100 units and cover
    // 93.75 output pixels.
    float w = static_cast<float>(t->width) / t->scale, h = static_cast<float>(t->height) / t->scale;
    // A boxed label fills its exact box, as its bitmap was only rounded up to whole pixels. An
    // unboxed one hangs from the top of its content size, so extra height grows downwards.
    eng::Size box = l.box();
    eng::Rect r = box.width > 0 && box.height > 0 ? eng::Rect{0, 0, box.width, box.height}
                                                  : eng::Rect{0, l.contentSize().height - h, w, h};
    use(t->texture, SDL_BLENDMODE_BLEND);
    quad(t->texture, item.world, r, 0, 0, 1, 1, color);
}

void Renderer::drawProgress(const eng::ProgressBar& p, const Item& item) {
    eng::Size size = p.contentSize();
    if (size.width <= 0 || size.height <= 0 || p.percentage() <= 0) return;
    SDL_Texture* tex = image(p.image());
    if (!tex) return;
    eng::Color3B c = p.color();
    SDL_Color color{c.r, c.g, c.b, item.opacity};
    float w = size.width, h = size.height;
    // Maps a point of the bar to the same point of the image, so a partial bar uncovers the
    // picture instead of squeezing it: a part 50 wide out of 200 shows u from 0 to 0.25.
    auto uv = [&](eng::Vec2 q) { return eng::Vec2{q.x / w, 1.0f - q.y / h}; };
    use(tex, SDL_BLENDMODE_BLEND);
    if (p.type() == eng::ProgressBar::Type::Bar) {
        eng::Rect r = p.barRect();
        if (r.size.width <= 0 || r.size.height <= 0) return;
        quad(tex, item.world, r, r.minX() / w, 1.0f - r.maxY() / h, r.maxX() / w, 1.0f - r.minY() / h, color);
        return;
    }
    // A full dial needs no fan, and the sweep below therefore stays under a full turn.
    if (p.percentage() >= 100) {
        quad(tex, item.world, {0, 0, w, h}, 0, 0, 1, 1, color);
        return;
    }
    // Radial: a fan around the midpoint, clockwise from 12 o'clock (anticlockwise when reversed),
    // with a vertex at every corner the sweep passes so the edges stay straight.
    constexpr float twoPi = 2.0f * eng::kPi;
    float sweep = twoPi * p.percentage() / 100.0f;
    float sign = p.reverseDirection() ? -1.0f : 1.0f;
    // The midpoint is a fraction of the size; clamping keeps it inside the rectangle, as
    // rayToEdge() requires.
    eng::Vec2 m{std::clamp(p.midpoint().x, 0.0f, 1.0f) * w, std::clamp(p.midpoint().y, 0.0f, 1.0f) * h};
    auto dir = [&](float a) { return eng::Vec2{sign * std::sin(a), std::cos(a)}; };
    std::vector<float> angles = {0.0f};
    for (eng::Vec2 corner : {eng::Vec2{0, 0}, eng::Vec2{w, 0}, eng::Vec2{w, h}, eng::Vec2{0, h}}) {
        // The angle from 12 o'clock in the direction of the sweep, moved from atan2's -pi..pi to
        // 0..2 pi. For a centred midpoint in a square the corners lie at 45, 135, 225 and 315
        // degrees, so at 50% the list becomes 0, 45, 135, 180 and gives three triangles.
        float a = std::atan2(sign * (corner.x - m.x), corner.y - m.y);
        if (a < 0) a += twoPi;
        if (a > 0 && a < sweep) angles.push_back(a);
    }
    std::sort(angles.begin(), angles.end());
    // Appended after the sort, since each angle kept above is smaller than the sweep.
    angles.push_back(sweep);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        eng::Vec2 a = rayToEdge(m, dir(angles[i]), w, h), b = rayToEdge(m, dir(angles[i + 1]), w, h);
        triangle(tex, item.world, m, a, b, uv(m), uv(a), uv(b), color);
    }
}

void Renderer::drawShapes(const eng::DrawNode& d, const Item& item) {
    use(nullptr, SDL_BLENDMODE_BLEND);
    auto line = [&](eng::Vec2 a, eng::Vec2 b, float width, SDL_Color color) {
        eng::Vec2 dv = b - a;
        float len = dv.length();
        // A line of no length has no direction, and its normal would divide by zero.
        if (len <= 0) return;
        // At least a pixel wide whatever the window size.
        float half = std::max(width, 1.0f / std::min(m_kx, m_ky)) / 2.0f;
        // The normal of the line scaled to half its width, so the stroke lies evenly on both sides
        // of it.
        eng::Vec2 n{-dv.y / len * half, dv.x / len * half};
        triangle(nullptr, item.world, a + n, b + n, b - n, {}, {}, {}, color);
        triangle(nullptr, item.world, a + n, b - n, a - n, {}, {}, {}, color);
    };
    for (const auto& s : d.shapes()) {
        SDL_Color color = toColor(s.color, item.opacity);
        // Ordering the corners lets a rectangle be given by any two opposite ones.
        eng::Vec2 lo{std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y)};
        eng::Vec2 hi{std::max(s.from.x, s.to.x), std::max(s.from.y, s.to.y)};
        switch (s.kind) {
        case eng::DrawNode::Shape::Kind::SolidRect:
            quad(nullptr, item.world, {lo, eng::Size{hi.x - lo.x, hi.y - lo.y}}, 0, 0, 1, 1, color);
            break;
        case eng::DrawNode::Shape::Kind::Rect:
            line(lo, {hi.x, lo.y}, s.width, color);
            line({hi.x, lo.y}, hi, s.width, color);
            line(hi, {lo.x, hi.y}, s.width, color);
            line({lo.x, hi.y}, lo, s.width, color);
            break;
        case eng::DrawNode::Shape::Kind::Line: line(s.from, s.to, s.width, color); break;
        }
    }
}

void Renderer::drawParticles(const eng::ParticleSystem& ps, const Item& item) {
    eng::ParticleView v = ps.particles();
    if (v.count == 0) return;
    // Stays null when there is no texture or it failed to load, and the particles then show as
    // plain coloured squares.
    SDL_Texture* tex = nullptr;
    if (!ps.texturePath().empty()) tex = imageFile(ps.texturePath().string());
    else if (auto img = ps.textureImage()) tex = embedded(img);
    // Only the destination factor is looked at: one means additive, anything else ordinary
    // blending.
    SDL_BlendMode blend = ps.blendFunc().dst == eng::blend::kOne ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    // Texture and blend are the same for the whole system, so they are set once and the vertices
    // added directly, which leaves all its particles in one batch.
    use(tex, blend);
    for (size_t i = 0; i < v.count; ++i) {
        float half = v.size[i] / 2;
        if (half <= 0) continue;
        // At 90 degrees the corner (h, h) moves to (h, -h), from upper right to lower right.
        float r = eng::degToRad(v.rotation[i]);
        float cs = std::cos(r), sn = std::sin(r);
        eng::Vec2 centre{v.x[i], v.y[i]};
        // Clockwise on screen with y up, like node rotation.
        auto corner = [&](float ox, float oy) { return centre + eng::Vec2{ox * cs + oy * sn, -ox * sn + oy * cs}; };
        SDL_Color color = toColor({v.r[i], v.g[i], v.b[i], v.a[i]}, item.opacity);
        int base = static_cast<int>(m_vertices.size());
        vertex(item.world, corner(-half, -half), {0, 1}, color);
        vertex(item.world, corner(half, -half), {1, 1}, color);
        vertex(item.world, corner(half, half), {1, 0}, color);
        vertex(item.world, corner(-half, half), {0, 0}, color);
        for (int k : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + k);
    }
}

// ---- overlay -------------------------------------------------------------------------------------------

void Renderer::drawOverlay(const std::string& caption, const std::string& notice) {
    // Works in design units with the scale left by the last scene drawn, so it belongs after
    // drawFrame(). Each text gets a translucent panel first and its own texture second. With y up,
    // the caption sits at the bottom centre and the notice at the top right.
    eng::Size design = eng::director().winSize();
    float scale = std::max(0.25f, std::round(m_ky * 4.0f) / 4.0f);
    if (!caption.empty()) {
        if (LabelTexture* t = textTexture(caption, 26, scale); t && t->texture) {
            float w = static_cast<float>(t->width) / t->scale, h = static_cast<float>(t->height) / t->scale;
            float x = (design.width - w) / 2, y = 24;
            use(nullptr, SDL_BLENDMODE_BLEND);
            quad(nullptr, eng::Affine::identity(), {x - 16, y - 10, w + 32, h + 20}, 0, 0, 1, 1, {0, 0, 0, 170});
            use(t->texture, SDL_BLENDMODE_BLEND);
            quad(t->texture, eng::Affine::identity(), {x, y, w, h}, 0, 0, 1, 1, {255, 255, 255, 255});
        }
    }
    if (!notice.empty()) {
        if (LabelTexture* t = textTexture(notice, 16, scale); t && t->texture) {
            float w = static_cast<float>(t->width) / t->scale, h = static_cast<float>(t->height) / t->scale;
            float x = design.width - w - 14, y = design.height - h - 10;
            use(nullptr, SDL_BLENDMODE_BLEND);
            quad(nullptr, eng::Affine::identity(), {x - 8, y - 4, w + 16, h + 8}, 0, 0, 1, 1, {40, 40, 40, 150});
            use(t->texture, SDL_BLENDMODE_BLEND);
            quad(t->texture, eng::Affine::identity(), {x, y, w, h}, 0, 0, 1, 1, {255, 255, 200, 230});
        }
    }
    // No scene follows to send the last batch, so it is sent here.
    flush();
}

// ---- textures ------------------------------------------------------------------------------------------

SDL_Texture* Renderer::imageFile(const std::string& path) {
    auto it = m_images.find(path);
    if (it != m_images.end()) return it->second;
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* surface = IMG_Load(path.c_str())) {
        tex = SDL_CreateTextureFromSurface(m_sdl, surface);
        SDL_FreeSurface(surface);
    }
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    else eng::log("render: cannot load %s (%s)", path.c_str(), SDL_GetError());
    // A failed load is stored as null too, so a bad file is tried and logged once and not in every
    // frame.
    m_images.emplace(path, tex);
    return tex;
}

SDL_Texture* Renderer::image(const std::string& name) {
    // A missing image was reported when the node was made; here it just shows nothing.
    if (m_byNameRoot != eng::assets().root()) {
        // Names are resolved against the asset root, so a new root makes these lookups stale. The
        // textures stay in m_images, where they are keyed by path and remain valid.
        m_byName.clear();
        m_byNameRoot = eng::assets().root();
    }
    if (auto it = m_byName.find(name); it != m_byName.end()) return it->second;
    auto path = eng::assets().find(name);
    SDL_Texture* tex = path ? imageFile(path->string()) : nullptr;
    m_byName.emplace(name, tex);
    return tex;
}

SDL_Texture* Renderer::embedded(const std::shared_ptr<const eng::TextureImage>& img) {
    auto it = m_embedded.find(img.get());
    if (it != m_embedded.end()) return it->second.second;
    SDL_Texture* tex = nullptr;
    // SDL will read height rows of width * 4 bytes, so the buffer is checked to hold them all
    // before it is handed over.
    if (img->width > 0 && img->height > 0 &&
        img->rgba.size() >= static_cast<size_t>(img->width) * img->height * 4) {
        // The surface borrows the pixels and does not free them; creating the texture copies them,
        // so the surface can go at once. The cast is there because SDL asks for a non-const
        // pointer, though nothing writes through it.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img->rgba.data()), img->width,
                                                                  img->height, 32, img->width * 4,
                                                                  SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            tex = SDL_CreateTextureFromSurface(m_sdl, surface);
            SDL_FreeSurface(surface);
        }
    }
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // The image is held with its texture, so its address cannot be reused by another one.
    m_embedded.emplace(img.get(), std::make_pair(img, tex));
    return tex;
}

SDL_Texture* Renderer::fromPixels(const std::vector<uint32_t>& argb, int w, int h) {
    // ARGB8888 is defined on whole 32-bit words, which matches how layoutText() packs them on
    // either byte order. The vector must hold w * h words, and may be destroyed after the call.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), w, h, 32, w * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(m_sdl, surface);
    SDL_FreeSurface(surface);
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return tex;
}

// A text texture made before, marked as used this frame; null when there is none yet.
Renderer::LabelTexture* Renderer::cachedText(const std::string& key) {
    auto it = m_labels.find(key);
    if (it == m_labels.end()) return nullptr;
    it->second.lastUsed = m_frame;
    return &it->second;
}

Renderer::LabelTexture* Renderer::labelTexture(const eng::Label& l, float pixelScale) {
    eng::Size box = l.box();
    // The key holds everything that changes the pixels: font, size, box, alignment, shrinking,
    // scale and text. Colour is left out because it is applied at drawing, so a fading or
    // recoloured label keeps its texture. The separators stop neighbouring fields from running
    // together.
    std::string key = l.fontFile() + '\x1f' + std::to_string(l.fontSize()) + '\x1f' + std::to_string(box.width) + 'x' +
                      std::to_string(box.height) + '\x1f' + std::to_string(int(l.hAlign())) +
                      std::to_string(int(l.vAlign())) + (l.shrinkToFit() ? "s" : "") + '\x1f' +
                      std::to_string(pixelScale) + '\x1f' + l.string();
    if (LabelTexture* cached = cachedText(key)) return cached;
    LabelTexture entry;
    entry.scale = pixelScale;
    entry.lastUsed = m_frame;
    // An entry is stored even when the font does not load, so the load is not repeated while the
    // label stays in use; the drawing code checks for a texture.
    if (auto font = eng::Font::load(l.fontFile())) {
        TextBitmap bmp = layoutText(*font, l.string(), l.fontSize() * pixelScale, box.width * pixelScale,
                                    box.height * pixelScale, l.hAlign(), l.vAlign(), l.shrinkToFit());
        entry.texture = fromPixels(bmp.argb, bmp.width, bmp.height);
        entry.width = bmp.width;
        entry.height = bmp.height;
    }
    return &m_labels.emplace(key, entry).first->second;
}

Renderer::LabelTexture* Renderer::textTexture(const std::string& text, float size, float pixelScale) {
    // Overlay text shares the map with the labels, and the prefix keeps its keys apart from
    // theirs.
    std::string key = std::string("\x1eoverlay") + std::to_string(size) + '\x1f' + std::to_string(pixelScale) + '\x1f' + text;
    if (LabelTexture* cached = cachedText(key)) return cached;
    LabelTexture entry;
    entry.scale = pixelScale;
    entry.lastUsed = m_frame;
    if (auto font = eng::Font::load(kOverlayFont)) {
        // Wrapped to most of the design width.
        std::vector<std::string> lines = wrapLines(*font, splitLines(text), size * pixelScale, 900 * pixelScale);
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
        // Already wrapped, so it is laid out without a box: the bitmap is then as wide as its
        // longest line, and the panel behind it fits the text.
        TextBitmap bmp = layoutText(*font, joined, size * pixelScale, 0, 0, eng::HAlign::Center, eng::VAlign::Center, false);
        entry.texture = fromPixels(bmp.argb, bmp.width, bmp.height);
        entry.width = bmp.width;
        entry.height = bmp.height;
    }
    return &m_labels.emplace(key, entry).first->second;
}

void Renderer::dropStaleLabels() {
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        if (it->second.lastUsed + kLabelKeepFrames < m_frame) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            // erase() returns the next entry, so the loop header does not advance. Pointers handed
            // out earlier for this entry are dead from here on.
            it = m_labels.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace desktop
