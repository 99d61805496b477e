#include "engine/core/assets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"

#ifndef TUNALOO_DEFAULT_FONT
#define TUNALOO_DEFAULT_FONT ""
#endif

namespace eng {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isSound(const std::string& ext) {
    return ext == ".mp3" || ext == ".wav" || ext == ".ogg";
}

// Asset names are relative paths inside the asset folder. Anything that could reach outside it
// (absolute paths, ".." steps, embedded NULs) is refused and treated as missing.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kMaxPngSide = 32768;
// Signature, IHDR length and type, and the 13 bytes of IHDR data.
constexpr size_t kPngHeaderBytes = 8 + 4 + 4 + 13;

} // namespace

Assets::Assets() : m_defaultFont(TUNALOO_DEFAULT_FONT) {}

void Assets::setRoot(const fs::path& root) {
    m_root = root;
    m_sizes.clear(); // sizes belong to files of the old folder
}

Assets::Lookup Assets::locate(const std::string& name) const {
    Lookup found;
    if (!isSafeName(name)) return found;
    const fs::path exact = m_root / name;
    if (isFile(exact)) {
        found.path = exact;
        return found;
    }
    const fs::path rel(name);
    const std::string ext = lowerExtension(rel);
    if (isSound(ext)) {
        // Sounds are named by the game as .mp3; the pack may carry them as .wav or .ogg.
        for (const char* alt : {".wav", ".ogg"}) {
            if (ext == alt) continue;
            fs::path candidate = m_root / rel;
            candidate.replace_extension(alt);
            if (isFile(candidate)) {
                found.path = candidate;
                return found;
            }
        }
    } else if (ext == ".ttf" && !m_defaultFont.empty() && isFile(m_defaultFont)) {
        found.path = m_defaultFont;
        found.defaultFont = true;
    }
    return found;
}

std::optional<fs::path> Assets::resolve(const std::string& name) {
    Lookup found = locate(name);
    if (!found.path) {
        if (!isSafeName(name) && !m_missing.count(name))
            log("assets: refusing asset name \"%s\" (outside the asset folder)", name.c_str());
        reportMissing(name);
        return std::nullopt;
    }
    if (found.defaultFont && m_fontNotices.insert(name).second)
        log("assets: font %s not found, using %s", name.c_str(), m_defaultFont.string().c_str());
    return found.path;
}

std::optional<fs::path> Assets::find(const std::string& name) const {
    return locate(name).path;
}

std::optional<Size> Assets::imageSize(const std::string& name) {
    auto it = m_sizes.find(name);
    if (it != m_sizes.end()) return it->second;
    std::optional<Size> size;
    if (auto path = resolve(name)) {
        size = readPngSizeFile(*path);
        // Found but not a PNG we can read: as good as missing for whoever wanted to draw it.
        if (!size) reportMissing(name);
    }
    m_sizes.emplace(name, size);
    return size;
}

void Assets::reportMissing(const std::string& name) {
    if (m_strict) m_failures.insert(name);
    if (!m_missing.insert(name).second) return;
    log("assets: missing %s", name.c_str());
    if (m_listener) m_listener(name);
}

Assets& assets() {
    static Assets shared;
    return shared;
}

std::optional<Size> readPngSize(const uint8_t* data, size_t len) {
    if (!data || len < kPngHeaderBytes) return std::nullopt;
    if (!std::equal(kPngSignature.begin(), kPngSignature.end(), data)) return std::nullopt;
    // The first chunk must be IHDR with its fixed 13-byte length.
    if (bigEndian32(data + 8) != 13) return std::nullopt;
    if (!std::equal(data + 12, data + 16, reinterpret_cast<const uint8_t*>("IHDR"))) return std::nullopt;
    const uint32_t w = bigEndian32(data + 16);
    const uint32_t h = bigEndian32(data + 20);
    if (w == 0 || h == 0 || w > kMaxPngSide || h > kMaxPngSide) return std::nullopt;
    return Size(static_cast<float>(w), static_cast<float>(h));
}

std::optional<Size> readPngSizeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::array<uint8_t, kPngHeaderBytes> head{};
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return readPngSize(head.data(), static_cast<size_t>(in.gcount()));
}

} // namespace eng
