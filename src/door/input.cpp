#include "door/input.h"

#include <array>
#include <utility>

#include "door/door.h"
#include "door/startup.h"
#include "door/watchdog.h"
#include "term/output.h"

namespace gw {

namespace {

constexpr char kEsc = 27;

const std::array<const std::string*, 7> kKeyCodes{&KeyUp,   &KeyDown, &KeyRight, &KeyLeft,
                                                   &KeyHome, &KeyEnd,  &KeyDelete};

// The final letters of the ANSI cursor sequences a caller's terminal sends.
const std::array<std::pair<char, const std::string*>, 6> kAnsiKeys{{
    {'A', &KeyUp},
    {'B', &KeyDown},
    {'C', &KeyRight},
    {'D', &KeyLeft},
    {'H', &KeyHome},
    {'K', &KeyEnd},
}};

bool IsKeyCode(const std::string& key) {
    for (const std::string* code : kKeyCodes) {
        if (key == *code) return true;
    }
    return false;
}

std::string AnsiKeyCode(const std::string& letter) {
    for (const auto& [final, code] : kAnsiKeys) {
        if (letter.size() == 1 && letter[0] == final) return *code;
    }
    return {};
}

// The caller's idle time in one key wait.
struct IdleCount {
    int32_t start;
    uint32_t sysopBreaks;  // the door's count of chats and shells when this one began
    bool warned;
};

IdleCount FreshIdleCount(Door& door) { return {CurrentUnits(door), door.time.sysopBreaks, false}; }

// Units the caller has been idle, across midnight too. A chat or shell since
// the count began starts it again: the caller was waiting for the sysop.
int32_t IdleUnits(Door& door, IdleCount& count) {
    if (count.sysopBreaks != door.time.sysopBreaks) count = FreshIdleCount(door);
    const int32_t now = CurrentUnits(door);
    UpdateCallTime(door);
    return UnitsSince(count.start, now);
}

[[noreturn]] void EndOnInactivity(Door& door) {
    door.ending = CallEnding::Idle;
    PrintLine(door, door.settings.texts.idleHangUpText);
    door.platform.WaitTicks(54);
    HangUp(door);
    ExitToBoard(door);
}

// The rest of an ESC the caller sent: only ESC "[" letter makes a key.
std::string DecodeEscape(Door& door) {
    door.platform.WaitTicks(1);
    if (KeyWaiting(door) == 0) return {};
    if (GetKey(door) != "[") return {};
    return AnsiKeyCode(GetKey(door));
}

}  // namespace

int KeyWaiting(Door& door) {
    CheckCall(door);
    return door.platform.LocalKeyWaiting() || door.platform.CharsWaiting() != 0 ? 1 : 0;
}

void WaitForInput(Door& door) {
    IdleCount count = FreshIdleCount(door);
    const int32_t limit = door.settings.numbers.inactivitySeconds;
    while (KeyWaiting(door) == 0) {
        if (door.settings.numbers.releaseTimeSlices == 1) door.platform.ReleaseTimeSlice(1);
        CheckCall(door);
        const int32_t idle = IdleUnits(door, count);
        if (idle > limit - 30 && !count.warned) {
            SendBell(door);
            PrintLine(door, door.settings.texts.idleWarningText);
            count.warned = true;
        }
        if (idle > limit) EndOnInactivity(door);
    }
}

std::string PollKey(Door& door) {
    UpdateCallTime(door);
    if (door.platform.LocalKeyWaiting()) return door.platform.ReadLocalKey();
    if (door.platform.CharsWaiting() != 0) {
        return std::string(1, static_cast<char>(door.platform.ReadChar()));
    }
    return {};
}

std::string GetKey(Door& door) {
    UpdateCallTime(door);
    for (;;) {
        WaitForInput(door);
        std::string key = PollKey(door);
        if (!key.empty()) return key;
    }
}

std::string PollKeyDecoded(Door& door) {
    const std::string key = PollKey(door);
    if (key.size() == 1 && key[0] == kEsc) return DecodeEscape(door);
    if (IsKeyCode(key)) return key;
    if (key.size() != 1) return {};  // nothing, or another extended key
    return key;
}

void FlushInput(Door& door) {
    if (door.portOpen) door.platform.FlushReceive();
    // Straight from the keyboard: no time refresh while draining.
    while (door.platform.LocalKeyWaiting() && !door.platform.ReadLocalKey().empty()) {
    }
}

}  // namespace gw
