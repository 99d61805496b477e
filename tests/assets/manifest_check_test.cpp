/*
 * Tests the check that compares asset names in C++ source with the rows of the manifest. The
 * scanner for string literals and the pattern matcher are tried on plain strings first. The
 * fixture then writes a small source tree and parses a manifest that disagrees with it in known
 * places, and the tests compare the reported differences, in both directions, with the expected
 * ones. Line numbers are part of the expectations, so the text of the sample sources and of the
 * manifest has to keep its line layout.
 */
#include <gtest/gtest.h>

#include "assets/generator/manifest.h"
#include "assets/manifest_check/manifest_check.h"
#include "tests/assets/asset_test_support.h"

using namespace assetpack;
using namespace assettest;

namespace {

// Keeps the order of the literals, so comparing the result also checks that they are reported in
// source order.
std::vector<std::string> texts(const std::vector<CodeLiteral>& lits) {
    std::vector<std::string> out;
    for (const auto& l : lits)
        out.push_back(l.text);
    return out;
}

TEST(ManifestCheckLiterals, FindsAssetNamesAndSkipsCommentsAndOtherStrings) {
    const std::string src = "#include \"game/frame/game_layer.h\"\n"                       // 1
                            "// addSprite(\"commented_out.png\");\n"                       // 2
                            "/* \"block.png\"\n"                                           // 3
                            "   \"still_comment.mp3\" */\n"                                // 4
                            "auto a = sprite(\"btn_back.png\"); auto t = \"hello\";\n"     // 5
                            "play(\"Unicorn_Piano_Sound_%d.mp3\", key);\n"                 // 6
                            "burst(\"success (7).plist\"); font(\"Marker Felt.ttf\");\n"   // 7
                            "auto q = \"say \\\"hi\\\"\"; auto e = \"esc\\\\aped.wav\";\n" // 8
                            "auto r = R\"x(raw \"quoted\" text.png)x\";\n"                 // 9
                            "int n = 1'000; char c = '\"'; auto after = \"after.png\";\n"  // 10
                            "auto ext = name + \".png\"; auto fmt = \"%s.png\";\n"         // 11
                            "auto upper = \"photo.PNG\"; auto url = \"x.png.bak\";\n";     // 12
    const auto lits = assetLiteralsIn(src, "scene.cpp");
    // Names are expected as the compiler would see them: the doubled backslash becomes one, and
    // the raw string keeps its inner quotes. A bare extension, a pattern with nothing but %s
    // before the extension, an upper-case extension and a name ending in .bak are not expected.
    EXPECT_EQ(texts(lits), (std::vector<std::string>{"btn_back.png", "Unicorn_Piano_Sound_%d.mp3",
                                                     "success (7).plist", "Marker Felt.ttf", "esc\\aped.wav",
                                                     "raw \"quoted\" text.png", "after.png"}));
    std::vector<int> lines;
    for (const auto& l : lits)
        lines.push_back(l.line);
    EXPECT_EQ(lines, (std::vector<int>{5, 6, 7, 7, 8, 9, 10}));
    // The path is handed in by the caller and comes back unchanged with each literal; no file of
    // that name is needed.
    EXPECT_EQ(lits[0].file, fs::path("scene.cpp"));
}

// One row of the table below: a name or printf-style pattern as code writes it, a concrete file
// name, and whether the first covers the second.
struct MatchCase {
    const char* literal;
    const char* file;
    bool matches;
};

// Carries no state; it exists so that each row of the table runs as a test of its own.
class ManifestCheckMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ManifestCheckMatch, PatternsStandForNumbers) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(literalMatches(c.literal, c.file), c.matches) << c.literal << " vs " << c.file;
}

// The rows come in pairs around a rule. Letter case counts. A %d needs at least one digit and
// takes several, as in animal12, but the text after it must still fit. Dots and brackets stand for
// themselves, %s takes any text, and %% is a plain percent sign.
INSTANTIATE_TEST_SUITE_P(Cases, ManifestCheckMatch,
                         ::testing::Values(MatchCase{"btn_back.png", "btn_back.png", true},
                                           MatchCase{"btn_back.png", "btn_Back.png", false},
                                           MatchCase{"Cmp_PopBtn%d.png", "Cmp_PopBtn2.png", true},
                                           MatchCase{"Cmp_PopBtn%d.png", "Cmp_PopBtn.png", false},
                                           MatchCase{"Cmp_PopBtn%d.png", "Cmp_PopBtnX.png", false},
                                           MatchCase{"char_%d_%d.png", "char_3_4.png", true},
                                           MatchCase{"toy1_animal%d_1.png", "toy1_animal12_1.png", true},
                                           MatchCase{"toy1_animal%d_1.png", "toy1_animal12_2.png", false},
                                           MatchCase{"KYI_%02d.png", "KYI_07.png", true},
                                           MatchCase{"n_%i.mp3", "n_10.mp3", true},
                                           MatchCase{"success (%d).plist", "success (7).plist", true},
                                           MatchCase{"a.b%d.png", "aXb1.png", false}, // the dot is literal
                                           MatchCase{"x%s.png", "xanything.png", true},
                                           MatchCase{"100%%_%d.png", "100%_3.png", true}));

// GoogleTest builds a new fixture for each test, so a test may rewrite or add files without
// affecting the others.
class ManifestCheckTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // Puts a real class next to two lookalikes, so that the class search has something to
        // reject. The manifest has a section for each of the three.
        writeText(m_dir / "menus/title.h", "#pragma once\n"
                                           "class TitleScreen : public eng::Layer {\n"
                                           "  void build();\n"
                                           "};\n"
                                           "class Forward;\n" // a declaration, not a definition
                                           "enum class Mode : int { A };\n"); // not a scene class
        writeText(m_dir / "menus/title.cpp",
                  "#include \"menus/title.h\"\n"
                  "void TitleScreen::build() {\n"
                  "    add(\"title_bg.png\");\n"
                  "    add(\"title_Play.png\");\n" // typo: the row says title_play.png
                  "    for (int i = 1; i <= 3; ++i) add(eng::format(\"title_piece_%d.png\", i));\n"
                  "    play(\"tap.mp3\");\n"
                  "}\n");
        // A struct marked final, with its method defined in the body, must count as a defined
        // class just like the one in the header.
        writeText(m_dir / "play/piano.cpp",
                  "struct Piano final {\n"
                  "    void tap(int k) { play(eng::format(\"piano_%d.mp3\", k)); }\n"
                  "};\n");
        // Would show up as an unlisted name if files were scanned whatever their extension.
        writeText(m_dir / "notes.txt", "\"not_code.png\"\n"); // not a source file
    }

    Manifest manifest() const {
        ParseResult r = parseManifest("# scene: TitleScreen\n"
                                      "title_bg.png image 1024x768 gradient #fff #000\n"   // 2
                                      "title_play.png image 100x50 rounded #0f0\n"         // 3
                                      "title_piece_%d.png 1..3 image 80x40 rounded #f00\n" // 4
                                      "title_unused.png image 10x10 box #000\n"            // 5
                                      "# scene: Piano\n"
                                      "piano_%d.mp3 1..2 sound note C4\n" // 7
                                      "# scene: Forward\n"
                                      "forward_only.png image 10x10 box #000\n" // 9
                                      "# scene: Mode\n"
                                      "mode_only.png image 10x10 box #000\n" // 11
                                      "# scene: NotWrittenYet\n"
                                      "later.png image 10x10 box #000\n" // 13
                                      "# scene: shared\n"
                                      "tap.mp3 sound click\n"
                                      "shared_only.png image 10x10 box #000\n");
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a Manifest.
        EXPECT_TRUE(r.ok()) << r.describeErrors();
        // A member of a local is not moved by a plain return, so without std::move the manifest
        // would be copied.
        return std::move(r.manifest);
    }

    TempDir m_dir;
};

// Forward and Mode are named in the header but must be missing here, since the result decides
// which manifest sections are checked for unused rows.
TEST_F(ManifestCheckTree, FindsDefinedClassesOnly) {
    EXPECT_EQ(findDefinedClasses(m_dir.path()), (std::set<std::string>{"TitleScreen", "Piano"}));
}

TEST_F(ManifestCheckTree, ReportsUnlistedLiteralsAndUnusedRowsOfWrittenScenes) {
    const Manifest m = manifest();
    // One wrong letter gives two findings: title_Play.png has no row, and the row title_play.png
    // has no code that loads it.
    const CheckReport report = checkManifestAgainstSource(m, m_dir.path());
    // (a) the typo in the code
    ASSERT_EQ(report.unlisted.size(), 1u) << report.describe();
    EXPECT_EQ(report.unlisted[0].text, "title_Play.png");
    EXPECT_EQ(report.unlisted[0].line, 4);
    EXPECT_EQ(report.unlisted[0].file.filename(), "title.cpp");
    // (b) rows of TitleScreen and Piano that no code loads. Sections of classes the code does not
    // define (a forward declaration, an enum class, a scene not written yet, shared) are not checked.
    std::vector<std::string> unused;
    // Reduced to names so that the whole list, order included, is compared at once. The
    // title_piece and piano rows must be absent: the %d patterns in the code cover their families.
    for (const auto& u : report.unused)
        unused.push_back(u.name);
    EXPECT_EQ(unused, (std::vector<std::string>{"title_play.png", "title_unused.png"})) << report.describe();
    EXPECT_EQ(report.unused[1].line, 5);
    EXPECT_EQ(report.unused[1].scene, "TitleScreen");
    EXPECT_FALSE(report.ok());
    // The argument is the name under which the report shows the manifest.
    const std::string text = report.describe("manifest.txt");
    // Searches for the end of the path onwards, since the directory in front of it is a temporary
    // one.
    EXPECT_NE(text.find("title.cpp:4: \"title_Play.png\" has no row in the manifest"), std::string::npos)
        << text;
    EXPECT_NE(text.find("manifest.txt:5: \"title_unused.png\" (scene TitleScreen) is not loaded"),
              std::string::npos)
        << text;
}

TEST_F(ManifestCheckTree, PassesOnceBothSidesAgree) {
    // Replaces the file from SetUp with one that spells title_play.png as its row does and loads
    // title_unused.png too. The header stays, so TitleScreen is still a defined class and its rows
    // are still checked.
    writeText(m_dir / "menus/title.cpp",
              "void TitleScreen::build() {\n"
              "    add(\"title_bg.png\"); add(\"title_play.png\"); add(\"title_unused.png\");\n"
              "    for (int i = 1; i <= 3; ++i) add(eng::format(\"title_piece_%d.png\", i));\n"
              "    play(\"tap.mp3\");\n"
              "}\n");
    const CheckReport report = checkManifestAgainstSource(manifest(), m_dir.path());
    // Passes although shared_only.png and the rows of undefined classes are still not loaded
    // anywhere.
    EXPECT_TRUE(report.ok()) << report.describe();
}

TEST_F(ManifestCheckTree, APatternBeyondTheFamilyIsStillMatchedByItsMembers) {
    // A pattern covers the whole family, but a fixed name one past the range is unlisted.
    writeText(m_dir / "play/extra.cpp", "void f() { play(\"piano_3.mp3\"); }\n");
    const CheckReport report = checkManifestAgainstSource(manifest(), m_dir.path());
    std::vector<std::string> unlisted;
    for (const auto& l : report.unlisted)
        unlisted.push_back(l.text);
    // The misspelt title name is still there from SetUp. The expected order has menus/ before
    // play/.
    EXPECT_EQ(unlisted, (std::vector<std::string>{"title_Play.png", "piano_3.mp3"}));
}

// A directory that does not exist gives empty results and no exception, so a caller cannot tell a
// wrong path from an empty tree by these results.
TEST(ManifestCheck, MissingTreeFindsNothing) {
    EXPECT_TRUE(findAssetLiterals("/nonexistent/game").empty());
    EXPECT_TRUE(findDefinedClasses("/nonexistent/game").empty());
}

} // namespace
