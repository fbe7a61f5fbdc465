// A whole call of an ASCII caller: the line carries 7-bit text only, and a
// plain terminal shown that text holds, at every key wait, the sysop's picture
// in its ASCII look-alikes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "term/ascii_glyphs.h"

namespace gw::testing {
namespace {

constexpr int kCallerRows = 23;  // the text window; the status bar is the sysop's alone

// A terminal that knows glyphs, CR, LF, BS, TAB, FF and BEL, and nothing else.
// It wraps and scrolls as the door's own screen does.
class PlainTerminal {
public:
    PlainTerminal() { Clear(); }

    void Receive(const std::string& bytes) {
        for (char b : bytes) Take(b);
    }
    char At(int row, int column) const { return cells_[Index(row, column)]; }

private:
    static size_t Index(int row, int column) {
        return static_cast<size_t>((row - 1) * kScreenColumns + column - 1);
    }
    void Take(char b) {
        switch (b) {
            case '\r': column_ = 1; break;
            case '\n': LineFeed(); break;
            case '\b': column_ = std::max(column_ - 1, 1); break;
            case '\t': column_ = std::min(column_ / 8 * 8 + 8, kScreenColumns); break;
            case '\f': Clear(); break;
            case '\a': break;
            default: Show(b); break;
        }
    }
    void Show(char b) {
        cells_[Index(row_, column_)] = b;
        if (++column_ <= kScreenColumns) return;
        column_ = 1;
        LineFeed();
    }
    void LineFeed() {
        if (row_ < kCallerRows) {
            ++row_;
            return;
        }
        std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
        std::fill(cells_.end() - kScreenColumns, cells_.end(), ' ');
    }
    void Clear() {
        cells_.fill(' ');
        row_ = column_ = 1;
    }

    std::array<char, kCallerRows * kScreenColumns> cells_{};
    int row_ = 1;
    int column_ = 1;
};

class AsciiCallerPlatform : public WatchedPlatform {
public:
    int SendText(const std::string& bytes) override {
        int count = WatchedPlatform::SendText(bytes);
        if (linkOpen) caller.Receive(bytes);
        return count;
    }

    // The first cells where the caller's screen is not the sysop's in ASCII, or empty.
    std::string Differences() const {
        std::ostringstream out;
        int shown = 0;
        for (int row = 1; row <= kCallerRows; ++row) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                const char mine = AsciiGlyph(Char(row, column));
                const char theirs = caller.At(row, column);
                if (mine != theirs && shown++ < 5)
                    out << "(" << row << "," << column << ") local '" << mine << "' caller '" << theirs << "'\n";
            }
        }
        return out.str();
    }

    PlainTerminal caller;
};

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

// The caller's keys at each wait: a bet, a race, the speed menu, quitting.
const std::vector<std::string> kCallKeys = {"\r", "\r", "P", "B", "5\r", "W", "B",
                                            "\r", "A", "V", "Q", "\r", "\r"};

TEST(AsciiCall, TheCallersLineIsSevenBitAndShowsTheSysopsPictureInAscii) {
    WorkingFolder folder;
    folder.Write("board.cfg", "Test Board\r\nThe Sysop\r\n5\r\n1\r\n0\r\n0\r\n");
    folder.Write("user.lst", "");
    folder.CopyPictures();
    folder.Write("DOOR.SYS", AsciiDoorSys());

    AsciiCallerPlatform platform;
    platform.SetRandomDraws(EvenDraws());
    Conversation caller(platform);
    size_t waits = 0;
    for (const std::string& keys : kCallKeys) {
        caller.Then([&] {
            ++waits;
            EXPECT_EQ(platform.Differences(), "") << "at key wait " << waits;
        });
        caller.Send(keys);
    }
    caller.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, "DOOR.SYS"); });
    EXPECT_TRUE(end.programEnded) << (end.scriptRanOut ? "waited for more keys" : "");
    EXPECT_EQ(end.exitCode, 0) << end.errorLine;
    EXPECT_EQ(waits, kCallKeys.size());
    EXPECT_EQ(ForeignBytes(platform.sent), "");
    EXPECT_NE(platform.sent.find("<\b"), std::string::npos) << "the menu marker, moved back onto";
}

}  // namespace
}  // namespace gw::testing
