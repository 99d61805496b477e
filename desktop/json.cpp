/*
 * Turns C++ values into JSON text and joins them into one-line objects. JsonObject grows a string
 * that begins with an open brace: each added pair goes through key(), which settles the comma and
 * quotes the name, before its value is appended. The closing brace is supplied by str() on a copy,
 * so a builder can still be extended after it has been read.
 */
#include "desktop/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace desktop {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is malformed.
size_t utf8Length(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned c = byte(i);
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte (0x80 to 0xBF) or 0xF8 and above fits no pattern and gives 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It rejects overlong forms: C0
    // 80 decodes to 0, below 0x80. Surrogates and values past 0x10FFFF are refused too.
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
            ++i;
            continue;
        }
        size_t len = utf8Length(text, i);
        if (len == 0) {
            // Just one byte is skipped, so decoding resumes at the next byte and valid text after
            // a bad one survives.
            out += "\\ufffd";
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative such as -0.0004 prints as -0.000 and is trimmed to -0.
    if (s == "-0") return "0";
    return s;
}

std::string jsonExact(float value) {
    if (!std::isfinite(value)) return "null";
    // Also catches negative zero, which to_chars would write as -0.
    if (value == 0.0f) return "0";
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string jsonTime(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", std::isfinite(seconds) ? seconds : 0.0);
    return buf;
}

void JsonObject::key(std::string_view k) {
    if (!m_first) m_text += ',';
    m_first = false;
    m_text += jsonString(k);
    m_text += ':';
}

JsonObject& JsonObject::add(std::string_view k, std::string_view text) {
    key(k);
    m_text += jsonString(text);
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, bool value) {
    key(k);
    m_text += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, int64_t value) {
    key(k);
    m_text += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::raw(std::string_view k, std::string_view json) {
    key(k);
    m_text += json;
    return *this;
}

} // namespace desktop
