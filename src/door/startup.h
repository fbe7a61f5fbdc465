#pragma once
#include <cstdint>
#include <string>

#include "door/door_settings.h"

namespace gw {

struct Door;

// `serialRefusal`, when not empty, is the line the call stops with before it drives a serial
// device (board.cfg names a flow control no driver knows).
void StartDoor(Door& door, const DoorSettings& settings, int16_t linkMode, int16_t flowControl,
               int16_t irq, const std::string& serialRefusal = {});
[[noreturn]] void ExitToBoard(Door& door);
void HangUp(Door& door);
int32_t ParseInteger(const std::string& text);

// Blanks all 25 local rows (never the caller's screen) and homes the local cursor.
void ClearLocalScreen(Door& door);

}  // namespace gw
