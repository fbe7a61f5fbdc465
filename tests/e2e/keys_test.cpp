// A whole call on the built program, the caller's terminal sending the key
// sequences terminals send: cursor and editing keys in both of their modes,
// function keys, modified keys and a bracketed paste. Each must be one key,
// or nothing, wherever it is typed: no stray text in the stake field's echo,
// and no menu's hot key fired by the letter that ends a sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "support/canned_files.h"
#include "support/scratch_folder.h"
#include "support/spawn.h"

namespace {

using gw::testing::LineKind;

// DOOR.SYS for an ANSI caller on COM1 with 30 minutes; board.cfg for the board's own driver.
const std::string& DoorFolder(const gw::testing::ScratchFolder& folder) {
    folder.Write("DOOR.SYS", gw::testing::DoorSysWith(
                                 {{1, "COM1:"}, {2, "2400"}, {10, "Grace Hopper"}, {19, "30"}, {20, "GR"}}, ""));
    folder.Write("board.cfg", gw::testing::BoardCfg(0, "Key Board"));
    return folder.Path();
}

// The program with the caller's line as its standard input and output; all the keys of a
// step go in one write, so they reach the program as a terminal sends them.
struct Call {
    explicit Call(LineKind line) : call({{"DOOR.SYS"}, DoorFolder(folder), line, {}}) {}
    gw::testing::ScratchFolder folder;
    gw::testing::ProgramCall call;
};

// What the caller waits to see, then sends. Comments say what each key would
// have done had its last letter been taken as typed.
struct Step {
    const char* waitFor;
    std::string keys;
};

const Step kCall[] = {
    // Title screen: only Enter goes on.
    {"> to continue", "\x1B[A\x1BOB\x1B[1;5C\r"},
    {" New Player! ", "\r"},
    // Main menu: A for Adjust Race Speed.
    {"uit to BBS", "A"},
    // Speed menu: D would be Default, P Pretty quick; up and down come back to Very fast.
    {"eal slow", "\x1BOD\x1B[C\x1B[B\x1B[A\x1BOP\x1B[H\r"},
    // Main menu: application-mode down to Place your Bet (B would be Bang, and refused).
    {"uit to BBS", "\x1BOB\x1BOQ\x1B[24~\r"},
    // Horses: down to the second, Gallopwinds (B, S, P, M and H are horses' first letters).
    {"aint it Black", "\x1BOB\x1BOS\x1BOP\x1B[1;5B\x1B[M\x1BOH\x1BOB\r"},
    // Stake: 1, every cursor and editing key, a pasted 0; none may erase or type.
    {"Amount:", "1\x1B[D\x1B[C\x1BOD\x1B[H\x1B[F\x1B[K\x1B[3~\x1B[2~\x1B[4~\x1B[1;5C\x1B[200~0\x1B[201~\r"},
    // Bet kind: P would be Place, S Show: Enter takes Win.
    {"how  (", "\x1BOP\x1BOS\x1BOR\x1B[15~\r"},
    // Main menu: nothing moves (the paste's 2 would be down), so Enter is Bang.
    {"uit to BBS", "\x1B[1;5C\x1BOP\x1B[200~\x1B[201~\x1B[3~\x1B[6~\r"},
    // The race's result.
    {"> to continue", "\x1BOM\x1B[5~\r"},
    // Main menu: application-mode up wraps to Quit.
    {"uit to BBS", "\x1BOA\r"},
    // High scores? Right to No; control-left and home-less keys change nothing.
    {"View High Scores?", "\x1BOC\x1B[1;5D\x1B[2~\r"},
    // The exit prompt: only Enter leaves.
    {"to exit to ", "\x1B[B\x1BOB\r"},
};

class KeySequences : public ::testing::TestWithParam<LineKind> {};

// The caller's stream from the first `marker` after `from` on; empty when it never came.
std::string After(const std::string& stream, const std::string& marker, size_t from = 0) {
    const size_t at = stream.find(marker, from);
    return at == std::string::npos ? std::string() : stream.substr(at + marker.size());
}

TEST_P(KeySequences, AreWholeKeysOrNothingInTheStakeFieldAndEveryMenu) {
    Call door(GetParam());
    gw::testing::ProgramCall& call = door.call;
    for (const Step& step : kCall) {
        ASSERT_TRUE(call.ReceiveUntil(step.waitFor, 20.0))
            << "never saw " << step.waitFor << "; the last bytes were "
            << ::testing::PrintToString(call.Fresh().substr(call.Fresh().size() - std::min<size_t>(call.Fresh().size(), 300)));
        call.Type(step.keys);
    }
    const std::optional<int> status = call.Ended(10.0);
    ASSERT_TRUE(status.has_value()) << "the call did not end after No to the high scores";
    EXPECT_EQ(*status, 0);

    const std::string& stream = call.Received();
    // After the blank field and the move back onto it: the two digits, then the colour back.
    const std::string echo = After(After(stream, "Amount:"), "\x1B[2D");
    EXPECT_EQ(echo.substr(0, echo.find('\x1B')), "10") << ::testing::PrintToString(echo.substr(0, 40));
    const std::string afterKind = After(stream, "Win Place or Show");
    EXPECT_NE(afterKind.find("10 'W'"), std::string::npos) << "a stake of 10 on Win";
    EXPECT_TRUE(std::regex_search(afterKind, std::regex("Gallopwinds [1-6]:1"))) << "the second horse";
    EXPECT_NE(stream.find("3rd"), std::string::npos) << "Bang ran the race";
    for (const char* refusal : {"You must place your bet first!", "You must run this race first!",
                                "Your bet has been adjusted", " High Scores "}) {
        EXPECT_EQ(stream.find(refusal), std::string::npos) << "a key fired what it should not: " << refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, KeySequences, ::testing::Values(LineKind::Socket, LineKind::Terminal),
                         [](const auto& tc) { return gw::testing::LineKindName(tc.param); });

}  // namespace
