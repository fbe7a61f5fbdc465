#include "door/watchdog.h"

#include "door/door.h"
#include "door/startup.h"

namespace gw {

void CheckCall(Door&) {}
void UpdateCallTime(Door&) {}
void DrawStatusBar(Door&) {}
void ClearStatusRows(Door&) {}
void ShowStatusMessage(Door&, const std::string&) {}
void StartTimeLimit(Door&) {}
int16_t MinutesLeft(Door&) { return 180; }
void TimeLimitExpired(Door& door) { ExitToBoard(door); }
void EndOnCarrierLoss(Door& door) { ExitToBoard(door); }
void SysopShell(Door&) {}

}  // namespace gw
