#pragma once
// An independent terminal emulator (libvterm) as an ANSI caller's terminal: it is fed code
// page 437 bytes, as the caller's line carries them, and read back as PC cells.

#ifdef GW_HAVE_VTERM

#include <vterm.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/cp437.h"

namespace gw::testing {

// PC colour of an ANSI colour number.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The caller's terminal: an xterm-like emulator, which (unlike DOS-era ANSI
// terminals) does not home the cursor on ESC [ 2 J, so the door must place it.
class CallerTerminal {
public:
    explicit CallerTerminal(int rows) : vt_(vterm_new(rows, kScreenColumns), vterm_free) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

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

}  // namespace gw::testing

#endif
