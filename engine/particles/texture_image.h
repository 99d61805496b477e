#pragma once
// Pixels of a texture decoded in memory, and the decoders for the image a particle file embeds:
// base64 text of a PNG or a TIFF, plain or gzip/zlib-compressed. Every step has a size cap, so a
// hostile file costs a bounded amount of memory and time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Largest side of a decoded texture, checked from the image header before any pixel is decoded.
constexpr int kMaxTextureSide = 2048;
// Largest image file (PNG or TIFF bytes) accepted after inflating the embedded data.
constexpr size_t kMaxEmbeddedImageBytes = size_t{32} << 20;

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, top row first, straight (not premultiplied) alpha
};

struct TextureDecodeResult {
    std::shared_ptr<const TextureImage> image; // null on failure
    std::string error;                         // why, when image is null
};

// Base64 text to bytes. Whitespace is skipped and the trailing '=' padding may be left out; any other
// stray character, a misplaced '=' or a dangling sextet fails. Fails too when the output would pass
// maxBytes.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out, size_t maxBytes);

// A gzip or zlib stream to bytes. Fails on a corrupt or truncated stream and on one that inflates to
// more than maxBytes; `error` (optional) then says which.
bool inflateCapped(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t maxBytes,
                   std::string* error = nullptr);

bool isPng(std::span<const uint8_t> bytes);
bool isTiff(std::span<const uint8_t> bytes);
bool isGzipOrZlib(std::span<const uint8_t> bytes);

// A PNG or TIFF file in memory to RGBA pixels, at most kMaxTextureSide on a side.
TextureDecodeResult decodeImage(std::span<const uint8_t> file);

// The textureImageData of a particle file: base64 of a PNG or TIFF, gzip- or zlib-compressed or plain.
TextureDecodeResult decodeEmbeddedTexture(std::string_view base64);

} // namespace eng
