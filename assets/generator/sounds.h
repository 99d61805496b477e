#pragma once
// Synthesized placeholder sounds: short effects of a kind, notes that follow a scale across a
// family (the keys of one instrument play a scale in key order), and short looping melodies.
// Everything is 16-bit mono PCM at 22050 Hz and depends only on the recipe and the seed.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/generator/manifest.h"

namespace assetpack {

constexpr int kSampleRate = 22050;

// The pitch of family member `ordinal` (0-based): the base pitch raised by that many steps of the scale.
double scaleStep(double baseHz, const std::string& scale, int ordinal);

// The pitch a pitched sound of a family actually plays (0 for unpitched types).
double familyPitch(const SoundRecipe& recipe, int ordinal);

std::vector<int16_t> synthSound(const SoundRecipe& recipe, int ordinal, uint32_t seed);
// A melody of whole bars whose tail wraps to its start, so that it loops without a click.
std::vector<int16_t> synthMusic(const MusicRecipe& recipe, uint32_t seed);

// A RIFF/WAVE file: PCM, mono, 16 bits.
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples, int sampleRate = kSampleRate);

// Stable 32-bit hash of a name (FNV-1a), used to seed each file's randomness.
uint32_t nameSeed(const std::string& name);

} // namespace assetpack
