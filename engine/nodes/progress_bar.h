#pragma once
// A progress bar shows part of a sprite's image: as a bar growing from the midpoint along the change
// rate, or radially (clockwise from 12 o'clock) around the midpoint. Percentage is 0..100.

#include <memory>
#include <string>

#include "engine/nodes/node.h"

namespace eng {

class ProgressBar : public Node {
public:
    enum class Type { Bar, Radial };
    explicit ProgressBar(const std::string& image);
    static std::unique_ptr<ProgressBar> create(const std::string& image) {
        return std::make_unique<ProgressBar>(image);
    }
    const char* typeName() const override { return "ProgressBar"; }

    void setType(Type t) { m_type = t; }
    Type type() const { return m_type; }
    void setMidpoint(Vec2 m) { m_midpoint = m; }
    Vec2 midpoint() const { return m_midpoint; }
    void setBarChangeRate(Vec2 r) { m_rate = r; }
    Vec2 barChangeRate() const { return m_rate; }
    void setReverseDirection(bool r) { m_reverse = r; }
    bool reverseDirection() const { return m_reverse; }
    void setPercentage(float p);
    float percentage() const { return m_percent; }
    const std::string& image() const { return m_image; }

    // The visible part of the image for a bar, in content coordinates.
    Rect barRect() const;

private:
    std::string m_image;
    Type m_type = Type::Radial;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_rate{1, 1};
    bool m_reverse = false;
    float m_percent = 0;
};

} // namespace eng
