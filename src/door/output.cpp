#include "door/output.h"

#include <algorithm>
#include <array>

#include "door/ascii_lines.h"
#include "door/door.h"
#include "door/watchdog.h"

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

constexpr char kAvatarLead = 22;
constexpr char kAvatarAttribute = 1;
constexpr char kAvatarGoTo = 8;

std::string AvatarGoTo(int row, int column) {
    return {kAvatarLead, kAvatarGoTo, static_cast<char>(row), static_cast<char>(column)};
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

void PrintAheadOfScreen(Door& door, const std::string& text) {
    if (EncodingOf(door) == Encoding::Ascii) return PrintText(door, text);
    door.platform.SendText(text);
    door.sentAhead += text;
    // Shown now and then all the same, so that a long picture is never held twice in memory.
    if (door.sentAhead.size() >= kMostSentAhead) CatchUpLocalScreen(door);
    UpdateCallTime(door);
}

void CatchUpLocalScreen(Door& door) {
    if (door.sentAhead.empty()) return;
    door.screen.InterpretText(door.sentAhead);
    door.sentAhead.clear();
    PlaceLocalCursor(door);
}

// A whole line is read at once by an ASCII caller.
void PrintLine(Door& door, const std::string& text) {
    PrintText(door, text + kLineEndText);
    FlushCallerLines(door);
}

// An ASCII caller's line (graphics mode 0 or below) carries no escape, AVATAR code or
// byte above 127, and reads the screen as lines; the local screen renders the text as it is.
void PrintUntimed(Door& door, const std::string& text) {
    if (EncodingOf(door) == Encoding::Ascii) {
        ShowAndSendAscii(door, text);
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
        // An ASCII caller is sent the text, not the move; the local screen is placed as for ANSI.
        case Encoding::Ansi:
        case Encoding::Ascii: PrintText(door, "\x1B[" + NumberText(row) + ";" + NumberText(column) + "H"); break;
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
    // Placed locally, column p + 1, without blanking what stands before it.
    return "\r" + (p >= 1 ? "\x1B[" + NumberText(p) + "C" : std::string()) + text;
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

void PrintForConsole(Door& door, const std::string& text) {
    if (EncodingOf(door) != Encoding::Ascii) {
        PrintText(door, text);
        return;
    }
    ShowForConsoleOnly(door, text);
    PlaceLocalCursor(door);
    UpdateCallTime(door);
}

// The local console alone: every byte interpreted, then the hardware cursor once.
void ShowLocal(Door& door, const std::string& text) {
    CatchUpLocalScreen(door);
    door.screen.InterpretText(text);
    PlaceLocalCursor(door);
}

}  // namespace gw
