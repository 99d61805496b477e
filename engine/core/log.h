#pragma once
// printf-style formatting and the debug log.

#include <functional>
#include <string>

namespace eng {

// printf-style formatting into a std::string ("Unicorn_Piano_Sound_%d.mp3").
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Debug log: one line to stderr unless a sink is installed (tests capture it, headless runs silence it).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink); // empty sink restores stderr

} // namespace eng
