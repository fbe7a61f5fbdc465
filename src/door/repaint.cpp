#include "door/repaint.h"

#include <algorithm>
#include <array>

#include "door/ascii_lines.h"
#include "door/door.h"
#include "door/output.h"
#include "door/watchdog.h"
#include "term/ascii_glyphs.h"

namespace gw {

namespace {

constexpr char kAvatarLead = 22;
constexpr char kAvatarAttribute = 1;
constexpr char kAvatarGoTo = 8;
constexpr uint8_t kFormFeedAttribute = 3;  // what a form feed leaves the local screen in
// An AVATAR go-to costs 4 bytes, so a shorter gap of blanks is cheaper sent as blanks.
constexpr int kShortestJump = 5;
constexpr int kScreenBackPauseTicks = 18;  // the caller reads the closing line first

// ANSI colour digits by PC colour number: the PC counts blue first, ANSI red.
constexpr std::array<char, 8> kAnsiColourDigit{'0', '4', '2', '6', '1', '5', '3', '7'};

uint8_t CharacterAt(const ScreenRecord& record, int row, int column) {
    return record.cells[static_cast<size_t>(((row - 1) * kScreenColumns + column - 1) * 2)];
}

uint8_t AttributeAt(const ScreenRecord& record, int row, int column) {
    return record.cells[static_cast<size_t>(((row - 1) * kScreenColumns + column - 1) * 2 + 1)];
}

// A byte a terminal acts on rather than shows (it can only reach a cell by a
// direct write) goes as a blank, so the row stays in step.
uint8_t Glyph(const ScreenRecord& record, int row, int column) {
    const uint8_t c = CharacterAt(record, row, column);
    switch (c) {
        case 0: case 7: case 8: case 9: case 10: case 12: case 13: case 22: case 25: case 27: return ' ';
        default: return c;
    }
}

bool BlankAt(const ScreenRecord& record, int row, int column) { return Glyph(record, row, column) == ' '; }

// Background and blink: all of a blank's colour that shows.
uint8_t Backdrop(uint8_t attribute) { return attribute & 0xF0; }

// A blank takes any pen of its backdrop; a glyph wants its own colour.
bool PenFits(int pen, const ScreenRecord& record, int row, int column) {
    const uint8_t wanted = AttributeAt(record, row, column);
    if (BlankAt(record, row, column)) return pen >= 0 && Backdrop(static_cast<uint8_t>(pen)) == Backdrop(wanted);
    return pen == wanted;
}

// The row's last cell to draw; the cells after it are trailing blanks of one
// backdrop, erased in one go. The window's last cell is always among them: a
// glyph drawn there would scroll the caller's screen.
int LastDrawnColumn(const ScreenRecord& record, int row) {
    const bool bottom = row == record.rows;
    if (!bottom && !BlankAt(record, row, kScreenColumns)) return kScreenColumns;
    const uint8_t backdrop = Backdrop(AttributeAt(record, row, kScreenColumns));
    int last = kScreenColumns - 1;
    while (last >= 1 && BlankAt(record, row, last) && Backdrop(AttributeAt(record, row, last)) == backdrop) --last;
    return last;
}

// --- ANSI ---

// One SGR sequence from the pen (-1: not known) to the attribute; bright and
// blink can only be taken away by a reset.
std::string AnsiColourChange(int pen, uint8_t wanted) {
    if (pen == wanted) return {};
    const bool reset = pen < 0 || (pen & 0x08 && !(wanted & 0x08)) || (pen & 0x80 && !(wanted & 0x80));
    const int from = reset ? 0x07 : pen;
    std::string parameters = reset ? ";0" : "";
    if (wanted & 0x08 && !(from & 0x08)) parameters += ";1";
    if (wanted & 0x80 && !(from & 0x80)) parameters += ";5";
    if ((wanted & 7) != (from & 7)) parameters += std::string(";3") + kAnsiColourDigit[wanted & 7];
    if (((wanted >> 4) & 7) != ((from >> 4) & 7)) parameters += std::string(";4") + kAnsiColourDigit[(wanted >> 4) & 7];
    return "\x1B[" + parameters.substr(1) + "m";
}

std::string AnsiGoTo(int row, int column) {
    if (column == 1) return row == 1 ? "\x1B[H" : "\x1B[" + NumberText(row) + "H";
    return "\x1B[" + NumberText(row) + ";" + NumberText(column) + "H";
}

void AnsiRow(const ScreenRecord& record, int row, int& pen, std::string& out) {
    out += AnsiGoTo(row, 1);
    const int last = LastDrawnColumn(record, row);
    for (int column = 1; column <= last; ++column) {
        if (!PenFits(pen, record, row, column)) {
            out += AnsiColourChange(pen, AttributeAt(record, row, column));
            pen = AttributeAt(record, row, column);
        }
        out += static_cast<char>(Glyph(record, row, column));
    }
    if (last == kScreenColumns) return;
    const uint8_t tail = AttributeAt(record, row, kScreenColumns);
    if (pen < 0 || Backdrop(static_cast<uint8_t>(pen)) != Backdrop(tail)) {
        out += AnsiColourChange(pen, tail);
        pen = tail;
    }
    out += "\x1B[K";  // erases in the pen's background
}

// --- AVATAR ---

std::string AvatarGoTo(int row, int column) {
    return {kAvatarLead, kAvatarGoTo, static_cast<char>(row), static_cast<char>(column)};
}

std::string AvatarColourChange(int pen, uint8_t wanted) {
    if (pen == wanted) return {};
    return {kAvatarLead, kAvatarAttribute, static_cast<char>(wanted)};
}

// What the form feed left: a blank on black.
bool ClearedAt(const ScreenRecord& record, int row, int column) {
    return BlankAt(record, row, column) && Backdrop(AttributeAt(record, row, column)) == 0;
}

int ClearedRun(const ScreenRecord& record, int row, int column, int last) {
    int run = 0;
    while (column + run <= last && ClearedAt(record, row, column + run)) ++run;
    return run;
}

void AvatarRow(const ScreenRecord& record, int row, int& pen, std::string& out) {
    int last = row == record.rows ? kScreenColumns - 1 : kScreenColumns;
    while (last >= 1 && ClearedAt(record, row, last)) --last;
    int column = 1 + ClearedRun(record, row, 1, last);
    if (column > last) return;
    out += AvatarGoTo(row, column);
    while (column <= last) {
        const int gap = ClearedRun(record, row, column, last);
        if (gap >= kShortestJump) {
            column += gap;
            out += AvatarGoTo(row, column);
            continue;
        }
        if (!PenFits(pen, record, row, column)) {
            out += AvatarColourChange(pen, AttributeAt(record, row, column));
            pen = AttributeAt(record, row, column);
        }
        out += static_cast<char>(Glyph(record, row, column));
        ++column;
    }
}

}  // namespace

ScreenRecord RecordScreen(Door& door) {
    ScreenRecord record;
    record.cells = door.video.Memory();
    record.rows = std::clamp(static_cast<int>(door.settings.numbers.lastTextRow), 1, kScreenRows);
    record.row = door.screen.CursorRow();
    record.column = door.screen.CursorColumn();
    record.attribute = door.screen.Attribute();
    return record;
}

std::string AnsiRepaint(const ScreenRecord& record) {
    std::string out;
    int pen = -1;  // what the caller's terminal holds is not trusted: the first change resets it
    for (int row = 1; row <= record.rows; ++row) AnsiRow(record, row, pen, out);
    return out + AnsiColourChange(pen, record.attribute) + AnsiGoTo(record.row, record.column);
}

std::string AvatarRepaint(const ScreenRecord& record) {
    std::string out = "\f";
    int pen = kFormFeedAttribute;
    for (int row = 1; row <= record.rows; ++row) AvatarRow(record, row, pen, out);
    return out + AvatarColourChange(pen, record.attribute) + AvatarGoTo(record.row, record.column);
}

void RepaintScreen(Door& door, const ScreenRecord& record) {
    switch (EncodingOf(door)) {
        case Encoding::Ansi: PrintText(door, AnsiRepaint(record)); break;
        case Encoding::Avatar: PrintText(door, AvatarRepaint(record)); break;
        case Encoding::Ascii:
            // The sysop's picture is drawn again as ANSI would draw it; the caller then reads
            // that screen as text lines, as every plain-text screen is read.
            ShowLocal(door, AnsiRepaint(record));
            SendScreenAsLines(door, record.rows);
            UpdateCallTime(door);
            break;
    }
    DrawStatusBar(door);
}

void RepaintScreen(Door& door) { RepaintScreen(door, RecordScreen(door)); }

void GiveScreenBack(Door& door, const ScreenRecord& record) {
    door.platform.WaitTicks(kScreenBackPauseTicks);
    RepaintScreen(door, record);
}

}  // namespace gw
