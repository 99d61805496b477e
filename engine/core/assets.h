#pragma once
// Asset resolver: the game names its files ("btn_back.png", "pop_13.mp3"); this finds them in the
// asset folder. A missing asset is logged once per name, counted, reported to a listener and survived;
// strict mode (tests) turns it into a failure the test can see.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/core/math.h"

namespace eng {

class Assets {
public:
    using MissingListener = std::function<void(const std::string& name)>;

    Assets(); // the default font starts as the one the build names

    void setRoot(const std::filesystem::path& root);
    const std::filesystem::path& root() const { return m_root; }

    // Full path of an asset, or nothing (reported as missing). Names are relative to the root; a name
    // that would leave it (absolute, or with a ".." step) is refused and reported as missing.
    // Sounds: the exact name first, then the same stem with ".wav" or ".ogg".
    // Fonts (".ttf"): the exact file first, then the default font (one notice per name).
    std::optional<std::filesystem::path> resolve(const std::string& name);
    // Like resolve but never reports a missing asset (for optional lookups).
    std::optional<std::filesystem::path> find(const std::string& name) const;

    // Pixel size of a PNG image, read from its header (cached). Missing or unreadable: nothing.
    std::optional<Size> imageSize(const std::string& name);

    // Strict mode: a missing asset is recorded in failures() (tests fail on a non-empty list).
    void setStrict(bool strict) { m_strict = strict; }
    bool strict() const { return m_strict; }
    const std::set<std::string>& failures() const { return m_failures; }
    // Every name reported missing, strict or not; each is logged and sent to the listener once.
    const std::set<std::string>& missing() const { return m_missing; }
    int missingCount() const { return static_cast<int>(m_missing.size()); }
    void clearMissing() {
        m_missing.clear();
        m_failures.clear();
    }
    void setMissingListener(MissingListener l) { m_listener = std::move(l); }

    // Reports an asset as missing by name (for loaders that found the file but could not use it).
    void reportMissing(const std::string& name);

    void setDefaultFont(const std::filesystem::path& ttf) { m_defaultFont = ttf; }
    const std::filesystem::path& defaultFont() const { return m_defaultFont; }
    void clearCache() { m_sizes.clear(); }

private:
    struct Lookup {
        std::optional<std::filesystem::path> path;
        bool defaultFont = false; // the font fell back to the default
    };
    Lookup locate(const std::string& name) const;

    std::filesystem::path m_root;
    std::filesystem::path m_defaultFont;
    bool m_strict = false;
    std::set<std::string> m_missing;
    std::set<std::string> m_failures;
    std::set<std::string> m_fontNotices;
    std::unordered_map<std::string, std::optional<Size>> m_sizes;
    MissingListener m_listener;
};

Assets& assets(); // the shared resolver

// Reads width and height from a PNG file's IHDR chunk. Rejects anything that is not a well-formed
// PNG signature + IHDR, and sizes of 0 or over 32768 on a side.
std::optional<Size> readPngSize(const uint8_t* data, size_t len);
std::optional<Size> readPngSizeFile(const std::filesystem::path& file);

} // namespace eng
