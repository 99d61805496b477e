#pragma once
// An offscreen software surface with its own renderer: the same drawing code as the window, with no
// display at all. Screenshots and the render benchmark draw here.

#include <filesystem>
#include <memory>
#include <string>

#include <SDL.h>

#include "desktop/renderer.h"

namespace desktop {

class Offscreen {
public:
    // A surface of the design size by default; null (and `error` set) when SDL cannot make one.
    static std::unique_ptr<Offscreen> create(int width = 1024, int height = 768, std::string* error = nullptr);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // Draws what the director shows now.
    void draw();
    // Writes the last drawn frame as a PNG; false (and `error`) when it could not be written.
    bool savePng(const std::filesystem::path& file, std::string* error = nullptr) const;

    SDL_Surface* surface() const { return m_surface; }
    Renderer& renderer() { return *m_renderer; }
    int width() const { return m_surface->w; }
    int height() const { return m_surface->h; }
    // The pixel at (x, y) from the top-left, as 0xAARRGGBB.
    uint32_t pixel(int x, int y) const;

private:
    Offscreen() = default;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    std::unique_ptr<Renderer> m_renderer;
};

} // namespace desktop
