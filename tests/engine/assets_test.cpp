/*
 * Checks how a PNG's size is read from its header bytes, and how an asset name becomes a file
 * under a root folder. The header tests build byte strings, damage them and expect no size back.
 * The lookup tests put files in a scratch folder, ask for names, then compare the returned paths
 * with what was logged, heard by the listener and kept in the missing set. Both resolve and
 * imageSize report a failed name, while find answers silently. Reports are remembered per name
 * until clearMissing, so the order of lookups inside a test matters.
 */
#include "engine/core/assets.h"

#include <array>

#include <gtest/gtest.h>

#include "tests/engine/scratch_dir.h"

namespace {

using enginetest::pngHeader;

using eng::Assets;
using eng::Size;
using enginetest::LogCapture;
using enginetest::ScratchDir;
namespace fs = std::filesystem;


// Passes the string's own size along, so zero bytes inside a header do not cut it short.
std::optional<Size> pngSize(const std::string& bytes) {
    return eng::readPngSize(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Takes the string by value, so the caller's header stays intact and calls can be nested to change
// several bytes.
std::string withByte(std::string s, size_t at, char c) {
    s[at] = c;
    return s;
}

// An expected value of nullopt means the bytes must be refused; what labels the case in a failure
// message.
struct PngCase {
    const char* what;
    std::string bytes;
    std::optional<Size> expected;
};

TEST(PngHeader, ReadsSizesAndRejectsBadHeaders) {
    const std::string ok = pngHeader(300, 200);
    // Offsets follow the PNG layout: signature in bytes 0-7, chunk length in 8-11, chunk type in
    // 12-15, width in 16-19, height in 20-23. So a cut to 23 bytes loses the last height byte, and
    // writing 12 at offset 11 turns the length 13 into 12. The size 0x1234 by 0x0102 has unequal
    // bytes, so reading in the wrong byte order gives another number. A side of 32768 passes and
    // 32769 does not. Literals holding zero bytes need an explicit length, or the string would end
    // at the first zero.
    const std::vector<PngCase> cases = {
        {"valid", ok, Size(300, 200)},
        {"valid with more data", ok + std::string("\0\0\0\0IDAT", 8), Size(300, 200)},
        {"one by one", pngHeader(1, 1), Size(1, 1)},
        {"largest allowed", pngHeader(32768, 32768), Size(32768, 32768)},
        {"big-endian wide", pngHeader(0x1234, 0x0102), Size(0x1234, 0x0102)},
        {"empty", "", std::nullopt},
        {"signature only", ok.substr(0, 8), std::nullopt},
        {"cut before height", ok.substr(0, 23), std::nullopt},
        {"cut inside IHDR data", ok.substr(0, ok.size() - 1), std::nullopt},
        {"bad first byte", withByte(ok, 0, 0x08), std::nullopt},
        {"bad letter", withByte(ok, 1, 'Q'), std::nullopt},
        {"line ending mangled", withByte(ok, 4, '\n'), std::nullopt},
        {"last signature byte", withByte(ok, 7, 0), std::nullopt},
        {"zero width", pngHeader(0, 10), std::nullopt},
        {"zero height", pngHeader(10, 0), std::nullopt},
        {"too wide", pngHeader(32769, 10), std::nullopt},
        {"too high", pngHeader(10, 32769), std::nullopt},
        {"huge", pngHeader(0xffffffffu, 0xffffffffu), std::nullopt},
        {"IHDR length 12", withByte(ok, 11, 12), std::nullopt},
        {"IHDR length huge", withByte(ok, 8, 0x7f), std::nullopt},
        {"chunk type IHDX", withByte(ok, 15, 'X'), std::nullopt},
        {"chunk type lower case", withByte(ok, 12, 'i'), std::nullopt},
        {"IDAT first", withByte(withByte(withByte(withByte(ok, 12, 'I'), 13, 'D'), 14, 'A'), 15, 'T'),
         std::nullopt},
        {"a JPEG",
         std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                     32),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pngSize(c.bytes), c.expected) << c.what;
    // With no bytes there may be no pointer either, so the length has to be checked before
    // anything is read.
    EXPECT_EQ(eng::readPngSize(nullptr, 0), std::nullopt);
}

// The file version must give nullopt, not an error, for a file cut at 20 bytes (just before the
// height), an absent file and a path that is a folder.
TEST(PngHeader, ReadsFromFiles) {
    ScratchDir dir;
    EXPECT_EQ(eng::readPngSizeFile(dir.write("a.png", pngHeader(64, 48))), Size(64, 48));
    EXPECT_EQ(eng::readPngSizeFile(dir.write("short.png", pngHeader(64, 48).substr(0, 20))), std::nullopt);
    EXPECT_EQ(eng::readPngSizeFile(dir / "absent.png"), std::nullopt);
    EXPECT_EQ(eng::readPngSizeFile(dir.path()), std::nullopt);
}

// The asset root sits one level below the scratch folder, which leaves room for tests to place
// files outside the root. The listener appends to m_heard, so its size is the number of reports
// and its order is the order in which they came.
class AssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_assets.setRoot(m_dir / "assets");
        fs::create_directories(m_dir / "assets");
        m_assets.setMissingListener([this](const std::string& name) { m_heard.push_back(name); });
    }
    // Writes below the asset root and returns the full path, ready to compare with what resolve
    // gives. The one-byte default content is enough where just the file's presence counts.
    fs::path put(const std::string& name, const std::string& bytes = "x") {
        return m_dir.write("assets/" + name, bytes);
    }

    ScratchDir m_dir;
    Assets m_assets;
    std::vector<std::string> m_heard;
};

// One lookup: the files that exist, the name asked for, and the file that should answer.
struct SoundCase {
    std::vector<std::string> present;
    std::string asked;
    std::optional<std::string> found; // file name under the root, or missing
};

TEST_F(AssetsTest, SoundsFallBackToWavThenOgg) {
    const std::vector<SoundCase> cases = {
        {{"pop.mp3"}, "pop.mp3", "pop.mp3"},
        {{"pop.wav"}, "pop.mp3", "pop.wav"},
        {{"pop.ogg"}, "pop.mp3", "pop.ogg"},
        {{"pop.wav", "pop.ogg"}, "pop.mp3", "pop.wav"},
        {{"pop.mp3", "pop.wav", "pop.ogg"}, "pop.mp3", "pop.mp3"},
        {{"pop.ogg"}, "pop.wav", "pop.ogg"},
        {{"pop.mp3"}, "pop.wav", std::nullopt}, // mp3 is never a stand-in
        {{"pop.wav"}, "pop.ogg", "pop.wav"},
        {{"sfx/pop_13.wav"}, "sfx/pop_13.mp3", "sfx/pop_13.wav"},
        {{"Unicorn_Piano_Sound_1.ogg"}, "Unicorn_Piano_Sound_1.mp3", "Unicorn_Piano_Sound_1.ogg"},
        {{"pop.wav"}, "pop.MP3", "pop.wav"},
        {{"a.b.wav"}, "a.b.mp3", "a.b.wav"},
        {{"pop.wav"}, "pop.png", std::nullopt}, // images have no stand-ins
        {{"pop.wav"}, "pop", std::nullopt},
        {{"other.wav"}, "pop.mp3", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh folder and a fresh Assets per case keep files and missing names of one case from
        // deciding the next.
        ScratchDir dir;
        Assets a;
        a.setRoot(dir.path());
        for (const auto& f : c.present)
            dir.write(f, "RIFF");
        LogCapture log;
        auto got = a.resolve(c.asked);
        if (c.found) {
            // Has to be an ASSERT, because the next check dereferences got.
            ASSERT_TRUE(got.has_value()) << c.asked;
            EXPECT_EQ(*got, dir / *c.found) << c.asked;
            EXPECT_EQ(a.missingCount(), 0) << c.asked;
        } else {
            // The message may dereference got, since gtest builds it just when the check fails,
            // which is when got holds a path.
            EXPECT_FALSE(got.has_value()) << c.asked << " found " << got->string();
            EXPECT_EQ(a.missing(), std::set<std::string>{c.asked});
        }
        // Run after resolve, this also shows that a recorded miss does not change what find
        // returns.
        EXPECT_EQ(a.find(c.asked), got) << c.asked;
    }
}

// Existence alone is not enough for a match: a folder called pop.mp3 is passed over and the search
// goes on to pop.wav, while a folder called bg.png leaves nothing to return.
TEST_F(AssetsTest, FolderNamedLikeAnAssetIsNotOne) {
    fs::create_directories(m_dir / "assets" / "pop.mp3");
    put("pop.wav");
    EXPECT_EQ(m_assets.resolve("pop.mp3"), m_dir / "assets" / "pop.wav");
    fs::create_directories(m_dir / "assets" / "bg.png");
    EXPECT_EQ(m_assets.resolve("bg.png"), std::nullopt);
}

TEST_F(AssetsTest, FontsUseTheFileThenTheDefaultWithOneNotice) {
    // The default font lies outside the asset root, so it is used by its own path and not looked
    // up as an asset name.
    const auto fallback = m_dir.write("fonts/Default.ttf", "ttf");
    m_assets.setDefaultFont(fallback);
    const auto own = put("Marker Felt.ttf", "ttf");

    LogCapture log;
    EXPECT_EQ(m_assets.resolve("Marker Felt.ttf"), own);
    EXPECT_EQ(log.count(), 0u);

    EXPECT_EQ(m_assets.resolve("Chalkboard.ttf"), fallback);
    EXPECT_EQ(m_assets.resolve("Chalkboard.ttf"), fallback);
    EXPECT_EQ(log.count(), 1u); // one notice per font name
    EXPECT_EQ(m_assets.resolve("Other.ttf"), fallback);
    EXPECT_EQ(log.count(), 2u);
    EXPECT_EQ(m_assets.missingCount(), 0); // a font with a stand-in is not missing
    EXPECT_TRUE(m_heard.empty());
    EXPECT_EQ(m_assets.find("Chalkboard.ttf"), fallback);
}

// Covers both ways to have no usable default: a path to a file that does not exist, and an empty
// path. The second half asks for a new name because Chalkboard.ttf is already recorded; the count
// of 2 shows that changing the default keeps earlier misses.
TEST_F(AssetsTest, FontWithoutAnyDefaultIsMissing) {
    m_assets.setDefaultFont(m_dir / "no-such-font.ttf");
    EXPECT_EQ(m_assets.resolve("Chalkboard.ttf"), std::nullopt);
    EXPECT_EQ(m_heard, std::vector<std::string>{"Chalkboard.ttf"});
    m_assets.setDefaultFont({});
    EXPECT_EQ(m_assets.resolve("Other.ttf"), std::nullopt);
    EXPECT_EQ(m_assets.missingCount(), 2);
}

TEST(AssetsDefaults, StartWithTheBuildsDefaultFont) {
    Assets a;
    ASSERT_FALSE(a.defaultFont().empty());
    // The path is set by default, but the font itself may not be on the machine running the test,
    // so its absence skips the test and does not fail it.
    if (!fs::exists(a.defaultFont())) GTEST_SKIP() << a.defaultFont() << " is not installed";
    ScratchDir dir;
    a.setRoot(dir.path());
    LogCapture log;
    EXPECT_EQ(a.resolve("Chalkboard.ttf"), a.defaultFont());
    EXPECT_EQ(a.missingCount(), 0);
}

// Five requests concerning gone.png, through three different methods, must share one report. With
// gone.mp3 that makes two reports and two log entries.
TEST_F(AssetsTest, MissingIsReportedOncePerName) {
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_assets.resolve("gone.png"), std::nullopt);
    EXPECT_EQ(m_assets.imageSize("gone.png"), std::nullopt);
    EXPECT_EQ(m_assets.resolve("gone.mp3"), std::nullopt);
    m_assets.reportMissing("gone.png");

    // The listener sees names in the order they were first missed, whereas missing() is a sorted
    // set, so gone.mp3 comes first there.
    EXPECT_EQ(m_heard, (std::vector<std::string>{"gone.png", "gone.mp3"}));
    EXPECT_EQ(log.count(), 2u);
    EXPECT_EQ(m_assets.missing(), (std::set<std::string>{"gone.mp3", "gone.png"}));
    EXPECT_EQ(m_assets.missingCount(), 2);

    m_assets.clearMissing();
    EXPECT_EQ(m_assets.missingCount(), 0);
    m_assets.resolve("gone.png"); // a fresh start reports it again
    EXPECT_EQ(m_heard.size(), 3u);
}

TEST_F(AssetsTest, FindNeverReports) {
    LogCapture log;
    EXPECT_EQ(m_assets.find("gone.png"), std::nullopt);
    // A name that is refused outright stays as silent here as one that is merely absent.
    EXPECT_EQ(m_assets.find("../gone.png"), std::nullopt);
    EXPECT_EQ(m_assets.missingCount(), 0);
    EXPECT_TRUE(m_heard.empty());
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(AssetsTest, StrictModeRecordsFailures) {
    m_assets.resolve("early.png");
    m_assets.setStrict(true);
    m_assets.resolve("late.png");
    // This name was already reported before strict mode began, so its second miss brings no new
    // report, yet it must still appear among the failures.
    m_assets.resolve("early.png");
    put("here.png", pngHeader(2, 2));
    m_assets.resolve("here.png");
    EXPECT_EQ(m_assets.failures(), (std::set<std::string>{"early.png", "late.png"}));
    // Clears the failures along with the missing names.
    m_assets.clearMissing();
    EXPECT_TRUE(m_assets.failures().empty());
}

TEST_F(AssetsTest, NamesLeavingTheAssetFolderAreRefused) {
    // Real files outside the root that a careless resolver would hand out.
    const auto outside = m_dir.write("secret.png", pngHeader(5, 5));
    m_dir.write("secret.wav", "RIFF");
    const auto inside = put("inside.png", pngHeader(5, 5));
    put("sub/x.png");
    // The name with a zero byte is 15 characters long: 10 for inside.png, the zero, and 4 for the
    // rest. Without that length the literal would shrink to inside.png, a real file, and the case
    // would test nothing.
    const std::vector<std::string> names = {
        "../secret.png",
        "sub/../../secret.png",
        "../secret.mp3",
        "..",
        "sub/../x.png", // stays inside, but ".." is refused outright
        outside.string(),
        inside.string(), // absolute, even when it points into the root
        std::string("inside.png\0../x", 15),
        "",
    };
    LogCapture log;
    for (const auto& name : names) {
        EXPECT_EQ(m_assets.resolve(name), std::nullopt) << name;
        EXPECT_EQ(m_assets.find(name), std::nullopt) << name;
        EXPECT_EQ(m_assets.imageSize(name), std::nullopt) << name;
        EXPECT_TRUE(m_assets.missing().count(name)) << name;
    }
    // Each name went through resolve and imageSize, both of which report, so nine names giving
    // nine reports again shows one report per name.
    EXPECT_EQ(m_heard.size(), names.size());
    EXPECT_EQ(m_assets.resolve("sub/x.png"), m_dir / "assets" / "sub" / "x.png");
    // The "./" is accepted and kept in the result. Paths compare element by element, so a
    // normalized path would not equal this one.
    EXPECT_EQ(m_assets.resolve("./inside.png"), m_dir / "assets" / "./inside.png");
}

TEST_F(AssetsTest, ImageSizeIsReadOnceAndCached) {
    put("bg.png", pngHeader(1024, 768));
    EXPECT_EQ(m_assets.imageSize("bg.png"), Size(1024, 768));
    // Replaces the file behind the cache, so the next size tells whether the file was read again.
    put("bg.png", pngHeader(10, 10));
    EXPECT_EQ(m_assets.imageSize("bg.png"), Size(1024, 768)); // cached
    m_assets.clearCache();
    EXPECT_EQ(m_assets.imageSize("bg.png"), Size(10, 10));

    // A new root is a new set of files.
    ScratchDir other;
    other.write("bg.png", pngHeader(3, 4));
    // Changing the root has to drop cached sizes, or the 10 by 10 stored under the same name would
    // come back.
    m_assets.setRoot(other.path());
    EXPECT_EQ(m_assets.imageSize("bg.png"), Size(3, 4));
}

// The file exists, so the failure comes from its content. That failure is recorded like a missing
// file, and asking again does not report it twice.
TEST_F(AssetsTest, UnreadableImageCountsAsMissingOnce) {
    put("broken.png", "this is no png at all, but long enough to be read");
    LogCapture log;
    EXPECT_EQ(m_assets.imageSize("broken.png"), std::nullopt);
    EXPECT_EQ(m_assets.imageSize("broken.png"), std::nullopt);
    EXPECT_EQ(m_heard, std::vector<std::string>{"broken.png"});
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(m_assets.resolve("broken.png").has_value()); // the file itself is there
}

} // namespace
