#pragma once
// TrueType fonts through stb_truetype: metrics for layout and 8-bit coverage bitmaps for drawing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Font {
public:
    // The font file as the game names it, resolved through the asset resolver (cached). Null when
    // neither the file nor the default font can be read.
    static std::shared_ptr<Font> load(const std::string& fontFile);

    // Width and height of one line of UTF-8 text at a pixel size.
    Size measureLine(const std::string& text, float pixelSize) const;
    float lineHeight(float pixelSize) const;
    float ascent(float pixelSize) const;

    // Renders one line into an 8-bit coverage bitmap of the measured size (row 0 at the top).
    std::vector<uint8_t> rasterizeLine(const std::string& text, float pixelSize, int& width, int& height) const;

    ~Font();

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& text);

} // namespace eng
