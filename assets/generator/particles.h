#pragma once
// Particle effects in the particle-designer plist format: an XML property list whose top dict
// holds the emitter settings and either a textureFileName of the pack or the texture itself as
// textureImageData (base64 of a gzip-compressed PNG).

#include <cstdint>
#include <string>
#include <vector>

#include "assets/generator/manifest.h"

namespace assetpack {

// The plist text for the effect. embeddedPng is the texture when the recipe embeds it (ignored otherwise).
std::string particlePlist(const ParticleRecipe& recipe, const std::string& configName,
                          const std::vector<uint8_t>& embeddedPng);

// The texture an embedding effect carries: a small white shape that the particle colours tint.
ImageRecipe embeddedTextureRecipe(const ParticleRecipe& recipe);

// gzip (RFC 1952) with a fixed header, so the bytes do not depend on the time of the build.
std::vector<uint8_t> gzipBytes(const std::vector<uint8_t>& data);
std::vector<uint8_t> gunzipBytes(const std::vector<uint8_t>& data); // empty on any error
std::string base64Encode(const std::vector<uint8_t>& data);
std::vector<uint8_t> base64Decode(const std::string& text); // skips whitespace; empty on bad input

} // namespace assetpack
