/*
 * Keeps a label's content size in step with its text by measuring again on each change of string,
 * unless a box fixes the size.
 */
#include "engine/nodes/label.h"

#include "engine/nodes/font.h"

namespace eng {

Label::Label(const std::string& text, const std::string& fontFile, float fontSize, Size box, HAlign h, VAlign v)
    : m_text(text), m_font(fontFile), m_size(fontSize), m_box(box), m_h(h), m_v(v) {
    setAnchorPoint({0.5f, 0.5f});
    relayout();
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    relayout();
}

void Label::relayout() {
    // A box counts only when both sides are positive.
    if (m_box.width > 0 && m_box.height > 0) {
        setContentSize(m_box);
        return;
    }
    auto font = Font::load(m_font);
    // An unreadable font gives a zero size.
    setContentSize(font ? font->measureLine(m_text, m_size) : Size{});
}

} // namespace eng
