#pragma once
// The emitter definition of a particle effect, read from a particle-designer plist: an XML property
// list whose top dictionary holds the emitter's keys. Files from asset packs vary, so the reader takes
// numbers as <real>, <integer> or numeric <string> alike, ignores keys it does not use, and fills keys a
// file leaves out with the defaults below. Anything malformed or out of bounds is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/particles/texture_image.h"

namespace eng {

// More particles than this in one system is refused: the arrays are sized from the file.
constexpr int kMaxParticles = 10000;
// Larger plist files are refused before they are read.
constexpr size_t kMaxPlistBytes = size_t{16} << 20;
// finishParticleSize and minRadius take this to mean "same as at the start".
constexpr float kSameAsStart = -1.0f;

enum class EmitterMode : uint8_t { Gravity = 0, Radius = 1 };

// Blend factors by their GL numbers, the way particle files write them.
namespace blend {
constexpr uint32_t kZero = 0;
constexpr uint32_t kOne = 1;
constexpr uint32_t kSrcColor = 0x0300;
constexpr uint32_t kOneMinusSrcColor = 0x0301;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kDstAlpha = 0x0304;
constexpr uint32_t kOneMinusDstAlpha = 0x0305;
constexpr uint32_t kDstColor = 0x0306;
constexpr uint32_t kOneMinusDstColor = 0x0307;
constexpr uint32_t kSrcAlphaSaturate = 0x0308;
// Whether a number is one of the factors above.
bool isFactor(double value);
} // namespace blend

struct BlendFunc {
    uint32_t src = blend::kSrcAlpha;
    uint32_t dst = blend::kOneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;
};

// Every field carries the default used when the file leaves its key out. Angles are in degrees,
// counter-clockwise from +x; lengths in design units; times in seconds; colours 0..1.
struct ParticleConfig {
    int maxParticles = 100;                  // maxParticles
    float duration = -1;                     // duration: seconds of emission, -1 for ever
    EmitterMode mode = EmitterMode::Gravity; // emitterType: 0 gravity, 1 radius

    float life = 1, lifeVar = 0;   // particleLifespan (negative reads as 0), particleLifespanVariance
    float angle = 0, angleVar = 0; // angle, angleVariance
    Vec2 sourcePosition;           // sourcePositionx/y: where the node is put when created
    Vec2 sourcePositionVar;        // sourcePositionVariancex/y: spawn spread around the emitter

    float startSize = 32, startSizeVar = 0;             // startParticleSize, ...Variance (diameter)
    float finishSize = kSameAsStart, finishSizeVar = 0; // finishParticleSize, ...Variance
    float rotationStart = 0, rotationStartVar = 0;      // rotationStart, rotationStartVariance
    float rotationEnd = 0, rotationEndVar = 0;          // rotationEnd (left out: rotationStart), ...Variance

    // startColor{Red,Green,Blue,Alpha}, their Variance keys, and the same for finishColor. A finish
    // component the file leaves out is the start component, so the colour holds.
    Color4F startColor{1, 1, 1, 1};
    Color4F startColorVar{0, 0, 0, 0};
    Color4F finishColor{1, 1, 1, 1};
    Color4F finishColorVar{0, 0, 0, 0};

    // Gravity mode.
    Vec2 gravity;                                      // gravityx, gravityy (y up)
    float speed = 0, speedVar = 0;                     // speed, speedVariance
    float radialAccel = 0, radialAccelVar = 0;         // radialAcceleration, radialAccelVariance
    float tangentialAccel = 0, tangentialAccelVar = 0; // tangentialAcceleration, tangentialAccelVariance

    // Radius mode: particles circle the emitter, the radius running from maxRadius to minRadius.
    float maxRadius = 0, maxRadiusVar = 0;             // maxRadius, maxRadiusVariance
    float minRadius = 0, minRadiusVar = 0;             // minRadius, minRadiusVariance
    float rotatePerSecond = 0, rotatePerSecondVar = 0; // rotatePerSecond, rotatePerSecondVariance (degrees)

    BlendFunc blend; // blendFuncSource, blendFuncDestination

    // Texture: the file of the asset pack when it has one (texturePath set, nothing decoded), else the
    // decoded textureImageData; both empty when the file has neither.
    std::string textureFileName;
    std::filesystem::path texturePath;
    std::shared_ptr<const TextureImage> textureImage;

    // Particles per second as the common readers compute it: maxParticles / particleLifespan. A zero
    // lifespan gives 0 here and means a one-shot burst of the whole budget.
    double emissionRate() const { return life > 0 ? double(maxParticles) / double(life) : 0.0; }
    bool isBurst() const { return life <= 0; }
    bool hasTexture() const { return !texturePath.empty() || textureImage != nullptr; }
};

struct ParticleParseOptions {
    // The plist's asset name: used in messages, and its folder is where the texture is looked for first.
    std::string fileName;
    // Finds a texture file in the asset pack without reporting it missing. Unset: the embedded data is
    // always used.
    std::function<std::optional<std::filesystem::path>(const std::string& name)> findTexture;
};

struct ParticleParseResult {
    std::shared_ptr<const ParticleConfig> config; // null on failure
    std::string error;                            // why, when config is null
    bool ok() const { return config != nullptr; }
};

// Parses the bytes of a particle plist. Never throws; a malformed or hostile file gives an error.
ParticleParseResult parseParticleConfig(std::string_view bytes, const ParticleParseOptions& options = {});

// The emitter of a plist of the asset pack, parsed once per file and shared by every system made from
// it. A missing file is reported missing by the resolver; a file that cannot be used is logged with the
// reason and reported missing as well. Both give null. A texture named by the file that the pack lacks,
// with no embedded data to fall back on, is reported missing; the effect then has no texture.
std::shared_ptr<const ParticleConfig> loadParticleConfig(const std::string& file);
// Forgets every parsed file (after the asset folder changed, in tests).
void clearParticleConfigCache();

} // namespace eng
