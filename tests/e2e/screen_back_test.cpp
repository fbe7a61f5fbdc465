// The caller's screen as an independent emulator shows it: on a VT terminal,
// which does not home the cursor on a clear, every screen lands in its place;
// after a chat, a shell or a Ctrl-L the caller and the sysop see again exactly
// what they saw before, and the game goes on from there.

#ifdef GW_HAVE_VTERM

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/caller_terminal.h"
#include "game/game_fixture.h"
#include "support/canned_files.h"

namespace gw::testing {
namespace {

constexpr int kAnsi = 1;
constexpr int kAvatar = 2;

// A board's call on COM1 for Jo Caller in the given graphics mode.
void MakeCallFolder(const WorkingFolder& folder, int graphicsMode) {
    folder.Write("board.cfg", BoardCfg(1, "Test Board"));
    folder.Write("user.lst", "");
    folder.CopyPictures();
    folder.Write("DORINFO1.DEF", "TEST BBS\r\nTHE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 0\r\nJO\r\nCALLER\r\n"
                                 "TOWN\r\n" + std::to_string(graphicsMode) + "\r\n30\r\n60\r\n");
}

ScreenCells CallerScreen(const MirroredPlatform& platform, int graphicsMode) {
    return graphicsMode == kAvatar ? CellsOf(platform.avatarCaller) : CellsOf(platform.caller);
}

// --- A VT terminal ---

class VtTerminal : public ::testing::TestWithParam<int> {};

TEST_P(VtTerminal, TitleStartsAtTheTopWhereverTheCursorWasAndTheMainMenuIsABbsTerminals) {
    WorkingFolder folder;
    MakeCallFolder(folder, kAnsi);
    MirroredPlatform platform;
    platform.SetRandomDraws(EvenDraws());
    platform.caller.Receive("\x1B[" + std::to_string(GetParam()) + ";1Hwhat the board left");
    Conversation caller(platform);
    int checks = 0;
    caller
        .Then([&] {
            ++checks;
            EXPECT_NE(Trimmed(platform.Row(1)), "") << "the title's first row is row 1";
            EXPECT_EQ(platform.Differences(), "") << "the title as a BBS terminal shows it";
        })
        .Send("\r")
        .Send("\r")
        .Then([&] {
            ++checks;
            EXPECT_EQ(platform.Differences(), "") << "the main menu as a BBS terminal shows it";
        });
    caller.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, "DORINFO1.DEF"); });
    EXPECT_TRUE(end.scriptRanOut) << end.errorLine;
    EXPECT_EQ(checks, 2);
}

INSTANTIATE_TEST_SUITE_P(CursorAtRow, VtTerminal, ::testing::Values(1, 4, 12),
                         [](const auto& tc) { return "Row" + std::to_string(tc.param); });

// --- The screen given back ---

enum class Break { Chat, Shell, CtrlL, CtrlR };

struct Place {
    const char* name;
    std::vector<std::string> keysThere;  // after the title and the sign-in
    std::string nextKey;                 // what the game then takes where it stopped
};

const Place kPlaces[] = {
    {"MainMenu", {}, "P"},
    {"HorseMenu", {"P"}, "B"},
    {"StakeField", {"P", "B"}, "5\r"},
    {"ResultPrompt", {"P", "B", "5\r", "W", "B"}, "\r"},
};

const char* BreakName(Break b) {
    switch (b) {
        case Break::Chat: return "Chat";
        case Break::Shell: return "Shell";
        case Break::CtrlL: return "CtrlL";
        case Break::CtrlR: return "CtrlR";
    }
    return "";
}

void PrintTo(Break b, std::ostream* out) { *out << BreakName(b); }
void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

using ScreenBackCase = std::tuple<int, Break, Place>;

class ScreenBack : public ::testing::TestWithParam<ScreenBackCase> {
protected:
    // The sysop and the caller type in a chat, or the sysop runs the shell, or the
    // caller's terminal is wiped by line noise and the caller asks for the screen.
    void Interrupt(Conversation& talk) {
        switch (std::get<1>(GetParam())) {
            case Break::Chat:
                talk.Then([&] { platform.QueueAltKey(46); })
                    .Send("")
                    .Then([&] { platform.QueueLocalKeys("Hello there"); })
                    .Send("hi!\r")
                    .Then([&] { platform.QueueLocalKey("\x1B"); })
                    .Send("");
                break;
            case Break::Shell:
                platform.onShell = [&] { platform.WaitTicks(100); };
                talk.Then([&] { platform.QueueAltKey(36); }).Send("");
                break;
            case Break::CtrlL:
            case Break::CtrlR:
                talk.Then([&] { WipeCallersTerminal(); })
                    .Send(std::get<1>(GetParam()) == Break::CtrlL ? "\x0C" : "\x12");
                break;
        }
    }

    void WipeCallersTerminal() {
        const std::string noise = "\x1B[5;9H\x1B[1;33;44m~~~ noise ~~~\x1B[17;60H\xB0\xB1\xB2";
        platform.caller.Wipe();
        platform.caller.Receive(noise);
        platform.avatarCaller.Wipe();
        platform.avatarCaller.Receive(noise);
    }

    WorkingFolder folder;
    MirroredPlatform platform;
};

TEST_P(ScreenBack, CallersScreenAndConsoleAreAsBeforeAndTheGameGoesOn) {
    const int mode = std::get<0>(GetParam());
    const Place& place = std::get<2>(GetParam());
    MakeCallFolder(folder, mode);
    platform.SetRandomDraws(EvenDraws());
    Conversation talk(platform);
    talk.Send("\r").Send("\r");
    for (const std::string& keys : place.keysThere) talk.Send(keys);
    ScreenCells callerBefore{};
    ScreenCells consoleBefore{};
    int checks = 0;
    talk.Then([&] {
        callerBefore = CallerScreen(platform, mode);
        consoleBefore = platform.Console();
        EXPECT_EQ(Differences(consoleBefore, callerBefore), "") << "the screens agree before";
    });
    Interrupt(talk);
    talk.Then([&] {
        ++checks;
        EXPECT_EQ(Differences(CallerScreen(platform, mode), callerBefore), "") << "the caller's screen";
        EXPECT_EQ(Differences(platform.Console(), consoleBefore), "") << "the console's rows 1-23";
    });
    talk.Send(place.nextKey).Then([&] {
        ++checks;
        EXPECT_EQ(Differences(platform.Console(), CallerScreen(platform, mode)), "")
            << "the game goes on alike on both screens";
        EXPECT_NE(Differences(platform.Console(), consoleBefore), "") << "the game took the next key";
    });
    talk.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, "DORINFO1.DEF"); });
    EXPECT_TRUE(end.scriptRanOut) << (end.programEnded ? "the call ended: " + end.errorLine : "");
    EXPECT_EQ(checks, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, ScreenBack,
    ::testing::Combine(::testing::Values(kAnsi, kAvatar),
                       ::testing::Values(Break::Chat, Break::Shell, Break::CtrlL, Break::CtrlR),
                       ::testing::ValuesIn(kPlaces)),
    [](const auto& tc) {
        return std::string(std::get<0>(tc.param) == kAnsi ? "Ansi" : "Avatar") + BreakName(std::get<1>(tc.param)) +
               std::get<2>(tc.param).name;
    });

// A repaint sends what the cells hold, so it can cost no more than drawing the screen did.
class MainMenuRepaint : public ::testing::TestWithParam<int> {};

TEST_P(MainMenuRepaint, IsNoLargerThanTheMenusFirstDrawing) {
    WorkingFolder folder;
    MakeCallFolder(folder, GetParam());
    MirroredPlatform platform;
    platform.SetRandomDraws(EvenDraws());
    Conversation talk(platform);
    size_t mark = 0;
    size_t firstDrawing = 0;
    size_t repaint = 0;
    talk.Send("\r")
        .Then([&] { mark = platform.sent.size(); })  // the sign-in: the main screen comes next
        .Send("\r")
        .Then([&] {
            firstDrawing = platform.sent.size() - mark;
            mark = platform.sent.size();
        })
        .Send("\x0C")
        .Then([&] { repaint = platform.sent.size() - mark; });
    talk.Begin();
    HowItEnds([&] { RunGame(platform, "DORINFO1.DEF"); });
    ASSERT_GT(repaint, 0u);
    EXPECT_LE(repaint, firstDrawing);
    RecordProperty("repaint", static_cast<int>(repaint));
    RecordProperty("firstDrawing", static_cast<int>(firstDrawing));
}

INSTANTIATE_TEST_SUITE_P(Modes, MainMenuRepaint, ::testing::Values(kAnsi, kAvatar),
                         [](const auto& tc) { return tc.param == kAnsi ? "Ansi" : "Avatar"; });

}  // namespace
}  // namespace gw::testing

#endif  // GW_HAVE_VTERM
