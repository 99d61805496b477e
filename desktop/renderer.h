#pragma once
// Draws the node tree with SDL_RenderGeometry, into a window or an offscreen surface alike.
//
// - Every node's full affine transform (position, anchor, scale per axis, negative included,
//   rotation, its parents') maps its content rectangle from design units to pixels, y flipped: the
//   1024 x 768 design area is stretched over the whole output (exact fit).
// - Order: children with a negative local z before their parent, the rest after it, in local z
//   order; then a stable sort by global z, so global z wins and tree order breaks ties.
// - Opacity cascades: a node shows opacity x its parent's shown opacity / 255, so fading a layer
//   fades what is on it. Colour (tint) does not cascade: it tints the node's own pixels only. An
//   invisible node hides its subtree, and so does a shown opacity of 0.
// - Sprites show their image (flipped in x when set); labels are rasterised with the engine's font
//   code and cached; progress bars show the bar's rectangle or a radial fan; draw nodes their shapes;
//   particle systems their particles, additive when the file's destination factor is GL_ONE, normal
//   blending otherwise. A fade shows its visible scene under black of its opacity.
// Images are loaded once per renderer (SDL2_image) and kept; text textures not drawn for a while are
// let go, so labels that change every frame do not pile up.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/core/math.h"

namespace eng {
class Node;
class Scene;
class Sprite;
class Label;
class ProgressBar;
class DrawNode;
class ParticleSystem;
struct TextureImage;
} // namespace eng

namespace desktop {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to black and draws what the director shows: the running scene, or the fade.
    void drawFrame();
    // Draws one scene's tree (no clear).
    void drawScene(const eng::Node& root);
    // The window's own text over the game: a caption at the bottom, a notice at the top right.
    void drawOverlay(const std::string& caption, const std::string& notice);

    struct Stats {
        int nodes = 0;     // nodes drawn
        int triangles = 0;
        int batches = 0;   // SDL_RenderGeometry calls
    };
    const Stats& lastStats() const { return m_stats; }
    size_t cachedTextures() const { return m_images.size(); }
    size_t cachedLabels() const { return m_labels.size(); }

private:
    struct Item {
        const eng::Node* node;
        eng::Affine world; // node space to design space
        uint8_t opacity;   // shown opacity
        float globalZ;
    };
    struct LabelTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0; // pixels
        float scale = 1;           // pixels per design unit it was rasterised at
        uint64_t lastUsed = 0;
    };

    void collect(const eng::Node& node, const eng::Affine& parent, int parentOpacity);
    void drawItem(const Item& item);
    void drawSprite(const eng::Sprite& s, const Item& item);
    bool blitAxisAligned(SDL_Texture* tex, const eng::Affine& world, eng::Size size, bool flipX, SDL_Color color);
    void drawLabel(const eng::Label& l, const Item& item);
    void drawProgress(const eng::ProgressBar& p, const Item& item);
    void drawShapes(const eng::DrawNode& d, const Item& item);
    void drawParticles(const eng::ParticleSystem& ps, const Item& item);

    // A textured quad: local rectangle `r` of the node, texture coordinates `uv` (u0, v0 top-left).
    void quad(SDL_Texture* tex, const eng::Affine& world, const eng::Rect& r, float u0, float v0, float u1,
              float v1, SDL_Color color);
    void triangle(SDL_Texture* tex, const eng::Affine& world, eng::Vec2 a, eng::Vec2 b, eng::Vec2 c,
                  eng::Vec2 uva, eng::Vec2 uvb, eng::Vec2 uvc, SDL_Color color);
    void vertex(const eng::Affine& world, eng::Vec2 local, eng::Vec2 uv, SDL_Color color);
    // Starts or continues a batch with this texture and blend mode.
    void use(SDL_Texture* tex, SDL_BlendMode blend);
    void flush();
    void subdivideLarge();

    SDL_Texture* image(const std::string& name);
    SDL_Texture* imageFile(const std::string& path);
    SDL_Texture* embedded(const std::shared_ptr<const eng::TextureImage>& img);
    LabelTexture* cachedText(const std::string& key);
    LabelTexture* labelTexture(const eng::Label& l, float pixelScale);
    LabelTexture* textTexture(const std::string& text, float size, float pixelScale); // overlay
    SDL_Texture* fromPixels(const std::vector<uint32_t>& argb, int w, int h);
    void dropStaleLabels();

    SDL_Renderer* m_sdl;
    bool m_software = false; // SDL's software rasteriser: large triangles are cut up
    bool m_warnedGeometry = false;
    int m_outW = 0, m_outH = 0;
    float m_kx = 1, m_ky = 1, m_designH = 768; // design to pixel
    std::vector<Item> m_items;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    SDL_Texture* m_batchTexture = nullptr;
    SDL_BlendMode m_batchBlend = SDL_BLENDMODE_BLEND;
    bool m_inBatch = false;
    std::unordered_map<std::string, SDL_Texture*> m_images; // null: could not load (logged once)
    // Asset name -> texture, so a frame does not look every image up on disk again; valid for one
    // asset folder.
    std::unordered_map<std::string, SDL_Texture*> m_byName;
    std::filesystem::path m_byNameRoot;
    std::unordered_map<const eng::TextureImage*, std::pair<std::shared_ptr<const eng::TextureImage>, SDL_Texture*>>
        m_embedded;
    std::unordered_map<std::string, LabelTexture> m_labels;
    uint64_t m_frame = 0;
    Stats m_stats;
};

} // namespace desktop
