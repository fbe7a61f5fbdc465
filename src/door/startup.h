#pragma once
#include <cstdint>
#include <string>

#include "door/door_settings.h"

namespace gw {

struct Door;

void StartDoor(Door& door, const DoorSettings& settings, int16_t linkMode, int16_t flowControl,
               int16_t irq);
[[noreturn]] void ExitToBoard(Door& door);
void HangUp(Door& door);
int32_t ParseInteger(const std::string& text);

// Blanks all 25 local rows (never the caller's screen) and homes the local cursor.
void ClearLocalScreen(Door& door);

}  // namespace gw
