#include "term/output.h"

#include <algorithm>
#include <array>

#include <string_view>

#include "door/door.h"
#include "door/watchdog.h"
#include "term/ascii_glyphs.h"

namespace gw {

namespace {

// The fixed control texts of the caller's stream.
const std::string kBellText = "\a";
const std::string kLineEndText = "\r\n";
const std::string kFormFeedText = "\f";
const std::string kEraseBackText = "\b \b";
const std::string kAttributesOffText = "\x1B[0m";
const std::string kBrightOnText = "\x1B[1m";
const std::string kAnsiClearText = "\x1B[0m\x1B[2J";

// ANSI colour codes by PC colour number 0-7.
const std::array<std::string, 8> kAnsiForeground{"\x1B[30m", "\x1B[34m", "\x1B[32m", "\x1B[36m",
                                                 "\x1B[31m", "\x1B[35m", "\x1B[33m", "\x1B[37m"};
const std::array<std::string, 8> kAnsiBackground{"\x1B[40m", "\x1B[44m", "\x1B[42m", "\x1B[46m",
                                                 "\x1B[41m", "\x1B[45m", "\x1B[43m", "\x1B[47m"};

constexpr char kEscape = 27;
constexpr char kAvatarLead = 22;
constexpr char kAvatarAttribute = 1;
constexpr char kAvatarGoTo = 8;

enum class Encoding { Ascii, Ansi, Avatar };

// Above 1 is AVATAR, exactly 1 ANSI, everything else ASCII.
Encoding EncodingOf(const Door& door) {
    if (door.graphicsMode > 1) return Encoding::Avatar;
    return door.graphicsMode == 1 ? Encoding::Ansi : Encoding::Ascii;
}

std::string AvatarGoTo(int row, int column) {
    return {kAvatarLead, kAvatarGoTo, static_cast<char>(row), static_cast<char>(column)};
}

std::string Blanks(int count) { return std::string(static_cast<size_t>(std::max(count, 0)), ' '); }

// ASCII can only go down (line ends) and right (blanks), counted from the local cursor.
void MoveCursorAscii(Door& door, int row, int column) {
    const int down = row - door.screen.CursorRow();
    if (down > 0) NewLines(door, down);
    const int blanks = column - door.screen.CursorColumn() + 1;
    if (blanks > 0) PrintText(door, Blanks(blanks));
}

// ANSI sends only what changed; the background is compared after the foreground's
// codes have been applied locally, since attributes-off also blackens it.
void SetColourAnsi(Door& door, int foreground, int background) {
    const int current = door.screen.Attribute() % 16;
    if (foreground != current) {
        if (current <= 7 && foreground > 7) PrintText(door, kBrightOnText);
        else if (current > 7 && foreground <= 7) PrintText(door, kAttributesOffText);
        PrintText(door, kAnsiForeground[static_cast<size_t>(foreground & 7)]);
    }
    if (background != door.screen.Attribute() / 16)
        PrintText(door, kAnsiBackground[static_cast<size_t>(background & 7)]);
}

// ---- The ASCII caller's copy ----

// The controls an ASCII caller's terminal acts on go as they are; every other byte is a glyph.
char AsciiByte(char b) {
    constexpr std::string_view kLineControls = "\a\b\t\n\f\r";
    return kLineControls.find(b) != std::string_view::npos ? b : AsciiGlyph(static_cast<uint8_t>(b));
}

bool InRange(char b, int low, int high) { return b >= low && b <= high; }

// The end of the escape at `at`: ESC alone, or ESC "[" with parameter bytes,
// intermediates and a final. A byte that cannot end the sequence is left
// after it, and a sequence cut off by the end of the text runs to the end.
size_t EscapeEnd(const std::string& text, size_t at) {
    size_t i = at + 1;
    if (i >= text.size() || text[i] != '[') return i;
    ++i;
    while (i < text.size() && InRange(text[i], 0x30, 0x3F)) ++i;
    while (i < text.size() && InRange(text[i], 0x20, 0x2F)) ++i;
    return i < text.size() && InRange(text[i], 0x40, 0x7E) ? i + 1 : i;
}

bool IsCursorMove(std::string_view escape) {
    constexpr std::string_view kMoveFinals = "ABCDHf";
    return escape.size() >= 3 && escape[1] == '[' && kMoveFinals.find(escape.back()) != std::string_view::npos;
}

// A move the local screen has just made, from (row, column), as ASCII can make it:
// left by backspaces; right by sending again the cells passed over, which the
// caller already shows, so nothing on the caller's screen changes (blanks would
// wipe them). A move off the row cannot be made and is left out.
std::string AsciiMove(Door& door, int row, int column) {
    if (door.screen.CursorRow() != row) return {};
    const int to = door.screen.CursorColumn();
    if (to < column) return std::string(static_cast<size_t>(column - to), '\b');
    std::string passed;
    for (int c = column; c < to; ++c) passed += AsciiGlyph(door.video.CharacterAt(row, c));
    return passed;
}

// Shows the text locally, real glyphs and all, and returns the caller's 7-bit copy.
// The local screen takes the text piece by piece, so each escape is turned into
// what ASCII can do from the screen as it stands just before it.
std::string ShowLocalForAsciiCaller(Door& door, const std::string& text) {
    const std::string_view all(text);
    std::string line;
    size_t shownTo = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != kEscape) {
            line += AsciiByte(text[i++]);
            continue;
        }
        door.screen.InterpretText(all.substr(shownTo, i - shownTo));
        const size_t end = EscapeEnd(text, i);
        const int row = door.screen.CursorRow();
        const int column = door.screen.CursorColumn();
        door.screen.InterpretText(all.substr(i, end - i));
        if (IsCursorMove(all.substr(i, end - i))) line += AsciiMove(door, row, column);
        shownTo = i = end;
    }
    door.screen.InterpretText(all.substr(shownTo));
    return line;
}

void PlaceLocalCursor(Door& door) {
    door.video.PlaceHardwareCursor(door.screen.CursorRow() - 1, door.screen.CursorColumn() - 1);
    door.video.Present();
}

}  // namespace

void PrintText(Door& door, const std::string& text) {
    PrintUntimed(door, text);
    UpdateCallTime(door);
}

void PrintLine(Door& door, const std::string& text) { PrintText(door, text + kLineEndText); }

// An ASCII caller's line (graphics mode 0) carries no escape, AVATAR code or
// byte above 127; the local screen still renders the text as it is.
void PrintUntimed(Door& door, const std::string& text) {
    if (door.graphicsMode == 0) {
        door.platform.SendText(ShowLocalForAsciiCaller(door, text));
        PlaceLocalCursor(door);
        return;
    }
    door.platform.SendText(text);
    ShowLocal(door, text);
}

void SendBell(Door& door) { door.platform.SendText(kBellText); }

void MoveCursor(Door& door, int row, int column) {
    switch (EncodingOf(door)) {
        case Encoding::Avatar: PrintText(door, AvatarGoTo(row, column)); break;
        case Encoding::Ansi: PrintText(door, "\x1B[" + NumberText(row) + ";" + NumberText(column) + "H"); break;
        case Encoding::Ascii: MoveCursorAscii(door, row, column); break;
    }
}

void SetColour(Door& door, int foreground, int background) {
    switch (EncodingOf(door)) {
        case Encoding::Avatar: {
            const int wanted = background * 16 + foreground;
            if (wanted != door.screen.Attribute())
                PrintText(door, {kAvatarLead, kAvatarAttribute, static_cast<char>(wanted & 255)});
            break;
        }
        case Encoding::Ansi: SetColourAnsi(door, foreground, background); break;
        case Encoding::Ascii: break;  // no colour on a plain terminal
    }
}

void ClearScreen(Door& door) {
    PrintText(door, EncodingOf(door) == Encoding::Ansi ? kAnsiClearText : kFormFeedText);
    UpdateCallTime(door);
    DrawStatusBar(door);
}

// A text too long to centre gets no forward move at all rather than a negative
// one, and AVATAR column 1, where the local screen puts it, rather than 0 or less.
std::string CentredText(Door& door, const std::string& text) {
    const int p = (kScreenColumns - static_cast<int>(text.size())) / 2;
    switch (EncodingOf(door)) {
        case Encoding::Avatar: return AvatarGoTo(door.screen.CursorRow(), std::max(p, 1)) + text;
        case Encoding::Ansi: return (p >= 1 ? "\x1B[" + NumberText(p - 1) + "C" : std::string()) + text;
        case Encoding::Ascii: break;
    }
    return "\r" + Blanks(p) + text;
}

std::string NumberText(long n) { return std::to_string(n); }

std::string SignedNumberText(long n) { return n < 0 ? NumberText(n) : " " + NumberText(n); }

void NewLines(Door& door, int count) {
    for (int i = 0; i < count; ++i) PrintText(door, kLineEndText);
}

void EraseBack(Door& door, int count) {
    for (int i = 0; i < count; ++i) PrintText(door, kEraseBackText);
}

Colour CurrentColour(Door& door) { return {door.screen.Attribute() % 16, door.screen.Attribute() / 16}; }

// The local console alone: every byte interpreted, then the hardware cursor once.
void ShowLocal(Door& door, const std::string& text) {
    door.screen.InterpretText(text);
    PlaceLocalCursor(door);
}

}  // namespace gw
