#pragma once
// The placeholder pack's manifest: one row per file the game loads, sectioned by the scene that
// loads it. Parsed into typed rows that the generator turns into files and the source check
// compares with the asset names in the game code.
//
// Row form (whitespace-separated; a name with spaces is written in double quotes):
//   NAME [FIRST..LAST] KIND ARGUMENTS... [key=value...]
// A NAME holding one %d is a numbered family and needs a FIRST..LAST range; it expands to one
// file per number. A line starting with '#' is a comment; "# scene: ClassName" opens a section.
//
//   image    WxH SHAPE COLOUR [COLOUR2]   options: label=on|off, dir=up|down|left|right, huestep=DEG
//   sound    TYPE [PITCH]                 options: len=SECONDS, wave=..., scale=...
//   music                                 options: len=SECONDS, tempo=BPM, key=PITCH
//   particle PRESET COLOUR TEXTURE        TEXTURE: "embed" or an image file of the pack; option angle=DEG
//   font                                  nothing is written: the resolver maps fonts to the default one

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace assetpack {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Colour&) const = default;
};

// Parses "#rgb", "#rrggbb" or "#rrggbbaa".
bool parseColour(std::string_view text, Colour& out);
// Turns the colour's hue by the given degrees, keeping its saturation, value and alpha.
Colour rotateHue(Colour c, double degrees);

// Parses a note name ("C4", "F#5", "Bb3") into its frequency in Hz; false when it is not one.
bool parsePitch(std::string_view text, double& hz);

struct ImageRecipe {
    int width = 0;
    int height = 0;
    std::string shape;
    Colour colour;
    Colour colour2; // second colour of two-colour shapes (gradients); defaults to a darker colour
    bool hasColour2 = false;
    std::string dir = "down"; // arrows and hands
    bool label = true;        // the short name written on the picture
    double hueStep = -1;      // per-number hue turn in a family; negative: spread over the circle
};

struct SoundRecipe {
    std::string type;
    double pitchHz = 0; // 0: the type's own pitch
    double seconds = 0; // 0: the type's own length
    std::string wave;   // empty: the type's own timbre
    std::string scale = "major";
};

struct MusicRecipe {
    double seconds = 6;
    double tempo = 112;
    double keyHz = 0; // 0: chosen from the name
};

struct ParticleRecipe {
    std::string preset;
    Colour colour;
    std::string texture; // image file of the pack, or empty when embedded
    bool embed = false;
    bool hasAngle = false;
    double angle = 0;
};

struct FontRecipe {};

enum class Kind { Image, Sound, Music, Particle, Font };

struct Row {
    int line = 0;
    std::string scene;
    std::string name; // as written, possibly with one %d
    bool ranged = false;
    int first = 0;
    int last = 0;
    Kind kind = Kind::Image;
    std::variant<ImageRecipe, SoundRecipe, MusicRecipe, ParticleRecipe, FontRecipe> recipe;

    int count() const { return ranged ? last - first + 1 : 1; }
    // The name for number n of the family (the name itself for a single row).
    std::string nameFor(int n) const;
    template <class T> const T& as() const { return std::get<T>(recipe); }
};

// One file of the pack.
struct Entry {
    const Row* row = nullptr;
    int number = 0;   // the family number filled into %d (0 for a single row)
    int ordinal = 0;  // 0-based position in the family
    std::string name; // as the game loads it ("pop_13.mp3")
    std::string file; // as the pack stores it ("pop_13.wav"); empty for font rows
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct Manifest {
    std::string source; // file name used in messages
    std::vector<Row> rows;

    // Every file, in row order. Entries point into rows: keep the manifest alive and unchanged.
    std::vector<Entry> entries() const;
    // The entry named exactly as the game loads it, or null.
    const Entry* findEntry(const std::vector<Entry>& entries, std::string_view name) const;
};

struct ParseResult {
    Manifest manifest;
    std::vector<ParseError> errors;
    bool ok() const { return errors.empty(); }
    // "manifest.txt:12: unknown kind ..." one line per error.
    std::string describeErrors() const;
};

ParseResult parseManifest(std::string_view text, std::string source = "manifest");
// Reads and parses a file; an unreadable file is reported as an error on line 0.
ParseResult loadManifest(const std::filesystem::path& file);

// The names the parser accepts, also used by the generator's own checks.
const std::vector<std::string>& knownShapes();
const std::vector<std::string>& knownSoundTypes();
const std::vector<std::string>& knownWaves();
const std::vector<std::string>& knownScales();
const std::vector<std::string>& knownParticlePresets();

// The file the pack stores for a name the game loads: sounds become ".wav", the rest stays.
std::string packFileFor(const std::string& name, Kind kind);

} // namespace assetpack
