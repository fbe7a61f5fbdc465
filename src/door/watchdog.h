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

// Ticks from now to the first tick by which `units` more units will have passed
// (1 when `units` is not above 0); never past midnight, where the units start again.
int32_t TicksToUnits(Door& door, int64_t units);
// Ticks until the time check next has something to do: the minutes field
// changes, the two-minute warning is due, or the time runs out. At least 1.
int32_t TicksToNextDeadline(Door& door);

// Gives up the CPU for at most `ticks`. A line found gone while the door looked
// for a key wakes nothing, so then it returns at once for the watchdog to see.
void ReleaseTimeSliceFor(Door& door, int32_t ticks);

// True when the door watches the carrier (carrierWatch 1) and it has gone.
bool CarrierGone(Door& door);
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
