/*
 * Collects shapes in the order they are added and hands the list out through shapes(); nothing is
 * rendered here. Shapes stay until clear() is called, so a changing drawing must be cleared and
 * added again.
 */
#pragma once
// Simple shapes drawn in the node's space: rectangles (outlined or filled) and lines.

#include <memory>
#include <vector>

#include "engine/nodes/node.h"

namespace eng {

class DrawNode : public Node {
public:
    struct Shape {
        enum class Kind { Rect, SolidRect, Line } kind;
        Vec2 from, to;
        Color4F color;
        // Only drawLine sets the width; both rectangle kinds keep the default of 1.
        float width = 1;
    };
    static std::unique_ptr<DrawNode> create() { return std::make_unique<DrawNode>(); }
    const char* typeName() const override { return "DrawNode"; }

    void drawRect(Vec2 from, Vec2 to, Color4F c) { m_shapes.push_back({Shape::Kind::Rect, from, to, c}); }
    void drawSolidRect(Vec2 from, Vec2 to, Color4F c) { m_shapes.push_back({Shape::Kind::SolidRect, from, to, c}); }
    void drawLine(Vec2 from, Vec2 to, Color4F c, float width = 1) {
        m_shapes.push_back({Shape::Kind::Line, from, to, c, width});
    }
    void clear() { m_shapes.clear(); }
    const std::vector<Shape>& shapes() const { return m_shapes; }

private:
    std::vector<Shape> m_shapes;
};

} // namespace eng
