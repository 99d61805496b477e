#pragma once
// A line (or box) of text in a TTF font. Without a box its content size is the text's extent from
// the font's metrics; with a box it is the box.

#include <memory>
#include <string>

#include "engine/nodes/node.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

class Label : public Node {
public:
    Label(const std::string& text, const std::string& fontFile, float fontSize, Size box = {},
          HAlign h = HAlign::Center, VAlign v = VAlign::Center);
    static std::unique_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                                Size box = {}, HAlign h = HAlign::Center,
                                                VAlign v = VAlign::Center) {
        return std::make_unique<Label>(text, fontFile, fontSize, box, h, v);
    }
    const char* typeName() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& string() const { return m_text; }
    void setTextColor(Color4B c) { m_textColor = c; }
    Color4B textColor() const { return m_textColor; }
    const std::string& fontFile() const { return m_font; }
    float fontSize() const { return m_size; }
    Size box() const { return m_box; }
    HAlign hAlign() const { return m_h; }
    VAlign vAlign() const { return m_v; }
    // Text shrinks to fit the box when it would overflow it.
    void setShrinkToFit(bool s) { m_shrink = s; }
    bool shrinkToFit() const { return m_shrink; }

private:
    void relayout();
    std::string m_text, m_font;
    float m_size;
    Size m_box;
    HAlign m_h;
    VAlign m_v;
    Color4B m_textColor{255, 255, 255, 255};
    bool m_shrink = false;
};

} // namespace eng
