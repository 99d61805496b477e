#pragma once
// The game in a resizable window (1024 x 768 at start, the design stretched over it, exact fit).
// The left mouse button is the one finger; Escape, Backspace and the Android back button are the back
// key, delivered on release; minimising or losing focus sends the app to the background, coming back
// brings it to the foreground. Captions and host notices are drawn over the game.

#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "desktop/renderer.h"
#include "desktop/session.h"
#include "engine/core/math.h"

namespace desktop {

class Window {
public:
    // Opens the window; null with `error` set when there is no display.
    static std::unique_ptr<Window> open(std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window the game's view; call after the session is made and before launch.
    void installView();

    // Scripted runs: one frame of the game, drawn and paced to 60 a second. Mouse, keys and focus
    // changes are not passed on (the script is the input). False once the window is closed.
    bool scriptedFrame(DesktopSession& session);
    // Draws the game without running it (waiting for the next command). False once closed.
    bool idleFrame(DesktopSession& session, int waitMs);
    // Free play until the window is closed or the game ends itself.
    void play(DesktopSession& session);

    const std::string& rendererName() const { return m_rendererName; }
    uint64_t framesDrawn() const { return m_framesDrawn; }

private:
    Window() = default;
    // Handles pending window events; false on quit. With `player`, mouse, keys and focus go to the game.
    bool pump(DesktopSession& session, bool player);
    void handle(DesktopSession& session, const SDL_Event& e, bool player);
    void updateLifecycle(DesktopSession& session);
    void present(DesktopSession& session);
    void pace();
    void resized();
    eng::Vec2 toDesign(int x, int y) const;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    std::string m_rendererName;
    bool m_quit = false;
    bool m_fingerDown = false;
    eng::Vec2 m_lastFinger;
    bool m_focused = true, m_minimized = false;
    uint64_t m_nextFrame = 0; // performance counter
    uint64_t m_framesDrawn = 0;
};

} // namespace desktop
