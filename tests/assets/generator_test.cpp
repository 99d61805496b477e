/*
 * Checks the asset generator both as a whole and in parts. Short manifests written as text are
 * parsed and turned into pictures, sounds and particle plists, whose headers, pixels and samples
 * are then examined. Whole-pack tests write into a temporary folder that goes away with the test,
 * while others call the drawing and synthesis functions directly. The last tests run the
 * command-line tool as a separate process and judge it by exit status, error text and files. The
 * tests share only a fixed sample table, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sys/wait.h>

#include "assets/generator/manifest.h"
#include "assets/generator/pack.h"
#include "assets/generator/particles.h"
#include "assets/generator/raster.h"
#include "assets/generator/sounds.h"
#include "tests/assets/asset_test_support.h"

using namespace assetpack;
using namespace assettest;

namespace {

// Uses EXPECT because ASSERT needs a function returning void. A bad table is therefore reported,
// but the calling test goes on with whatever was parsed.
Manifest mustParse(const std::string& text) {
    ParseResult r = parseManifest(text);
    EXPECT_TRUE(r.ok()) << r.describeErrors();
    return std::move(r.manifest);
}

PackOptions withLabels() {
    PackOptions o;
    o.labelFont = TUNALOO_LABEL_FONT;
    return o;
}

// Several tests depend on these rows by name, size, colour and count, so a change here has to be
// carried into them. Names with spaces are quoted, and notes.plist takes its texture from the
// note.png row of the same table.
const char* kSmallPack = "# scene: S\n"
                         "bg.png image 64x48 gradient #ff0000 #0000ff\n"
                         "btn_%d.png 1..3 image 40x30 rounded #ff0000\n"
                         "key_%d.mp3 1..7 sound note C5 wave=sine\n"
                         "tap.mp3 sound click\n"
                         "loop.mp3 music len=3 tempo=120 key=C4\n"
                         "\"burst (1).plist\" particle burst #ffd040 embed\n"
                         "notes.plist particle notes #7040ff note.png\n"
                         "note.png image 48x48 note #ffffff label=off\n"
                         "\"Some Font.ttf\" font\n";

// The average colour of the opaque pixels of a picture.
Colour meanColour(const Canvas& c) {
    double r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Colour p = c.at(x, y);
            // Soft edges and the transparent background would pull the mean away from the painted
            // colour.
            if (p.a < 250) continue;
            r += p.r, g += p.g, b += p.b, n += 1;
        }
    // A picture without opaque pixels gives the default colour instead of a division by zero.
    if (n == 0) return {};
    return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 255};
}

// Sums the three channel differences, from 0 for equal colours to 765 for black against white;
// alpha is ignored. Pure red against pure blue gives 510.
int colourDistance(Colour a, Colour b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Frequency of a tone from the spacing of its upward zero crossings over a middle stretch.
double measureHz(const std::vector<int16_t>& s) {
    // Leaves out the first tenth, where the tone starts, and the second half, where it may have
    // faded.
    const size_t from = s.size() / 10, to = s.size() / 2;
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    // One crossing marks no full period, and the division below would be by zero.
    if (crossings < 2) return 0;
    // A run of n crossings spans n - 1 periods. At 22050 samples a second, 11 crossings spread
    // over 441 samples give 10 * 22050 / 441 = 500 Hz.
    return (crossings - 1) * double(kSampleRate) / double(last - first);
}

TEST(AssetGenerator, WritesEveryFileWithTheSizeOfItsRow) {
    TempDir dir;
    const Manifest m = mustParse(kSmallPack);
    const PackResult r = generatePack(m, dir.path(), withLabels());
    ASSERT_TRUE(r.ok()) << r.errors.front();
    // One background, three buttons, seven keys, two single sounds, two plists and the note
    // picture make 16.
    EXPECT_EQ(r.written, 16); // fonts write nothing
    for (const char* f : {"bg.png", "btn_1.png", "btn_3.png", "key_1.wav", "key_7.wav", "tap.wav", "loop.wav",
                          "burst (1).plist", "notes.plist", "note.png"})
        EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    // A sound row keeps its .mp3 name in the manifest, but the file on disk is a WAV with the same
    // stem.
    EXPECT_FALSE(fs::exists(dir / "key_1.mp3"));
    EXPECT_FALSE(fs::exists(dir / "Some Font.ttf"));
    struct Size {
        const char* file;
        uint32_t w, h;
    };
    for (const Size& s : {Size{"bg.png", 64, 48}, Size{"btn_2.png", 40, 30}, Size{"note.png", 48, 48}}) {
        const auto info = pngInfo(readBytes(dir / s.file));
        // Stops here when the header is unreadable, since the next lines dereference the result.
        ASSERT_TRUE(info) << s.file;
        EXPECT_EQ(info->width, s.w) << s.file;
        EXPECT_EQ(info->height, s.h) << s.file;
        EXPECT_EQ(info->bitDepth, 8);
        EXPECT_EQ(info->colourType, 6) << "RGBA"; // transparency is part of every picture
    }
}

TEST(AssetGenerator, OutputIsTheSameOnEveryRun) {
    TempDir a, b;
    const Manifest m = mustParse(kSmallPack);
    PackOptions one = withLabels(), many = withLabels();
    // One thread against eight: the order in which workers finish must not leak into the bytes of
    // a file.
    one.threads = 1;
    many.threads = 8;
    ASSERT_TRUE(generatePack(m, a.path(), one).ok());
    ASSERT_TRUE(generatePack(m, b.path(), many).ok());
    for (const auto& e : m.entries()) {
        // An entry without an output file has nothing to compare; joining its empty name would
        // give the folder itself.
        if (e.file.empty()) continue;
        EXPECT_EQ(readBytes(a / e.file), readBytes(b / e.file)) << e.file;
    }
}

TEST(AssetGenerator, RemovesFilesOfDeletedRowsButNothingElse) {
    TempDir dir;
    // No table names this file, so the cleanup of the second run has to leave it alone.
    writeText(dir / "someone_else.txt", "keep me");
    ASSERT_TRUE(
        generatePack(mustParse("# scene: S\nold.png image 4x4 box #fff\nkept.png image 4x4 box #fff\n"),
                     dir.path(), {})
            .ok());
    ASSERT_TRUE(fs::exists(dir / "old.png"));
    const PackResult second =
        generatePack(mustParse("# scene: S\nkept.png image 4x4 box #fff\n"), dir.path(), {});
    ASSERT_TRUE(second.ok());
    // Only old.png left the table between the runs. The kept row is not counted as removed, even
    // though its file belongs to the earlier pack too.
    EXPECT_EQ(second.removed, 1);
    EXPECT_FALSE(fs::exists(dir / "old.png"));
    EXPECT_TRUE(fs::exists(dir / "kept.png"));
    EXPECT_TRUE(fs::exists(dir / "someone_else.txt"));
}

TEST(AssetGenerator, AForgedListCannotRemoveFilesOutsideThePack) {
    TempDir outside, dir;
    writeText(outside / "precious.txt", "x");
    // Names the same outside file twice, once by absolute path and once by climbing out with "..".
    // The second form resolves because both temporary folders are siblings under the system temp
    // folder. Neither line may lead to a removal.
    writeText(dir / kPackListFile, (outside / "precious.txt").string() + "\n../" +
                                       outside.path().filename().string() + "/precious.txt\n");
    ASSERT_TRUE(generatePack(mustParse("# scene: S\na.png image 4x4 box #fff\n"), dir.path(), {}).ok());
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
}

TEST(AssetGenerator, MissingLabelFontIsReported) {
    TempDir dir;
    PackOptions o;
    o.labelFont = "/nonexistent/font.ttf";
    const PackResult r = generatePack(mustParse("# scene: S\na.png image 4x4 box #fff\n"), dir.path(), o);
    // Must be an ASSERT: errors[0] on the next line needs at least one entry.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors[0].find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(AssetGenerator, EveryShapeDrawsOnATransparentBackground) {
    // The names come from the generator's own list, so a newly added shape is tested without
    // touching this loop.
    for (const std::string& shape : knownShapes()) {
        ImageRecipe s;
        s.width = 80;
        s.height = 60;
        s.shape = shape;
        s.colour = {200, 60, 60, 255};
        s.colour2 = {60, 60, 200, 255};
        s.hasColour2 = true;
        s.label = false;
        // The 0 and 1 are ordinal and family size, a picture on its own. The null font is
        // acceptable here because the label is switched off.
        const Canvas c = drawImage(s, {}, 0, 1, nullptr);
        long covered = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                covered += c.at(x, y).a > 0;
        const long all = 80L * 60L;
        if (shape == "gradient" || shape == "fill") {
            EXPECT_EQ(covered, all) << shape << " must cover the whole picture";
        } else {
            // One fiftieth of 4800 pixels is 96, enough to tell a drawn shape from a few stray
            // dots.
            EXPECT_GT(covered, all / 50) << shape << " drew almost nothing";
            EXPECT_LT(covered, all) << shape << " left no transparent background";
            EXPECT_EQ(c.at(0, 0).a, 0) << shape << ": the corner belongs to the background";
        }
    }
}

TEST(AssetGenerator, ArrowsPointWhereTheyAreTold) {
    // The tip is the narrow end: count painted pixels near each edge.
    struct Case {
        const char* dir;
        int tipX, tipY; // a point just inside the tip side's middle
        int tailX, tailY;
    };
    // The pictures are 80 pixels square, so 3 and 76 both lie three pixels in from an edge. Rows
    // count downwards, which is why "down" has its tip at y = 76.
    for (const Case& c : {Case{"down", 40, 76, 40, 3}, Case{"up", 40, 3, 40, 76}, Case{"left", 3, 40, 76, 40},
                          Case{"right", 76, 40, 3, 40}}) {
        ImageRecipe s;
        s.width = s.height = 80;
        s.shape = "arrow";
        s.dir = c.dir;
        s.colour = {255, 0, 0, 255};
        s.label = false;
        const Canvas cv = drawImage(s, {}, 0, 1, nullptr);
        EXPECT_GT(cv.at(c.tipX, c.tipY).a, 0) << c.dir << ": the tip reaches its edge";
        EXPECT_GT(cv.at(c.tailX, c.tailY).a, 0) << c.dir << ": the shaft reaches the other edge";
        // Beside the tip there is background: the head narrows to a point.
        const int sideX = (c.tipX == 40) ? 8 : c.tipX, sideY = (c.tipY == 40) ? 8 : c.tipY;
        // Moves along the tip's edge, away from the middle. For "down" the tip (40, 76) gives the
        // side point (8, 76); for "left" the tip (3, 40) gives (3, 8). A blunt head would paint
        // there.
        EXPECT_EQ(cv.at(sideX, sideY).a, 0) << c.dir;
    }
}

TEST(AssetGenerator, FamilyMembersGetVisiblyDifferentColours) {
    const Manifest m = mustParse("# scene: S\nframe_%d.png 1..2 image 60x60 box #ff4040 label=off\n"
                                 "key_%d.png 1..7 image 30x80 key #ff6b6b label=off\n");
    const auto entries = m.entries();
    std::vector<Colour> means;
    for (const auto& e : entries)
        means.push_back(
            meanColour(drawImage(e.row->as<ImageRecipe>(), {}, e.ordinal, e.row->count(), nullptr)));
    EXPECT_GT(colourDistance(means[0], means[1]), 150) << "animation frames must not look alike";
    // The means follow manifest order: 0 and 1 are the frames, 2 to 8 the seven keys. Starting at
    // 3 compares key 1 with key 2 first and never a key with a frame.
    for (size_t i = 3; i < means.size(); ++i)
        EXPECT_GT(colourDistance(means[i - 1], means[i]), 40)
            << "neighbouring keys " << i - 2 << " and " << i - 1;
}

TEST(AssetGenerator, LabelIsWrittenOnThePicture) {
    auto font = LabelFont::load(TUNALOO_LABEL_FONT);
    ASSERT_TRUE(font);
    ImageRecipe s;
    s.width = 160;
    s.height = 60;
    s.shape = "box";
    s.colour = {240, 240, 240, 255};
    // An empty name leaves no text to write, so this picture is the reference for the labelled
    // one.
    const Canvas plain = drawImage(s, {}, 0, 1, font.get());
    const Canvas named = drawImage(s, "btn_back", 0, 1, font.get());
    // The box has a red value of 240, so a pixel below 100 inside this middle strip can only come
    // from a letter. The strip stays clear of the edges, where an outline could be dark.
    int darkPlain = 0, darkNamed = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 150; ++x) {
            darkPlain += plain.at(x, y).r < 100;
            darkNamed += named.at(x, y).r < 100;
        }
    EXPECT_EQ(darkPlain, 0);
    EXPECT_GT(darkNamed, 60) << "dark letters in the middle";
    // Only the extension goes; the number in parentheses stays, as it tells the effects of a
    // family apart.
    EXPECT_EQ(shortName("success (7).plist"), "success (7)");
    EXPECT_EQ(shortName("btn_back.png"), "btn_back");
}

TEST(AssetGenerator, WavFilesAreMonoSixteenBitAt22050) {
    TempDir dir;
    ASSERT_TRUE(generatePack(mustParse(kSmallPack), dir.path(), {}).ok());
    for (const char* f : {"key_1.wav", "tap.wav", "loop.wav"}) {
        const auto w = wavInfo(readBytes(dir / f));
        ASSERT_TRUE(w) << f << " has a malformed header";
        EXPECT_EQ(w->format, 1) << f;
        EXPECT_EQ(w->channels, 1) << f;
        EXPECT_EQ(w->rate, 22050u) << f;
        EXPECT_EQ(w->bits, 16) << f;
        // 22050 samples of one channel at two bytes each make 44100 bytes a second.
        EXPECT_EQ(w->byteRate, 44100u) << f;
        int peak = 0;
        for (int16_t v : w->samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 10000) << f << " is too quiet";
        EXPECT_LT(peak, 32767) << f << " clips";
    }
}

TEST(AssetGenerator, KeysOfAnInstrumentPlayTheScaleInKeyOrder) {
    const Manifest m = mustParse("# scene: S\nk_%d.mp3 1..8 sound note C5 wave=sine\n");
    // Semitones above the first key for each zero-based ordinal. Ordinal 2 is 4 semitones up:
    // 523.25 * 2^(4/12) is about 659.3 Hz.
    const double major[] = {0, 2, 4, 5, 7, 9, 11, 12};
    for (const auto& e : m.entries()) {
        const auto samples = synthSound(e.row->as<SoundRecipe>(), e.ordinal, nameSeed(e.name));
        const double expected = 523.25 * std::pow(2.0, major[e.ordinal] / 12.0);
        // Two percent is well under a semitone, which is about six, so a key one step off fails.
        // The sine wave matters too: it crosses zero upwards once per period, as measureHz
        // assumes.
        EXPECT_NEAR(measureHz(samples), expected, expected * 0.02) << e.name;
    }
}

TEST(AssetGenerator, ScaleStepsFollowTheirScale) {
    // A major scale has seven steps, so step 7 is the octave, while a pentatonic one gets there at
    // step 5. Step 9 further down is the octave plus step 2, or 880 * 2^(4/12), about 1108.7 Hz.
    EXPECT_NEAR(scaleStep(440, "major", 7), 880, 0.01);
    EXPECT_NEAR(scaleStep(440, "pentatonic", 5), 880, 0.01);
    EXPECT_NEAR(scaleStep(440, "minor", 2), 440 * std::pow(2.0, 3 / 12.0), 0.01);
    EXPECT_NEAR(scaleStep(440, "chromatic", 1), 440 * std::pow(2.0, 1 / 12.0), 0.01);
    EXPECT_NEAR(scaleStep(440, "major", 9), 880 * std::pow(2.0, 4 / 12.0), 0.01);
}

TEST(AssetGenerator, MusicIsWholeBarsAndLoopsWithoutAJump) {
    MusicRecipe s;
    s.seconds = 4;
    s.tempo = 120; // 2 beats a second: 4 s is two bars
    s.keyHz = 261.63;
    const auto samples = synthMusic(s, nameSeed("loop.mp3"));
    EXPECT_EQ(samples.size(), size_t(4 * kSampleRate));
    // Across the loop point the wave moves no more than it does between neighbouring samples inside.
    int biggestStep = 0;
    // The largest move between neighbours inside the track sets the limit for the seam, so the
    // test needs no fixed threshold that would depend on loudness.
    for (size_t i = 1; i < samples.size(); ++i)
        biggestStep = std::max(biggestStep, std::abs(samples[i] - samples[i - 1]));
    EXPECT_LE(std::abs(samples.front() - samples.back()), biggestStep);
    // Two different tracks are two different melodies.
    EXPECT_NE(synthMusic(s, nameSeed("rhymes_tv_1.mp3")), synthMusic(s, nameSeed("rhymes_tv_2.mp3")));
}

// Reads the top dict of a particle plist into key -> (element name, text).
std::map<std::string, std::pair<std::string, std::string>> plistDict(const std::string& text) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    tinyxml2::XMLDocument doc;
    // A text that does not parse gives an empty map, which the caller has to tell apart from a
    // real dict.
    if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return out;
    const auto* dict =
        doc.FirstChildElement("plist") ? doc.FirstChildElement("plist")->FirstChildElement("dict") : nullptr;
    if (!dict) return out;
    // Keys and values alternate as siblings, so the value is the element right after its key.
    // Going from key to key at this level also skips whatever a nested value contains.
    for (const auto* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        const auto* v = k->NextSiblingElement();
        if (!v) break;
        // GetText returns null for an empty element. Storing an empty string instead lets a test
        // see a key that is present but has no text.
        out[k->GetText() ? k->GetText() : ""] = {v->Name(), v->GetText() ? v->GetText() : ""};
    }
    return out;
}

TEST(AssetGenerator, ParticlePlistsCarryTheDesignerKeys) {
    TempDir dir;
    ASSERT_TRUE(generatePack(mustParse(kSmallPack), dir.path(), {}).ok());
    const auto dict = plistDict(readText(dir / "notes.plist"));
    // The at() calls below throw on a missing key; the loop before them names each absent key
    // first.
    ASSERT_FALSE(dict.empty()) << "not a plist";
    for (const char* key : {"maxParticles",
                            "duration",
                            "emitterType",
                            "particleLifespan",
                            "particleLifespanVariance",
                            "angle",
                            "angleVariance",
                            "speed",
                            "speedVariance",
                            "gravityx",
                            "gravityy",
                            "radialAcceleration",
                            "radialAccelVariance",
                            "tangentialAcceleration",
                            "tangentialAccelVariance",
                            "sourcePositionx",
                            "sourcePositiony",
                            "sourcePositionVariancex",
                            "sourcePositionVariancey",
                            "startParticleSize",
                            "startParticleSizeVariance",
                            "finishParticleSize",
                            "finishParticleSizeVariance",
                            "rotationStart",
                            "rotationStartVariance",
                            "rotationEnd",
                            "rotationEndVariance",
                            "startColorRed",
                            "startColorGreen",
                            "startColorBlue",
                            "startColorAlpha",
                            "startColorVarianceRed",
                            "startColorVarianceAlpha",
                            "finishColorRed",
                            "finishColorAlpha",
                            "finishColorVarianceBlue",
                            "maxRadius",
                            "maxRadiusVariance",
                            "minRadius",
                            "rotatePerSecond",
                            "rotatePerSecondVariance",
                            "blendFuncSource",
                            "blendFuncDestination",
                            "textureFileName"})
        EXPECT_TRUE(dict.count(key)) << key;
    EXPECT_EQ(dict.at("maxParticles").first, "real");
    EXPECT_EQ(dict.at("blendFuncSource"), (std::pair<std::string, std::string>{"integer", "770"}));
    // The notes row has the colour #7040ff: red 0x70 is 112, and 112 / 255 is about 0.439, while
    // blue 0xff becomes 1.0.
    EXPECT_NEAR(std::atof(dict.at("startColorRed").second.c_str()), 0x70 / 255.0, 0.001);
    EXPECT_NEAR(std::atof(dict.at("startColorBlue").second.c_str()), 1.0, 0.001);
    // A file-textured effect names a picture of the pack and embeds nothing.
    EXPECT_EQ(dict.at("textureFileName").second, "note.png");
    EXPECT_FALSE(dict.count("textureImageData"));
    EXPECT_TRUE(pngInfo(readBytes(dir / "note.png")));
}

TEST(AssetGenerator, EmbeddedParticleTextureDecodesToAPng) {
    TempDir dir;
    ASSERT_TRUE(generatePack(mustParse(kSmallPack), dir.path(), {}).ok());
    const auto dict = plistDict(readText(dir / "burst (1).plist"));
    ASSERT_TRUE(dict.count("textureImageData"));
    EXPECT_EQ(dict.at("textureFileName").second, "") << "an embedded effect asks the pack for no file";
    const auto gz = base64Decode(dict.at("textureImageData").second);
    // A gzip member has a 10-byte header and an 8-byte trailer, so anything shorter is malformed.
    // The check also covers the byte reads below.
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz[0], 0x1f);
    EXPECT_EQ(gz[1], 0x8b) << "gzip magic";
    // Bytes 4 to 7 hold the modification time. A real time there would make the plist differ from
    // run to run.
    EXPECT_EQ(le32(&gz[4]), 0u) << "no time stamp in the gzip header";
    const auto png = gunzipBytes(gz);
    const auto info = pngInfo(png);
    ASSERT_TRUE(info) << "gunzipped data is not a PNG";
    // The burst row gives no picture size, so 32 by 32 comes from the generator.
    EXPECT_EQ(info->width, 32u);
    EXPECT_EQ(info->height, 32u);
}

TEST(AssetGenerator, Base64AndGzipRoundTrip) {
    // Lengths 0 to 3 meet each base64 remainder, with no, two and one padding characters. The 5000
    // equal bytes shrink to very little, so unpacking has to produce far more than it reads.
    for (const std::string& s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                 std::string("any carnal pleasure."), std::string(5000, '\x7f')}) {
        const std::vector<uint8_t> bytes(s.begin(), s.end());
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << s.size();
        if (!bytes.empty()) {
            EXPECT_EQ(gunzipBytes(gzipBytes(bytes)), bytes) << s.size();
        }
    }
    EXPECT_EQ(base64Encode({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(base64Encode({'M', 'a'}), "TWE=");
    EXPECT_EQ(base64Encode({'M'}), "TQ==");
    // A character outside the alphabet voids the whole result; no partly decoded prefix comes
    // back.
    EXPECT_TRUE(base64Decode("TW*u").empty());
    EXPECT_TRUE(gunzipBytes({1, 2, 3, 4}).empty());
    auto truncated = gzipBytes(std::vector<uint8_t>(1000, 7));
    // Half a stream stops before its end mark and checksum. The bytes unpacked so far must not be
    // returned as if they were complete.
    truncated.resize(truncated.size() / 2);
    EXPECT_TRUE(gunzipBytes(truncated).empty());
}

// The command line: a bad table stops with status 2 and names every bad line; a good one writes.
int runAssetgen(const fs::path& manifest, const fs::path& out, const fs::path& errFile) {
    // Single quotes protect spaces in the paths from the shell, so a path must not contain a
    // single quote itself. Standard output is dropped and the error text is kept in a file for the
    // caller.
    const std::string cmd = std::string("'") + TUNALOO_ASSETGEN + "' '" + manifest.string() + "' '" +
                            out.string() + "' --font '" + TUNALOO_LABEL_FONT + "' >/dev/null 2>'" +
                            errFile.string() + "'";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512. A process that did not exit normally gives -1, which no expected code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AssetgenCommand, BadRowsExitWithStatusTwoAndTheirLines) {
    TempDir dir;
    writeText(dir / "bad.txt",
              "# scene: S\nok.png image 4x4 box #fff\nx.png image 4 box #fff\ny.mp3 sound quack\n");
    EXPECT_EQ(runAssetgen(dir / "bad.txt", dir / "out", dir / "err.txt"), 2);
    const std::string err = readText(dir / "err.txt");
    EXPECT_NE(err.find("bad.txt:3: "), std::string::npos) << err;
    EXPECT_NE(err.find("bad.txt:4: "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "out" / "ok.png")) << "nothing is written from a bad table";
}

TEST(AssetgenCommand, GoodTableWritesThePack) {
    TempDir dir;
    writeText(dir / "good.txt", kSmallPack);
    EXPECT_EQ(runAssetgen(dir / "good.txt", dir / "out", dir / "err.txt"), 0) << readText(dir / "err.txt");
    // These are the last members of their numbered families, so a range that stops one short would
    // show here.
    EXPECT_TRUE(pngInfo(readBytes(dir / "out" / "btn_3.png")));
    EXPECT_TRUE(wavInfo(readBytes(dir / "out" / "key_7.wav")));
}

} // namespace
