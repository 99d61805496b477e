/*
 * Synthesizes sounds as buffers of doubles into which tones, noise bursts and sweeps are mixed,
 * then scales the result to 16-bit samples that can be wrapped in a WAV header. An effect is
 * chosen by the recipe's type, while music is laid out note by note on a beat grid; both finish in
 * toPcm, so gains inside a sound matter only relative to each other. One random generator is
 * passed by reference through all steps of a sound, so adding, removing or reordering a draw
 * changes everything drawn after it.
 */
#include "assets/generator/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetpack {

namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr double kPeak = 0.7; // effects peak a little below full scale

// Small deterministic generator; the same seed gives the same sound on every machine.
class Rng {
  public:
    // A zero state would stay zero through every shift and xor, so seed 0 is swapped for a nonzero
    // constant.
    explicit Rng(uint32_t seed) : m_state(seed ? seed : 0x9e3779b9u) {}
    // Xorshift step on 32 bits. A nonzero state never turns into zero, which is why guarding the
    // seed is enough.
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uses the upper 24 bits, so the largest result is 1 - 2^-24 and 1.0 itself is never returned.
    double uniform() { return (next() >> 8) / double(1 << 24); } // [0, 1)
    double signedUnit() { return uniform() * 2 - 1; }
    // Both ends are included and hi must not be below lo. For range(-2, 2) the remainder modulo 5
    // is 0..4, which shifts to -2..2.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }

  private:
    uint32_t m_state;
};

using Buffer = std::vector<double>;

// Rounds to the nearest sample and expects a length that is not negative: 0.004 s is 88.2 samples
// and gives 88.
size_t samplesFor(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kSampleRate));
}

// Moves a frequency by n semitones, downwards when n is negative: 12 doubles it, -12 halves it,
// and 7 multiplies it by about 1.498.
double semis(double hz, double n) {
    return hz * std::pow(2.0, n / 12.0);
}

// One period-normalised oscillator sample at phase p (cycles).
double wave(const std::string& kind, double p) {
    // Keeps only the position within the cycle, so callers may let the phase grow without limit:
    // 2.25 becomes 0.25.
    const double ph = p - std::floor(p);
    const double s = std::sin(kTau * ph);
    if (kind == "sine") return s;
    // Runs from -1 at phase 0 to 1 at phase 0.5 and back. It starts at its lowest point rather
    // than at zero, so it relies on the caller's attack ramp to begin without a click.
    if (kind == "triangle") return 1 - 4 * std::fabs(ph - 0.5);
    // The tanh flattens the sine into a square with rounded corners, peaking at about 0.8.
    if (kind == "square") return std::tanh(3 * s) * 0.8;
    // Sums the first eight harmonics at strength 1/k. Stopping there keeps the highest one below
    // half the sample rate for pitches up to about 1378 Hz.
    if (kind == "saw") {
        double v = 0;
        for (int k = 1; k <= 8; ++k)
            v += std::sin(kTau * k * ph) / k;
        return v * 0.55;
    }
    if (kind == "organ")
        return (s + 0.5 * std::sin(2 * kTau * ph) + 0.3 * std::sin(3 * kTau * ph) +
                0.2 * std::sin(4 * kTau * ph)) /
               1.6;
    // Only the odd harmonics 1 to 9, which gives a hollower tone than the saw.
    if (kind == "reed") {
        double v = 0;
        for (int k = 1; k <= 9; k += 2)
            v += std::sin(kTau * k * ph) / k;
        return v * 0.8;
    }
    // An unknown wave name falls back to a sine.
    return s;
}

// Adds a tone to the buffer: an attack, then an exponential decay to silence by the end.
void addTone(Buffer& out, size_t start, double seconds, double hz, const std::string& kind, double gain,
             Rng& rng) {
    // Mixes into what the buffer already holds and grows it when the tone runs past the end, so
    // tones may overlap and be added in any order of start.
    const size_t n = samplesFor(seconds);
    if (out.size() < start + n) out.resize(start + n, 0.0);
    // Attack is 4 ms and release 20 ms, both in samples. The release is capped at a quarter of the
    // tone so that a very short tone is not all fade.
    const double attack = 0.004 * kSampleRate, release = std::min<double>(0.02 * kSampleRate, n / 4.0);
    if (kind == "pluck") {
        // Karplus-Strong string: a burst of noise in a delay line, averaged as it circulates.
        const size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(kSampleRate / hz)));
        // The line holds one period, 50 samples at 440 Hz, and at least two so that a cell and its
        // neighbour differ. Filling it takes one random draw per cell, so the pitch also decides
        // how far rng advances.
        std::vector<double> line(period);
        for (auto& v : line)
            v = rng.signedUnit();
        // Each cell is rewritten about hz times per second, so the factor is applied seconds *
        // 0.45 * hz times before the level halves. For 0.8 s at 440 Hz that is 158.4 passes at
        // about 0.9956 each.
        const double damping = std::pow(0.5, 1.0 / (seconds * 0.45 * hz)); // halves per 45 % of the length
        for (size_t i = 0; i < n; ++i) {
            const size_t a = i % period, b = (i + 1) % period;
            const double v = line[a];
            // Averaging neighbours wears down high frequencies faster than low ones, so the tone
            // starts bright and mellows. The old value was saved in v because this line overwrites
            // it.
            line[a] = 0.5 * (line[a] + line[b]) * damping;
            const double env = std::min(1.0, i / attack) * std::min(1.0, (n - i) / release);
            out[start + i] += gain * v * env;
        }
        return;
    }
    // Time constant of the decay. By the end a bell is down to e^-3.5, about 3 %, and other waves
    // to e^-2.5, about 8 %; the release ramp removes the rest.
    const double tau = seconds / (kind == "bell" ? 3.5 : 2.5);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        double v;
        if (kind == "bell") {
            // The partials at 2.76 and 5.4 times the pitch are not whole multiples, which makes
            // the tone metallic. They die away faster than the fundamental, so they colour mainly
            // the strike.
            v = std::sin(kTau * hz * t) + 0.5 * std::sin(kTau * hz * 2.76 * t) * std::exp(-t * 6) +
                0.25 * std::sin(kTau * hz * 5.4 * t) * std::exp(-t * 12);
            v /= 1.5;
        } else {
            v = wave(kind, hz * t);
        }
        const double env = std::min(1.0, i / attack) * std::exp(-t / tau) * std::min(1.0, (n - i) / release);
        out[start + i] += gain * v * env;
    }
}

// Mixes in decaying low-passed noise. A smoothing near 1 lets nearly all the noise through, a
// small one dulls it; decay is a rate per second, so 300 falls to 1/e in 3.3 ms. There is a
// 40-sample fade at the end but no attack ramp, so the burst starts abruptly.
void addNoiseBurst(Buffer& out, size_t start, double seconds, double gain, double decay, double smoothing,
                   Rng& rng) {
    const size_t n = samplesFor(seconds);
    if (out.size() < start + n) out.resize(start + n, 0.0);
    double low = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        low += (rng.signedUnit() - low) * smoothing;
        out[start + i] += gain * low * std::exp(-t * decay) * std::min(1.0, (n - i) / 40.0);
    }
}

// Glides by equal ratios rather than equal steps in hertz, so both frequencies must be positive: a
// sweep from 900 to 220 Hz passes about 445 Hz halfway.
void addSweep(Buffer& out, size_t start, double seconds, double fromHz, double toHz, double gain,
              double decay) {
    const size_t n = samplesFor(seconds);
    if (out.size() < start + n) out.resize(start + n, 0.0);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate, u = t / seconds;
        const double hz = fromHz * std::pow(toHz / fromHz, u);
        // The phase is accumulated in cycles because the frequency changes at every sample;
        // multiplying the current frequency by the time would bend the glide.
        phase += hz / kSampleRate;
        const double env = std::min(1.0, i / 30.0) * std::exp(-t * decay) * std::min(1.0, (n - i) / 60.0);
        out[start + i] += gain * std::sin(kTau * phase) * env;
    }
}

// Two-pole resonator, for the vowel of a laugh.
struct Resonator {
    double a1, a2, g, y1 = 0, y2 = 0;
    Resonator(double hz, double bandwidth) {
        // Pole radius from the bandwidth. It stays below 1 for a positive bandwidth, so the
        // ringing dies out; 120 Hz gives about 0.983, and a wider band rings for a shorter time.
        const double r = std::exp(-std::numbers::pi * bandwidth / kSampleRate);
        a1 = 2 * r * std::cos(kTau * hz / kSampleRate);
        a2 = -r * r;
        g = 1 - r;
    }
    double step(double x) {
        const double y = g * x + a1 * y1 + a2 * y2;
        // The older output must be shifted before y1 is overwritten.
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Renders one member of a family as unscaled samples. An unknown type matches no branch and
// returns an empty buffer, which toPcm turns into an empty sound.
Buffer synthesize(const SoundRecipe& recipe, int ordinal, Rng& rng) {
    Buffer out;
    const std::string& t = recipe.type;
    const double hz = familyPitch(recipe, ordinal);
    const double vary = std::pow(2.0, ordinal / 12.0); // unpitched family members step a semitone apart
    // A length of zero or less in the recipe means the type's own default.
    auto len = [&](double fallback) { return recipe.seconds > 0 ? recipe.seconds : fallback; };
    if (t == "note") {
        addTone(out, 0, len(0.8), hz, recipe.wave.empty() ? "pluck" : recipe.wave, 1.0, rng);
    } else if (t == "chord") {
        const bool minor = recipe.scale == "minor";
        for (double step : {0.0, minor ? 3.0 : 4.0, 7.0})
            addTone(out, 0, len(1.1), semis(hz, step), recipe.wave.empty() ? "organ" : recipe.wave, 0.4, rng);
    } else if (t == "beep") {
        addTone(out, 0, len(0.25), hz, recipe.wave.empty() ? "square" : recipe.wave, 1.0, rng);
    } else if (t == "ding") {
        addTone(out, 0, len(1.2), hz, recipe.wave.empty() ? "bell" : recipe.wave, 1.0, rng);
    } else if (t == "fanfare") {
        const std::string w = recipe.wave.empty() ? "reed" : recipe.wave;
        // At the default 1.3 s a step is 0.169 s. The three rising notes last 1.4 steps each, so
        // each overlaps the next, and the closing chord starts at 0.507 s and fills the rest.
        const double total = len(1.3), step = total * 0.13;
        const double steps[] = {0, 4, 7, 12};
        for (int i = 0; i < 3; ++i)
            addTone(out, samplesFor(step * i), step * 1.4, semis(hz, steps[i]), w, 0.6, rng);
        addTone(out, samplesFor(step * 3), total - step * 3, semis(hz, steps[3]), w, 0.7, rng);
        addTone(out, samplesFor(step * 3), total - step * 3, semis(hz, steps[1]), w, 0.35, rng);
    } else if (t == "pop") {
        addSweep(out, 0, len(0.12), 900 * vary, 220 * vary, 1.0, 18);
    } else if (t == "click") {
        addNoiseBurst(out, 0, 0.004, 0.8, 300, 0.9, rng);
        addSweep(out, 0, len(0.04), 2000 * vary, 1800 * vary, 0.7, 90);
    } else if (t == "whoosh") {
        const double total = len(0.6);
        const size_t n = samplesFor(total);
        out.assign(n, 0.0);
        double low = 0;
        for (size_t i = 0; i < n; ++i) {
            const double u = double(i) / n;
            // The filter opens towards the middle and closes again, which makes the rush swell.
            // The cap at 0.9 takes effect from ordinal 22, where vary is about 3.56, and keeps the
            // filter coefficient below 1.
            const double cutoff = 0.02 + 0.25 * std::sin(std::numbers::pi * u) * vary;
            low += (rng.signedUnit() - low) * std::min(cutoff, 0.9);
            out[i] = low * std::sin(std::numbers::pi * u);
        }
    } else if (t == "hiss") {
        const double total = len(0.5);
        const size_t n = samplesFor(total);
        out.assign(n, 0.0);
        double prev = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = rng.signedUnit();
            // Taking the smallest of the three lets the 50 ms rise and 80 ms fall meet in the
            // middle of a very short sound.
            const double env = std::min({1.0, i / (0.05 * kSampleRate), (n - i) / (0.08 * kSampleRate)});
            out[i] = (x - 0.85 * prev) * env * 0.6; // a high-passed rush, like a spray
            prev = x;
        }
    } else if (t == "splash") {
        addNoiseBurst(out, 0, len(0.7), 1.0, 6, 0.35, rng);
        for (int i = 0; i < 7; ++i) {
            // Drops start between 0.03 and 0.48 s whatever length the recipe asks for; addSweep
            // grows the buffer if one lands past the noise.
            const double at = 0.03 + rng.uniform() * 0.45;
            addSweep(out, samplesFor(at), 0.05, (350 + rng.uniform() * 300) * vary,
                     (900 + rng.uniform() * 600) * vary, 0.35, 30);
        }
    } else if (t == "laugh") {
        const double total = len(1.4);
        const int syllables = 6;
        const double each = total / syllables;
        out.assign(samplesFor(total), 0.0);
        for (int s = 0; s < syllables; ++s) {
            // Fresh resonators for each syllable, so no ringing carries over from the one before.
            Resonator f1(850, 120), f2(1350, 160);
            const size_t start = samplesFor(each * s), n = samplesFor(each * 0.62);
            // Each syllable starts 18 Hz lower than the last, from 400 down to 310 Hz before vary
            // is applied.
            const double f0 = (400 - 18 * s) * vary;
            double phase = 0;
            for (size_t i = 0; i < n && start + i < out.size(); ++i) {
                const double u = double(i) / n;
                phase += f0 * (1 - 0.1 * u) / kSampleRate;
                const double src = wave("saw", phase) + 0.15 * rng.signedUnit();
                const double env = std::sin(std::numbers::pi * u);
                out[start + i] += (f1.step(src) + 0.6 * f2.step(src)) * env * 6;
            }
        }
    } else if (t == "sparkle") {
        const double total = len(0.8);
        out.assign(samplesFor(total), 0.0);
        for (int i = 0; i < 10; ++i) {
            const double at = rng.uniform() * total * 0.75;
            addTone(out, samplesFor(at), 0.18, (1500 + rng.uniform() * 2500) * vary, "sine", 0.35, rng);
        }
        // Cuts tones that ran over. The latest start is 0.75 of the total and a tone lasts 0.18 s,
        // so this matters only for totals below about 0.72 s.
        out.resize(samplesFor(total));
    } else if (t == "drum") {
        addSweep(out, 0, len(0.4), 170 * vary, 50 * vary, 1.0, 9);
        addNoiseBurst(out, 0, 0.05, 0.5, 60, 0.5, rng);
    } else if (t == "boing") {
        const double total = len(0.6);
        const size_t n = samplesFor(total);
        out.assign(n, 0.0);
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double tt = double(i) / kSampleRate;
            // A 9 Hz wobble that begins at 45 % of the pitch and fades, on a base that climbs with
            // time: after 0.6 s the base is 1.6 times its start.
            const double hzNow =
                280 * vary * (1 + 0.45 * std::sin(kTau * 9 * tt) * std::exp(-tt * 3)) * (1 + tt);
            phase += hzNow / kSampleRate;
            out[i] = std::sin(kTau * phase) * std::exp(-tt * 4) * std::min(1.0, (n - i) / 100.0);
        }
    } else if (t == "buzz") {
        const double total = len(0.5);
        const size_t n = samplesFor(total);
        out.assign(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const double tt = double(i) / kSampleRate;
            const double trem = 0.7 + 0.3 * std::sin(kTau * 14 * tt);
            const double env = std::min({1.0, i / 200.0, (n - i) / 400.0});
            out[i] = wave("saw", 110 * vary * tt) * trem * env;
        }
    }
    return out;
}

std::vector<int16_t> toPcm(const Buffer& in, double peak) {
    double mx = 0;
    for (double v : in)
        mx = std::max(mx, std::fabs(v));
    // Scales the loudest sample to the requested peak: 0.7 ends at 22937 of 32767. Silence and
    // empty input get a gain of 0 instead of a division by almost nothing.
    const double gain = mx > 1e-9 ? peak / mx : 0;
    std::vector<int16_t> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(in[i] * gain, -1.0, 1.0) * 32767));
    return out;
}

// The tables are static, so the returned reference stays valid. An empty or unknown scale name
// means major.
const std::vector<int>& scaleSteps(const std::string& scale) {
    static const std::vector<int> major = {0, 2, 4, 5, 7, 9, 11};
    static const std::vector<int> minor = {0, 2, 3, 5, 7, 8, 10};
    static const std::vector<int> penta = {0, 2, 4, 7, 9};
    static const std::vector<int> chroma = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    if (scale == "minor") return minor;
    if (scale == "pentatonic") return penta;
    if (scale == "chromatic") return chroma;
    return major;
}

} // namespace

double scaleStep(double baseHz, const std::string& scale, int ordinal) {
    const auto& steps = scaleSteps(scale);
    const int n = static_cast<int>(steps.size());
    // Ordinals past the end of the scale continue an octave higher; they must not be negative. In
    // major, ordinal 9 is octave 1, degree 2, so 12 + 4 = 16 semitones above the base.
    const int octave = ordinal / n, degree = ordinal % n;
    return semis(baseHz, 12.0 * octave + steps[degree]);
}

double familyPitch(const SoundRecipe& recipe, int ordinal) {
    if (recipe.pitchHz <= 0) return 0;
    return scaleStep(recipe.pitchHz, recipe.scale, ordinal);
}

std::vector<int16_t> synthSound(const SoundRecipe& recipe, int ordinal, uint32_t seed) {
    Rng rng(seed);
    // Works on a copy so that "cycle" can be replaced by a real wave name without touching the
    // caller's recipe.
    SoundRecipe s = recipe;
    if (s.wave == "cycle") {
        // A family that wants a different timbre per member steps through the wave list.
        static const char* cycle[] = {"pluck", "bell", "organ", "reed", "saw", "triangle", "square", "sine"};
        s.wave = cycle[ordinal % 8];
    }
    return toPcm(synthesize(s, ordinal, rng), kPeak);
}

std::vector<int16_t> synthMusic(const MusicRecipe& recipe, uint32_t seed) {
    Rng rng(seed);
    static const double keys[] = {261.63, 293.66, 349.23, 392.00, 220.00}; // C4 D4 F4 G4 A3
    const double key = recipe.keyHz > 0 ? recipe.keyHz : keys[seed % 5];
    const double beat = 60.0 / recipe.tempo;
    // Rounds the wanted length to whole four-beat bars, with at least two because the motif spans
    // two. At tempo 120, 20 s gives 10 bars. The tempo must be positive.
    const int bars = std::max(2, static_cast<int>(std::lround(recipe.seconds / (4 * beat))));
    const size_t total = samplesFor(bars * 4 * beat);
    Buffer mixBuf(total + samplesFor(2.0), 0.0); // room for tails, folded back onto the start below

    // A two-bar motif on the major pentatonic, repeated with a new ending every other time.
    static const int penta[] = {0, 2, 4, 7, 9, 12, 14, 16};
    struct Note {
        double at, length;
        int degree;
    };
    auto motif = [&](int startDegree) {
        std::vector<Note> notes;
        int d = startDegree;
        double t = 0;
        while (t < 8 - 1e-9) {
            // The random draw comes first in the condition, so one is taken per note even when a
            // half beat is not allowed. At t = 7.5 only a full beat remains possible, and that
            // note rings past the phrase.
            const double length = (rng.uniform() < 0.35 && t + 0.5 < 8) ? 0.5 : 1.0;
            notes.push_back({t, length, d});
            // Wanders at most two degrees per note and stays within 0..7, the valid indices of
            // penta.
            d = std::clamp(d + rng.range(-2, 2), 0, 7);
            t += length;
        }
        return notes;
    };
    const std::vector<Note> a = motif(rng.range(2, 4));
    for (int bar = 0; bar < bars; bar += 2) {
        std::vector<Note> phrase = a;
        const bool last = bar + 2 >= bars;
        if ((bar / 2) % 2 == 1 || last) phrase.back().degree = last ? 0 : 4; // answer, and home at the end
        for (const Note& n : phrase) {
            const double at = (bar * 4 + n.at) * beat;
            // With an odd number of bars the last phrase has room for one bar only; its notes that
            // would start after the end are dropped.
            if (at >= bars * 4 * beat) break;
            addTone(mixBuf, samplesFor(at), n.length * beat * 1.6, semis(key, penta[n.degree]), "pluck", 0.55,
                    rng);
            addTone(mixBuf, samplesFor(at), n.length * beat * 1.2, semis(key, penta[n.degree] + 12), "sine",
                    0.08, rng);
        }
        // Bass on beats 1 and 3: root, then the fifth.
        for (int b = 0; b < 2 && bar + b < bars; ++b)
            for (int q = 0; q < 4; q += 2)
                addTone(mixBuf, samplesFor(((bar + b) * 4 + q) * beat), beat * 1.8,
                        semis(key, q == 0 ? -12 : -5), "triangle", 0.35, rng);
    }
    // Soft tick on every beat keeps the pulse audible.
    for (int q = 0; q < bars * 4; ++q)
        addNoiseBurst(mixBuf, samplesFor(q * beat), 0.03, q % 4 == 0 ? 0.12 : 0.06, 120, 0.8, rng);

    Buffer looped(mixBuf.begin(), mixBuf.begin() + static_cast<long>(total));
    // Adds everything that rings past the loop point to the beginning, where it sounds when the
    // loop repeats. The modulo covers tails longer than the loop itself.
    for (size_t i = total; i < mixBuf.size(); ++i)
        looped[(i - total) % total] += mixBuf[i];
    return toPcm(looped, 0.6);
}

std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(44 + dataBytes);
    // Shared write position of the three helpers below, so fields must be written in exactly the
    // order they have in the file. Numbers go out low byte first.
    size_t at = 0;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        out[at++] = static_cast<uint8_t>(v);
        out[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per sample frame, then bits per sample; the three must agree
    // with 16-bit mono.
    u32(static_cast<uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (int16_t s : samples)
        u16(static_cast<uint16_t>(s));
    return out;
}

uint32_t nameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned keeps characters above 127 from being sign-extended, which would
    // change the hash between platforms. The multiplication wraps at 32 bits by design of the
    // hash.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

} // namespace assetpack
