// The script parser: every bad line stops the run with a message naming the line; good lines give
// the command with its arguments.
#include <gtest/gtest.h>

#include "desktop/script.h"
#include "engine/input/events.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"

using desktop::Command;
using desktop::LineResult;
using desktop::ScriptError;

namespace {

// The test looks for message as a substring, so a row may quote only the part that matters and
// leave out, for example, the echoed value.
struct BadLine {
    const char* text;
    const char* message; // a part of the message that says what is wrong
};

// Each row breaks one rule of the grammar. Several sit right at a limit: array index 50 is the
// first past 0..49, 3000000000 is above the 32-bit maximum of 2147483647, and 1e40 is a finite
// number but too large for a float, so it is refused in the same way as nan and inf.
const BadLine kBadLines[] = {
    {"tapp 1 2", "unknown command \"tapp\""},
    {"Tap 1 2", "unknown command \"Tap\""},
    {"tap 1", "missing arguments, expected: tap X Y"},
    {"tap 1 2 3", "too many arguments, expected: tap X Y"},
    {"tap a 2", "X is not a number: \"a\""},
    {"down 1 2y", "Y is not a number: \"2y\""},
    {"move nan 2", "X is not a number"},
    {"up 1 inf", "Y is not a number"},
    {"cancel 1e40 2", "X is not a number"},
    {"wait", "missing arguments, expected: wait SECONDS"},
    {"wait -1", "wait needs seconds from 0 to 86400"},
    {"wait soon", "wait needs seconds from 0 to 86400"},
    {"wait 1e300", "wait needs seconds from 0 to 86400"},
    {"wait 1 2", "too many arguments"},
    {"drag 0 0 1", "missing arguments, expected: drag X1 Y1 X2 Y2 [N]"},
    {"drag 0 0 1 1 5 6", "too many arguments"},
    {"drag 0 0 1 1 0", "drag needs a whole number of moves from 1 to 10000"},
    {"drag 0 0 1 1 2147483647", "drag needs a whole number of moves from 1 to 10000"},
    {"drag 0 0 1 1 2.5", "drag needs a whole number of moves"},
    {"drag 0 0 x 1", "X is not a number: \"x\""},
    {"key", "missing arguments, expected: key back|CODE"},
    {"key forward", "unknown key \"forward\""},
    {"key 6.5", "unknown key \"6.5\""},
    {"scene NoSuchSceneClass", "unknown scene class \"NoSuchSceneClass\""},
    {"scene", "missing arguments, expected: scene NAME"},
    {"background now", "too many arguments, expected: background"},
    {"dump all", "too many arguments, expected: dump"},
    {"state x", "too many arguments"},
    {"store key", "missing arguments, expected: store KEY bool|int|float|string VALUE"},
    {"store key double 1", "unknown store type \"double\""},
    {"store key int x", "expected a whole number (32-bit), got \"x\""},
    {"store key int 3000000000", "expected a whole number (32-bit)"},
    {"store key bool yes", "expected true or false, got \"yes\""},
    {"store key float 1,5", "expected a number, got \"1,5\""},
    {"store key int 1 2", "too many arguments"},
    {"seed -1", "seed needs a whole number of 0 or more"},
    {"seed 1.5", "seed needs a whole number"},
    {"set", "missing arguments, expected: set NAME VALUE"},
    {"set nosuchvariable 1", "unknown game variable \"nosuchvariable\""},
    {"set isRepairLevel 1", "expected true or false, got \"1\""},
    {"set WhichToyRepair true", "expected a whole number (32-bit), got \"true\""},
    {"set LyrX left", "expected a number, got \"left\""},
    {"set WhichItems 12", "\"WhichItems\" is an array: set WhichItems[INDEX] VALUE"},
    {"set WhichItems[50] 12", "index 50 is outside WhichItems[0..49]"},
    {"set WhichItems[-1] 12", "index -1 is outside WhichItems[0..49]"},
    {"set WhichItems[x] 12", "bad index in \"WhichItems[x]\""},
    {"set WhichItems[3 12", "bad element \"WhichItems[3\""},
    {"set whichLevel[2] 1", "\"whichLevel\" is not an array"},
    {"set WhichItems[3] 1 2", "too many arguments"},
    {"shot", "missing arguments, expected: shot NAME"},
    {"shot ../escape", "must be a plain file name"},
    {"shot sub/name", "must be a plain file name"},
    {"shot ..", "must be a plain file name"},
    {"shot a\\b", "must be a plain file name"},
    {"shot a b", "too many arguments"},
};

class BadScriptLine : public testing::TestWithParam<BadLine> {};

TEST_P(BadScriptLine, GivesAnErrorNamingTheLine) {
    const BadLine& row = GetParam();
    // The 7 is arbitrary. parseLine cannot know where its text came from, so the caller supplies
    // the number and must get the same one back in the error.
    LineResult r = desktop::parseLine(row.text, 7);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(r)) << row.text;
    const ScriptError& e = std::get<ScriptError>(r);
    EXPECT_EQ(e.line, 7);
    EXPECT_NE(e.message.find(row.message), std::string::npos) << "line: " << row.text << "\nmessage: " << e.message;
    // rfind with start position 0 can match only at the beginning, so this checks that the
    // description opens with the line number instead of merely containing it.
    EXPECT_EQ(e.describe().rfind("line 7: ", 0), 0u) << e.describe();
}

INSTANTIATE_TEST_SUITE_P(Table, BadScriptLine, testing::ValuesIn(kBadLines));

TEST(ScriptParser, AWholeScriptStopsAtTheFirstBadLineAndRunsNothing) {
    auto parsed = desktop::parseScript("# set-up\nwait 1\n\ntap 1 2\ntapp 3 4\nwait x\n");
    ASSERT_TRUE(parsed.error.has_value());
    EXPECT_EQ(parsed.error->line, 5);
    EXPECT_NE(parsed.error->message.find("tapp"), std::string::npos);
    EXPECT_TRUE(parsed.commands.empty());
}

TEST(ScriptParser, CommentsBlankLinesAndWindowsLineEndsAreNotCommands) {
    auto parsed = desktop::parseScript("# a comment\n\n   \t\nwait 0.5 # half a second\r\ntap 10 20\r\n#tap 1 1\n");
    ASSERT_FALSE(parsed.error.has_value()) << parsed.error->describe();
    ASSERT_EQ(parsed.commands.size(), 2u);
    EXPECT_EQ(parsed.commands[0].kind, Command::Kind::Wait);
    EXPECT_EQ(parsed.commands[0].line, 4);
    EXPECT_DOUBLE_EQ(parsed.commands[0].seconds, 0.5);
    EXPECT_EQ(parsed.commands[1].kind, Command::Kind::Tap);
    EXPECT_EQ(parsed.commands[1].line, 5);
    EXPECT_EQ(parsed.commands[1].from, (eng::Vec2{10, 20}));
}

TEST(ScriptParser, CommandsCarryTheirArguments) {
    auto one = [](const char* text) {
        LineResult r = desktop::parseLine(text, 1);
        // A parse error is recorded as a test failure and a default Command is returned, so the
        // remaining checks still run instead of std::get throwing on the wrong alternative.
        if (auto* e = std::get_if<ScriptError>(&r)) ADD_FAILURE() << text << ": " << e->describe();
        return std::holds_alternative<Command>(r) ? std::get<Command>(r) : Command{};
    };
    Command drag = one("drag 10 20.5 -30 40");
    EXPECT_EQ(drag.kind, Command::Kind::Drag);
    EXPECT_EQ(drag.from, (eng::Vec2{10, 20.5f}));
    EXPECT_EQ(drag.to, (eng::Vec2{-30, 40}));
    EXPECT_EQ(drag.steps, 10); // the default
    EXPECT_EQ(one("drag 0 0 1 1 3").steps, 3);

    EXPECT_EQ(one("key back").keyCode, eng::kKeyBack);
    EXPECT_EQ(one("key 82").keyCode, 82);
    // This is the largest unsigned 64-bit value. A seed that passed through a signed or
    // floating-point type on the way would not survive unchanged.
    EXPECT_EQ(one("seed 18446744073709551615").seed, 18446744073709551615ull);

    // A string value takes the rest of the line: the spaces between its words stay, while the two
    // at the end are trimmed.
    Command text = one("store PackageNameZumbo string com/example/app with spaces  ");
    EXPECT_EQ(text.kind, Command::Kind::Store);
    EXPECT_EQ(text.name, "PackageNameZumbo");
    EXPECT_EQ(std::get<std::string>(text.value), "com/example/app with spaces");
    EXPECT_EQ(std::get<float>(one("store scaleRate float 0.9").value), 0.9f);
    EXPECT_EQ(std::get<bool>(one("store banner_pos_top bool true").value), true);
    // The lowest 32-bit value has no positive counterpart, so a parser that read the digits first
    // and negated afterwards would overflow here.
    EXPECT_EQ(std::get<int32_t>(one("store n int -2147483648").value), INT32_MIN);

    Command element = one("set WhichItems[3] 12");
    EXPECT_EQ(element.kind, Command::Kind::Set);
    // An ASSERT and not an EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(element.variable, nullptr);
    EXPECT_STREQ(element.variable->name, "WhichItems");
    EXPECT_EQ(element.index, 3);
    EXPECT_EQ(std::get<int32_t>(element.value), 12);
    Command flag = one("set isRepairLevel true");
    // An index of -1 marks a variable set as a whole, as opposed to an element such as
    // WhichItems[3].
    EXPECT_EQ(flag.index, -1);
    EXPECT_EQ(std::get<bool>(flag.value), true);

    EXPECT_EQ(one("shot title-screen_2").name, "title-screen_2");
}

TEST(ScriptParser, SetWritesTheNamedVariable) {
    // The game variables are globals shared by the tests in this program, so they are reset both
    // before and after: the zero expected in WhichItems[2] depends on the first reset, and later
    // tests on the second.
    tunaloo::resetGameState();
    for (const char* line : {"set WhichToyRepair 15", "set isRepairLevel true", "set WhichItems[3] 12",
                             "set LyrX -12.5", "set strVocalLang en-gb"}) {
        // Parsing only describes the change. The variable is written when the command is handed to
        // applySet.
        LineResult r = desktop::parseLine(line, 1);
        ASSERT_TRUE(std::holds_alternative<Command>(r)) << line;
        desktop::applySet(std::get<Command>(r));
    }
    EXPECT_EQ(tunaloo::WhichToyRepair, 15);
    EXPECT_TRUE(tunaloo::isRepairLevel);
    EXPECT_EQ(tunaloo::WhichItems[3], 12);
    EXPECT_EQ(tunaloo::WhichItems[2], 0);
    EXPECT_FLOAT_EQ(tunaloo::LyrX, -12.5f);
    EXPECT_EQ(tunaloo::strVocalLang, "en-gb");
    tunaloo::resetGameState();
}

TEST(ScriptParser, ShotNamesStayInsideTheShotsFolder) {
    EXPECT_TRUE(desktop::isSafeShotName("title"));
    EXPECT_TRUE(desktop::isSafeShotName("a.b-c_d"));
    // Any ".." is refused, even inside a name without a slash such as "x..y", while single dots as
    // in "a.b-c_d" pass. The empty name is refused too.
    for (const char* bad : {"", "..", "../x", "x/..", "/etc/passwd", "a/b", "a\\b", "x..y"})
        EXPECT_FALSE(desktop::isSafeShotName(bad)) << bad;
    // The explicit length keeps the zero byte inside the view. Built from the bare literal, the
    // view would end at "a" and the check would never see the byte.
    EXPECT_FALSE(desktop::isSafeShotName(std::string_view("a\0b", 3)));
}

} // namespace
