#pragma once
// A small RGBA canvas for placeholder pictures: shapes with an outline on a transparent
// background, soft gradients, and a short text label drawn with a TrueType font.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/generator/manifest.h"

namespace assetpack {

class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; } // RGBA, top row first
    Colour at(int x, int y) const;

    // Blends a colour over pixel (x, y) with the given coverage 0..1 (source-over).
    void blend(int x, int y, Colour c, float coverage);
    // Top-to-bottom gradient over the whole canvas, fully opaque.
    void fillGradient(Colour top, Colour bottom);

  private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
};

// A loaded TrueType font that renders single lines of text onto a canvas. Safe to share between
// threads once loaded (rendering only reads it).
class LabelFont {
  public:
    // Loads the font file; returns null when it cannot be read or is not a font.
    static std::unique_ptr<LabelFont> load(const std::filesystem::path& ttf);
    ~LabelFont();

    // Width in pixels of the text at the given pixel height.
    float measure(const std::string& text, float pixelHeight) const;
    // Draws the text with its box centred on (cx, cy): dark glyphs on a light halo, readable on any fill.
    void draw(Canvas& canvas, const std::string& text, float pixelHeight, float cx, float cy) const;

  private:
    LabelFont() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Draws the row's shape for the image of a family member (ordinal selects its hue) and its label.
// font may be null: then no label is written.
Canvas drawImage(const ImageRecipe& recipe, const std::string& label, int ordinal, int familySize,
                 const LabelFont* font);

// The colour a family member gets: the row's colour turned by huestep (or an even spread) per number.
Colour familyColour(const ImageRecipe& recipe, int ordinal, int familySize);

// Encodes RGBA pixels as a PNG file in memory (deterministic).
std::vector<uint8_t> encodePng(const Canvas& canvas);

} // namespace assetpack
