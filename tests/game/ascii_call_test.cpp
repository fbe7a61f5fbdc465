// A whole call of an ASCII caller, read as a plain-text caller reads it: the
// stream split into lines, no screen emulated. Every screen's lines come in
// reading order, no line holds two of them, and the line carries 7-bit text only.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "support/plain_reading.h"

namespace gw::testing {
namespace {

// Bytes a plain terminal would not show as text: escapes, AVATAR codes and the high half.
std::string ForeignBytes(const std::string& sent) {
    std::string foreign;
    for (unsigned char b : sent) {
        if (b >= 0x80 || b == 0x1B || b == 22 || b == 25) foreign += std::to_string(b) + " ";
    }
    return foreign.substr(0, 80);
}

// A DOOR.SYS whose graphics line says neither GR nor RIP: an ASCII caller on COM1.
std::string AsciiDoorSys() {
    std::vector<std::string> lines(20, "x");
    lines[0] = "COM1:";
    lines[1] = "2400";
    lines[9] = "JO CALLER";
    lines[18] = "60";
    lines[19] = "NG";
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The caller's keys at each wait: a refused race, a bet, a race, the speed
// menu, quitting with a look at the Yes/No bar's moves.
const std::vector<std::string> kCallKeys = {"\r", "\r", "B", "\r", "P", "2", "8", "B", "5\b5\r", "W",
                                            "B", "\r", "A", "V", "Q", "6", "4", "\r", "\r"};
constexpr size_t kResultWait = 11;  // the keys answering the race's result

// Text at columns counted from the first piece's.
std::string Columns(const std::vector<std::pair<int, std::string>>& pieces) {
    std::string line;
    for (const auto& [column, text] : pieces) {
        line.resize(static_cast<size_t>(column - pieces.front().first), ' ');
        line += text;
    }
    return line;
}

std::string Rail(int firstPost) {
    std::string rail(79, '-');
    for (int column = firstPost; column <= 79; column += 4) rail[column - 1] = '+';
    return rail;
}

std::vector<std::string> PictureLines() {
    std::ifstream file(std::string(GW_SOURCE_DIR) + "/assets/pony2.ASC", std::ios::binary);
    return ReadAsLines(std::string(std::istreambuf_iterator<char>(file), {}));
}

struct Screen {
    const char* name;
    std::vector<std::string> lines;  // each a whole line, in this order
};

std::vector<Screen> Screens() {
    const std::string rule80(80, '-');
    return {
        {"title", {Rail(1), Rail(3), "                              by Larkspur Software",
                   "              Help and new versions: Larkspur Downs BBS, 1:234/567",
                   "                Questions are welcome in the DOORS echo as well.", "Press <ENTER> to continue"}},
        {"sign-in", {std::string(33, '-') + " New Player! " + std::string(34, '-'), "Jo Caller", "Wins: 0   Losses: 0",
                     "Cash:  100", "Races left today 5"}},
        {"main screen", {}},  // the picture's lines, added below
        {"header", {Columns({{4, "Your horse: None :-("}, {40, "Bet: 0"}, {58, "Cash:  100"}}), "+ Gallopwinds +",
                    "> Bang! they're off! <", "Place your Bet", "Adjust Race Speed", "Quit to BBS", "Races left today 5"}},
        {"refusal", {"You must place your bet first!", "Press <ENTER> to continue"}},
        {"horse menu", {"+ Pick yer pony +", "> Brown Sugar 6:1         <", "Gallopwinds 6:1", "Honkey Tonk Women 6:1",
                        "Start Me Up 6:1", "Mamas Little Helper 6:1", "Paint it Black 6:1",
                        "> Gallopwinds 6:1         <", "> Brown Sugar 6:1         <"}},
        {"stake", {"Amount:5"}},
        {"bet kind", {"+ Win Place or Show +", "> Win   (amt x bet)     <", "Place (amt x bet / 2)",
                      "Show  (amt x bet / 4)"}},
        {"bet in the header", {Columns({{4, "Your horse: Brown Sugar 6:1"}, {40, "Bet: 5 'W'"}})}},
        {"race", {"They're off and running!", "1st: Brown Sugar", "2nd: Gallopwinds", "3rd: Honkey Tonk Women",
                  Columns({{4, "Your horse: Brown Sugar 6:1"}, {40, "Bet: 5 'W'"}, {58, "Cash:  130"}}), "You won!!!",
                  "Your horse paid $30", "Press <ENTER> to continue", "Races left today 4"}},
        {"speed menu", {"+ Speed Adjust +", "> Very fast    <", "Pretty quick", "Default", "Slower", "Real slow"}},
        {"yes/no bar", {"View High Scores?", "[Yes]   No", "Yes    [No]", "[Yes]    No"}},
        {"high scores", {"Gallopwinds v1.03  Copyright 2026 by Larkspur Software",
                         "Name                              Wins         Losses        Cash",
                         Columns({{4, "Jo Caller"}, {39, "1"}, {53, "0"}, {65, "130"}})}},
        {"exit prompt", {"Press <ENTER> to exit to Test Board"}},
    };
}

// The items of every screen that `line` holds, each only once and none inside another.
std::vector<std::string> ItemsIn(const std::string& line, const std::vector<Screen>& screens) {
    std::vector<std::string> found;
    for (const Screen& screen : screens) {
        for (const std::string& item : screen.lines) {
            if (line.find(item) != std::string::npos) found.push_back(item);
        }
    }
    std::vector<std::string> items;
    for (const std::string& a : found) {
        bool inside = false;
        for (const std::string& b : found) inside |= b != a && b.find(a) != std::string::npos;
        if (!inside && std::find(items.begin(), items.end(), a) == items.end()) items.push_back(a);
    }
    return items;
}

TEST(AsciiCall, EveryScreenReadsLineByLineInReadingOrderAndOneItemALine) {
    WorkingFolder folder;
    folder.Write("board.cfg", "Test Board\r\nThe Sysop\r\n5\r\n1\r\n0\r\n0\r\n");
    folder.Write("user.lst", "");
    folder.CopyPictures();
    folder.Write("DOOR.SYS", AsciiDoorSys());

    WatchedPlatform platform;
    platform.SetRandomDraws(EvenDraws());
    Conversation caller(platform);
    size_t waits = 0;
    std::string lanes;  // the first and last horses' lanes on the sysop's screen at the result
    for (const std::string& keys : kCallKeys) {
        caller.Then([&] {
            if (waits++ == kResultWait) lanes = platform.Row(5) + platform.Row(15);
        });
        caller.Send(keys);
    }
    caller.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, "DOOR.SYS"); });
    ASSERT_TRUE(end.programEnded) << (end.scriptRanOut ? "waited for more keys" : "");
    EXPECT_EQ(end.exitCode, 0) << end.errorLine;
    EXPECT_EQ(waits, kCallKeys.size());
    EXPECT_EQ(ForeignBytes(platform.sent), "");

    std::vector<Screen> screens = Screens();
    screens[2].lines = PictureLines();
    const std::vector<std::string> lines = ReadAsLines(platform.sent);
    size_t next = 0;
    for (const Screen& screen : screens) {
        for (const std::string& expected : screen.lines) {
            auto at = std::find(lines.begin() + static_cast<long>(next), lines.end(), expected);
            EXPECT_NE(at, lines.end()) << screen.name << ": no line \"" << expected << "\" after line " << next;
            if (at != lines.end()) next = static_cast<size_t>(at - lines.begin()) + 1;
        }
    }
    for (const std::string& line : lines) {
        EXPECT_LE(ItemsIn(line, screens).size(), 1u) << "\"" << line << "\"";
        EXPECT_EQ(line.find('@'), std::string::npos) << "a lane drawn for the caller: " << line;
    }
    EXPECT_NE(lanes.find("1st"), std::string::npos) << "the sysop's screen shows the race: " << lanes;
    EXPECT_NE(lanes.find('@'), std::string::npos) << lanes;
}

}  // namespace
}  // namespace gw::testing
