// libFuzzer target for the particle plist reader: any bytes, as a file of an asset pack would bring
// them. The reader must refuse what it cannot use with a reason, and never crash, leak or allocate
// past its caps (run with -malloc_limit_mb to hold it to that).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/particles/particle_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    eng::ParticleParseResult result = eng::parseParticleConfig(bytes);
    // Every outcome is one of the two: a config, or a reason.
    if (result.ok() == !result.error.empty()) __builtin_trap();
    if (result.ok()) {
        const eng::ParticleConfig& c = *result.config;
        if (c.maxParticles < 0 || c.maxParticles > eng::kMaxParticles) __builtin_trap();
        if (c.textureImage) {
            const auto& t = *c.textureImage;
            if (t.width <= 0 || t.height <= 0 || t.width > eng::kMaxTextureSide ||
                t.height > eng::kMaxTextureSide || t.rgba.size() != size_t(t.width) * size_t(t.height) * 4)
                __builtin_trap();
        }
    }
    return 0;
}
