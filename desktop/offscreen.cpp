/*
 * Draws frames into a surface in memory through SDL's software renderer and reads them back as a
 * PNG or as single pixels. create() builds the surface, the SDL renderer on it and the Renderer on
 * that; the destructor takes them down in reverse order.
 */
#include "desktop/offscreen.h"

#include <SDL_image.h>

namespace desktop {

std::unique_ptr<Offscreen> Offscreen::create(int width, int height, std::string* error) {
    std::unique_ptr<Offscreen> o(new Offscreen());
    o->m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (o->m_surface) o->m_sdl = SDL_CreateSoftwareRenderer(o->m_surface);
    // Still null when the surface failed too, so this one test covers both steps.
    if (!o->m_sdl) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    o->m_renderer = std::make_unique<Renderer>(o->m_sdl);
    return o;
}

Offscreen::~Offscreen() {
    m_renderer.reset(); // its textures belong to the renderer below
    if (m_sdl) SDL_DestroyRenderer(m_sdl);
    if (m_surface) SDL_FreeSurface(m_surface);
}

void Offscreen::draw() {
    m_renderer->drawFrame();
    SDL_RenderPresent(m_sdl);
}

bool Offscreen::savePng(const std::filesystem::path& file, std::string* error) const {
    if (IMG_SavePNG(m_surface, file.c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

uint32_t Offscreen::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h) return 0;
    // pitch counts bytes and may exceed 4 * w, so the row is found in bytes before pixels are
    // indexed.
    const auto* row = static_cast<const uint8_t*>(m_surface->pixels) + static_cast<size_t>(y) * m_surface->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

} // namespace desktop
