#pragma once
// Compares the manifest with the asset names that the game code loads, so that a typo on either
// side shows up:
//  (a) an asset-name string literal in the code (".png", ".mp3", ".wav", ".plist", ".ttf") that
//      no manifest file matches; a literal with %d is a pattern and matches any number there;
//  (b) a manifest file in a "# scene: X" section, where some source file defines class X, that
//      no literal or pattern of the code names.
// Comments are skipped; literals are found in .cpp, .cc, .h and .hpp files.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assets/generator/manifest.h"

namespace assetpack {

struct CodeLiteral {
    std::filesystem::path file;
    int line = 0;
    std::string text; // the literal's contents, escapes resolved
};

struct UnusedRow {
    std::string name;  // the file name as the game would load it
    std::string scene; // its section
    int line = 0;      // its manifest row
};

struct CheckReport {
    std::vector<CodeLiteral> unlisted; // (a)
    std::vector<UnusedRow> unused;     // (b)
    bool ok() const { return unlisted.empty() && unused.empty(); }
    // One line per finding, "file:line: ..." for code and "manifest:line: ..." for rows.
    std::string describe(const std::string& manifestName = "manifest.txt") const;
};

// The asset-name literals of one source text (file is recorded as given).
std::vector<CodeLiteral> assetLiteralsIn(const std::string& source, const std::filesystem::path& file);
// Every asset-name literal under a source tree, in file then line order.
std::vector<CodeLiteral> findAssetLiterals(const std::filesystem::path& sourceTree);
// The class and struct names that the tree defines (a body or a base list follows the name).
std::set<std::string> findDefinedClasses(const std::filesystem::path& sourceTree);

// True when the code literal names the file: exact text, or a pattern whose %d (also %i, %u,
// %02d and the like) stands for a number.
bool literalMatches(const std::string& literal, const std::string& fileName);

CheckReport checkManifestAgainstSource(const Manifest& manifest, const std::filesystem::path& sourceTree);

} // namespace assetpack
