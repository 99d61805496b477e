#pragma once
// Identity of a timer on a node: a member function (`&Level::nextStep`) or a name ("bannerFit").

#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace eng {

constexpr unsigned kRepeatForever = UINT_MAX;

struct ScheduleKey {
    uint64_t lo = 0, hi = 0;

    constexpr ScheduleKey() = default;
    // A named key; names never collide with member-function keys (hi is all ones).
    constexpr ScheduleKey(std::string_view name) : lo(fnv1a(name)), hi(~uint64_t{0}) {}
    constexpr ScheduleKey(const char* name) : ScheduleKey(std::string_view(name)) {}

    template <class F> static ScheduleKey of(F fn) {
        static_assert(sizeof(F) <= 16, "member function pointer larger than expected");
        ScheduleKey k;
        uint64_t words[2] = {0, 0};
        std::memcpy(words, &fn, sizeof(F));
        k.lo = words[0];
        k.hi = words[1] == ~uint64_t{0} ? words[1] - 1 : words[1];
        return k;
    }
    constexpr bool operator==(const ScheduleKey&) const = default;

private:
    static constexpr uint64_t fnv1a(std::string_view s) {
        uint64_t h = 1469598103934665603ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }
};

} // namespace eng
