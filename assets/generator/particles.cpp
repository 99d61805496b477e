/*
 * Turns a particle recipe into plist text and holds the gzip and base64 coding that embedded
 * textures need. presetEmitter fills an Emitter from the preset name, and particlePlist prints its
 * fields under sorted keys. For an embedded texture the caller draws the shape from
 * embeddedTextureRecipe, encodes it as PNG and passes the bytes in; they go through gzipBytes and
 * then base64Encode. The decoding pair undoes this in reverse order, base64Decode first and then
 * gunzipBytes.
 */
#include "assets/generator/particles.h"

#include <cstdio>
#include <map>
#include <zlib.h>

namespace assetpack {

namespace {

// The defaults form a usable emitter by themselves: a preset name with no branch in presetEmitter
// gets them unchanged. Presets override just what differs, so a changed default also reaches the
// presets that do not set that field.
struct Emitter {
    double maxParticles = 100, duration = 0.5, emitterType = 0;
    double life = 1, lifeVar = 0.3;
    double angle = 90, angleVar = 180, speed = 200, speedVar = 60;
    double gravityX = 0, gravityY = 0;
    double radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    double sourceVarX = 10, sourceVarY = 10;
    double startSize = 32, startSizeVar = 8, finishSize = 8, finishSizeVar = 4;
    double rotStart = 0, rotStartVar = 0, rotEnd = 0, rotEndVar = 0;
    double colourVar = 0.15, startAlpha = 1, finishAlpha = 0;
    double maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
    double rotatePerSecond = 0, rotatePerSecondVar = 0;
    int blendSrc = 770, blendDst = 771; // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
};

Emitter presetEmitter(const ParticleRecipe& recipe) {
    Emitter e;
    const std::string& p = recipe.preset;
    if (p == "burst") {
        e.maxParticles = 160, e.life = 1.4, e.lifeVar = 0.4, e.speed = 260, e.speedVar = 90;
        e.gravityY = -260, e.sourceVarX = e.sourceVarY = 20;
        e.startSize = 36, e.startSizeVar = 12, e.finishSize = 8, e.finishSizeVar = 4;
        e.rotStartVar = 180, e.rotEnd = 360, e.rotEndVar = 180, e.blendDst = 1; // additive glow
    } else if (p == "confetti") {
        // The angle stays at 90, so a variance of 50 gives directions from 40 to 140 degrees.
        e.maxParticles = 80, e.life = 1.6, e.lifeVar = 0.4, e.angleVar = 50, e.speed = 340, e.speedVar = 80;
        e.gravityY = -520, e.startSize = 28, e.startSizeVar = 8, e.finishSize = 22, e.finishSizeVar = 6;
        e.rotStartVar = 180, e.rotEnd = 540, e.rotEndVar = 180, e.colourVar = 0.35;
    } else if (p == "notes") {
        e.maxParticles = 18, e.life = 1.3, e.lifeVar = 0.3, e.angleVar = 35, e.speed = 140, e.speedVar = 40;
        e.gravityY = 40, e.tangentialAccelVar = 30, e.sourceVarX = e.sourceVarY = 6;
        e.startSize = 42, e.startSizeVar = 10, e.finishSize = 30, e.finishSizeVar = 8;
        e.rotStart = -15, e.rotStartVar = 15, e.rotEnd = 15, e.rotEndVar = 15;
    } else if (p == "fireworks") {
        // Radial emitter: particles leave the centre on circles that widen and turn.
        e.emitterType = 1, e.maxParticles = 120, e.life = 1.0, e.lifeVar = 0.3;
        e.maxRadius = 220, e.maxRadiusVar = 40, e.minRadius = 0, e.rotatePerSecond = 120,
        e.rotatePerSecondVar = 60;
        e.speed = 0, e.speedVar = 0, e.startSize = 30, e.startSizeVar = 10, e.finishSize = 4,
        e.finishSizeVar = 2;
        e.colourVar = 0.5, e.blendDst = 1;
    } else if (p == "spray") {
        // A duration of -1 means emitting until stopped. The cone is narrow, 168 to 192 degrees.
        e.maxParticles = 90, e.duration = -1, e.life = 0.55, e.lifeVar = 0.15, e.angle = 180, e.angleVar = 12;
        e.speed = 380, e.speedVar = 80, e.gravityY = -240, e.sourceVarX = e.sourceVarY = 4;
        e.startSize = 18, e.startSizeVar = 6, e.finishSize = 46, e.finishSizeVar = 10, e.startAlpha = 0.8;
    }
    // Comes after the preset so that the recipe wins. The separate flag lets an angle of 0 be
    // asked for: spray then turns from 180 to 0.
    if (recipe.hasAngle) e.angle = recipe.angle;
    return e;
}

// Escapes the characters that matter in element text; quotes matter in attributes, and those hold
// fixed text here. Working on one input character at a time keeps the ampersand of an escape from
// being escaped again.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Four significant digits: 128 / 255 becomes 0.502 and 260 stays 260, while 20000 would come out
// as 2e+04. snprintf takes the decimal point from the C locale, so that locale has to use a dot.
std::string realText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

} // namespace

// Presets other than notes, burst and confetti, unknown names included, get the glow.
ImageRecipe embeddedTextureRecipe(const ParticleRecipe& recipe) {
    ImageRecipe t;
    t.width = t.height = recipe.preset == "notes" ? 48 : 32;
    t.shape = recipe.preset == "notes"      ? "note"
              : recipe.preset == "burst"    ? "star"
              : recipe.preset == "confetti" ? "box"
                                            : "glow";
    t.colour = {255, 255, 255, 255};
    t.label = false;
    return t;
}

std::string particlePlist(const ParticleRecipe& recipe, const std::string& configName,
                          const std::vector<uint8_t>& embeddedPng) {
    const Emitter e = presetEmitter(recipe);
    // The plist holds colour channels from 0 to 1: 51 becomes 0.2.
    const double r = recipe.colour.r / 255.0, g = recipe.colour.g / 255.0, b = recipe.colour.b / 255.0;
    // Keys in sorted order, as the designer tools write them.
    std::map<std::string, std::string> reals = {
        {"maxParticles", realText(e.maxParticles)},
        {"duration", realText(e.duration)},
        {"emitterType", realText(e.emitterType)},
        {"particleLifespan", realText(e.life)},
        {"particleLifespanVariance", realText(e.lifeVar)},
        {"angle", realText(e.angle)},
        {"angleVariance", realText(e.angleVar)},
        {"speed", realText(e.speed)},
        {"speedVariance", realText(e.speedVar)},
        {"gravityx", realText(e.gravityX)},
        {"gravityy", realText(e.gravityY)},
        {"radialAcceleration", realText(e.radialAccel)},
        {"radialAccelVariance", realText(e.radialAccelVar)},
        {"tangentialAcceleration", realText(e.tangentialAccel)},
        {"tangentialAccelVariance", realText(e.tangentialAccelVar)},
        {"sourcePositionx", realText(0)},
        {"sourcePositiony", realText(0)},
        {"sourcePositionVariancex", realText(e.sourceVarX)},
        {"sourcePositionVariancey", realText(e.sourceVarY)},
        {"startParticleSize", realText(e.startSize)},
        {"startParticleSizeVariance", realText(e.startSizeVar)},
        {"finishParticleSize", realText(e.finishSize)},
        {"finishParticleSizeVariance", realText(e.finishSizeVar)},
        {"rotationStart", realText(e.rotStart)},
        {"rotationStartVariance", realText(e.rotStartVar)},
        {"rotationEnd", realText(e.rotEnd)},
        {"rotationEndVariance", realText(e.rotEndVar)},
        {"startColorRed", realText(r)},
        {"startColorGreen", realText(g)},
        {"startColorBlue", realText(b)},
        {"startColorAlpha", realText(e.startAlpha)},
        {"startColorVarianceRed", realText(e.colourVar)},
        {"startColorVarianceGreen", realText(e.colourVar)},
        {"startColorVarianceBlue", realText(e.colourVar)},
        {"startColorVarianceAlpha", realText(0)},
        {"finishColorRed", realText(r)},
        {"finishColorGreen", realText(g)},
        {"finishColorBlue", realText(b)},
        {"finishColorAlpha", realText(e.finishAlpha)},
        {"finishColorVarianceRed", realText(e.colourVar)},
        {"finishColorVarianceGreen", realText(e.colourVar)},
        {"finishColorVarianceBlue", realText(e.colourVar)},
        {"finishColorVarianceAlpha", realText(0)},
        {"maxRadius", realText(e.maxRadius)},
        {"maxRadiusVariance", realText(e.maxRadiusVar)},
        {"minRadius", realText(e.minRadius)},
        {"minRadiusVariance", realText(e.minRadiusVar)},
        {"rotatePerSecond", realText(e.rotatePerSecond)},
        {"rotatePerSecondVariance", realText(e.rotatePerSecondVar)},
    };
    // A second sorted map, since the integer and string keys added below have to fall between the
    // real ones.
    std::map<std::string, std::string> entries;
    for (const auto& [k, v] : reals)
        entries[k] = "<real>" + v + "</real>";
    entries["blendFuncSource"] = "<integer>" + std::to_string(e.blendSrc) + "</integer>";
    entries["blendFuncDestination"] = "<integer>" + std::to_string(e.blendDst) + "</integer>";
    entries["configName"] = "<string>" + xmlEscape(configName) + "</string>";
    if (recipe.embed) {
        // No file name: a loader takes the texture from the embedded data and asks the pack for nothing.
        entries["textureFileName"] = "<string></string>";
        // The base64 alphabet holds none of the characters that xmlEscape replaces, so the text
        // goes in as it is.
        entries["textureImageData"] = "<string>" + base64Encode(gzipBytes(embeddedPng)) + "</string>";
    } else {
        entries["textureFileName"] = "<string>" + xmlEscape(recipe.texture) + "</string>";
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : entries)
        out += "    <key>" + k + "</key>\n    " + v + "\n";
    out += "</dict>\n</plist>\n";
    return out;
}

// Compresses in a single deflate call, so the output buffer must be large enough from the start; a
// result other than Z_STREAM_END gives an empty vector. Empty input is no error and still yields a
// gzip header and trailer.
std::vector<uint8_t> gzipBytes(const std::vector<uint8_t>& data) {
    z_stream zs{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper; its header carries no time stamp.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // Asked after deflateInit2, because the bound depends on the chosen settings and wrapper.
    std::vector<uint8_t> out(deflateBound(&zs, data.size()) + 32);
    // next_in is not const in zlib, though deflate does not write through it. The counts are uInt,
    // so both sizes have to fit in that type.
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const size_t written = zs.total_out;
    // Runs before rc is tested, so that the failure path frees zlib's state too.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

// Inflates one gzip member piece by piece, as the output size is not known beforehand. Bytes after
// that member are ignored, and a member without content gives the same empty vector as an error.
std::vector<uint8_t> gunzipBytes(const std::vector<uint8_t>& data) {
    z_stream zs{};
    if (data.empty() || inflateInit2(&zs, 15 + 16) != Z_OK) return {};
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(64 * 1024);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    // zlib advances next_in by itself, so just the output side is reset per round. Input that is
    // cut off ends in Z_BUF_ERROR once inflate can make no progress, which leaves the loop and
    // returns empty.
    while (rc == Z_OK) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // avail_out is the room left over: 65436 of 65536 means 100 new bytes.
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    return out;
}

std::string base64Encode(const std::vector<uint8_t>& data) {
    static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        // Absent bytes count as zero. The single byte 0x4D gives n = 0x4D0000, whose top two
        // groups of six bits are 19 and 16, T and Q; the last two places become = signs, so the
        // text is TQ==.
        const uint32_t n = (uint32_t(data[i]) << 16) |
                           (i + 1 < data.size() ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < data.size() ? uint32_t(data[i + 2]) : 0);
        out += tbl[(n >> 18) & 63];
        out += tbl[(n >> 12) & 63];
        out += i + 1 < data.size() ? tbl[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? tbl[n & 63] : '=';
    }
    return out;
}

// Gathers six bits per character and emits a byte once eight are there. TQ== gives 19 and 16, so
// acc = 1232 with 12 bits; shifting by 4 leaves 77 = 0x4D, and the remaining 4 bits are dropped.
std::vector<uint8_t> base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = value(c);
        // After an = sign, more = signs and whitespace may follow, but a data character makes the
        // whole text bad.
        if (v < 0 || padding) return {};
        // acc needs no mask: old bits run off the top of the 32, and the cast to uint8_t keeps the
        // eight wanted.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

} // namespace assetpack
