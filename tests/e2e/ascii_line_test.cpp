// A whole call of an ASCII caller on the built program: a bet, a race and the
// way out. The caller's terminal shows plain text only, so every byte on the
// line must be 7-bit, with no escape sequence or AVATAR code, and the race is
// read as lines, not drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "support/plain_reading.h"

namespace {

using gw::testing::LineKind;
using gw::testing::ProgramCall;
using gw::testing::ScratchFolder;
using gw::testing::Step;

// A DOOR.SYS whose graphics line says neither GR nor RIP: an ASCII caller on COM1.
std::string AsciiDoorSys() {
    return gw::testing::DoorSysWith({{1, "COM1:"}, {2, "2400"}, {10, "JO CALLER"}, {19, "30"}, {20, "NG"}});
}

// Sign in, make the races fast, bet 10 to win on the first horse, run the race, quit.
const std::vector<Step> kAsciiCall = {
    {"> to continue", "\r"},       // title screen
    {" New Player! ", "\r"},       // sign-in statistics
    {"uit to BBS", "A"},           // Adjust Race Speed
    {"eal slow", "\r"},            // Very fast
    {"uit to BBS", "P"},           // Place your Bet
    {"aint it Black", "\r"},       // the first horse
    {"Amount:", "10\r"},           // the stake
    {"how  (", "\r"},              // Win
    {"uit to BBS", "B"},           // Bang! they're off!
    {"> to continue", "\r"},       // the result
    {"uit to BBS", "Q"},           // Quit to BBS
    {"View High Scores?", "6\r"},  // No
    {"> to exit to ", "\r"},       // exit prompt
};

// Every byte a plain terminal would not show as text, with its offset.
std::string ForeignBytes(const std::string& sent) {
    std::string foreign;
    for (size_t i = 0; i < sent.size() && foreign.size() < 120; ++i) {
        const unsigned char b = static_cast<unsigned char>(sent[i]);
        if (b >= 0x80 || b == 0x1B || b == 22 || b == 25) {
            foreign += std::to_string(b) + "@" + std::to_string(i) + " ";
        }
    }
    return foreign;
}

class AsciiLine : public ::testing::TestWithParam<LineKind> {};

TEST_P(AsciiLine, TheWholeCallerStreamIsSevenBitWithNoEscape) {
    ScratchFolder folder;
    gw::testing::MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", AsciiDoorSys());
    ProgramCall call({{"DOOR.SYS"}, folder.Path(), GetParam(), {}});
    ASSERT_TRUE(gw::testing::PlaySteps(call, kAsciiCall));
    ASSERT_EQ(call.Ended(10.0), 0) << call.StandardError();
    call.ReceiveAll(0.5);
    const std::string& stream = call.Received();
    EXPECT_EQ(ForeignBytes(stream), "");
    const std::vector<std::string> lines = gw::testing::ReadAsLines(stream);
    const auto start = std::find(lines.begin(), lines.end(), "They're off and running!");
    ASSERT_NE(start, lines.end()) << "no race was run";
    ASSERT_GT(lines.end() - start, 3);
    EXPECT_EQ(start[1].substr(0, 5), "1st: ");
    EXPECT_EQ(start[2].substr(0, 5), "2nd: ");
    EXPECT_EQ(start[3].substr(0, 5), "3rd: ");
    for (const std::string& line : lines) EXPECT_EQ(line.find('@'), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Lines, AsciiLine, ::testing::Values(LineKind::Terminal, LineKind::Socket),
                         [](const auto& tc) { return gw::testing::LineKindName(tc.param); });

}  // namespace
