#pragma once
// The caller's terminal as an independent emulator shows it: libvterm for an
// ANSI caller, and the door's own interpreter, set up afresh, as an AVATAR
// BBS terminal. A platform that feeds it every byte sent to the caller.

#ifdef GW_HAVE_VTERM

#include <vterm.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "game/game_fixture.h"
#include "codec/cp437.h"
#include "term/interpreter.h"
#include "term/local_video.h"

namespace gw::testing {

constexpr int kCallerRows = 23;  // the text window; rows 24-25 are the sysop's status bar

// PC colour of an ANSI colour number.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The caller's terminal: an xterm-like emulator, which (unlike DOS-era ANSI
// terminals) does not home the cursor on ESC [ 2 J, so the door must place it.
class CallerTerminal {
public:
    CallerTerminal() : vt_(vterm_new(kCallerRows, kScreenColumns), vterm_free) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    // Blanks the screen and forgets every state, as a terminal switched off and on.
    void Wipe() { vterm_screen_reset(screen_, 1); }

    void Receive(const std::string& bytes) {
        std::string utf8;
        for (unsigned char b : bytes) {
            if (b < 0x80) {
                utf8 += static_cast<char>(b);
            } else {
                utf8 += Cp437Glyph(b);
            }
        }
        if (!utf8.empty()) vterm_input_write(vt_.get(), utf8.data(), utf8.size());
    }

    // The cell as a PC screen holds it: character and attribute.
    std::pair<int, int> Cell(int row, int column) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        int character = cell.chars[0] == 0 ? ' ' : Cp437FromCodePoint(cell.chars[0]);
        int foreground = ColourOf(cell.fg, 7) + (cell.attrs.bold ? 8 : 0);
        int background = ColourOf(cell.bg, 0);
        if (cell.attrs.reverse) std::swap(foreground, background);
        return {character, (cell.attrs.blink ? 0x80 : 0) | background << 4 | foreground};
    }

private:
    static int ColourOf(const VTermColor& colour, int fallback) {
        if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;  // the default colours
        return kAnsiToPc[colour.indexed.idx & 7];
    }

    std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
    VTermScreen* screen_ = nullptr;
};

// A BBS terminal that speaks AVATAR, as the sysop's console renders the stream.
class AvatarTerminal {
public:
    AvatarTerminal() : video_(platform_), screen_(video_) { Wipe(); }
    void Receive(const std::string& bytes) { screen_.InterpretText(bytes); }
    std::pair<int, int> Cell(int row, int column) const {
        return {video_.CharacterAt(row, column), video_.AttributeAt(row, column)};
    }
    // Blanks the screen and forgets every state, as a terminal switched off and on.
    void Wipe() {
        video_.Clear(7);
        screen_.ResetLocalScreen(false, true);
    }

private:
    TestPlatform platform_;
    LocalVideo video_;
    LocalScreen screen_;
};

// A terminal's screen, cell by cell; a blank shows no foreground, so only its background counts.
using ScreenCells = std::array<std::pair<int, int>, kCallerRows * kScreenColumns>;

template <typename Terminal>
ScreenCells CellsOf(const Terminal& terminal) {
    ScreenCells cells{};
    for (int row = 1; row <= kCallerRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            std::pair<int, int> cell = terminal.Cell(row, column);
            if (cell.first == ' ') cell.second &= 0xF0;
            cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)] = cell;
        }
    }
    return cells;
}

// The first cells where two screens differ, or empty when they agree.
inline std::string Differences(const ScreenCells& mine, const ScreenCells& theirs) {
    std::ostringstream out;
    int shown = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i] && shown++ < 5) {
            out << "(" << i / kScreenColumns + 1 << "," << i % kScreenColumns + 1 << ") " << mine[i].first << "/"
                << std::hex << mine[i].second << std::dec << " against " << theirs[i].first << "/" << std::hex
                << theirs[i].second << std::dec << "\n";
        }
    }
    return out.str();
}

// The sysop's console as the program last handed it over.
struct ConsoleView {
    const WatchedPlatform& platform;
    std::pair<int, int> Cell(int row, int column) const { return {platform.Char(row, column), platform.Attr(row, column)}; }
};

class MirroredPlatform : public WatchedPlatform {
public:
    int SendText(const std::string& bytes) override {
        int count = WatchedPlatform::SendText(bytes);
        if (linkOpen) {
            caller.Receive(bytes);
            avatarCaller.Receive(bytes);
        }
        return count;
    }

    ScreenCells Console() const { return CellsOf(ConsoleView{*this}); }

    // Where the ANSI caller's screen and the sysop's differ; empty when they agree.
    std::string Differences() const { return testing::Differences(Console(), CellsOf(caller)); }

    CallerTerminal caller;
    AvatarTerminal avatarCaller;
};

}  // namespace gw::testing

#endif  // GW_HAVE_VTERM
