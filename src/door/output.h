#pragma once
// Output primitives: each builds one byte string for the caller's graphics
// mode and gives it to both sides, the caller's line first, then the local
// interpreter. An ASCII caller reads the screen as lines instead (ascii_lines.h).

#include <string>

namespace gw {

struct Door;

enum class Encoding { Ascii, Ansi, Avatar };
// The caller's encoding by graphics mode.
Encoding EncodingOf(const Door& door);

void PrintText(Door& door, const std::string& text);
// PrintText with the local screen left behind the caller's: the text is sent and the time
// checked now, and the local interpreter reads it later, with whatever was sent ahead before
// it. For output in many small pieces (a picture's), which nothing looks at locally between
// the pieces: a piece of a few bytes cuts most sequences, and a cut one is read byte by byte.
// An ASCII caller's text is printed as PrintText does.
void PrintAheadOfScreen(Door& door, const std::string& text);
// Shows locally what was sent ahead. Every print does this first (in ShowLocal: an ASCII
// caller's text is never sent ahead); so must anything else that reads or draws the local
// screen while text may have been sent ahead (a hot key, the time running out, a key the
// viewer takes, the end of the call).
void CatchUpLocalScreen(Door& door);
void PrintLine(Door& door, const std::string& text);
void PrintUntimed(Door& door, const std::string& text);
void SendBell(Door& door);
void MoveCursor(Door& door, int row, int column);
void SetColour(Door& door, int foreground, int background);
void ClearScreen(Door& door);
// What clears the caller's screen and homes its cursor: the ANSI clear, or a form feed.
const std::string& ClearText(const Door& door);
std::string CentredText(Door& door, const std::string& text);
std::string NumberText(long n);
std::string SignedNumberText(long n);  // one leading blank when not negative
void NewLines(Door& door, int count);
void EraseBack(Door& door, int count);
struct Colour {
    int foreground;
    int background;
};
Colour CurrentColour(Door& door);
// A text an ASCII caller reads in other words (the race): shown on the local
// console only, the time checked as PrintText does. Every other caller gets PrintText.
void PrintForConsole(Door& door, const std::string& text);
// Local console only: every byte to the interpreter, then the hardware cursor once.
void ShowLocal(Door& door, const std::string& text);

}  // namespace gw
