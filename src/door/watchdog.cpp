/*
 * Keeps a running call within its limits and shows its state on the status bar. The time left is
 * worked out afresh at each check from the tick count, the limit and the sysop's added or taken
 * minutes, all held in door.time, so StartTimeLimit has to run before the first check. CheckCall
 * looks at the sysop's keys and the carrier, UpdateCallTime at the clock and the minutes field;
 * either can end the call through ExitToBoard and then does not return. TicksToNextDeadline works
 * out how long a wait may last before the time check has something to do.
 */
#include "door/watchdog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "door/chat.h"
#include "door/door.h"
#include "door/output.h"
#include "door/repaint.h"
#include "door/startup.h"

namespace gw {

namespace {

constexpr int kStatusRow = 25;
constexpr int kMinutesColumn = 72;
constexpr int kExceededColumn = 70;
constexpr int kNameColumn = 2;
constexpr int32_t kSecondsPerMinute = 60;
const std::string kBlankRow(kScreenColumns, ' ');
const std::string kLineEnd = "\r\n";

void WriteStatus(Door& door, const std::string& text, int row, int column) {
    door.video.WriteDirect(text, row, column, static_cast<uint8_t>(door.settings.numbers.statusColour));
}

// Limit plus the sysop's minutes less the time gone, one unit counted as one second. The sum is
// 64-bit because limit and sysop seconds may each sit near the 32-bit ends. It goes to zero and
// below once the time is up.
int64_t RemainingSeconds(Door& door) {
    const CallTime& time = door.time;
    const int32_t elapsed = UnitsSince(time.startMark, CurrentUnits(door));
    return int64_t{time.limitSeconds} + time.sysopSeconds - elapsed;
}

// Counts the minute under way as a whole one: 59 seconds give 1, 60 give 2, 125 give 3.
int64_t WholeMinutesLeft(int64_t remaining) { return remaining / kSecondsPerMinute + 1; }

std::string MinutesField(Door& door, int64_t remaining) {
    if (door.settings.numbers.showMinutes != 1) return door.settings.texts.pausedText;
    std::string field = SignedNumberText(static_cast<long>(WholeMinutesLeft(remaining)));
    return field += door.settings.texts.minutesSuffixText;
}

void WarnOfTimeRunningOut(Door& door, int64_t remaining) {
    const int32_t warnAt = door.settings.numbers.timeWarningSeconds;
    // Warns once the time left is strictly below the setting; a setting of 0 or less turns the
    // warning off.
    if (warnAt <= 0 || remaining >= warnAt || door.time.timeWarned) return;
    // Set before anything is printed, so a time check reached from the output below cannot warn a
    // second time.
    door.time.timeWarned = true;
    SendBell(door);
    PrintUntimed(door, kLineEnd + door.settings.texts.timeWarningText + kLineEnd);
}

// --- Sysop hot keys ---

bool TimeKeysOn(Door& door) {
    return door.settings.numbers.sysopTimeKeys == 1 && door.settings.numbers.showMinutes != 0;
}

void SysopExit(Door& door) {
    if (door.settings.numbers.sysopExitKeys != 1) return;
    // The ending is set before ExitToBoard, which writes it to the log and does not return.
    door.ending = CallEnding::SysopExit;
    ExitToBoard(door);
}

void SysopHangUp(Door& door) {
    LogEvent(door, "sysop", {{"action", "hang-up"}});
    door.ending = CallEnding::SysopHangUp;
    HangUp(door);
    ExitToBoard(door);
}

// The sysop's doings during a call, one log line each.
void LogSysopAction(Door& door, const std::string& action, std::vector<LogField> fields = {}) {
    fields.insert(fields.begin(), {"action", action});
    LogEvent(door, "sysop", fields);
}

// Called after the change, so the logged seconds already include the minute given or taken.
void LogMinutes(Door& door, const std::string& action) {
    LogSysopAction(door, action, {{"seconds_left", std::to_string(RemainingSeconds(door))}});
}

void TakeMinute(Door& door) {
    if (!TimeKeysOn(door)) return;
    int32_t& given = door.time.sysopSeconds;
    // Near the 32-bit limit the minute is skipped rather than wrapped round; the key is logged all
    // the same.
    if (given > std::numeric_limits<int32_t>::min() + kSecondsPerMinute) given -= kSecondsPerMinute;
    LogMinutes(door, "minute-taken");
}

void GiveMinute(Door& door) {
    if (!TimeKeysOn(door)) return;
    int32_t& given = door.time.sysopSeconds;
    if (given < std::numeric_limits<int32_t>::max() - kSecondsPerMinute) given += kSecondsPerMinute;
    // If the time left is still under the warning mark, the very next check warns again.
    door.time.timeWarned = false;  // the warning may come again
    LogMinutes(door, "minute-given");
}

void StartChat(Door& door) {
    if (door.settings.numbers.chatActive != 0) return;
    LogSysopAction(door, "chat");
    SysopChat(door);
}

void StartShell(Door& door) {
    LogSysopAction(door, "shell");
    SysopShell(door);
}

struct HotKey {
    int code;  // minus the scan code, as ReadKeyCode gives it
    void (*action)(Door&);
};

constexpr std::array<HotKey, 7> kHotKeys{{
    {-19, SysopExit},     // Alt-R
    {-45, SysopExit},     // Alt-X
    {-35, SysopHangUp},   // Alt-H
    {-36, StartShell},    // Alt-J
    {-130, TakeMinute},   // Alt-minus
    {-131, GiveMinute},   // Alt-=
    {-46, StartChat},     // Alt-C
}};

// A code not in the table does nothing. The exit and hang-up actions may not return, so nothing
// that must happen can follow the call.
void ActOnHotKey(Door& door, int code) {
    CatchUpLocalScreen(door);  // the sysop's keys look at the screen the caller has
    for (const HotKey& key : kHotKeys) {
        if (key.code == code) {
            key.action(door);
            return;
        }
    }
}

// --- The shell keeps the sysop's picture of the game ---

void RestoreLocalScreen(Door& door, const ScreenRecord& saved) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            // Two bytes a cell, character then attribute, row by row, as RecordScreen copied them.
            const int offset = (row - 1) * kScreenColumns * 2 + (column - 1) * 2;
            door.video.PutCell(row, column, saved.cells[offset], saved.cells[offset + 1]);
        }
    }
    // The cursor goes back to where the caller's still is, so both screens go on alike.
    door.screen.SetCursor(saved.row, saved.column);
    // The hardware cursor counts from 0, the record from 1.
    door.video.PlaceHardwareCursor(saved.row - 1, saved.column - 1);
}

// The field's cells as the time check writes them, made again only when the minutes or what
// the field is made of changed.
static_assert(MinutesCells::kMostCells == kScreenColumns - kMinutesColumn + 1);

// Keeps the result in door.time, so a check within the same minute builds no string. The reference
// is to that one shared field: the next call may rewrite it.
const MinutesCells& MinutesFieldCells(Door& door, int64_t remaining) {
    MinutesCells& field = door.time.minutesCells;
    const bool counting = door.settings.numbers.showMinutes == 1;
    // Held at 0 while the paused text shows, so that the passing minutes do not force a rebuild.
    const int64_t minutes = counting ? WholeMinutesLeft(remaining) : 0;
    const auto colour = static_cast<uint8_t>(door.settings.numbers.statusColour);
    const std::string& suffix = counting ? door.settings.texts.minutesSuffixText : door.settings.texts.pausedText;
    if (field.made && field.counting == counting && field.minutes == minutes && field.colour == colour &&
        field.suffix == suffix) {
        return field;
    }
    // Members not named here return to their defaults, the count among them, so the loop below
    // fills the cells from the start.
    field = {.made = true, .counting = counting, .minutes = minutes, .colour = colour, .suffix = suffix};
    const std::string text = MinutesField(door, remaining);
    // Text past the last column of the row is cut.
    for (; field.count < std::min(text.size(), MinutesCells::kMostCells); ++field.count) {
        field.cells[2 * field.count] = static_cast<uint8_t>(text[field.count]);
        field.cells[2 * field.count + 1] = colour;
    }
    return field;
}

// True when the minutes field on screen is not what the time check writes now (not drawn yet,
// or blanked by a status message): the next pass mends it.
bool MinutesFieldStale(Door& door, int64_t remaining) {
    const MinutesCells& field = MinutesFieldCells(door, remaining);
    // Compares with what video memory holds now, not with what was last written, so a row blanked
    // by ShowStatusMessage is noticed too.
    const uint8_t* cell = door.video.Memory().data() + ((kStatusRow - 1) * kScreenColumns + kMinutesColumn - 1) * 2;
    return std::memcmp(cell, field.cells.data(), 2 * field.count) != 0;
}

}  // namespace

int32_t CurrentUnits(Door& door) { return door.platform.ReadTickCount() / kTicksPerUnit; }

// The tick count starts again at midnight, so a negative difference means the day has turned: from
// 10 units before midnight to 5 after it gives 15. A span of a whole day or more cannot be told
// from a shorter one.
int32_t UnitsSince(int32_t start, int32_t now) {
    const int32_t units = now - start;
    return units < 0 ? units + kUnitsPerDay : units;
}

// Ticks until the clock has passed that many unit boundaries, not that many full units from now.
// With 10 ticks to a unit, tick 43 and 2 units give (4 + 2) * 10 - 43 = 17. The wait stops at
// midnight, where the count starts over, and is at least one tick.
int32_t TicksToUnits(Door& door, int64_t units) {
    if (units < 1) return 1;  // due now: the next pass sees to it
    const int64_t now = door.platform.ReadTickCount();
    const int64_t toUnit = (now / kTicksPerUnit + units) * kTicksPerUnit - now;
    return static_cast<int32_t>(std::max<int64_t>(1, std::min(toUnit, kTicksPerDay - now)));
}

int32_t TicksToNextDeadline(Door& door) {
    const DoorNumbers& numbers = door.settings.numbers;
    const int64_t remaining = RemainingSeconds(door);
    int64_t units = remaining;  // the time runs out
    if (numbers.timeWarningSeconds > 0 && !door.time.timeWarned) {
        // The warning needs the time to be below the mark, hence the extra unit: 300 seconds left
        // and a mark of 120 give 181, which leaves 119.
        units = std::min(units, remaining - numbers.timeWarningSeconds + 1);
    }
    // The field shows whole minutes, so it changes when the seconds pass a multiple of 60.
    if (numbers.statusBarOn != 0 && numbers.showMinutes == 1 && remaining > 0) {
        // With 125 seconds left this is 6 units: at 119 the field goes from 3 to 2.
        units = std::min(units, remaining % kSecondsPerMinute + 1);
    }
    if (numbers.statusBarOn != 0 && MinutesFieldStale(door, remaining)) return 1;
    return TicksToUnits(door, units);
}

bool CarrierGone(Door& door) { return door.settings.numbers.carrierWatch == 1 && door.platform.CarrierLost(); }

void ReleaseTimeSliceFor(Door& door, int32_t ticks) {
    // No wait on a dead line, so the caller of this goes straight on to whatever it checks next.
    if (CarrierGone(door)) return;
    door.platform.ReleaseTimeSlice(ticks);
}

void CheckCall(Door& door) {
    // Read before the hot key is acted on: a key that ends the call keeps its own ending, and one
    // that returns still leads to the carrier ending below.
    const bool lost = CarrierGone(door);
    // Hot keys only ever come from the local keyboard, never from the caller's line.
    if (door.platform.AltHeld() && !door.time.shellActive) ActOnHotKey(door, door.platform.ReadKeyCode());
    if (lost) EndOnCarrierLoss(door);
}

void UpdateCallTime(Door& door) {
    const int64_t remaining = RemainingSeconds(door);
    // Each print checks the time: the field is written only when it changed, so that an
    // unchanged screen is not presented again.
    if (door.settings.numbers.statusBarOn != 0) {
        if (MinutesFieldStale(door, remaining)) {
            WriteStatus(door, MinutesField(door, remaining), kStatusRow, kMinutesColumn);
        }
    }
    // Does not return, so a call already out of time gets no warning as well.
    if (remaining <= 0) TimeLimitExpired(door);
    WarnOfTimeRunningOut(door, remaining);
}

void DrawStatusBar(Door& door) {
    const DoorNumbers& numbers = door.settings.numbers;
    const DoorTexts& texts = door.settings.texts;
    if (numbers.statusBarOn == 0) return;
    ClearStatusRows(door);
    WriteStatus(door, texts.callerName, kStatusRow, kNameColumn);
    WriteStatus(door, door.localMode ? texts.localModeText : texts.speedText, kStatusRow,
                numbers.statusBaudColumn);
    // The banner has a row of its own only when text stops at least two rows above the bottom:
    // last text row 23 puts it on 24, while 24 leaves just the status row.
    if (numbers.lastTextRow < kScreenRows - 1) {
        WriteStatus(door, texts.statusBannerText, numbers.lastTextRow + 1, 1);
    }
    // Comes last because clearing the rows wiped the minutes field, which this writes again, and
    // because it may end the call.
    UpdateCallTime(door);
}

void ClearStatusRows(Door& door) {
    if (door.settings.numbers.statusBarOn == 0) return;
    for (int row = std::max(1, door.settings.numbers.lastTextRow + 1); row <= kScreenRows; ++row) {
        WriteStatus(door, kBlankRow, row, 1);
    }
}

// Takes the whole bottom row, minutes field included, even with the status bar off. On 80 columns
// a text of 20 starts at column 30.
void ShowStatusMessage(Door& door, const std::string& text) {
    WriteStatus(door, kBlankRow, kStatusRow, 1);
    const int width = static_cast<int>(std::min<size_t>(text.size(), kScreenColumns));
    WriteStatus(door, text, kStatusRow, std::max(1, (kScreenColumns - width) / 2));
}

void StartTimeLimit(Door& door) {
    const int64_t seconds = int64_t{ParseInteger(door.settings.texts.minutesText)} * kSecondsPerMinute;
    door.time.limitSeconds = static_cast<int32_t>(
        std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // Without it 30 minutes would first show as 31: 1800 / 60 + 1. One unit back leaves 1799
    // seconds, which shows as 30.
    door.time.startMark = CurrentUnits(door) - 1;  // one unit has passed at the first check
    door.time.sysopSeconds = 0;
    door.time.timeWarned = false;
}

// Checks the time first, so it may end the call instead of returning. The result is held between 1
// and the 16-bit maximum.
int16_t MinutesLeft(Door& door) {
    UpdateCallTime(door);
    const int64_t minutes = WholeMinutesLeft(RemainingSeconds(door));
    return static_cast<int16_t>(std::clamp<int64_t>(minutes, 1, std::numeric_limits<int16_t>::max()));
}

void TimeLimitExpired(Door& door) {
    CatchUpLocalScreen(door);
    door.ending = CallEnding::TimeUp;
    WriteStatus(door, door.settings.texts.exceededText, door.settings.numbers.lastTextRow + 1,
                kExceededColumn);
    SendBell(door);
    // Untimed, since the time is still up: a print that checked it would come back into this
    // function.
    PrintUntimed(door, door.settings.texts.timeUpText);
    HangUp(door);
    ExitToBoard(door);
}

void EndOnCarrierLoss(Door& door) {
    CatchUpLocalScreen(door);
    door.ending = CallEnding::LostCarrier;
    ShowStatusMessage(door, door.settings.texts.noCarrierText);
    // Gives the sysop time to read the message before ExitToBoard replaces it or clears the
    // screen. HangUp is not called, as the line is already gone.
    door.platform.WaitTicks(door.settings.numbers.noCarrierPauseTicks);
    ExitToBoard(door);
}

// The clock runs on while the shell is open. RecordScreen copies the local cells as they stand, so
// text sent ahead must be shown before this is called; ActOnHotKey sees to that.
void SysopShell(Door& door) {
    const DoorTexts& texts = door.settings.texts;
    // Keeps CheckCall from acting on hot keys, so the shell cannot be started from within itself.
    door.time.shellActive = true;
    const ScreenRecord game = RecordScreen(door);
    PrintLine(door, kLineEnd + texts.shellNoticeText);
    // Two records: this one includes the notice the caller is still looking at and brings the
    // local screen back in step, while the one before it is the game's screen, repainted on both
    // sides at the end.
    const ScreenRecord saved = RecordScreen(door);
    ClearLocalScreen(door);
    ShowLocal(door, kLineEnd + texts.shellBannerText);
    door.screen.SetCursor(door.settings.numbers.shellCursorRow, 1);
    door.video.PlaceHardwareCursor(door.screen.CursorRow() - 1, 0);
    door.video.Present();
    door.platform.RunCommandInterpreter();
    RestoreLocalScreen(door, saved);
    DrawStatusBar(door);
    // DrawStatusBar checks the time only when the bar is on; this checks it either way, and the
    // call may end here if the time ran out during the shell.
    UpdateCallTime(door);
    PrintLine(door, kLineEnd + texts.shellReturnText + kLineEnd);
    door.time.shellActive = false;
    GiveScreenBack(door, game);
    ++door.time.sysopBreaks;
}

}  // namespace gw
