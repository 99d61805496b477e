/*
 * Pins down how manifest text turns into rows, entries and error messages. Small tables written in
 * the tests go through parseManifest and the manifest on disk through loadManifest; both give a
 * ParseResult, whose errors are checked before its rows are read. Entries are then expanded from
 * the rows, one for each number of a family, and looked up by name. Pitch and colour parsing and
 * the hue turn are tested directly against known values. The tests share no state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "assets/generator/manifest.h"

using namespace assetpack;

namespace {

std::string sectioned(const std::string& rows) {
    return "# scene: TestScene\n" + rows;
}

TEST(ManifestParse, RealManifestParsesAndCoversEveryScene) {
    const ParseResult r = loadManifest(TUNALOO_ASSET_MANIFEST);
    ASSERT_TRUE(r.ok()) << r.describeErrors();
    std::set<std::string> scenes;
    for (const Row& row : r.manifest.rows)
        scenes.insert(row.scene);
    // A scene is seen only through its rows, so a section header with no row under it would count
    // as missing here.
    for (const char* scene : {"setting_penal", "Hint", "Particle", "Comp_popup", "ExitPopoupView",
                              "ProgressScreen", "MainScreen", "MainLevelScreen", "Toyplaylevelscreen",
                              "Unicorn_Piano", "Toy1LevelPlay", "Knowyourinstrument", "shared"})
        EXPECT_TRUE(scenes.count(scene)) << "no section for " << scene;
    const auto entries = r.manifest.entries();
    // A floor rather than an exact count, so adding assets does not break the test. Each number of
    // a family is an entry of its own, so there can be far more entries than rows.
    EXPECT_GT(entries.size(), 250u);
}

// Names the game loads must be in the pack exactly as written, including the numbered families.
TEST(ManifestParse, RealManifestHoldsTheNamesTheScenesLoad) {
    const ParseResult r = loadManifest(TUNALOO_ASSET_MANIFEST);
    ASSERT_TRUE(r.ok()) << r.describeErrors();
    // Entries reach their row through a pointer, so the ParseResult has to stay alive as long as
    // they are used.
    const auto entries = r.manifest.entries();
    struct Expect {
        const char* name;
        Kind kind;
        const char* file;
    };
    // The name is what the game asks for, the file is what the pack holds. They differ for audio
    // (pop_13.mp3 is stored as pop_13.wav), and a font has an empty file because the pack holds
    // none for it.
    const Expect expected[] = {
        {"success (7).plist", Kind::Particle, "success (7).plist"},
        {"notes_3.plist", Kind::Particle, "notes_3.plist"},
        {"fireworksParticles.plist", Kind::Particle, "fireworksParticles.plist"},
        {"cleaningSprayFlip.plist", Kind::Particle, "cleaningSprayFlip.plist"},
        {"waterSpray.plist", Kind::Particle, "waterSpray.plist"},
        {"Cmp_PopBtn3.png", Kind::Image, "Cmp_PopBtn3.png"},
        {"appreciation_sound_10.mp3", Kind::Sound, "appreciation_sound_10.wav"},
        {"pop_13.mp3", Kind::Sound, "pop_13.wav"},
        {"bg-music-tunaloo.mp3", Kind::Music, "bg-music-tunaloo.wav"},
        {"rhymes_tv_15.mp3", Kind::Music, "rhymes_tv_15.wav"},
        {"KYInstrument_22.png", Kind::Image, "KYInstrument_22.png"},
        {"KYI_Sound_22.mp3", Kind::Sound, "KYI_Sound_22.wav"},
        {"LS_Levels_30.png", Kind::Image, "LS_Levels_30.png"},
        {"char_1_4.png", Kind::Image, "char_1_4.png"},
        {"toy1_animal20_2.png", Kind::Image, "toy1_animal20_2.png"},
        {"UCP_Character_Key7_1.png", Kind::Image, "UCP_Character_Key7_1.png"},
        {"Marker Felt.ttf", Kind::Font, ""},
    };
    for (const auto& e : expected) {
        const Entry* found = r.manifest.findEntry(entries, e.name);
        // Must be fatal: the next two checks dereference the result, which is null for an unknown
        // name.
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->row->kind, e.kind) << e.name;
        EXPECT_EQ(found->file, e.file) << e.name;
    }
    // Names just outside the families. For example appreciation_sound_10 is expected above while 0
    // and 11 must be absent, so a range that is one too long at either end fails.
    for (const char* absent : {"appreciation_sound_0.mp3", "appreciation_sound_11.mp3", "Cmp_PopBtn4.png",
                               "KYInstrument_23.png", "char_2_3.png", "LS_Levels_31.png"})
        EXPECT_EQ(r.manifest.findEntry(entries, absent), nullptr) << absent;
}

TEST(ManifestParse, RowsOfEveryKind) {
    const ParseResult r =
        parseManifest(sectioned("btn.png image 90x60 rounded #ff8000 label=off\n"
                                "\"two words.png\" image 10x20 arrow #123 dir=left\n"
                                "key_%d.mp3 3..5 sound note C4 wave=bell scale=minor len=0.5\n"
                                "song.mp3 music len=4 tempo=90 key=G3\n"
                                "fx.plist particle spray #00ff00 embed angle=45\n"
                                "\"Some Font.ttf\" font\n"));
    ASSERT_TRUE(r.ok()) << r.describeErrors();
    const auto& rows = r.manifest.rows;
    // Fatal, because the checks below index rows 0 to 5 directly. It also shows that key_%d.mp3
    // with its range is still a single row at this stage.
    ASSERT_EQ(rows.size(), 6u);

    const auto& img = rows[0].as<ImageRecipe>();
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].scene, "TestScene");
    EXPECT_EQ(img.width, 90);
    EXPECT_EQ(img.height, 60);
    EXPECT_EQ(img.shape, "rounded");
    // The digit pairs ff, 80 and 00 give 255, 128 and 0. Alpha becomes 255 when the colour does
    // not state one.
    EXPECT_EQ(img.colour, (Colour{255, 128, 0, 255}));
    EXPECT_FALSE(img.label);

    EXPECT_EQ(rows[1].name, "two words.png");
    // In the three-digit form each digit is doubled, so #123 means 11, 22, 33.
    EXPECT_EQ(rows[1].as<ImageRecipe>().colour, (Colour{0x11, 0x22, 0x33, 255}));
    EXPECT_EQ(rows[1].as<ImageRecipe>().dir, "left");

    // The row keeps the range as its two ends, both inclusive. Expansion into 3, 4 and 5 is left
    // to entries().
    EXPECT_TRUE(rows[2].ranged);
    EXPECT_EQ(rows[2].first, 3);
    EXPECT_EQ(rows[2].last, 5);
    const auto& snd = rows[2].as<SoundRecipe>();
    EXPECT_EQ(snd.type, "note");
    // C4 lies nine semitones below A4 at 440 Hz: 440 / 2^(9/12) = 261.63.
    EXPECT_NEAR(snd.pitchHz, 261.63, 0.01);
    EXPECT_EQ(snd.wave, "bell");
    EXPECT_EQ(snd.scale, "minor");
    EXPECT_DOUBLE_EQ(snd.seconds, 0.5);

    const auto& mus = rows[3].as<MusicRecipe>();
    EXPECT_DOUBLE_EQ(mus.seconds, 4);
    EXPECT_DOUBLE_EQ(mus.tempo, 90);
    // G3 lies fourteen semitones below A4: 440 / 2^(14/12) = 196.00.
    EXPECT_NEAR(mus.keyHz, 196.0, 0.01);

    const auto& fx = rows[4].as<ParticleRecipe>();
    EXPECT_TRUE(fx.embed);
    EXPECT_TRUE(fx.hasAngle);
    EXPECT_DOUBLE_EQ(fx.angle, 45);

    EXPECT_EQ(rows[5].kind, Kind::Font);
    EXPECT_EQ(rows[5].name, "Some Font.ttf");
}

TEST(ManifestParse, FamiliesExpandInOrderAndSoundsBecomeWav) {
    // The number may stand in the middle of a name, and 9..10 crosses from one digit to two, which
    // shows that numbers are written without padding. The last row has no range and gives exactly
    // one entry.
    const ParseResult r = parseManifest(sectioned("a_%d_x.png 1..3 image 4x4 box #fff\n"
                                                  "\"s %d.mp3\" 9..10 sound pop\n"
                                                  "one.ogg sound click\n"));
    ASSERT_TRUE(r.ok()) << r.describeErrors();
    const auto entries = r.manifest.entries();
    std::vector<std::string> names, files;
    for (const auto& e : entries)
        names.push_back(e.name), files.push_back(e.file);
    EXPECT_EQ(names, (std::vector<std::string>{"a_1_x.png", "a_2_x.png", "a_3_x.png", "s 9.mp3", "s 10.mp3",
                                               "one.ogg"}));
    EXPECT_EQ(files, (std::vector<std::string>{"a_1_x.png", "a_2_x.png", "a_3_x.png", "s 9.wav", "s 10.wav",
                                               "one.wav"}));
    // number is the value put into the name, ordinal is the zero-based place within the family.
    // a_2_x.png is the second of 1..3, so it has number 2 and ordinal 1; "s 10.mp3" is the second
    // of 9..10, so it has number 10 and again ordinal 1.
    EXPECT_EQ(entries[1].number, 2);
    EXPECT_EQ(entries[1].ordinal, 1);
    EXPECT_EQ(entries[4].number, 10);
    EXPECT_EQ(entries[4].ordinal, 1);
}

TEST(ManifestParse, CommentsBlankLinesAndCarriageReturnsAreIgnored) {
    const ParseResult r =
        parseManifest("# a comment\r\n\r\n# scene: A\r\n   # indented comment\r\n"
                      "x.png image 2x2 box #000000\r\n# scene: B_2\r\ny.png image 2x2 box #000\r\n");
    ASSERT_TRUE(r.ok()) << r.describeErrors();
    ASSERT_EQ(r.manifest.rows.size(), 2u);
    EXPECT_EQ(r.manifest.rows[0].scene, "A");
    EXPECT_EQ(r.manifest.rows[0].line, 5);
    EXPECT_EQ(r.manifest.rows[1].scene, "B_2");
    EXPECT_EQ(r.manifest.rows[1].line, 7);
}

// One bad row per case, on line 3 of its table (after the header and a good row).
struct BadRow {
    const char* row;
    const char* message; // a piece of the expected message
};

class ManifestBadRow : public ::testing::TestWithParam<BadRow> {};

TEST_P(ManifestBadRow, IsRejectedWithItsLineNumber) {
    const BadRow& c = GetParam();
    const ParseResult r =
        parseManifest(std::string("# scene: S\nok.png image 2x2 box #000\n") + c.row + "\n");
    // Exactly one error: the good row must pass, and the bad row must not be reported a second
    // time for a follow-on problem.
    ASSERT_EQ(r.errors.size(), 1u) << r.describeErrors();
    EXPECT_EQ(r.errors[0].line, 3);
    // Only a piece of the message is compared, so the wording around it can change without
    // touching the table.
    EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << r.errors[0].message;
    EXPECT_NE(r.describeErrors().find("manifest:3: "), std::string::npos) << r.describeErrors();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestBadRow,
    ::testing::Values(
        BadRow{"x.png imgae 2x2 box #000", "unknown kind \"imgae\""}, BadRow{"x.png", "needs a kind"},
        BadRow{"x.png image 2x box #000", "not WIDTHxHEIGHT"},
        BadRow{"x.png image 0x10 box #000", "out of range"},
        BadRow{"x.png image 5000x10 box #000", "out of range"},
        BadRow{"x.png image 2x2 blob #000", "unknown shape \"blob\""},
        BadRow{"x.png image 2x2 box red", "bad colour \"red\""},
        BadRow{"x.png image 2x2 box #12345", "bad colour"},
        BadRow{"x.png image 2x2 gradient #000", "gradient needs two colours"},
        BadRow{"x.png image 2x2 box", "image needs WxH SHAPE COLOUR"},
        BadRow{"x.png image 2x2 box #000 dir=north", "dir=north"},
        BadRow{"x.png image 2x2 box #000 size=3", "unknown option size"},
        BadRow{"x.png image 2x2 box #000 label=off #fff", "after options"},
        BadRow{"x.mp3 image 2x2 box #000", "must end in .png"},
        BadRow{"x.png sound pop", "must end in .mp3, .wav or .ogg"},
        BadRow{"x_%d.png image 2x2 box #000", "has %d but no range"},
        BadRow{"x_%d.png 3..1 image 2x2 box #000", "runs backwards"},
        BadRow{"x_%d.png a..b image 2x2 box #000", "is not FIRST..LAST"},
        BadRow{"x.png 1..3 image 2x2 box #000", "has no %d"},
        BadRow{"x_%d_%d.png 1..2 image 2x2 box #000", "only a single %d"},
        BadRow{"x_%s.png 1..2 image 2x2 box #000", "only a single %d"},
        BadRow{"\"open.png image 2x2 box #000", "unterminated quote"},
        BadRow{"dir/x.png image 2x2 box #000", "must not hold a folder"},
        BadRow{"x.mp3 sound", "needs a type"}, BadRow{"x.mp3 sound quack", "unknown sound type \"quack\""},
        BadRow{"x.mp3 sound note", "needs a pitch"}, BadRow{"x.mp3 sound note H4", "bad pitch \"H4\""},
        BadRow{"x.mp3 sound pop C4", "takes no pitch"}, BadRow{"x.mp3 sound note C4 len=0", "len=0"},
        BadRow{"x.mp3 sound note C4 len=99", "len=99"},
        BadRow{"x.mp3 sound note C4 wave=kazoo", "wave=kazoo"}, BadRow{"x.mp3 music tempo=5", "tempo=5"},
        BadRow{"x.mp3 music C4", "only options"},
        BadRow{"x.plist particle smoke #fff embed", "unknown particle preset \"smoke\""},
        BadRow{"x.plist particle spray #fff", "particle needs PRESET COLOUR TEXTURE"},
        BadRow{"x.plist particle spray #fff tex.jpg", "must be embed or a .png"},
        BadRow{"x.plist particle spray #fff missing.png", "is not an image row"},
        BadRow{"x.ttf font big", "font takes no arguments"},
        BadRow{"ok.png image 4x4 box #fff", "already listed on line 2"}));

TEST(ManifestParse, EveryBadRowOfATableIsReportedInLineOrder) {
    const ParseResult r = parseManifest("stray.png image 2x2 box #000\n" // 1: before any section
                                        "# scene: S\n"                   // 2
                                        "a.png image 2x2 box #000\n"     // 3
                                        "b.png image 2x2 cube #000\n"    // 4
                                        "# scene:\n"                     // 5: header without a name
                                        "c.mp3 sound pop\n"              // 6
                                        "c.wav sound click\n"            // 7: writes c.wav again
                                        "a.png image 2x2 box #fff\n");   // 8: listed twice
    std::vector<int> lines;
    for (const auto& e : r.errors)
        lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 4, 5, 7, 8})) << r.describeErrors();
    // The names c.mp3 and c.wav differ, but both are stored as c.wav, so the clash is found by
    // output file and not by name.
    EXPECT_NE(r.describeErrors().find("manifest:7: \"c.wav\" would write c.wav, already written by line 6"),
              std::string::npos)
        << r.describeErrors();
}

TEST(ManifestParse, ParticleTextureMustBeAnImageRowEvenInAnotherSection) {
    // The texture is listed after the particle that names it, so the check can only be made once
    // every row has been read.
    const ParseResult ok = parseManifest("# scene: A\nfx.plist particle notes #fff tex.png\n# scene: B\n"
                                         "tex.png image 8x8 glow #fff label=off\n");
    EXPECT_TRUE(ok.ok()) << ok.describeErrors();
    const ParseResult sound = parseManifest("# scene: A\nfx.plist particle notes #fff tex.png\n"
                                            "tex.mp3 sound pop\n");
    ASSERT_EQ(sound.errors.size(), 1u);
    EXPECT_EQ(sound.errors[0].line, 2);
}

TEST(ManifestParse, UnreadableFileIsAnError) {
    const ParseResult r = loadManifest("/nonexistent/manifest.txt");
    ASSERT_EQ(r.errors.size(), 1u);
    // Lines count from 1, so 0 marks an error about the file as a whole.
    EXPECT_EQ(r.errors[0].line, 0);
}

struct PitchCase {
    const char* text;
    double hz; // 0: rejected
};

class ManifestPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(ManifestPitch, ParsesNoteNames) {
    // Starts at 0 so that a parse which reports success without storing a pitch fails the
    // comparison below.
    double hz = 0;
    const bool ok = parsePitch(GetParam().text, hz);
    // 0 Hz is not a pitch any note name gives, so it can serve as the mark for text that must be
    // rejected.
    if (GetParam().hz == 0) {
        EXPECT_FALSE(ok) << GetParam().text;
    } else {
        ASSERT_TRUE(ok) << GetParam().text;
        EXPECT_NEAR(hz, GetParam().hz, 0.01) << GetParam().text;
    }
}

// Expected values follow 440 * 2^(n/12), with n semitones counted from A4. F#5 has n = 9 and gives
// 739.99, Bb3 has n = -11 and gives 233.08, and A0 is four octaves down, 440 / 16 = 27.5. Lower
// case is accepted. C9 is well formed but above the accepted range; C and C# lack the octave.
INSTANTIATE_TEST_SUITE_P(Notes, ManifestPitch,
                         ::testing::Values(PitchCase{"A4", 440.0}, PitchCase{"C4", 261.63},
                                           PitchCase{"C5", 523.25}, PitchCase{"F#5", 739.99},
                                           PitchCase{"Bb3", 233.08}, PitchCase{"A0", 27.5},
                                           PitchCase{"c4", 261.63}, PitchCase{"H4", 0}, PitchCase{"C9", 0},
                                           PitchCase{"C", 0}, PitchCase{"C#", 0}, PitchCase{"C4x", 0}));

TEST(ManifestColour, ParsesHexFormsAndRejectsOthers) {
    Colour c;
    ASSERT_TRUE(parseColour("#a0b1c2", c));
    EXPECT_EQ(c, (Colour{0xa0, 0xb1, 0xc2, 255}));
    ASSERT_TRUE(parseColour("#f08", c));
    EXPECT_EQ(c, (Colour{255, 0, 0x88, 255}));
    ASSERT_TRUE(parseColour("#01020380", c));
    EXPECT_EQ(c, (Colour{1, 2, 3, 0x80}));
    // The accepted forms have 3, 6 or 8 hex digits after the #. These cases have 0, 5 or 7 digits,
    // no # at all, or letters that are not hex.
    for (const char* bad : {"", "#", "a0b1c2", "#a0b1c", "#ggg", "#a0b1c2d"})
        EXPECT_FALSE(parseColour(bad, c)) << bad;
}

TEST(ManifestColour, HueTurnsKeepBrightnessAndComeRoundFull) {
    // An alpha of 200 instead of 255 shows that the turn leaves alpha alone.
    const Colour red{255, 0, 0, 200};
    EXPECT_EQ(rotateHue(red, 120), (Colour{0, 255, 0, 200}));
    EXPECT_EQ(rotateHue(red, 240), (Colour{0, 0, 255, 200}));
    EXPECT_EQ(rotateHue(red, 360), red);
    // Negative turns wrap round: -120 lands on the same blue as 240.
    EXPECT_EQ(rotateHue(red, -120), (Colour{0, 0, 255, 200}));
    const Colour grey{90, 90, 90, 255};
    EXPECT_EQ(rotateHue(grey, 77), grey); // no hue to turn
}

} // namespace
