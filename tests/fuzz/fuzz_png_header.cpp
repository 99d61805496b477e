// libFuzzer target for the asset resolver's PNG header reader: any bytes at the start of a file in
// the asset folder. A size comes only from a well-formed signature and IHDR chunk, with both sides
// in 1..32768, and the reader never looks past what it was given (AddressSanitizer holds it to that).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/assets.h"

namespace {

// Signature 8, chunk length 4, "IHDR" 4, then the chunk's 13 bytes (width and height come first).
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 13;
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kMaxSide = 32768;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool sameSize(const std::optional<eng::Size>& a, const std::optional<eng::Size>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->width == b->width && a->height == b->height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<eng::Size> found = eng::readPngSize(data, size);
    if (found) {
        if (size < kHeaderBytes || !std::equal(kSignature, kSignature + 8, data)) __builtin_trap();
        if (bigEndian32(data + 8) != 13 || !std::equal(data + 12, data + 16, "IHDR")) __builtin_trap();
        const uint32_t w = bigEndian32(data + 16), h = bigEndian32(data + 20);
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) __builtin_trap();
        if (found->width != float(w) || found->height != float(h)) __builtin_trap();
    }
    // Only the header counts: the bytes after it never change the answer. The copy is exactly as
    // long as the header, so a read past it is caught.
    if (size >= kHeaderBytes) {
        const std::vector<uint8_t> head(data, data + kHeaderBytes);
        if (!sameSize(eng::readPngSize(head.data(), head.size()), found)) __builtin_trap();
    }
    // Nothing to read is no size.
    if (eng::readPngSize(nullptr, size) || eng::readPngSize(data, 0)) __builtin_trap();
    return 0;
}
