// An independent terminal emulator renders what an ANSI caller receives during
// a whole call; at every key wait its screen must agree, cell for cell, with
// the picture the sysop's console holds.

#ifdef GW_HAVE_VTERM

#include <gtest/gtest.h>

#include <string>

#include "e2e/caller_terminal.h"
#include "game/game_fixture.h"
#include "support/canned_files.h"

namespace gw::testing {
namespace {

TEST(CallerScreen, AnAnsiCallerSeesWhatTheSysopSeesThroughAWholeCall) {
    WorkingFolder folder;
    folder.Write("board.cfg", BoardCfg(1, "Test Board"));
    folder.Write("user.lst", "");
    folder.CopyPictures();
    std::string doorSys = "COM1:\r\n2400\r\n";
    for (int line = 3; line <= 9; ++line) doorSys += "x\r\n";
    doorSys += "JO CALLER\r\n";
    for (int line = 11; line <= 18; ++line) doorSys += "x\r\n";
    doorSys += "60\r\nGR\r\n";
    folder.Write("DOOR.SYS", doorSys);

    MirroredPlatform platform;
    platform.SetRandomDraws(EvenDraws());
    Conversation caller(platform);
    int checks = 0;
    auto agree = [&] {
        ++checks;
        EXPECT_EQ(platform.Differences(), "") << "at key wait " << checks;
    };
    caller.Then(agree).Send("\r")            // title
        .Then(agree).Send("\r")              // sign-in
        .Then(agree).Send("P")               // bet: horse menu
        .Then(agree).Send("B")               // Brown Sugar
        .Then(agree).Send("5\r")             // stake
        .Then(agree).Send("W")               // kind
        .Then(agree).Send("B")               // race
        .Then(agree).Send("\r")              // result
        .Then(agree).Send("A")               // speed menu
        .Then(agree).Send("V")
        .Then(agree).Send("Q")
        .Then(agree).Send("\r")              // high scores: Yes
        .Then(agree).Send("\r");             // exit prompt
    caller.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, "DOOR.SYS"); });
    EXPECT_TRUE(end.programEnded) << (end.scriptRanOut ? "waited for more keys" : "");
    EXPECT_EQ(end.exitCode, 0) << end.errorLine;
    EXPECT_EQ(checks, 13) << platform.sent.substr(platform.sent.size() > 300 ? platform.sent.size() - 300 : 0);
}

}  // namespace
}  // namespace gw::testing

#endif  // GW_HAVE_VTERM
