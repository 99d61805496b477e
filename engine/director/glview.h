#pragma once
// The view the game draws into: a window on the desktop, nothing at all headless. It carries the
// window title, the frame size in pixels and the design resolution (exact fit: the design area is
// stretched to the frame in x and y independently).

#include <string>

#include "engine/core/math.h"

namespace eng {

// What the game asks of the graphics surface before it is created.
struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, samples = 0;
};

class GLView {
public:
    explicit GLView(std::string title, Size frame = {1024, 768}) : m_title(std::move(title)), m_frame(frame) {}
    virtual ~GLView() = default;

    const std::string& title() const { return m_title; }
    virtual void setTitle(const std::string& t) { m_title = t; }
    Size frameSize() const { return m_frame; }
    void setFrameSize(Size s) { m_frame = s; }
    // Exact fit only: the game never letterboxes or crops.
    void setDesignResolutionSize(float width, float height);
    Size designResolution() const { return m_design; }

    static void setContextAttrs(const GLContextAttrs& a) { s_attrs = a; }
    static const GLContextAttrs& contextAttrs() { return s_attrs; }

private:
    std::string m_title;
    Size m_frame;
    Size m_design{1024, 768};
    static inline GLContextAttrs s_attrs{};
};

} // namespace eng
