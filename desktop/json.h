#pragma once
// Just enough JSON to write the event log: one object a line, keys in the order they are added.
// Text is escaped so that every line is valid JSON and valid UTF-8, whatever the game put in it.

#include <cstdint>
#include <string>
#include <string_view>

namespace desktop {

// `text` as a JSON string literal, quotes included. Malformed UTF-8 becomes U+FFFD.
std::string jsonString(std::string_view text);
// A number rounded to three decimals with trailing zeros dropped ("512", "0.5", "-3.25"): stable
// across platforms for positions, scales and times. Not finite: null.
std::string jsonNumber(double value);
// The shortest text that reads back as the same float (values the game or the host stored).
std::string jsonExact(float value);
// Seconds with exactly three decimals ("12.350"), for "t".
std::string jsonTime(double seconds);

// Builds one object: `JsonObject().add("ev", "scene").num("fade", 0.5).str()`.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view text); // a string value
    JsonObject& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
    JsonObject& add(std::string_view key, bool value);
    JsonObject& add(std::string_view key, int64_t value);
    JsonObject& add(std::string_view key, int value) { return add(key, static_cast<int64_t>(value)); }
    JsonObject& add(std::string_view key, unsigned value) { return add(key, static_cast<int64_t>(value)); }
    JsonObject& num(std::string_view key, double value) { return raw(key, jsonNumber(value)); }
    // A value already written as JSON (an object, an array, a formatted number).
    JsonObject& raw(std::string_view key, std::string_view json);
    std::string str() const { return m_text + "}"; }

private:
    void key(std::string_view k);
    std::string m_text = "{";
    bool m_first = true;
};

} // namespace desktop
