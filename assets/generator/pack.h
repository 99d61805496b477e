#pragma once
// Writes the whole placeholder pack for a manifest into a folder, in parallel.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/generator/manifest.h"
#include "assets/generator/raster.h"

namespace assetpack {

struct PackOptions {
    std::filesystem::path labelFont; // TrueType font for the names on pictures; empty: no labels
    unsigned threads = 0;            // 0: one per core, at most 16
};

struct PackResult {
    int written = 0; // files written
    int removed = 0; // files of an earlier run whose rows are gone
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// The file name the pack keeps its own list of generated files under, so that a later run can
// remove the files of rows that were deleted (and nothing else).
inline constexpr const char* kPackListFile = ".assetgen-files";

PackResult generatePack(const Manifest& manifest, const std::filesystem::path& outDir,
                        const PackOptions& options);

// The bytes of one file of the pack (empty for font rows, which write nothing).
std::vector<uint8_t> generateEntry(const Entry& entry, const LabelFont* font);

// The label written on a picture: the file's short name, without its extension.
std::string shortName(const std::string& fileName);

} // namespace assetpack
