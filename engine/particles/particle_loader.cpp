#include <fstream>
#include <system_error>
#include <unordered_map>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/particles/particle_config.h"

namespace eng {

namespace {

// Parsed files by their resolved path; a file that failed stays here as null so it is read once.
std::unordered_map<std::string, std::shared_ptr<const ParticleConfig>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const ParticleConfig>> parsed;
    return parsed;
}

bool readFile(const std::filesystem::path& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read the file (" + ec.message() + ")";
        return false;
    }
    if (size > kMaxPlistBytes) {
        error = "file of " + std::to_string(size) + " bytes is over the limit of " +
                std::to_string(kMaxPlistBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

std::shared_ptr<const ParticleConfig> parseFile(const std::string& file, const std::filesystem::path& path) {
    std::string bytes, error;
    if (!readFile(path, bytes, error)) {
        log("particles: %s: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    ParticleParseOptions options;
    options.fileName = file;
    options.findTexture = [](const std::string& name) { return assets().find(name); };
    ParticleParseResult parsed = parseParticleConfig(bytes, options);
    if (!parsed.ok()) {
        log("particles: %s: %s", file.c_str(), parsed.error.c_str());
        return nullptr;
    }
    const ParticleConfig& c = *parsed.config;
    if (!c.hasTexture()) {
        if (!c.textureFileName.empty())
            assets().reportMissing(c.textureFileName); // and the file embeds no copy to fall back on
        else
            log("particles: %s names no texture and embeds none", file.c_str());
    }
    return parsed.config;
}

} // namespace

std::shared_ptr<const ParticleConfig> loadParticleConfig(const std::string& file) {
    const auto path = assets().resolve(file);
    if (!path) return nullptr; // reported missing by the resolver
    const std::string key = path->string();
    auto it = cache().find(key);
    if (it == cache().end()) it = cache().emplace(key, parseFile(file, *path)).first;
    // Found but unusable: as good as missing for the scene that wanted the effect.
    if (!it->second) assets().reportMissing(file);
    return it->second;
}

void clearParticleConfigCache() {
    cache().clear();
}

} // namespace eng
