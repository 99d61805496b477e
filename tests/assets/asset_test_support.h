#pragma once
// Helpers shared by the asset pack tests: temporary folders, file reading, and small readers of
// the formats the pack writes (PNG header, WAV header).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace assettest {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = fs::temp_directory_path() /
                 ("tunaloo-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

  private:
    fs::path m_path;
};

inline std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

inline uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline bool hasPngSignature(const std::vector<uint8_t>& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}

struct PngInfo {
    uint32_t width = 0, height = 0;
    uint8_t bitDepth = 0, colourType = 0;
};

// Width, height and pixel format from the IHDR chunk that must follow the signature.
inline std::optional<PngInfo> pngInfo(const std::vector<uint8_t>& b) {
    if (b.size() < 33 || !hasPngSignature(b)) return std::nullopt;
    if (be32(&b[8]) != 13 || std::string(b.begin() + 12, b.begin() + 16) != "IHDR") return std::nullopt;
    return PngInfo{be32(&b[16]), be32(&b[20]), b[24], b[25]};
}

struct WavInfo {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, byteRate = 0, dataBytes = 0;
    std::vector<int16_t> samples;
};

// Reads a canonical PCM WAV, checking that the RIFF and data sizes agree with the file size.
inline std::optional<WavInfo> wavInfo(const std::vector<uint8_t>& b) {
    if (b.size() < 44) return std::nullopt;
    auto tag = [&](size_t at) {
        return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    };
    if (tag(0) != "RIFF" || tag(8) != "WAVE" || tag(12) != "fmt " || tag(36) != "data") return std::nullopt;
    if (le32(&b[4]) != b.size() - 8 || le32(&b[16]) != 16) return std::nullopt;
    WavInfo w;
    w.format = le16(&b[20]);
    w.channels = le16(&b[22]);
    w.rate = le32(&b[24]);
    w.byteRate = le32(&b[28]);
    w.bits = le16(&b[34]);
    w.dataBytes = le32(&b[40]);
    if (w.dataBytes != b.size() - 44) return std::nullopt;
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        w.samples.push_back(static_cast<int16_t>(le16(&b[i])));
    return w;
}

} // namespace assettest
