/*
 * Plays one whole game through RunGame in its own working folder, with a script answering as the
 * sysop, then decodes the player file the game leaves behind. The script is built first, with each
 * screen check placed before the key that answers that screen; Begin starts it, and only then does
 * RunGame run. Script and game share one platform, so the checks see its rows and random seed as
 * the game goes on.
 */
#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace gw::testing {
namespace {

// One local call from the command line to the return to the board, in a
// working folder as a sysop sets it up.
TEST(WholeRun, LocalCallPlaysOneRaceQuitsWithCodeZeroAndKeepsTheRecord) {
    WorkingFolder folder;
    // The 5 is the races per day, so one race must leave 4 in the record. The empty user.lst makes
    // the caller a new player with record number 1.
    folder.Write("board.cfg", "Test Board\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n");
    folder.Write("user.lst", "");
    folder.CopyPictures();

    WatchedPlatform platform;
    platform.SetTicks(596591);  // 32768 seconds after midnight
    platform.SetRandomDraws(EvenDraws());
    Conversation sysop(platform, true);
    sysop.Then([&] {
            EXPECT_EQ(platform.Row(23).substr(27, 25), "Press <ENTER> to continue") << "title";
            EXPECT_EQ(platform.seed, 0u) << "not seeded before the sign-in";
        })
        .Send("\r")
        .Then([&] { EXPECT_NE(platform.Row(4).find(" New Player! "), std::string::npos); })
        .Send("\r")
        .Then([&] {
            EXPECT_EQ(platform.seed, 32768u) << "seconds since midnight";
            EXPECT_EQ(platform.Row(2).substr(3, 20), "Your horse: None :-(");
            EXPECT_EQ(platform.Row(2).substr(57, 10), "Cash:  100");
            EXPECT_EQ(platform.Attr(5, 10), 0x17) << "the picture's blue lane";
            EXPECT_EQ(platform.Attr(4, 10), 0x67) << "the picture's brown label row";
        })
        .Send("PB5\rW")
        .Send("B")
        .Then([&] { EXPECT_EQ(Trimmed(platform.Row(20)), "Your horse paid $30"); })
        .Send("\r")
        .Send("Q")
        .Then([&] { EXPECT_EQ(Trimmed(platform.Row(19)), "View High Scores?"); })
        .Send("\r")  // Yes
        .Then([&] { EXPECT_NE(platform.Row(23).find("Press <ENTER> to exit to Test Board"), std::string::npos); })
        .Send("\r");
    sysop.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, ""); });
    ASSERT_TRUE(end.programEnded) << (end.scriptRanOut ? "waited for more keys" : "");
    EXPECT_EQ(end.exitCode, 0) << end.errorLine;
    EXPECT_TRUE(sysop.Finished());

    std::string bytes = ReadWholeFile(folder.Path() / "user.lst");
    ASSERT_EQ(bytes.size(), 51u);
    StoredRecord stored = DecodeStored(bytes);
    EXPECT_EQ(stored.recordNumber, 1);
    EXPECT_EQ(stored.date, platform.date + "  ");
    EXPECT_EQ(stored.racesLeft, 4);
    EXPECT_EQ(stored.wins, 1);
    EXPECT_EQ(stored.losses, 0);
    // The $30 shown as paid goes on top of the starting 100, so the record holds 130.
    EXPECT_EQ(stored.cash, 100 + 5 * 6);
    EXPECT_NE(Trimmed(stored.name), "");
}

}  // namespace
}  // namespace gw::testing
