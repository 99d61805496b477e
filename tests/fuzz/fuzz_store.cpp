// libFuzzer target for the store file reader. The file is the host's as much as ours: a crash
// mid-write, a full disk or another program can leave any bytes in it. The reader must refuse what
// it cannot read, with a reason and an empty result, and read back everything the writer writes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/core/store.h"

namespace {

using Store = eng::KeyValueStore;
using Values = std::map<std::string, Store::Value>;

// Equal as the game would read them: a NaN reads back as a NaN, whatever its payload.
bool sameValue(const Store::Value& a, const Store::Value& b) {
    if (a.index() != b.index()) return false;
    if (auto* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        if (std::isnan(*fa) || std::isnan(fb)) return std::isnan(*fa) && std::isnan(fb);
        return std::signbit(*fa) == std::signbit(fb) && *fa == fb;
    }
    return a == b;
}

bool sameValues(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || !sameValue(ia->second, ib->second)) return false;
    return true;
}

// The same bytes read as a store the game could hold: any keys, any text, any float bits.
Values valuesFrom(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Values values;
    while (in.remaining_bytes() > 0) {
        std::string key = in.ConsumeRandomLengthString(64);
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            values[key] = in.ConsumeBool();
            break;
        case 1:
            values[key] = in.ConsumeIntegral<int32_t>();
            break;
        case 2: {
            const uint32_t bits = in.ConsumeIntegral<uint32_t>();
            float f;
            static_assert(sizeof f == sizeof bits);
            __builtin_memcpy(&f, &bits, sizeof f);
            values[key] = f;
            break;
        }
        default:
            values[key] = in.ConsumeRandomLengthString(256);
            break;
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reader: a store, or a reason that names the line, and nothing half-read.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Values values{{"left over", Store::Value(true)}};
    std::string error;
    const bool ok = Store::parse(text, values, &error);
    if (ok) {
        if (!error.empty()) __builtin_trap();
        // What was read writes back to a file that reads the same, and that text is stable.
        const std::string written = Store::serialize(values);
        Values again;
        if (!Store::parse(written, again) || !sameValues(values, again)) __builtin_trap();
        if (Store::serialize(again) != written) __builtin_trap();
    } else {
        if (!values.empty() || error.rfind("line ", 0) != 0) __builtin_trap();
    }

    // Writer: whatever the game stores, the reader takes back unchanged.
    const Values stored = valuesFrom(data, size);
    Values read;
    if (!Store::parse(Store::serialize(stored), read, &error) || !sameValues(stored, read)) __builtin_trap();
    return 0;
}
