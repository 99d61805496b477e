/*
 * Loads TrueType files once, measures single lines and renders them as coverage bitmaps. Text is
 * first decoded to code points, then a pen position moves along the line by kerning and advance,
 * both scaled from font units to pixels. Measuring and rendering must move the pen in the same
 * way, because the bitmap takes its size from the measurement.
 */
#include "engine/nodes/font.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace eng {

// The font info points into the data bytes, so both live together and the bytes must not change
// after the font is initialised.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& fontFile) {
    static std::map<std::string, std::shared_ptr<Font>> cache;
    if (auto it = cache.find(fontFile); it != cache.end()) return it->second;

    std::shared_ptr<Font> font;
    if (auto path = assets().resolve(fontFile)) {
        std::ifstream in(*path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto impl = std::make_unique<Impl>();
        impl->data = std::move(bytes);
        int offset = impl->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
        if (offset >= 0 && stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
            stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
            font.reset(new Font());
            font->m_impl = std::move(impl);
        } else {
            log("font: cannot read %s", path->c_str());
        }
    }
    // A failed load is cached as null too, so the same name is neither resolved nor logged again.
    cache[fontFile] = font;
    return font;
}

float Font::lineHeight(float px) const {
    float scale = stbtt_ScaleForPixelHeight(&m_impl->info, px);
    // Descent is normally negative, so subtracting it adds the part below the baseline. With
    // ascent 1500, descent -500 and 20 px the scale is 0.01 and the height 20. The line gap is
    // left out.
    return std::ceil((m_impl->ascent - m_impl->descent) * scale);
}

float Font::ascent(float px) const { return m_impl->ascent * stbtt_ScaleForPixelHeight(&m_impl->info, px); }

Size Font::measureLine(const std::string& text, float px) const {
    float scale = stbtt_ScaleForPixelHeight(&m_impl->info, px);
    float x = 0;
    uint32_t prev = 0;
    for (uint32_t cp : decodeUtf8(text)) {
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&m_impl->info, static_cast<int>(cp), &advance, &lsb);
        // Kerning depends on a pair, so the first character, with prev still 0, gets none.
        if (prev) x += stbtt_GetCodepointKernAdvance(&m_impl->info, static_cast<int>(prev), static_cast<int>(cp)) * scale;
        x += advance * scale;
        prev = cp;
    }
    return {std::ceil(x), lineHeight(px)};
}

std::vector<uint8_t> Font::rasterizeLine(const std::string& text, float px, int& width, int& height) const {
    Size s = measureLine(text, px);
    // Empty text still yields a bitmap of at least one pixel each way.
    width = std::max(1, static_cast<int>(s.width));
    height = std::max(1, static_cast<int>(s.height));
    std::vector<uint8_t> out(static_cast<size_t>(width) * height, 0);
    float scale = stbtt_ScaleForPixelHeight(&m_impl->info, px);
    int baseline = static_cast<int>(std::round(m_impl->ascent * scale));
    float x = 0;
    uint32_t prev = 0;
    for (uint32_t cp : decodeUtf8(text)) {
        int g = static_cast<int>(cp);
        if (prev) x += stbtt_GetCodepointKernAdvance(&m_impl->info, static_cast<int>(prev), g) * scale;
        int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointHMetrics(&m_impl->info, g, &advance, &lsb);
        stbtt_GetCodepointBitmapBox(&m_impl->info, g, scale, scale, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            std::vector<uint8_t> glyph(static_cast<size_t>(gw) * gh);
            stbtt_MakeCodepointBitmap(&m_impl->info, glyph.data(), gw, gh, gw, scale, scale, g);
            // The glyph box is relative to the pen on the baseline with y pointing down, so y0 is
            // negative above it: baseline 15 and y0 -12 start the glyph at row 3.
            int ox = static_cast<int>(std::round(x)) + x0, oy = baseline + y0;
            for (int row = 0; row < gh; ++row)
                for (int col = 0; col < gw; ++col) {
                    int tx = ox + col, ty = oy + row;
                    // Glyphs may reach outside their advance width, so pixels beyond the bitmap
                    // are dropped.
                    if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
                    uint8_t& dst = out[static_cast<size_t>(ty) * width + tx];
                    // Neighbouring glyph boxes can overlap; keeping the larger coverage stops an
                    // empty corner from erasing the glyph before it.
                    dst = std::max(dst, glyph[static_cast<size_t>(row) * gw + col]);
                }
        }
        x += advance * scale;
        prev = cp;
    }
    return out;
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned c = s[i];
        // The lead byte gives the sequence length, 0 for a byte that cannot start one. For C3 A9
        // the length is 2, the lead leaves 3, and 3 shifted by 6 bits plus 0x29 gives U+00E9.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes
        // to 0, below 0x80.
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a good character after a broken lead survives: E2 41
            // gives U+FFFD and then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

} // namespace eng
