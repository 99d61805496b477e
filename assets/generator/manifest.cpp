/*
 * Turns manifest text into typed rows plus a list of errors, then checks the rows against each
 * other. parseManifest feeds numbered lines in order to Parser, which remembers the current scene,
 * splits a row into tokens and hands the arguments to the function for the row's kind. Those
 * functions return an optional message, where an empty optional means success. A bad row is
 * reported and dropped while parsing goes on, so one run can report many lines. finish() has to
 * come last, because duplicates and particle textures can be judged only once the rows are
 * complete.
 */
#include "assets/generator/manifest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace assetpack {

namespace {

// Largest side of a generated image; real pictures of a 1024 x 768 game stay well below it.
constexpr int kMaxImageSide = 4096;
// Largest family; the game's longest numbered set has 30 members.
constexpr int kMaxFamily = 1000;
// Both limits are inclusive: parseSeconds rejects only lengths above them.
constexpr double kMaxSoundSeconds = 30;
constexpr double kMaxMusicSeconds = 60;

bool contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Builds the choice list for error messages: three words give "a, b or c", two give "a or b", and
// one stands alone.
std::string joinWords(const std::vector<std::string>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += i + 1 == list.size() ? " or " : ", ";
        out += list[i];
    }
    return out;
}

// The result keeps its dot and is lower-cased, so "POP.MP3" gives ".mp3" and matches the lists in
// kinds(). A name without a dot gives an empty string, which matches none of them.
std::string lowerExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The whole text has to be a number: "12x" fails because characters are left over, and a value too
// big for int fails through ec. A leading minus is accepted, a leading plus is not. After "12x"
// out already holds 12, so callers must not use it when the result is false.
bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool parseNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads "inf" and "nan". Refusing them here matters because NaN compares false
    // with everything and would slip through range tests such as tempo < 40 || tempo > 240.
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(out);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Token {
    std::string text;
    // Set when any part of the token came from quotes; splitArgs then takes the token as
    // positional even if it holds '='.
    bool quoted = false;
};

// Splits a row into tokens; double quotes group text with spaces ("success (7).plist").
std::optional<std::string> tokenize(std::string_view line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size()) break;
        Token tok;
        // A token runs to the next space outside quotes, and quotes may open in the middle of it:
        // ab"c d"e becomes the single token "abc de". There is no escape for a quote inside
        // quotes.
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            if (line[i] == '"') {
                const auto close = line.find('"', i + 1);
                if (close == std::string_view::npos) return std::string("unterminated quote");
                tok.text.append(line.substr(i + 1, close - i - 1));
                tok.quoted = true;
                i = close + 1;
            } else {
                tok.text.push_back(line[i++]);
            }
        }
        // A bare pair of quotes still yields a token with empty text, so the positions of later
        // tokens hold; row() rejects it when it stands as the name.
        out.push_back(std::move(tok));
    }
    return std::nullopt;
}

// Counts printf conversions in a name; only a single plain %d is a family marker.
struct Conversions {
    int plainD = 0;
    int other = 0;
};

// Scans left to right and consumes the character after each '%', so "%%d" counts as one other
// conversion and not as a plain %d. "%03d" and a lone '%' at the end count as other too, and row()
// refuses such names.
Conversions countConversions(const std::string& name) {
    Conversions c;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') continue;
        if (i + 1 < name.size() && name[i + 1] == 'd') {
            ++c.plainD;
            ++i;
        } else {
            ++c.other;
            if (i + 1 < name.size()) ++i;
        }
    }
    return c;
}

bool isRangeToken(const std::string& t) {
    // Deliberately loose: "a..b" counts as a range here, so row() can report a malformed range
    // instead of an unknown kind.
    return t.find("..") != std::string::npos;
}

bool isIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Besides blanks this strips the '\r' that a file with CRLF line ends leaves on each line, since
// loadManifest reads in binary mode.
std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

// Pulls key=value options off the end of the argument list.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

std::optional<std::string> splitArgs(const std::vector<Token>& toks, size_t from, Args& out) {
    for (size_t i = from; i < toks.size(); ++i) {
        const auto& t = toks[i];
        // Quoting turns off the '=' search, so a quoted word with '=' in it stays positional. In
        // an unquoted one the first '=' splits: "a=b=c" has key "a" and value "b=c".
        const auto eq = t.quoted ? std::string::npos : t.text.find('=');
        if (eq == std::string::npos) {
            if (!out.options.empty())
                return "argument \"" + t.text + "\" after options; options (key=value) come last";
            out.positional.push_back(t.text);
            continue;
        }
        const std::string key = t.text.substr(0, eq);
        if (key.empty()) return "option \"" + t.text + "\" has no key";
        if (out.options.count(key)) return "option " + key + " given twice";
        // An empty value, as in "len=", is stored as it is; the check for that option's value
        // refuses it later.
        out.options[key] = t.text.substr(eq + 1);
    }
    return std::nullopt;
}

std::optional<std::string> checkOptionKeys(const Args& args, const std::vector<std::string>& allowed,
                                           const char* kind) {
    // The map is sorted by key, so with several unknown options the alphabetically first one is
    // reported, whatever their order in the row.
    for (const auto& [key, value] : args.options)
        if (!contains(allowed, key))
            return "unknown option " + key + " for " + kind +
                   (allowed.empty() ? std::string(" (it takes none)")
                                    : " (expected " + joinWords(allowed) + ")");
    return std::nullopt;
}

std::optional<std::string> parseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    // The split is at the first 'x', and parseInt wants each side used up: "128x64" gives 128 and
    // 64, while "128x64x2" fails on "64x2". w and h may already be changed when an error is
    // returned.
    if (x == std::string::npos || !parseInt(std::string_view(text).substr(0, x), w) ||
        !parseInt(std::string_view(text).substr(x + 1), h))
        return "size \"" + text + "\" is not WIDTHxHEIGHT";
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide)
        return "size " + text + " out of range (1 to " + std::to_string(kMaxImageSide) + " on a side)";
    return std::nullopt;
}

std::optional<std::string> parseSeconds(const std::map<std::string, std::string>& options, const char* key,
                                        double max, double& out) {
    const auto it = options.find(key);
    // Without the option, out keeps the recipe's default, such as 6 seconds for music or 0 for a
    // sound's own length. An explicit 0 is refused below, so it can't be confused with that
    // marker.
    if (it == options.end()) return std::nullopt;
    if (!parseNumber(it->second, out) || out <= 0 || out > max) {
        std::ostringstream msg;
        msg << key << "=" << it->second << " is not a length in seconds (0 < length <= " << max << ")";
        return msg.str();
    }
    return std::nullopt;
}

// Fills the recipe step by step and stops at the first error, which leaves it half filled; row()
// then drops the whole row. Options that are not given keep the defaults of ImageRecipe.
std::optional<std::string> parseImage(const Args& a, ImageRecipe& recipe) {
    if (auto err = checkOptionKeys(a, {"label", "dir", "huestep"}, "image")) return err;
    if (a.positional.size() < 3 || a.positional.size() > 4)
        return std::string("image needs WxH SHAPE COLOUR [COLOUR2]");
    if (auto err = parseSize(a.positional[0], recipe.width, recipe.height)) return err;
    recipe.shape = a.positional[1];
    if (!contains(knownShapes(), recipe.shape))
        return "unknown shape \"" + recipe.shape + "\" (expected " + joinWords(knownShapes()) + ")";
    if (!parseColour(a.positional[2], recipe.colour))
        return "bad colour \"" + a.positional[2] + "\" (expected #rrggbb)";
    if (a.positional.size() == 4) {
        if (!parseColour(a.positional[3], recipe.colour2))
            return "bad colour \"" + a.positional[3] + "\" (expected #rrggbb)";
        // Kept as a flag because every Colour value, black included, is a legal second colour and
        // can't mean "none".
        recipe.hasColour2 = true;
    }
    if (recipe.shape == "gradient" && !recipe.hasColour2) return std::string("gradient needs two colours");
    if (auto it = a.options.find("label"); it != a.options.end()) {
        if (it->second != "on" && it->second != "off") return "label=" + it->second + " (expected on or off)";
        recipe.label = it->second == "on";
    }
    if (auto it = a.options.find("dir"); it != a.options.end()) {
        if (!contains({"up", "down", "left", "right"}, it->second))
            return "dir=" + it->second + " (expected up, down, left or right)";
        recipe.dir = it->second;
    }
    if (auto it = a.options.find("huestep"); it != a.options.end()) {
        // Negative steps are refused because the default of -1 already means that the hues are
        // spread over the circle. A step of 0 is valid and differs from leaving the option out.
        if (!parseNumber(it->second, recipe.hueStep) || recipe.hueStep < 0 || recipe.hueStep > 360)
            return "huestep=" + it->second + " (expected degrees, 0 to 360)";
    }
    return std::nullopt;
}

// Types whose one positional argument is a pitch.
bool typeTakesPitch(const std::string& type) {
    return contains({"note", "chord", "beep", "ding", "fanfare"}, type);
}

// The type is checked first, since it decides whether a second positional argument is allowed.
// "note C4" passes, "pop C4" is told that it takes no pitch, and "note" alone is told that it
// needs one.
std::optional<std::string> parseSound(const Args& a, SoundRecipe& recipe) {
    if (auto err = checkOptionKeys(a, {"len", "wave", "scale"}, "sound")) return err;
    if (a.positional.empty()) return "sound needs a type (" + joinWords(knownSoundTypes()) + ")";
    recipe.type = a.positional[0];
    if (!contains(knownSoundTypes(), recipe.type))
        return "unknown sound type \"" + recipe.type + "\" (expected " + joinWords(knownSoundTypes()) + ")";
    if (a.positional.size() > 2 || (a.positional.size() == 2 && !typeTakesPitch(recipe.type)))
        return "sound " + recipe.type +
               (typeTakesPitch(recipe.type) ? " takes one pitch" : " takes no pitch");
    if (a.positional.size() == 2 && !parsePitch(a.positional[1], recipe.pitchHz))
        return "bad pitch \"" + a.positional[1] + "\" (expected a note such as C4, F#5 or Bb3)";
    // Zero can stand for "no pitch given" because parsePitch never produces it: the lowest note it
    // accepts, Cb0, is about 15.4 Hz.
    if (typeTakesPitch(recipe.type) && recipe.pitchHz == 0) return "sound " + recipe.type + " needs a pitch";
    if (auto err = parseSeconds(a.options, "len", kMaxSoundSeconds, recipe.seconds)) return err;
    if (auto it = a.options.find("wave"); it != a.options.end()) {
        if (!contains(knownWaves(), it->second))
            return "wave=" + it->second + " (expected " + joinWords(knownWaves()) + ")";
        recipe.wave = it->second;
    }
    if (auto it = a.options.find("scale"); it != a.options.end()) {
        if (!contains(knownScales(), it->second))
            return "scale=" + it->second + " (expected " + joinWords(knownScales()) + ")";
        recipe.scale = it->second;
    }
    return std::nullopt;
}

// The length, tempo and key are all optional, so a bare "music" row is valid and keeps the
// defaults of MusicRecipe, with keyHz at 0 to show that no key was given.
std::optional<std::string> parseMusic(const Args& a, MusicRecipe& recipe) {
    if (auto err = checkOptionKeys(a, {"len", "tempo", "key"}, "music")) return err;
    if (!a.positional.empty()) return "music takes only options (len=, tempo=, key=)";
    if (auto err = parseSeconds(a.options, "len", kMaxMusicSeconds, recipe.seconds)) return err;
    if (auto it = a.options.find("tempo"); it != a.options.end()) {
        if (!parseNumber(it->second, recipe.tempo) || recipe.tempo < 40 || recipe.tempo > 240)
            return "tempo=" + it->second + " (expected 40 to 240 beats a minute)";
    }
    if (auto it = a.options.find("key"); it != a.options.end()) {
        if (!parsePitch(it->second, recipe.keyHz)) return "key=" + it->second + " is not a note such as C4";
    }
    return std::nullopt;
}

std::optional<std::string> parseParticle(const Args& a, ParticleRecipe& recipe) {
    if (auto err = checkOptionKeys(a, {"angle"}, "particle")) return err;
    if (a.positional.size() != 3)
        return std::string("particle needs PRESET COLOUR TEXTURE (TEXTURE: embed or an image file)");
    recipe.preset = a.positional[0];
    if (!contains(knownParticlePresets(), recipe.preset))
        return "unknown particle preset \"" + recipe.preset + "\" (expected " +
               joinWords(knownParticlePresets()) + ")";
    if (!parseColour(a.positional[1], recipe.colour))
        return "bad colour \"" + a.positional[1] + "\" (expected #rrggbb)";
    if (a.positional[2] == "embed") {
        recipe.embed = true;
    } else {
        // Only the extension is tested here. The image's row may come later in the manifest, so
        // crossChecks() looks the name up after the last line.
        recipe.texture = a.positional[2];
        if (lowerExtension(recipe.texture) != ".png")
            return "particle texture \"" + recipe.texture + "\" must be embed or a .png of the pack";
    }
    if (auto it = a.options.find("angle"); it != a.options.end()) {
        if (!parseNumber(it->second, recipe.angle) || recipe.angle < -360 || recipe.angle > 360)
            return "angle=" + it->second + " (expected degrees, -360 to 360)";
        // An angle of 0 is a valid choice, so the flag is what tells it apart from a missing
        // option.
        recipe.hasAngle = true;
    }
    return std::nullopt;
}

// Ties a kind's word in the manifest to its enum value and to the extensions its names may have.
// The extensions need a leading dot and lower case, because they are compared with the result of
// lowerExtension.
struct KindInfo {
    const char* word;
    Kind kind;
    std::vector<std::string> extensions;
};

// The list is built on first use and the same object is returned on every call. row() depends on
// that: it takes begin() and end() from separate calls and keeps an iterator into the list.
const std::vector<KindInfo>& kinds() {
    static const std::vector<KindInfo> list = {
        {"image", Kind::Image, {".png"}},
        {"sound", Kind::Sound, {".mp3", ".wav", ".ogg"}},
        {"music", Kind::Music, {".mp3", ".wav", ".ogg"}},
        {"particle", Kind::Particle, {".plist"}},
        {"font", Kind::Font, {".ttf"}},
    };
    return list;
}

// Collects rows and errors for one manifest. Call line() for the lines in file order, because a
// scene header applies to the rows below it, then finish() once; it moves the result out and
// leaves the parser spent.
class Parser {
  public:
    explicit Parser(std::string source) { m_result.manifest.source = std::move(source); }

    void line(int number, std::string_view raw) {
        std::string text = trim(raw);
        if (text.empty()) return;
        // Only a '#' at the start of the line marks a comment or header. Further on it has to stay
        // in the text, since colours such as #ff8800 begin with it.
        if (text[0] == '#') {
            section(number, text);
            return;
        }
        std::vector<Token> toks;
        if (auto err = tokenize(text, toks)) return error(number, *err);
        // The text is not blank at this point, so there is at least one token and row() may read
        // toks[0] unchecked.
        row(number, toks);
    }

    ParseResult finish() {
        crossChecks();
        // crossChecks() appends its errors after those found line by line, so sorting puts them
        // back in file order. The stable sort keeps errors of the same line in the order they were
        // found.
        std::stable_sort(m_result.errors.begin(), m_result.errors.end(),
                         [](const ParseError& a, const ParseError& b) { return a.line < b.line; });
        return std::move(m_result);
    }

  private:
    void error(int line, std::string message) { m_result.errors.push_back({line, std::move(message)}); }

    void section(int number, const std::string& text) {
        // "# scene: Name" opens a section; any other '#' line is a comment.
        std::string body = trim(std::string_view(text).substr(1));
        const std::string marker = "scene:";
        if (body.compare(0, marker.size(), marker) != 0) return;
        const std::string name = trim(std::string_view(body).substr(marker.size()));
        // A bad header leaves the previous scene in force, so the rows below it are still parsed
        // and checked under that scene.
        if (!isIdentifier(name))
            return error(number, "scene header needs a class name (\"# scene: ClassName\")");
        m_scene = name;
    }

    // Reads a row from left to right: name, range if the name has %d, kind, then arguments. The
    // first error ends the row, and nothing is stored until all its checks have passed.
    void row(int number, const std::vector<Token>& toks) {
        if (m_scene.empty()) return error(number, "row before the first \"# scene: ClassName\" header");
        Row r;
        r.line = number;
        r.scene = m_scene;
        r.name = toks[0].text;
        if (r.name.empty()) return error(number, "empty file name");
        if (r.name.find('/') != std::string::npos || r.name.find('\\') != std::string::npos)
            return error(number, "file name \"" + r.name + "\" must not hold a folder");
        // Index of the token that should hold the kind: 1 for a single file, 2 when a range stands
        // between name and kind.
        size_t next = 1;
        const Conversions conv = countConversions(r.name);
        if (conv.other > 0 || conv.plainD > 1)
            return error(number, "name \"" + r.name + "\" may hold only a single %d");
        if (conv.plainD == 1) {
            if (toks.size() < 2 || !isRangeToken(toks[1].text))
                return error(number, "name \"" + r.name + "\" has %d but no range FIRST..LAST follows");
            const std::string& range = toks[1].text;
            const auto dots = range.find("..");
            // For "3..12" the dots are at index 1, so the parts are "3" and "12". In "1...3" the
            // second part is ".3", which parseInt refuses.
            if (!parseInt(std::string_view(range).substr(0, dots), r.first) ||
                !parseInt(std::string_view(range).substr(dots + 2), r.last))
                return error(number, "range \"" + range + "\" is not FIRST..LAST");
            // Equal ends are fine: "7..7" is a family of one.
            if (r.first > r.last) return error(number, "range " + range + " runs backwards");
            if (r.last - r.first + 1 > kMaxFamily) return error(number, "range " + range + " is too long");
            r.ranged = true;
            next = 2;
        } else if (toks.size() > 1 && isRangeToken(toks[1].text)) {
            // Caught here so that the message names the missing %d; otherwise the range would be
            // taken for an unknown kind.
            return error(number,
                         "range " + toks[1].text + " given but the name \"" + r.name + "\" has no %d");
        }
        if (toks.size() <= next)
            return error(number, "row needs a kind (image, sound, music, particle or font)");
        const std::string& kindWord = toks[next].text;
        const auto info = std::find_if(kinds().begin(), kinds().end(),
                                       [&](const KindInfo& k) { return kindWord == k.word; });
        if (info == kinds().end())
            return error(number, "unknown kind \"" + kindWord +
                                     "\" (expected image, sound, music, particle or font)");
        r.kind = info->kind;
        // The test can run on the unexpanded name, because the extension of "pop_%d.mp3" is the
        // same for the whole family.
        if (!contains(info->extensions, lowerExtension(r.name)))
            return error(number, std::string(info->word) + " \"" + r.name + "\" must end in " +
                                     joinWords(info->extensions));
        Args args;
        if (auto err = splitArgs(toks, next + 1, args)) return error(number, *err);
        std::optional<std::string> err;
        switch (r.kind) {
        case Kind::Image: {
            ImageRecipe s;
            err = parseImage(args, s);
            // The recipe is stored before err is looked at. That does no harm, since a row with an
            // error is dropped after the switch.
            r.recipe = s;
            break;
        }
        case Kind::Sound: {
            SoundRecipe s;
            err = parseSound(args, s);
            r.recipe = s;
            break;
        }
        case Kind::Music: {
            MusicRecipe s;
            err = parseMusic(args, s);
            r.recipe = s;
            break;
        }
        case Kind::Particle: {
            ParticleRecipe s;
            err = parseParticle(args, s);
            r.recipe = s;
            break;
        }
        case Kind::Font:
            if (!args.positional.empty() || !args.options.empty()) err = "font takes no arguments";
            // Needed although FontRecipe is empty: a fresh variant holds an ImageRecipe, and
            // as<FontRecipe>() would throw on it.
            r.recipe = FontRecipe{};
            break;
        }
        if (err) return error(number, *err);
        // Adding a row can move the earlier ones in memory, so pointers from entries() may be
        // taken only after the last row is in.
        m_result.manifest.rows.push_back(std::move(r));
    }

    // Checks across rows: one row per file, and particle textures that the pack really holds.
    void crossChecks() {
        // The entries below point into these rows. Calling error() during the loops is fine, as it
        // grows the error list and leaves the rows where they are.
        const Manifest& m = m_result.manifest;
        std::map<std::string, int> byName, byFile;
        std::map<std::string, Kind> kindOf;
        for (const Entry& e : m.entries()) {
            if (auto [it, fresh] = byName.emplace(e.name, e.row->line); !fresh) {
                error(e.row->line,
                      "\"" + e.name + "\" is already listed on line " + std::to_string(it->second));
                // The first listing wins: its kind stays in kindOf, and the repeated name is not
                // reported a second time for its output file.
                continue;
            }
            kindOf[e.name] = e.row->kind;
            if (e.file.empty()) continue;
            // Different names can still share an output: "pop.mp3" and "pop.ogg" are both stored
            // as "pop.wav", and one would overwrite the other.
            if (auto [it, fresh] = byFile.emplace(e.file, e.row->line); !fresh)
                error(e.row->line, "\"" + e.name + "\" would write " + e.file + ", already written by line " +
                                       std::to_string(it->second));
        }
        // Walks rows and not entries, so a particle family with a bad texture is reported once and
        // not once per number.
        for (const Row& r : m.rows) {
            if (r.kind != Kind::Particle) continue;
            const auto& p = r.as<ParticleRecipe>();
            if (p.embed) continue;
            // The map holds expanded names, so "star_1.png" is found when the row is "star_%d.png
            // 0..2". Rejected rows are absent from it, so a particle that uses an image from such
            // a row is reported as well.
            const auto it = kindOf.find(p.texture);
            if (it == kindOf.end() || it->second != Kind::Image)
                error(r.line, "particle texture \"" + p.texture + "\" is not an image row of the manifest");
        }
    }

    ParseResult m_result;
    std::string m_scene;
};

} // namespace

bool parseColour(std::string_view text, Colour& out) {
    if (text.empty() || text[0] != '#') return false;
    text.remove_prefix(1);
    // All digits are checked before any is converted, so the -1 of hexDigit can't get into the
    // arithmetic below. out is written only on success.
    for (char c : text)
        if (hexDigit(c) < 0) return false;
    auto byte = [&](size_t i) {
        // Joins two digits into one byte: "7f" gives 7 * 16 + 15 = 127.
        return static_cast<uint8_t>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
    };
    if (text.size() == 3) {
        // Multiplying by 17 doubles the digit, as the short form means: 'f' gives 255 and '8'
        // gives 136, the same as "88".
        out = {static_cast<uint8_t>(hexDigit(text[0]) * 17), static_cast<uint8_t>(hexDigit(text[1]) * 17),
               static_cast<uint8_t>(hexDigit(text[2]) * 17), 255};
        return true;
    }
    if (text.size() == 6 || text.size() == 8) {
        out = {byte(0), byte(2), byte(4), text.size() == 8 ? byte(6) : uint8_t(255)};
        return true;
    }
    return false;
}

// Converts to hue, saturation and value, turns the hue and converts back. Pure red has hue 0;
// turned by 120 degrees it falls in sector 2 with cc = 1, x = 0 and m = 0, which gives pure green.
Colour rotateHue(Colour c, double degrees) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    double h = 0;
    // Grey has no hue, and d would be a zero divisor. Its saturation is 0, so cc and x come out as
    // 0 and any turn gives the same grey.
    if (d > 0) {
        if (mx == r)
            h = 60 * std::fmod((g - b) / d + 6, 6.0);
        else if (mx == g)
            h = 60 * ((b - r) / d + 2);
        else
            h = 60 * ((r - g) / d + 4);
    }
    const double s = mx > 0 ? d / mx : 0, v = mx;
    h = std::fmod(h + degrees, 360.0);
    // fmod keeps the sign of its first argument, so red turned by -30 arrives here as -30 and
    // becomes 330.
    if (h < 0) h += 360;
    // cc is the spread between the strongest and weakest channel, x the height of the middle one,
    // and m the amount added to all three to restore the value. At hue 30, x is half of cc.
    const double cc = v * s, x = cc * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1)), m = v - cc;
    double rr = 0, gg = 0, bb = 0;
    // The remainder covers a tiny negative hue that rounds to exactly 360 when 360 is added; its
    // sector 6 wraps to 0.
    switch (static_cast<int>(h / 60) % 6) {
    case 0:
        rr = cc, gg = x;
        break;
    case 1:
        rr = x, gg = cc;
        break;
    case 2:
        gg = cc, bb = x;
        break;
    case 3:
        gg = x, bb = cc;
        break;
    case 4:
        rr = x, bb = cc;
        break;
    default:
        rr = cc, bb = x;
        break;
    }
    // Rounds to the nearest step, because truncation would lose one whenever floating-point error
    // leaves a channel just under its true value.
    auto to8 = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {to8(rr + m), to8(gg + m), to8(bb + m), c.a};
}

bool parsePitch(std::string_view text, double& hz) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (text.size() < 2) return false;
    // The letter may be in either case, so "c4" equals "C4". A 'b' counts as a flat only in second
    // place: "b4" is the note B, "bb3" is B flat.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semitone = semis[letter - 'A'];
    size_t i = 1;
    if (text[i] == '#')
        ++semitone, ++i;
    else if (text[i] == 'b')
        --semitone, ++i;
    int octave = 0;
    // With no octave after an accidental, as in "C#", the rest is empty and parseInt refuses it.
    // hz stays untouched on every failure.
    if (!parseInt(text.substr(i), octave) || octave < 0 || octave > 8) return false;
    // Accidentals may cross the octave: Cb4 gives 60 - 1 = 59, the same as B3, and B#3 gives 48 +
    // 12 = 60, the same as C4.
    const int midi = 12 * (octave + 1) + semitone;
    // Equal temperament around A4: 12 * 5 + 9 = 69 gives exactly 440 Hz, and 12 semitones more
    // double it.
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

std::string Row::nameFor(int n) const {
    if (!ranged) return name;
    const auto at = name.find("%d");
    // Relies on row() having let through exactly one %d for a ranged name. The number is not
    // padded: 7 in "pop_%d.mp3" gives "pop_7.mp3".
    return name.substr(0, at) + std::to_string(n) + name.substr(at + 2);
}

std::string packFileFor(const std::string& name, Kind kind) {
    // An empty name tells callers that nothing is stored, and crossChecks() skips such entries
    // when it compares output files.
    if (kind == Kind::Font) return {};
    if (kind == Kind::Sound || kind == Kind::Music) {
        const auto dot = name.rfind('.');
        return name.substr(0, dot) + ".wav";
    }
    return name;
}

// Expands families in ascending number order: a range of 5..7 gives numbers 5, 6 and 7 with
// ordinals 0, 1 and 2. The list is built anew on each call, so hold on to it when doing several
// lookups.
std::vector<Entry> Manifest::entries() const {
    std::vector<Entry> out;
    for (const Row& r : rows) {
        for (int i = 0; i < r.count(); ++i) {
            Entry e;
            e.row = &r;
            e.number = r.ranged ? r.first + i : 0;
            e.ordinal = i;
            e.name = r.nameFor(e.number);
            e.file = packFileFor(e.name, r.kind);
            out.push_back(std::move(e));
        }
    }
    return out;
}

// Searches the list passed in, not the manifest's own rows, and returns a pointer into that list,
// which therefore has to outlive it. Names are compared case-sensitively, one by one.
const Entry* Manifest::findEntry(const std::vector<Entry>& entries, std::string_view name) const {
    for (const Entry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

std::string ParseResult::describeErrors() const {
    std::string out;
    for (const auto& e : errors)
        out += manifest.source + ":" + std::to_string(e.line) + ": " + e.message + "\n";
    return out;
}

ParseResult parseManifest(std::string_view text, std::string source) {
    Parser parser(std::move(source));
    int number = 0;
    size_t pos = 0;
    // With <= a text that is empty or ends in a newline yields one last empty line, which
    // Parser::line ignores. Blank and comment lines are counted too, so the numbers match an
    // editor's.
    while (pos <= text.size()) {
        const auto end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        ++number;
        parser.line(number, line);
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return parser.finish();
}

ParseResult loadManifest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ParseResult r;
        // This message shows the path as given, which helps to find a wrong argument; errors in a
        // file that could be read show only its file name.
        r.manifest.source = file.string();
        r.errors.push_back({0, "cannot read the manifest"});
        return r;
    }
    std::ostringstream ss;
    // An empty file gives an empty string and so a manifest with no rows and no errors; it does
    // not count as unreadable.
    ss << in.rdbuf();
    return parseManifest(ss.str(), file.filename().string());
}

// The lists from here on decide what the parser accepts, and their order is the one shown in error
// messages.
const std::vector<std::string>& knownShapes() {
    static const std::vector<std::string> list = {
        "box",       "rounded",    "circle", "ring",      "key",     "arrow",    "hand", "star",
        "rays",      "pill",       "tick",   "cross",     "note",    "gradient", "fill", "glow",
        "character", "closedeyes", "mouth",  "openmouth", "speaker", "heart"};
    return list;
}

// A new type that takes a pitch has to be added to typeTakesPitch as well, or parseSound will
// refuse the pitch.
const std::vector<std::string>& knownSoundTypes() {
    static const std::vector<std::string> list = {"note", "chord",  "pop",     "click", "whoosh",
                                                  "beep", "splash", "fanfare", "laugh", "sparkle",
                                                  "drum", "boing",  "ding",    "hiss",  "buzz"};
    return list;
}

const std::vector<std::string>& knownWaves() {
    static const std::vector<std::string> list = {"sine", "triangle", "square", "saw",  "pluck",
                                                  "bell", "organ",    "reed",   "cycle"};
    return list;
}

const std::vector<std::string>& knownScales() {
    static const std::vector<std::string> list = {"major", "minor", "pentatonic", "chromatic"};
    return list;
}

const std::vector<std::string>& knownParticlePresets() {
    static const std::vector<std::string> list = {"burst", "confetti", "notes", "fireworks", "spray"};
    return list;
}

} // namespace assetpack
