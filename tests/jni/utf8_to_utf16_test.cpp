/*
 * Checks the two text converters and the class-path check that the JNI bridge header supplies,
 * without starting a Java VM. Most checks are tables: a case struct holds a name, an input and the
 * expected result, a parameterised test compares one case, and an instantiation supplies the rows.
 * The case name serves both as the test's suffix and as its printed form. Two plain tests add what
 * a table shows poorly: a sweep over lead bytes and a round trip through both converters. Cases
 * share no state, so they can run in any order or alone.
 */
#include "game/app/jni_host.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tunaloo {
namespace {

// The name becomes part of the test's name, so it must be unique within its instantiation and use
// only letters, digits or underscores, or GoogleTest rejects it.
struct Utf8Case {
    const char* name;
    // Raw bytes are written as hex escapes, which swallow every hex digit that follows. A letter
    // from a to f after one therefore needs its own escape, as \x62 does for b in UnicodeExample.
    std::string utf8;
    std::u16string utf16;
};
// Failures name the case instead of dumping its bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

// Building a string from a bare literal stops at the first NUL, so text containing one passes its
// length here. The size must count the NUL but not the literal's terminator: "Do\0Re" is 5.
std::string bytes(const char* data, size_t size) {
    return std::string(data, size);
}

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, DecodesAsExpected) {
    // Both sides are whole strings, so length counts too and a decoder that stopped at a NUL would
    // fail.
    EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The rows sit on both sides of each change in sequence length (U+007F and U+0080, U+07FF and
// U+0800, U+FFFF and U+10000) and of the surrogate gap, where an off-by-one in a range check would
// show.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, Utf8ToUtf16,
    ::testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "MainScreen", u"MainScreen"},
                      Utf8Case{"EmbeddedNul", bytes("Do\0Re", 5), std::u16string(u"Do\0Re", 5)},
                      Utf8Case{"OnlyNul", bytes("\0", 1), std::u16string(1, u'\0')},
                      Utf8Case{"LastOneByte", "\x7F", u"\x7F"},
                      Utf8Case{"FirstTwoByte", "\xC2\x80", u"\u0080"},
                      Utf8Case{"LastTwoByte", "\xDF\xBF", u"\u07FF"},
                      Utf8Case{"FirstThreeByte", "\xE0\xA0\x80", u"\u0800"},
                      Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF"},
                      Utf8Case{"FirstAfterSurrogates", "\xEE\x80\x80", u"\uE000"},
                      Utf8Case{"LastThreeByte", "\xEF\xBF\xBF", u"\uFFFF"},
                      Utf8Case{"FirstFourByte", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
                      Utf8Case{"Guitar", "\xF0\x9F\x8E\xB8", u"\xD83C\xDFB8"},
                      Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                      Utf8Case{"Accents", "Tr\xC3\xA8s bien \xE2\x82\xAC", u"Tr\u00E8s bien \u20AC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each ill-formed piece becomes one U+FFFD, and a byte that breaks a sequence starts the next one.
INSTANTIATE_TEST_SUITE_P(
    IllFormed, Utf8ToUtf16,
    ::testing::Values(Utf8Case{"LoneContinuation", "x\x80y", u"x\uFFFDy"},
                      Utf8Case{"TwoLoneContinuations", "\x80\xBF", u"\uFFFD\uFFFD"},
                      Utf8Case{"TruncatedTwoByteAtEnd", "a\xC3", u"a\uFFFD"},
                      Utf8Case{"TruncatedThreeByteAtEnd", "\xE2\x82", u"\uFFFD"},
                      Utf8Case{"TruncatedFourByteAtEnd", "\xF0\x9F\x8E", u"\uFFFD"},
                      Utf8Case{"TruncatedBeforeAscii", "\xE2\x82Z", u"\uFFFDZ"},
                      Utf8Case{"TruncatedBeforeNewSequence", "\xE2\xE2\x82\xAC", u"\uFFFD\u20AC"},
                      Utf8Case{"TruncatedBeforeNul", bytes("\xF0\x9F\0", 3), std::u16string(u"\uFFFD\0", 2)},
                      Utf8Case{"OverlongTwoByteSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"OverlongNul", "\xC0\x80", u"\uFFFD\uFFFD"},
                      Utf8Case{"C1Lead", "\xC1\xBF", u"\uFFFD\uFFFD"},
                      Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"OverlongFourByte", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"EncodedHighSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"EncodedLowSurrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"CesuPair", "\xED\xA0\xBD\xED\xB8\x80",
                               u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"PastLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"F5Lead", "\xF5\x80", u"\uFFFD\uFFFD"},
                      Utf8Case{"ByteFF", "x\xFFy", u"x\uFFFDy"}, Utf8Case{"ByteFE", "\xFE", u"\uFFFD"},
                      // The worked example of maximal-subpart replacement in the Unicode standard.
                      Utf8Case{"UnicodeExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                               u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ToUtf16Sweep, EveryLeadByteFollowedByAsciiKeepsTheAscii) {
    // Whatever a broken lead byte is, the ASCII after it must survive: nothing may be swallowed.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        // The braces make a two-character string; the cast is required because narrowing an int to
        // char inside them does not compile.
        std::string text{static_cast<char>(lead), 'Z'};
        std::u16string decoded = utf8ToUtf16(text);
        // One expectation fits all 128 values: a stray continuation byte, a byte that can never
        // lead and a lead cut short each give a single U+FFFD. The first mismatch ends the sweep.
        ASSERT_EQ(decoded, u"\uFFFDZ") << "lead byte " << lead;
    }
}

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct.
void PrintTo(const Utf16Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, EncodesAsExpected) {
    EXPECT_EQ(utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

// An unpaired surrogate becomes U+FFFD, which is EF BF BD in UTF-8. In HighThenHigh only the first
// unit is replaced; the second must still pair with the low one after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"Empty", u"", ""}, Utf16Case{"Ascii", u"ShopView", "ShopView"},
                      Utf16Case{"Nul", std::u16string(u"a\0b", 3), bytes("a\0b", 3)},
                      Utf16Case{"TwoByte", u"\u00E8", "\xC3\xA8"},
                      Utf16Case{"ThreeByte", u"\u20AC", "\xE2\x82\xAC"},
                      Utf16Case{"Pair", u"\xD83C\xDFB8", "\xF0\x9F\x8E\xB8"},
                      Utf16Case{"LastPair", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
                      Utf16Case{"HighAtEnd", u"a\xD83C", "a\xEF\xBF\xBD"},
                      Utf16Case{"LoneLow", u"\xDFB8x", "\xEF\xBF\xBDx"},
                      Utf16Case{"HighThenHigh", u"\xD83C\xD83C\xDFB8", "\xEF\xBF\xBD\xF0\x9F\x8E\xB8"},
                      Utf16Case{"ReversedPair", u"\xDFB8\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8RoundTrip, WellFormedTextSurvivesBothWays) {
    // Mixes sequences of one to four bytes with an embedded NUL. Ill-formed input has no place
    // here, since its replacement by U+FFFD cannot be undone.
    const std::string text =
        "Pick the \xF0\x9F\x8E\xB8, then the \xE2\x82\xAC coin \xC3\xA0 " + bytes("\0!", 2);
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
}

struct ClassPathCase {
    const char* name;
    std::string path;
    bool accepted;
};
void PrintTo(const ClassPathCase& c, std::ostream* os) {
    *os << c.name;
}

class JniClassPath : public ::testing::TestWithParam<ClassPathCase> {};

TEST_P(JniClassPath, AcceptsOnlyPlainSlashSeparatedNames) {
    // The path is added to the message because two differing bools would not show which input
    // failed.
    EXPECT_EQ(isJniClassPath(GetParam().path), GetParam().accepted) << GetParam().path;
}

// Accepted names are in the slash form that FindClass takes, so dots, descriptors and arrays are
// refused, as are empty segments. EmbeddedNul needs its explicit length (11 + 1 + 12 = 24): cut at
// the NUL, it would be the ordinary name org/tunaloo.
INSTANTIATE_TEST_SUITE_P(
    Cases, JniClassPath,
    ::testing::Values(ClassPathCase{"Package", "org/tunaloo/test/AppActivity", true},
                      ClassPathCase{"NoPackage", "AppActivity", true},
                      ClassPathCase{"InnerClass", "org/tunaloo/App$Inner", true},
                      ClassPathCase{"Underscores", "com/my_company/game_2/AppActivity", true},
                      ClassPathCase{"EmptyPackage", "/AppActivity", false}, ClassPathCase{"Empty", "", false},
                      ClassPathCase{"TrailingSlash", "org/tunaloo/", false},
                      ClassPathCase{"DoubleSlash", "org//AppActivity", false},
                      ClassPathCase{"Dotted", "org.tunaloo.AppActivity", false},
                      ClassPathCase{"Descriptor", "Lorg/tunaloo/AppActivity;", false},
                      ClassPathCase{"Array", "[Lorg/tunaloo/AppActivity;", false},
                      ClassPathCase{"Space", "org/tunaloo /AppActivity", false},
                      ClassPathCase{"EmbeddedNul", bytes("org/tunaloo\0/AppActivity", 24), false},
                      ClassPathCase{"NonAscii", "org/tunal\xC3\xB6/AppActivity", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tunaloo
