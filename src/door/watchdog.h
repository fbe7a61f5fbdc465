#pragma once
#include <cstdint>
#include <string>

namespace gw {

struct Door;

// Call time is counted in units of 18 clock ticks, taken as seconds.
constexpr int32_t kTicksPerUnit = 18;
constexpr int32_t kUnitsPerDay = 87391;  // whole units in a day of ticks

// Units since midnight now.
int32_t CurrentUnits(Door& door);
// now - start, with a day added when the clock passed midnight in between.
int32_t UnitsSince(int32_t start, int32_t now);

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
