/*
 * Opens an SDL window, feeds its events to a game session and draws that session's frames. Events
 * go from pump() through handle(), which turns left-button drags into one finger in design
 * coordinates and focus changes into background and foreground moves. Scripted frames, idle frames
 * and free play share pump() and present(), and differ in who supplies the input and how game time
 * advances. open() comes first, then installView(), which hands the director a view sized to the
 * window.
 */
#include "desktop/window.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/director/glview.h"
#include "engine/input/events.h"

namespace desktop {

namespace {

// The view the game draws into: the window, titled as the game asks.
class DesktopView : public eng::GLView {
public:
    DesktopView(SDL_Window* window, eng::Size frame) : eng::GLView("Tunaloo", frame), m_window(window) {
        SDL_SetWindowTitle(m_window, "Tunaloo");
    }
    // The base class is told first, then the window caption follows, so a title change by the game
    // shows on screen.
    void setTitle(const std::string& t) override {
        eng::GLView::setTitle(t);
        SDL_SetWindowTitle(m_window, t.c_str());
    }

private:
    // Borrowed from Window, whose destructor destroys it; the view must not touch it after that.
    SDL_Window* m_window;
};

constexpr double kFrame = 1.0 / 60.0;

} // namespace

std::unique_ptr<Window> Window::open(std::string* error) {
    // SDL reads this when a texture is created, so it has to be set before the first one; "1" asks
    // for linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // Lets the click that gives the window focus reach the game as a press as well.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->m_window = SDL_CreateWindow("Tunaloo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->m_window) {
        if (error) *error = SDL_GetError();
        // The destructor shuts video down only when a window exists, so this path has to do it
        // itself.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->m_window, 256, 192);
    w->m_sdl = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Fall back to drawing on the CPU; no vsync is asked for here, so pace() alone holds the rate.
    if (!w->m_sdl) w->m_sdl = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->m_sdl) {
        if (error) *error = SDL_GetError();
        return nullptr; // the destructor closes the window
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w->m_sdl, &info);
    w->m_rendererName = info.name ? info.name : "?";
    w->m_renderer = std::make_unique<Renderer>(w->m_sdl);
    eng::log("window: 1024x768, renderer %s", w->m_rendererName.c_str());
    return w;
}

Window::~Window() {
    // The reverse of open(): the drawing helper was built on the SDL renderer, and that on the
    // window.
    m_renderer.reset();
    if (m_sdl) SDL_DestroyRenderer(m_sdl);
    if (m_window) {
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Window::installView() {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    // Window units, not pixels. On a high-density screen the two can differ, and SDL reports the
    // mouse in window units, so toDesign() needs the frame in the same ones.
    eng::Size frame{static_cast<float>(w), static_cast<float>(h)};
    eng::director().setOpenGLView(std::make_unique<DesktopView>(m_window, frame));
}

void Window::resized() {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    eng::Size frame{static_cast<float>(w), static_cast<float>(h)};
    if (eng::GLView* view = eng::director().openGLView()) view->setFrameSize(frame);
    eng::director().setFrameSize(frame);
}

eng::Vec2 Window::toDesign(int x, int y) const {
    return eng::director().frameToDesign({static_cast<float>(x), static_cast<float>(y)});
}

// ---- events ------------------------------------------------------------------------------------------

bool Window::pump(DesktopSession& session, bool player) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(session, e, player);
    return !m_quit;
}

// Quit, size and focus changes are noted with or without a player; input and lifecycle changes
// reach the session only with one.
void Window::handle(DesktopSession& session, const SDL_Event& e, bool player) {
    tunaloo::GameSession& g = session.game();
    switch (e.type) {
    case SDL_QUIT: m_quit = true; return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: resized(); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: m_focused = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: m_focused = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: m_minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: m_minimized = false; break;
        default: return;
        }
        if (player) updateLifecycle(session);
        return;
    default: break;
    }
    // Input in the background is dropped, so a release there is lost; updateLifecycle() has
    // already cancelled the held finger by then.
    if (!player || session.inBackground()) return;
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // A second press while the finger is down is ignored, so one down() is not followed by
        // another before an up() or a cancel().
        if (e.button.button != SDL_BUTTON_LEFT || m_fingerDown) return;
        m_fingerDown = true;
        m_lastFinger = toDesign(e.button.x, e.button.y);
        g.down(m_lastFinger);
        return;
    case SDL_MOUSEMOTION:
        if (!m_fingerDown) return;
        m_lastFinger = toDesign(e.motion.x, e.motion.y);
        g.move(m_lastFinger);
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !m_fingerDown) return;
        m_fingerDown = false;
        m_lastFinger = toDesign(e.button.x, e.button.y);
        g.up(m_lastFinger);
        return;
    case SDL_KEYUP:
        switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK: g.key(eng::kKeyBack); return;
        default: return;
        }
    default: return;
    }
}

// Compares the window's state with the session's, so a minimise that also brings a focus loss
// enters the background once. Coming back needs the window both restored and focused.
void Window::updateLifecycle(DesktopSession& session) {
    bool away = m_minimized || !m_focused;
    if (away && !session.inBackground()) {
        // A finger held when the app leaves is cancelled, as the platform does.
        if (m_fingerDown) {
            m_fingerDown = false;
            session.game().cancel(m_lastFinger);
        }
        session.enterBackground();
    } else if (!away && session.inBackground()) {
        session.enterForeground();
    }
}

// ---- frames ----------------------------------------------------------------------------------------------

void Window::present(DesktopSession& session) {
    m_renderer->drawFrame();
    // One clock reading serves both texts, so caption and notice are judged at the same moment.
    uint64_t now = wallMillis();
    DesktopHost& host = session.host();
    host.poll();
    std::string caption = host.caption(now), notice = host.notice(now);
    if (!caption.empty() || !notice.empty()) m_renderer->drawOverlay(caption, notice);
    SDL_RenderPresent(m_sdl);
    ++m_framesDrawn;
    // The log has heard everything; a long session keeps no history.
    if (m_framesDrawn % 60 == 0) session.forgetRecords();
}

void Window::pace() {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t period = static_cast<uint64_t>(static_cast<double>(freq) * kFrame);
    uint64_t now = SDL_GetPerformanceCounter();
    // Five periods are about 83 ms. A shorter lag is made up by frames that skip the wait.
    if (m_nextFrame == 0 || now > m_nextFrame + 5 * period) m_nextFrame = now; // too far behind: start over
    m_nextFrame += period;
    if (now < m_nextFrame) {
        // Rounded down to whole milliseconds: 16.67 ms left sleeps 16. The deadline moves on from
        // the previous deadline, not from now, so the remainders do not pile up.
        auto ms = static_cast<uint32_t>((m_nextFrame - now) * 1000 / freq);
        if (ms > 0) SDL_Delay(ms);
    }
}

bool Window::scriptedFrame(DesktopSession& session) {
    if (!pump(session, false)) return false;
    session.game().frames(1);
    present(session);
    pace();
    return true;
}

bool Window::idleFrame(DesktopSession& session, int waitMs) {
    if (!pump(session, false)) return false;
    present(session);
    if (waitMs > 0) SDL_Delay(static_cast<uint32_t>(waitMs));
    return true;
}

void Window::play(DesktopSession& session) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    double owed = 0; // seconds of game time the wall clock is ahead by
    while (pump(session, true) && !eng::director().hasEnded()) {
        uint64_t now = SDL_GetPerformanceCounter();
        // A stall is credited as at most 0.25 s, which is 15 frames, so a long pause does not make
        // the game race to catch up.
        owed += std::min(0.25, static_cast<double>(now - last) / static_cast<double>(freq));
        last = now;
        // The game runs in whole frames of 1/60 s, like every other run.
        while (owed >= kFrame && !eng::director().hasEnded()) {
            session.game().frames(1);
            // The part of a frame left over waits for the next pass: 40 ms owed runs two frames
            // and keeps about 6.7 ms.
            owed -= kFrame;
        }
        present(session);
        pace();
    }
}

} // namespace desktop
