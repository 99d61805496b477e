#pragma once
// A sprite shows one image of the asset pack. Its content size is the image's pixel size, read from
// the file's header; a missing image leaves a sprite of size 0 (logged once by the resolver).

#include <memory>
#include <string>

#include "engine/nodes/node.h"

namespace eng {

class Sprite : public Node {
public:
    Sprite();
    explicit Sprite(const std::string& image);
    static std::unique_ptr<Sprite> create(const std::string& image) { return std::make_unique<Sprite>(image); }
    const char* typeName() const override { return "Sprite"; }

    // Swaps the image; the content size follows the new image.
    void setTexture(const std::string& image);
    const std::string& image() const { return m_image; }

private:
    std::string m_image;
};

} // namespace eng
