/*
 * Sizes a centre-anchored node to its image's pixel size, or to zero when the size lookup fails.
 */
#include "engine/nodes/sprite.h"

#include "engine/core/assets.h"

namespace eng {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite::Sprite(const std::string& image) : Sprite() { setTexture(image); }

void Sprite::setTexture(const std::string& image) {
    m_image = image;
    setContentSize(assets().imageSize(image).value_or(Size{}));
}

} // namespace eng
