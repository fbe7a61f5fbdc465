#pragma once
#include <cstdint>
#include <string>

namespace gw {

struct Door;

void CheckCall(Door& door);
void UpdateCallTime(Door& door);
void DrawStatusBar(Door& door);
void ClearStatusRows(Door& door);
void ShowStatusMessage(Door& door, const std::string& text);
void StartTimeLimit(Door& door);
int16_t MinutesLeft(Door& door);
[[noreturn]] void TimeLimitExpired(Door& door);
[[noreturn]] void EndOnCarrierLoss(Door& door);
void SysopShell(Door& door);

}  // namespace gw
