#pragma once
// What an ASCII caller reads. A plain terminal cannot place its cursor, so it
// gets the screen as lines of text in reading order rather than the moves of
// an 80x25 picture. Text printed where the caller's cursor stands goes at once,
// as typed (a picture, a notice, a field's echo, the chat); text placed
// anywhere else is kept as cells drawn, and each wait sends the rows drawn on
// since the last one, one line a row. The local screen gets every byte as it is.

#include <array>
#include <bitset>
#include <string>

#include "platform/platform.h"
#include "term/local_video.h"

namespace gw {

struct Door;

// The caller's side of the plain stream.
struct CallerLines {
    // Cells drawn since the last wait that the caller has not been sent (rows 1-25).
    std::array<std::bitset<kScreenColumns>, kScreenRows + 1> pending{};
    bool anyPending = false;
    // Where the caller's cursor stands on the local screen; row 0 when that is unknown.
    int row = 1;
    int column = 1;
    bool lineStart = true;  // the caller's cursor starts a line: no line end is owed
};

bool IsAsciiCaller(const Door& door);

// Row `row`'s cells `first`..`last` as ASCII look-alikes, trailing blanks removed:
// one line of a screen read as text.
std::string AsciiRowText(const ScreenSurface& screen, int row, int first = 1, int last = kScreenColumns);
// Rows 1..lastRow as lines, each ended by CR LF, the blank rows after the last text left out.
std::string AsciiScreenText(const ScreenSurface& screen, int lastRow);

// Shows a text locally and sends the caller what of it goes at once.
void ShowAndSendAscii(Door& door, const std::string& text);
// Shows a text locally only; the caller reads it in other words, or not at all.
void ShowForConsoleOnly(Door& door, const std::string& text);

// The rest do nothing for an ANSI or AVATAR caller.
// Sends the rows drawn on since the last wait, one line each.
void FlushCallerLines(Door& door);
// A hint where what was drawn is not all that should be read: cells to send with
// their row at the next wait.
void MarkForCaller(Door& door, int row, int first, int last);
// What follows starts a line of its own.
void StartCallerLine(Door& door);
// A line for the caller alone, in place of drawing the local screen shows.
void SayToCaller(Door& door, const std::string& line);
// The whole screen again (a repaint): rows 1..lastRow as AsciiScreenText gives them,
// then the line the cursor waits at the end of, if any, so that typing echoes after it.
// Nothing drawn before is owed after it.
void SendScreenAsLines(Door& door, int lastRow);

}  // namespace gw
