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
// Homes the cursor too: a VT terminal leaves it where it was on ESC "[2J".
const std::string kAnsiClearText = "\x1B[0m\x1B[2J\x1B[H";

// ANSI colour codes by PC colour number 0-7.
const std::array<std::string, 8> kAnsiForeground{"\x1B[30m", "\x1B[34m", "\x1B[32m", "\x1B[36m",
                                                 "\x1B[31m", "\x1B[35m", "\x1B[33m", "\x1B[37m"};
const std::array<std::string, 8> kAnsiBackground{"\x1B[40m", "\x1B[44m", "\x1B[42m", "\x1B[46m",
                                                 "\x1B[41m", "\x1B[45m", "\x1B[43m", "\x1B[47m"};

constexpr char kEscape = 27;
constexpr char kAvatarLead = 22;
constexpr char kAvatarAttribute = 1;
constexpr char kAvatarGoTo = 8;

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

// How much of an escape is behind us where reading starts.
enum class EscapePart { AtEscape, AfterEscape, InSequence };

// One escape of the text: where it ends, and the final byte of a whole
// ESC "[" sequence (0 for a lone ESC or a sequence cut short).
struct Escape {
    size_t end;
    char final;
};

// ESC "[", parameter bytes, intermediates, a final. A byte that cannot go on
// with the sequence is left after it, and one cut off runs to the end of the text.
Escape EscapeFrom(const std::string& text, size_t at, EscapePart part) {
    size_t i = at;
    if (part == EscapePart::AtEscape) ++i;
    if (part != EscapePart::InSequence) {
        if (i >= text.size() || text[i] != '[') return {i, 0};
        ++i;
    }
    while (i < text.size() && InRange(text[i], 0x30, 0x3F)) ++i;
    while (i < text.size() && InRange(text[i], 0x20, 0x2F)) ++i;
    if (i < text.size() && InRange(text[i], 0x40, 0x7E)) return {i + 1, text[i]};
    return {i, 0};
}

bool IsCursorMove(char final) { return final != 0 && std::string_view("ABCDHf").find(final) != std::string_view::npos; }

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

// Shows a text locally, real glyphs and all, while making the caller's 7-bit copy.
// The local screen takes the text piece by piece, so each escape is turned into
// what ASCII can do from the screen as it stands just before it.
class AsciiCopy {
public:
    AsciiCopy(Door& door, const std::string& text) : door_(door), text_(text) {}

    std::string ShowAndCopy() {
        if (door_.screen.AwaitingBracket()) TakeEscape(EscapePart::AfterEscape);
        else if (door_.screen.InsideSequence()) TakeEscape(EscapePart::InSequence);
        while (next_ < text_.size()) {
            if (text_[next_] == kEscape) TakeEscape(EscapePart::AtEscape);
            else line_ += AsciiByte(text_[next_++]);
        }
        ShowUpTo(text_.size());
        return std::move(line_);
    }

private:
    void TakeEscape(EscapePart part) {
        ShowUpTo(next_);
        const Escape escape = EscapeFrom(text_, next_, part);
        const int row = door_.screen.CursorRow();
        const int column = door_.screen.CursorColumn();
        ShowUpTo(escape.end);
        if (IsCursorMove(escape.final)) line_ += AsciiMove(door_, row, column);
        next_ = escape.end;
    }
    void ShowUpTo(size_t end) {
        door_.screen.InterpretText(std::string_view(text_).substr(shown_, end - shown_));
        shown_ = end;
    }

    Door& door_;
    const std::string& text_;
    std::string line_;
    size_t next_ = 0;   // the next byte to copy
    size_t shown_ = 0;  // the bytes shown locally so far
};

void PlaceLocalCursor(Door& door) {
    door.video.PlaceHardwareCursor(door.screen.CursorRow() - 1, door.screen.CursorColumn() - 1);
    door.video.Present();
}

}  // namespace

// Above 1 is AVATAR, exactly 1 ANSI, everything else ASCII.
Encoding EncodingOf(const Door& door) {
    if (door.graphicsMode > 1) return Encoding::Avatar;
    return door.graphicsMode == 1 ? Encoding::Ansi : Encoding::Ascii;
}

void PrintText(Door& door, const std::string& text) {
    PrintUntimed(door, text);
    UpdateCallTime(door);
}

void PrintLine(Door& door, const std::string& text) { PrintText(door, text + kLineEndText); }

// An ASCII caller's line (graphics mode 0 or below) carries no escape, AVATAR code or
// byte above 127; the local screen still renders the text as it is.
void PrintUntimed(Door& door, const std::string& text) {
    if (EncodingOf(door) == Encoding::Ascii) {
        door.platform.SendText(AsciiCopy(door, text).ShowAndCopy());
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

const std::string& ClearText(const Door& door) {
    return EncodingOf(door) == Encoding::Ansi ? kAnsiClearText : kFormFeedText;
}

void ClearScreen(Door& door) {
    PrintText(door, ClearText(door));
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
