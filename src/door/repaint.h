#pragma once
// Draws the caller's screen again from the door's own cells: on Ctrl-L or
// Ctrl-R at any key wait, and after a chat or the shell, which wrote over it.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace gw {

struct Door;

// What the caller's screen showed at one moment: the local cells (rows 1 to
// `rows`), the cursor (1-based) and the colour the next text is drawn in.
struct ScreenRecord {
    ScreenMemory cells{};
    int rows = 23;
    int row = 1;
    int column = 1;
    uint8_t attribute = 7;
};

ScreenRecord RecordScreen(Door& door);

// The recorded screen on both sides, the status bar as it is now; the caller's
// colour and cursor end as the record's, so what follows draws as before.
void RepaintScreen(Door& door, const ScreenRecord& record);
// The screen as it stands.
void RepaintScreen(Door& door);
// After a chat or the shell, once its closing line is out: a pause, then the screen from before.
void GiveScreenBack(Door& door, const ScreenRecord& record);

// The bytes of a repaint for each kind of caller. ANSI sets every cell of each
// row (no clear first); AVATAR clears with a form feed and sets what is not blank.
std::string AnsiRepaint(const ScreenRecord& record);
std::string AvatarRepaint(const ScreenRecord& record);

}  // namespace gw
