/*
 * Turns the bytes of a particle plist into a shared ParticleConfig or an error text. The XML
 * becomes a tinyxml2 document, Dict indexes its top dictionary, and parseParticleConfig copies the
 * keys it knows over the defaults already in the config. Dict keeps the first bad value it meets
 * and then answers as if later keys were absent, so the long run of reads goes unchecked and the
 * error is tested once after it. Dict's elements and the text views point into the document, which
 * must outlive them.
 */
#include "engine/particles/particle_config.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <tinyxml2.h>

namespace eng {

namespace blend {
// Tested as a double so that the caller's cast to uint32_t loses nothing: 770 passes, 770.5 fails
// the floor test and -1 lies outside the ranges.
bool isFactor(double v) {
    return v == kZero || v == kOne || (v >= kSrcColor && v <= kSrcAlphaSaturate && v == std::floor(v)) ||
           // GL_CONSTANT_COLOR .. GL_ONE_MINUS_CONSTANT_ALPHA
           (v >= 0x8001 && v <= 0x8004 && v == std::floor(v));
}
} // namespace blend

namespace {

using tinyxml2::XMLElement;

// A fixed set, so the result does not depend on the locale and a negative char needs no cast,
// unlike std::isspace.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole decimal number that fits a float, or nothing.
std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    // from_chars takes no leading plus sign, so "+1.5" has to lose it first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing the end refuses trailing text: "12px" stops after 12 and gives nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", and 1e300 is a valid double that no float field could
    // hold.
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return std::nullopt;
    return v;
}

// The dictionary of a plist as key -> value element, read with the types the emitter needs.
class Dict {
  public:
    // Values are stored without a look at their type, so an odd element under a key that is never
    // asked for does not fail the file.
    bool load(const XMLElement* dict, std::string& error) {
        for (const XMLElement* e = dict->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (std::strcmp(e->Name(), "key") != 0) {
                error = std::string("dictionary entry <") + e->Name() + "> without a <key>";
                return false;
            }
            const char* name = e->GetText();
            const XMLElement* value = e->NextSiblingElement();
            if (!value || std::strcmp(value->Name(), "key") == 0) {
                error = std::string("key \"") + (name ? name : "") + "\" has no value";
                return false;
            }
            m_values[name ? name : ""] = value; // a repeated key: the last one counts, as in a map
            // Stepping onto the value makes the loop's own advance land on the next key.
            e = value;
        }
        return true;
    }

    // Sets `out` when the key is there and holds a number; leaves it alone when the key is absent.
    bool number(const char* key, double& out) {
        // False means either an absent key or a bad value; `out` keeps what it held in both cases,
        // and only error() tells them apart.
        const XMLElement* v = find(key);
        if (!v) return false;
        const char* type = v->Name();
        if (std::strcmp(type, "true") == 0 || std::strcmp(type, "false") == 0) {
            out = type[0] == 't' ? 1 : 0;
            return true;
        }
        if (std::strcmp(type, "real") != 0 && std::strcmp(type, "integer") != 0 &&
            std::strcmp(type, "string") != 0)
            return fail(key, std::string("holds a <") + type + ">, expected a number");
        const char* text = v->GetText();
        std::optional<double> n = parseNumber(text ? text : "");
        if (!n) return fail(key, std::string("\"") + (text ? text : "") + "\" is not a finite number");
        out = *n;
        return true;
    }
    bool number(const char* key, float& out) {
        double d = out;
        if (!number(key, d)) return false;
        out = static_cast<float>(d);
        return true;
    }

    // Text of a <string> (or, for embedded data, a <data>) value.
    bool text(const char* key, std::string_view& out, bool allowData = false) {
        const XMLElement* v = find(key);
        if (!v) return false;
        if (std::strcmp(v->Name(), "string") != 0 && !(allowData && std::strcmp(v->Name(), "data") == 0))
            return fail(key, std::string("holds a <") + v->Name() + ">, expected a <string>");
        // GetText gives null for an empty element, which counts as empty text and not as an error.
        const char* t = v->GetText();
        out = t ? std::string_view(t) : std::string_view();
        return true;
    }

    bool has(const char* key) const { return m_values.count(key) != 0; }
    const std::string& error() const { return m_error; }

  private:
    const XMLElement* find(const char* key) const {
        if (!m_error.empty()) return nullptr; // the first error is the one reported
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : it->second;
    }
    bool fail(const char* key, const std::string& why) {
        if (m_error.empty()) m_error = std::string(key) + " " + why;
        return false;
    }

    std::unordered_map<std::string, const XMLElement*> m_values;
    std::string m_error;
};

ParticleParseResult failure(std::string why) {
    ParticleParseResult r;
    r.error = std::move(why);
    return r;
}

// %g keeps whole numbers short in messages: 20000 prints as "20000", where std::to_string would
// give "20000.000000".
std::string describe(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Prefix and component are joined, so "startColorVariance" reads "startColorVarianceRed" and so
// on. A component the file leaves out keeps the value `c` had on entry.
void readColor(Dict& d, const char* prefix, Color4F& c) {
    const std::string p(prefix);
    d.number((p + "Red").c_str(), c.r);
    d.number((p + "Green").c_str(), c.g);
    d.number((p + "Blue").c_str(), c.b);
    d.number((p + "Alpha").c_str(), c.a);
}

} // namespace

ParticleParseResult parseParticleConfig(std::string_view bytes, const ParticleParseOptions& options) {
    if (bytes.size() > kMaxPlistBytes)
        return failure("file of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                       std::to_string(kMaxPlistBytes));
    tinyxml2::XMLDocument doc;
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
        return failure(std::string("not well-formed XML: ") + doc.ErrorStr());

    const XMLElement* root = doc.RootElement();
    const XMLElement* top = root;
    // A bare <dict> root is accepted too. The root is null when the document holds no element,
    // which the next test catches.
    if (root && std::strcmp(root->Name(), "plist") == 0) top = root->FirstChildElement();
    if (!top || std::strcmp(top->Name(), "dict") != 0)
        return failure("the property list's top value is not a <dict>");

    Dict d;
    std::string error;
    if (!d.load(top, error)) return failure(error);

    auto config = std::make_shared<ParticleConfig>();
    ParticleConfig& c = *config;

    // Read as a double so the range is checked before the cast to int, which drops a fraction:
    // 99.9 becomes 99. A malformed value skips this block and is reported further down.
    double maxParticles = c.maxParticles;
    if (d.number("maxParticles", maxParticles)) {
        if (maxParticles < 0 || maxParticles > kMaxParticles)
            return failure("maxParticles " + describe(maxParticles) + " is outside 0.." +
                           std::to_string(kMaxParticles));
        c.maxParticles = static_cast<int>(maxParticles);
    }
    double emitterType = 0;
    if (d.number("emitterType", emitterType)) {
        if (emitterType != 0 && emitterType != 1)
            return failure("emitterType " + describe(emitterType) + " is neither 0 (gravity) nor 1 (radius)");
        c.mode = emitterType == 1 ? EmitterMode::Radius : EmitterMode::Gravity;
    }
    // Every negative duration folds to the one endless value, so -0.5 becomes -1.
    if (d.number("duration", c.duration) && c.duration < 0) c.duration = -1;

    // A negative lifespan becomes 0, which isBurst() reports as a one-shot burst.
    if (d.number("particleLifespan", c.life) && c.life < 0) c.life = 0;
    d.number("particleLifespanVariance", c.lifeVar);
    d.number("angle", c.angle);
    d.number("angleVariance", c.angleVar);
    d.number("sourcePositionx", c.sourcePosition.x);
    d.number("sourcePositiony", c.sourcePosition.y);
    d.number("sourcePositionVariancex", c.sourcePositionVar.x);
    d.number("sourcePositionVariancey", c.sourcePositionVar.y);

    d.number("startParticleSize", c.startSize);
    d.number("startParticleSizeVariance", c.startSizeVar);
    d.number("finishParticleSize", c.finishSize);
    d.number("finishParticleSizeVariance", c.finishSizeVar);
    d.number("rotationStart", c.rotationStart);
    d.number("rotationStartVariance", c.rotationStartVar);
    // Has to come after rotationStart is read and before rotationEnd: with a start of 90 and no
    // end key, the end is 90 and not the default 0.
    c.rotationEnd = c.rotationStart;
    d.number("rotationEnd", c.rotationEnd);
    d.number("rotationEndVariance", c.rotationEndVar);

    readColor(d, "startColor", c.startColor);
    readColor(d, "startColorVariance", c.startColorVar);
    // The same order matters here, per component: startColorRed 0.2 with only finishColorAlpha 0
    // given ends at red 0.2, alpha 0.
    c.finishColor = c.startColor;
    readColor(d, "finishColor", c.finishColor);
    readColor(d, "finishColorVariance", c.finishColorVar);

    d.number("gravityx", c.gravity.x);
    d.number("gravityy", c.gravity.y);
    d.number("speed", c.speed);
    d.number("speedVariance", c.speedVar);
    d.number("radialAcceleration", c.radialAccel);
    d.number("radialAccelVariance", c.radialAccelVar);
    d.number("tangentialAcceleration", c.tangentialAccel);
    d.number("tangentialAccelVariance", c.tangentialAccelVar);

    d.number("maxRadius", c.maxRadius);
    d.number("maxRadiusVariance", c.maxRadiusVar);
    d.number("minRadius", c.minRadius);
    d.number("minRadiusVariance", c.minRadiusVar);
    d.number("rotatePerSecond", c.rotatePerSecond);
    d.number("rotatePerSecondVariance", c.rotatePerSecondVar);

    const std::pair<const char*, uint32_t*> blendKeys[] = {{"blendFuncSource", &c.blend.src},
                                                           {"blendFuncDestination", &c.blend.dst}};
    // An absent key keeps BlendFunc's default for that side; `slot` writes straight into the
    // config.
    for (auto [key, slot] : blendKeys) {
        double v = 0;
        if (!d.number(key, v)) continue;
        if (!blend::isFactor(v))
            return failure(std::string(key) + " " + describe(v) + " is not a GL blend factor");
        *slot = static_cast<uint32_t>(v);
    }

    std::string_view textureName, imageData;
    d.text("textureFileName", textureName);
    d.text("textureImageData", imageData, true);
    // The range checks above return at once but run only while no error is kept, so the first
    // problem in reading order is the one reported.
    if (!d.error().empty()) return failure(d.error());
    c.textureFileName = std::string(trim(textureName));

    // The pack's texture file wins over the embedded copy, looked for next to the plist first.
    if (!c.textureFileName.empty() && options.findTexture) {
        // For "fx/fire.plist" naming "fire.png", "fx/fire.png" is tried first and then "fire.png".
        // A plist without a folder gets only the second lookup.
        const std::filesystem::path folder = std::filesystem::path(options.fileName).parent_path();
        if (!folder.empty()) {
            if (auto p = options.findTexture((folder / c.textureFileName).generic_string()))
                c.texturePath = *p;
        }
        if (c.texturePath.empty()) {
            if (auto p = options.findTexture(c.textureFileName)) c.texturePath = *p;
        }
    }
    // Embedded data is decoded only when no file was found, so a broken copy beside a usable file
    // goes unnoticed, while here it fails the whole parse. With neither source the parse still
    // succeeds, without a texture.
    if (c.texturePath.empty() && !trim(imageData).empty()) {
        TextureDecodeResult tex = decodeEmbeddedTexture(imageData);
        if (!tex.image) return failure(tex.error);
        c.textureImage = std::move(tex.image);
    }

    ParticleParseResult result;
    result.config = std::move(config);
    return result;
}

} // namespace eng
