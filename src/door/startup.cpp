#include "door/startup.h"

#include "door/door.h"

namespace gw {

void StartDoor(Door& door, const DoorSettings& settings, int16_t, int16_t, int16_t) { door.settings = settings; }
void ExitToBoard(Door& door) { door.platform.EndProgram(0); }
void HangUp(Door&) {}
int32_t ParseInteger(const std::string&) { return 0; }

}  // namespace gw
