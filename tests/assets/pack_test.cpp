// Checks the pack the build generated from the real manifest.

#include <gtest/gtest.h>

#include <set>

#include "assets/generator/manifest.h"
#include "assets/generator/pack.h"
#include "assets/generator/particles.h"
#include "tests/assets/asset_test_support.h"

using namespace assetpack;
using namespace assettest;

namespace {

const fs::path kPack = TUNALOO_ASSET_DIR;

// Parses the manifest anew for each test, so the pack's files are compared with the rows they came
// from. A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
// parsed manifest and an existing directory.
class BuiltPack : public ::testing::Test {
  protected:
    void SetUp() override {
        m_parsed = loadManifest(TUNALOO_ASSET_MANIFEST);
        ASSERT_TRUE(m_parsed.ok()) << m_parsed.describeErrors();
        m_entries = m_parsed.manifest.entries();
        ASSERT_TRUE(fs::is_directory(kPack)) << "the asset_pack target has not run";
    }
    // Owns the rows that m_entries point to, so it must not be replaced while the entries are in
    // use.
    ParseResult m_parsed;
    std::vector<Entry> m_entries;
};

// Returns the text of the first <string> after the key, so it suits only keys whose value is a
// string. "<absent>" stands for a missing key or value, which keeps it apart from a value that is
// present but empty.
std::string between(const std::string& text, const std::string& key) {
    const auto k = text.find("<key>" + key + "</key>");
    if (k == std::string::npos) return "<absent>";
    const auto open = text.find("<string>", k);
    const auto close = text.find("</string>", open);
    if (open == std::string::npos || close == std::string::npos) return "<absent>";
    // Both 8s are the length of "<string>", which is skipped to reach the value.
    return text.substr(open + 8, close - open - 8);
}

TEST_F(BuiltPack, EveryPictureHasTheSizeOfItsRow) {
    int pictures = 0;
    for (const Entry& e : m_entries) {
        if (e.row->kind != Kind::Image) continue;
        const auto info = pngInfo(readBytes(kPack / e.file));
        ASSERT_TRUE(info) << e.file << " is missing or not a PNG";
        EXPECT_EQ(info->width, static_cast<uint32_t>(e.row->as<ImageRecipe>().width)) << e.file;
        EXPECT_EQ(info->height, static_cast<uint32_t>(e.row->as<ImageRecipe>().height)) << e.file;
        ++pictures;
    }
    // Without a count, a loop that found no image rows would pass without checking anything.
    EXPECT_GT(pictures, 150);
}

TEST_F(BuiltPack, EverySoundIsAShortWavUnderItsStem) {
    for (const Entry& e : m_entries) {
        if (e.row->kind != Kind::Sound && e.row->kind != Kind::Music) continue;
        EXPECT_EQ(e.file, shortName(e.name) + ".wav");
        const auto w = wavInfo(readBytes(kPack / e.file));
        ASSERT_TRUE(w) << e.file << " is missing or malformed";
        EXPECT_EQ(w->channels, 1) << e.file;
        EXPECT_EQ(w->rate, 22050u) << e.file;
        EXPECT_EQ(w->bits, 16) << e.file;
        // With one channel, samples and frames are the same, so 66150 samples at 22050 a second
        // last 3 seconds.
        const double seconds = double(w->samples.size()) / w->rate;
        if (e.row->kind == Kind::Music) {
            EXPECT_GE(seconds, 3.0) << e.file;
            EXPECT_LE(seconds, 12.0) << e.file;
        } else {
            EXPECT_GE(seconds, 0.03) << e.file;
            EXPECT_LE(seconds, 3.0) << e.file;
        }
    }
}

TEST_F(BuiltPack, ParticleFilesFindTheirTextures) {
    int embedded = 0, named = 0;
    for (const Entry& e : m_entries) {
        if (e.row->kind != Kind::Particle) continue;
        const std::string text = readText(kPack / e.file);
        ASSERT_NE(text.find("<plist version=\"1.0\">"), std::string::npos) << e.file;
        const std::string data = between(text, "textureImageData");
        const std::string file = between(text, "textureFileName");
        if (e.row->as<ParticleRecipe>().embed) {
            // An embedded texture is a PNG that was gzipped and then base64-encoded, so it is
            // unpacked in the reverse order.
            EXPECT_TRUE(pngInfo(gunzipBytes(base64Decode(data)))) << e.file;
            ++embedded;
        } else {
            EXPECT_EQ(data, "<absent>") << e.file;
            // A named texture has to be a file in the pack itself, next to the particle file.
            EXPECT_TRUE(pngInfo(readBytes(kPack / file))) << e.file << " names " << file;
            ++named;
        }
    }
    EXPECT_GT(embedded, 0) << "both ways of carrying a texture are in use";
    EXPECT_GT(named, 0) << "both ways of carrying a texture are in use";
}

TEST_F(BuiltPack, FontsAreLeftToTheResolver) {
    int fonts = 0;
    for (const Entry& e : m_entries) {
        if (e.row->kind != Kind::Font) continue;
        ++fonts;
        EXPECT_TRUE(e.file.empty());
        EXPECT_FALSE(fs::exists(kPack / e.name)) << "no font is copied under another font's name";
    }
    EXPECT_EQ(fonts, 4);
}

TEST_F(BuiltPack, ListsExactlyTheFilesItWrote) {
    // Comparing sets in both directions catches a file that is missing from the list as well as
    // one that no entry accounts for. The order of the list does not matter.
    std::set<std::string> expected;
    for (const Entry& e : m_entries)
        if (!e.file.empty()) expected.insert(e.file);
    std::set<std::string> listed;
    std::istringstream in(readText(kPack / kPackListFile));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) listed.insert(line);
    EXPECT_EQ(listed, expected);
}

} // namespace
