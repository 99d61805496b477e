/*
 * Tests a typed key-value store at two levels. The format tests turn a map of values into text and
 * parse it back in memory, including hand-written and damaged input. The store tests bind a store
 * to a path in a scratch folder, set values, flush, and open the path with a second store, so that
 * what they compare came from disk and not from memory. Where log output matters, the capture is
 * created just before the step under test, because the number of lines is part of the expected
 * behaviour.
 */
#include "engine/core/store.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "tests/engine/scratch_dir.h"

namespace {

using eng::KeyValueStore;
using Values = std::map<std::string, KeyValueStore::Value>;
using enginetest::LogCapture;
using enginetest::ScratchDir;
namespace fs = std::filesystem;

// Copies the representation so floats can be compared exactly: == calls 0.0f and -0.0f equal.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The inverse of bits(), used to make floats from arbitrary 32-bit patterns.
float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Lists names only and does not descend into subfolders. The order is unspecified, so a caller
// expecting several names has to sort them.
std::vector<fs::path> dirEntries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename());
    return out;
}

// Keys and texts that break naive line- or space-separated formats.
const std::vector<std::string> kOddTexts = {
    "",
    " ",
    "two words",
    "  leading and trailing  ",
    "line\nbreak",
    "\n",
    "crlf\r\n",
    "tab\there",
    "back\\slash",
    "\\",
    "\\s\\n not escapes",
    "unicode \xE2\x9C\x93 \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC",
    std::string("nul\0inside", 10),
    "\x01\x02\x1f\x7f\x80\xfe\xff",
    "end 0",
    "tunaloo-store 1",
    "s k v",
};

TEST(StoreFormat, RoundTripsEveryTypeWithOddKeysAndValues) {
    Values values;
    int n = 0;
    // Each text is used as a value and as a key, and adds a bool under a numbered key: 17 texts
    // make 51 entries.
    for (const auto& text : kOddTexts) {
        values["s:" + text] = text;
        values[text] = std::string("value of ") + text; // the odd text as a key
        values["b" + std::to_string(n)] = (n % 2 == 0);
        ++n;
    }
    // The explicit int32_t picks the integer alternative of the value type.
    values["i:min"] = int32_t{INT32_MIN};
    values["i:max"] = int32_t{INT32_MAX};
    values["i:zero"] = int32_t{0};
    values["i:neg"] = int32_t{-1};
    values["f:tenth"] = 0.1f;
    // The map comparison below cannot notice a lost minus sign, since -0.0f == 0.0f; the
    // bit-for-bit test covers that.
    values["f:negzero"] = -0.0f;

    const std::string text = KeyValueStore::serialize(values);
    Values back;
    std::string error;
    ASSERT_TRUE(KeyValueStore::parse(text, back, &error)) << error;
    // Compares the held type as well as the value, so an int that came back as a float would fail.
    EXPECT_EQ(back, values);

    // Every entry stays on one line: header, one line per key, end line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size()) + 2);
}

TEST(StoreFormat, FloatsRoundTripBitForBit) {
    std::vector<float> floats = {0.1f,
                                 1.0f / 3.0f,
                                 -0.0f,
                                 0.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::epsilon(),
                                 16777216.0f,
                                 3.14159265f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // Plus a few thousand arbitrary bit patterns (NaNs aside, checked below).
    eng::Random rng(7);
    // The seed is fixed, so a failure can be repeated. A NaN pattern is dropped and another one
    // drawn until there are 5000 floats.
    while (floats.size() < 5000) {
        float f = fromBits(static_cast<uint32_t>(rng.next()));
        if (!std::isnan(f)) floats.push_back(f);
    }
    Values values;
    for (size_t i = 0; i < floats.size(); ++i)
        values["f" + std::to_string(i)] = floats[i];
    Values back;
    ASSERT_TRUE(KeyValueStore::parse(KeyValueStore::serialize(values), back));
    // Checked before the loop because back[key] inserts an entry when the key is missing.
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < floats.size(); ++i) {
        const auto key = "f" + std::to_string(i);
        // Must come before std::get, which throws when another type is held.
        ASSERT_TRUE(std::holds_alternative<float>(back[key])) << key;
        EXPECT_EQ(bits(std::get<float>(back[key])), bits(floats[i])) << floats[i];
    }

    Values nan = {{"nan", std::numeric_limits<float>::quiet_NaN()}};
    ASSERT_TRUE(KeyValueStore::parse(KeyValueStore::serialize(nan), back));
    EXPECT_TRUE(std::isnan(std::get<float>(back["nan"])));
}

TEST(StoreFormat, ReadsTheDocumentedLayout) {
    // Written by hand, so the format itself is pinned, not just serialise/parse agreeing.
    const std::string text = "tunaloo-store 1\n"
                             "b banner_pos_top 1\n"
                             "f scaleRate 0.75\n"
                             "i coins -12\n"
                             "s PackageNameZumbo com/example/app\n"
                             "s odd\\skey a\\\\b\\nc\\x00\\t\n"
                             "s  \n"
                             "end 6\n";
    Values values;
    std::string error;
    ASSERT_TRUE(KeyValueStore::parse(text, values, &error)) << error;
    // Spaces separate fields, so a space inside a key is written as \s. The line with two spaces
    // after the type is an empty key with an empty value. The escaped text decodes to seven bytes,
    // and the explicit length is needed because one of them is NUL.
    Values expected = {{"banner_pos_top", true},
                       {"scaleRate", 0.75f},
                       {"coins", int32_t{-12}},
                       {"PackageNameZumbo", std::string("com/example/app")},
                       {"odd key", std::string("a\\b\nc\0\t", 7)},
                       {"", std::string()}};
    EXPECT_EQ(values, expected);
    // The map still holds the six entries from above, so this also shows that a successful parse
    // replaces the old contents.
    EXPECT_TRUE(KeyValueStore::parse("tunaloo-store 1\nend 0\n", values));
    EXPECT_TRUE(values.empty());
}

// One named input, used for parser text and for file contents. The text is a std::string so that
// it can hold NUL bytes.
struct BadInput {
    const char* what;
    std::string text;
};

TEST(StoreFormat, RejectsMalformedInputAndLeavesOutputEmpty) {
    // A correct header. The cases from the unknown type to the duplicate key also have a matching
    // end count, so the entry line itself must be the reason for the rejection.
    const std::string head = "tunaloo-store 1\n";
    // The number cases sit just past the limits: 2147483648 is INT32_MAX + 1, -2147483649 is
    // INT32_MIN - 1, and 1e40 is above the largest float, about 3.4e38. The duplicate key declares
    // two entries for its two lines, so the count cannot be what fails.
    const std::vector<BadInput> cases = {
        {"empty", ""},
        {"header without newline", "tunaloo-store 1"},
        {"header only", head},
        {"wrong magic", "tunaloo-stor 1\nend 0\n"},
        {"unknown version", "tunaloo-store 2\nend 0\n"},
        {"version zero", "tunaloo-store 0\nend 0\n"},
        {"bad version", "tunaloo-store one\nend 0\n"},
        {"version with junk", "tunaloo-store 1 \nend 0\n"},
        {"missing end line", head + "i a 1\n"},
        {"last line unterminated", head + "i a 1\nend 1"},
        {"end count too high", head + "i a 1\nend 2\n"},
        {"end count too low", head + "i a 1\nend 0\n"},
        {"bad end count", head + "end x\n"},
        {"data after end", head + "end 0\ni a 1\n"},
        {"unknown type", head + "q a 1\nend 1\n"},
        {"long type", head + "ii a 1\nend 1\n"},
        {"no value field", head + "i a\nend 1\n"},
        {"extra field", head + "s a b c\nend 1\n"},
        {"bool 2", head + "b a 2\nend 1\n"},
        {"bool word", head + "b a true\nend 1\n"},
        {"empty int", head + "i a \nend 1\n"},
        {"int junk", head + "i a 12x\nend 1\n"},
        {"int plus", head + "i a +1\nend 1\n"},
        {"int overflow", head + "i a 2147483648\nend 1\n"},
        {"int underflow", head + "i a -2147483649\nend 1\n"},
        {"float junk", head + "f a 1.5.5\nend 1\n"},
        {"float overflow", head + "f a 1e40\nend 1\n"},
        {"empty float", head + "f a \nend 1\n"},
        {"unknown escape", head + "s a bad\\q\nend 1\n"},
        {"trailing backslash", head + "s a bad\\\nend 1\n"},
        {"short hex escape", head + "s a \\x4\nend 1\n"},
        {"bad hex escape", head + "s a \\xg0\nend 1\n"},
        {"bad escape in key", head + "s k\\ v\nend 1\n"},
        {"raw control byte", head + "s a x\ty\nend 1\n"},
        {"crlf line", head + "s a v\r\nend 1\n"},
        {"duplicate key", head + "i a 1\ni a 2\nend 2\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto& c : cases) {
        // A leftover entry tells an output that was emptied from one that was merely not touched.
        Values out = {{"stale", true}};
        std::string error;
        EXPECT_FALSE(KeyValueStore::parse(c.text, out, &error)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(StoreFormat, EveryTruncationIsRejected) {
    const Values values = {{"a", true}, {"bb", int32_t{123456}}, {"ccc", 2.5f}, {"d", std::string("x y")}};
    const std::string text = KeyValueStore::serialize(values);
    // Stops one short of the full text. The longest cut lacks just the final newline and must fail
    // too, since an unterminated "end 1" could be the start of "end 12".
    for (size_t len = 0; len < text.size(); ++len) {
        Values out;
        EXPECT_FALSE(KeyValueStore::parse(text.substr(0, len), out)) << "cut at " << len;
        EXPECT_TRUE(out.empty());
    }
}

TEST(Store, MissingFileIsAFreshStoreWithoutNoise) {
    ScratchDir dir;
    LogCapture log;
    KeyValueStore s;
    // Neither the folder nor the file exists. The path is still remembered.
    s.open(dir / "nope" / "prefs.txt");
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(s.path(), dir / "nope" / "prefs.txt");
    // A first start is normal, so unlike a damaged file it logs nothing.
    EXPECT_EQ(log.count(), 0u);
}

TEST(Store, UnusableFilesLoadEmptyWithOneLogLine) {
    const std::string valid = KeyValueStore::serialize({{"a", int32_t{1}}, {"b", std::string("two")}});
    // The truncated case loses the last three bytes of "end 2" and its newline, which leaves a
    // bare "end" without a count.
    const std::vector<BadInput> files = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() - 3)},
        {"corrupt line", "tunaloo-store 1\ni a one\nend 1\n"},
        {"binary", std::string("\0\xff\x13\x37garbage\0\n\n", 14)},
        {"unknown version", "tunaloo-store 9\nend 0\n"},
    };
    for (const auto& f : files) {
        ScratchDir dir;
        const auto file = dir.write("prefs.txt", f.text);
        KeyValueStore s;
        // Open has to drop this value even though loading the file fails.
        s.hostSet("left over", true);
        LogCapture log;
        s.open(file);
        EXPECT_TRUE(s.values().empty()) << f.what;
        EXPECT_EQ(log.count(), 1u) << f.what;
        // Still usable: the next flush replaces the bad file with a good one.
        s.setInt("a", 5);
        EXPECT_TRUE(s.flush()) << f.what;
        KeyValueStore again;
        // A second store proves that the value reached the file, not just the memory of the first.
        again.open(file);
        EXPECT_EQ(again.getInt("a"), 5) << f.what;
    }
}

TEST(Store, FolderInPlaceOfTheFileLoadsEmptyWithOneLogLine) {
    ScratchDir dir;
    fs::create_directories(dir / "prefs.txt");
    LogCapture log;
    KeyValueStore s;
    s.open(dir / "prefs.txt");
    EXPECT_TRUE(s.values().empty());
    // Something exists at the path but cannot be read as a file, so it is reported, unlike a
    // missing file.
    EXPECT_EQ(log.count(), 1u);
}

TEST(Store, UnreadableFileLoadsEmptyWithOneLogLine) {
    // Permission bits do not hold root back, so the read would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    ScratchDir dir;
    const auto file = dir.write("prefs.txt", KeyValueStore::serialize({{"a", true}}));
    fs::permissions(file, fs::perms::none);
    LogCapture log;
    KeyValueStore s;
    s.open(file);
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(log.count(), 1u);
}

TEST(Store, FlushWritesAFileThatReopensToTheSameValues) {
    ScratchDir dir;
    const auto file = dir / "deep" / "er" / "prefs.txt"; // folders made on demand
    KeyValueStore s;
    s.open(file);
    for (const auto& text : kOddTexts)
        s.setString(text, text);
    s.setBool("rectads", true);
    s.setFloat("scaleRate", 0.8f);
    s.setInt("coins", -7);
    ASSERT_TRUE(s.flush());

    // Parses the raw bytes before reopening, so a fault in writing can be told from a fault in
    // loading.
    Values parsed;
    std::string error;
    ASSERT_TRUE(KeyValueStore::parse(enginetest::readFile(file), parsed, &error)) << error;
    EXPECT_EQ(parsed, s.values());

    KeyValueStore again;
    again.open(file);
    EXPECT_EQ(again.values(), s.values());
    // Exact equality is right here because floats survive the text form without rounding.
    EXPECT_EQ(again.getFloat("scaleRate"), 0.8f);
    // Nothing but the store itself is left in the folder.
    EXPECT_EQ(dirEntries(file.parent_path()), std::vector<fs::path>{"prefs.txt"});
}

TEST(Store, FlushReplacesTheOldContentsWhole) {
    ScratchDir dir;
    const auto file = dir / "prefs.txt";
    KeyValueStore s;
    s.open(file);
    // Much longer than its replacement. Overwriting in place without truncating would leave old
    // bytes after the end line, and the parser rejects data there.
    s.setString("long", std::string(10000, 'x'));
    ASSERT_TRUE(s.flush());
    s.reset();
    s.open(file);
    // A host write is saved by flush just like one made through a setter.
    s.hostSet("long", std::string("short"));
    ASSERT_TRUE(s.flush());
    KeyValueStore again;
    again.open(file);
    EXPECT_EQ(again.values(), (Values{{"long", std::string("short")}}));
}

TEST(Store, LeftoverTempFileFromACrashDoesNotBreakLoading) {
    ScratchDir dir;
    const auto file = dir / "prefs.txt";
    dir.write("prefs.txt", KeyValueStore::serialize({{"CLASSNAME", std::string("MainScreen")}}));
    // A crash between writing the temp file and renaming it leaves a half-written sibling.
    const std::string half = KeyValueStore::serialize({{"CLASSNAME", std::string("Other")}}).substr(0, 20);
    // Two styles of sibling name, one with a suffix and one without. Loading has to read neither,
    // and the flush below has to work with both present.
    dir.write(".prefs.txt.tmp.AbC123", half);
    dir.write("prefs.txt.tmp", half);

    LogCapture log;
    KeyValueStore s;
    s.open(file);
    EXPECT_EQ(s.getString("CLASSNAME"), "MainScreen");
    EXPECT_EQ(log.count(), 0u);

    s.setString("CLASSNAME", "Piano");
    ASSERT_TRUE(s.flush());
    KeyValueStore again;
    again.open(file);
    EXPECT_EQ(again.getString("CLASSNAME"), "Piano");
}

TEST(Store, FlushThatCannotWriteFailsCleanly) {
    ScratchDir dir;
    // A regular file used as a parent folder, which makes creating the folders below it fail.
    dir.write("plain-file", "not a folder");
    struct Case {
        const char* what;
        fs::path file;
    };
    const std::vector<Case> cases = {
        {"folder cannot be created", dir / "plain-file" / "sub" / "prefs.txt"},
        {"target is a folder", dir / "taken"},
    };
    // A file cannot be renamed over a folder, and the entry inside also keeps the target from
    // being removed as an empty folder.
    fs::create_directories(dir / "taken" / "inside");
    for (const auto& c : cases) {
        KeyValueStore s;
        s.open(c.file);
        s.setInt("a", 1);
        // Created after open(), because opening a folder already logs a line and would satisfy the
        // count without the flush.
        LogCapture log;
        EXPECT_FALSE(s.flush()) << c.what;
        EXPECT_GE(log.count(), 1u) << c.what;
        EXPECT_EQ(s.getInt("a"), 1) << c.what; // the values stay for a later try
    }
    // No temp files left behind by the failed attempts.
    auto entries = dirEntries(dir.path());
    // Directory order is unspecified, so sort before comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<fs::path>{"plain-file", "taken"}));
}

TEST(Store, FlushIntoReadOnlyFolderFailsCleanly) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ScratchDir dir;
    fs::create_directories(dir / "ro");
    // The folder can still be listed and entered, but no file can be created in it.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    KeyValueStore s;
    s.open(dir / "ro" / "prefs.txt");
    s.setInt("a", 1);
    LogCapture log;
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(log.count(), 1u);
}

TEST(Store, MissingKeysReadTheDefaults) {
    KeyValueStore s;
    EXPECT_FALSE(s.getBool("k"));
    EXPECT_EQ(s.getInt("k"), 0);
    EXPECT_EQ(s.getFloat("k"), 0.0f);
    EXPECT_EQ(s.getString("k"), "");
    EXPECT_TRUE(s.getBool("k", true));
    EXPECT_EQ(s.getInt("k", 9), 9);
    EXPECT_EQ(s.getFloat("k", 2.5f), 2.5f);
    EXPECT_EQ(s.getString("k", "d"), "d");
    // Reading with a default does not create the key.
    EXPECT_FALSE(s.has("k"));
}

TEST(Store, ReadingAnotherTypeGivesTheDefault) {
    KeyValueStore s;
    s.hostSet("b", true);
    s.hostSet("i", int32_t{42});
    s.hostSet("f", 1.5f);
    s.hostSet("s", std::string("1"));

    // The defaults are values a conversion could not give: true read as a number would be 1, not
    // -1.
    EXPECT_EQ(s.getInt("b", -1), -1);
    EXPECT_EQ(s.getFloat("b", -1), -1);
    EXPECT_EQ(s.getString("b", "d"), "d");

    // Asked with both defaults, because a single one could match a converted 42 by chance.
    EXPECT_FALSE(s.getBool("i", false));
    EXPECT_TRUE(s.getBool("i", true));
    EXPECT_EQ(s.getString("i", "d"), "d");
    EXPECT_EQ(s.getFloat("i", -1), 42.0f); // the one conversion: int read as float

    // Truncating 1.5 would give 1, so -1 shows that the default was used.
    EXPECT_EQ(s.getInt("f", -1), -1);
    EXPECT_TRUE(s.getBool("f", true));
    EXPECT_EQ(s.getString("f", "d"), "d");

    // The text "1" would parse as a number or as true, so these show that strings are not
    // interpreted.
    EXPECT_EQ(s.getInt("s", -1), -1);
    EXPECT_EQ(s.getFloat("s", -1), -1);
    EXPECT_TRUE(s.getBool("s", true));
    EXPECT_FALSE(s.getBool("s", false));
}

TEST(Store, SettersNotifyTheListenerAndHostWritesDoNot) {
    std::vector<KeyValueStore::WriteEvent> events;
    KeyValueStore s;
    s.setWriteListener([&](const KeyValueStore::WriteEvent& e) { events.push_back(e); });
    s.setBool("rectads", false);
    s.hostSet("scaleRate", 0.9f);
    s.setString("CLASSNAME", "Piano");
    s.setInt("n", 3);
    s.setFloat("f", 0.25f);
    EXPECT_TRUE(s.flush()); // not bound to a file: nothing to write, still a flush

    // Four setters and one flush; the host write is missing from the list. The size is asserted
    // first because the lines below index up to 4.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_FALSE(events[0].flush);
    EXPECT_EQ(events[0].key, "rectads");
    // Building a Value makes the comparison cover the reported type too.
    EXPECT_EQ(events[0].value, KeyValueStore::Value(false));
    EXPECT_EQ(events[1].key, "CLASSNAME");
    EXPECT_EQ(events[1].value, KeyValueStore::Value(std::string("Piano")));
    EXPECT_EQ(events[2].value, KeyValueStore::Value(int32_t{3}));
    EXPECT_EQ(events[3].value, KeyValueStore::Value(0.25f));
    EXPECT_TRUE(events[4].flush);
    EXPECT_EQ(s.getFloat("scaleRate"), 0.9f); // the host write is kept, just not reported
}

TEST(Store, OverwritingAKeyChangesItsType) {
    KeyValueStore s;
    s.setInt("k", 1);
    s.setString("k", "text");
    EXPECT_EQ(s.getInt("k", -1), -1);
    EXPECT_EQ(s.getString("k"), "text");
    // The type is not part of the key, so the string replaces the int instead of standing beside
    // it.
    EXPECT_EQ(s.values().size(), 1u);
}

TEST(Store, OpenAndResetStartFromNothing) {
    ScratchDir dir;
    const auto a = dir.write("a.txt", KeyValueStore::serialize({{"only-a", true}}));
    const auto b = dir.write("b.txt", KeyValueStore::serialize({{"only-b", true}}));
    KeyValueStore s;
    s.open(a);
    // Opening another file replaces the values; it does not merge them.
    s.open(b);
    EXPECT_FALSE(s.has("only-a"));
    EXPECT_TRUE(s.getBool("only-b"));

    s.reset();
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(s.path().empty());
    s.setBool("after-reset", true);
    // With no path bound, flush still reports success, so the check has to look at the old file
    // itself.
    EXPECT_TRUE(s.flush());
    KeyValueStore check;
    check.open(b);
    EXPECT_FALSE(check.has("after-reset")); // detached: the old file is untouched
}

} // namespace
