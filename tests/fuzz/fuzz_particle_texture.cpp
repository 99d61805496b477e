// libFuzzer target for the embedded-texture decoders on raw bytes: PNG and TIFF, plain or gzip/zlib
// compressed, the way they sit in a particle file once the base64 is undone.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/particles/texture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::vector<uint8_t> inflated;
    if (eng::isGzipOrZlib(bytes) && !eng::isPng(bytes) && !eng::isTiff(bytes)) {
        if (!eng::inflateCapped(bytes, inflated, eng::kMaxEmbeddedImageBytes)) return 0;
        bytes = inflated;
    }
    eng::TextureDecodeResult result = eng::decodeImage(bytes);
    if ((result.image != nullptr) == !result.error.empty()) __builtin_trap();
    if (result.image) {
        const auto& t = *result.image;
        if (t.width <= 0 || t.height <= 0 || t.width > eng::kMaxTextureSide ||
            t.height > eng::kMaxTextureSide || t.rgba.size() != size_t(t.width) * size_t(t.height) * 4)
            __builtin_trap();
    }
    return 0;
}
