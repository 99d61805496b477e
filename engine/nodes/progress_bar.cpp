#include "engine/nodes/progress_bar.h"

#include <algorithm>

#include "engine/core/assets.h"

namespace eng {

ProgressBar::ProgressBar(const std::string& image) : m_image(image) {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(assets().imageSize(image).value_or(Size{}));
}

void ProgressBar::setPercentage(float p) { m_percent = std::clamp(p, 0.0f, 100.0f); }

Rect ProgressBar::barRect() const {
    // The bar grows from the midpoint; a change rate of 0 on an axis keeps that axis full.
    float f = m_percent / 100.0f;
    Size s = contentSize();
    float w = s.width * (1 - m_rate.x + m_rate.x * f);
    float h = s.height * (1 - m_rate.y + m_rate.y * f);
    float x = (s.width - w) * m_midpoint.x;
    float y = (s.height - h) * m_midpoint.y;
    return {x, y, w, h};
}

} // namespace eng
