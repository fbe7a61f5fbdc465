#include "door/input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "door/door.h"
#include "door/output.h"
#include "door/repaint.h"
#include "door/startup.h"
#include "door/watchdog.h"

namespace gw {

namespace {

const std::string kEscKey(1, '\x1B');

// Bytes one read may take from a single endless sequence before the watchdog gets its turn.
constexpr int kMostBytesPerRead = 2 * static_cast<int>(KeyDecoder::kLongestSequence);

const std::array<const std::string*, 7> kKeyCodes{&KeyUp,   &KeyDown, &KeyRight, &KeyLeft,
                                                   &KeyHome, &KeyEnd,  &KeyDelete};

bool IsKeyCode(const std::string& key) {
    for (const std::string* code : kKeyCodes) {
        if (key == *code) return true;
    }
    return false;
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

// Ticks until the idle warning or the cut-off is due, or the time check has
// something to do, whichever comes first.
int32_t TicksToWake(Door& door, const IdleCount& count, int32_t limit) {
    const int32_t idle = UnitsSince(count.start, CurrentUnits(door));
    int64_t units = int64_t{limit} + 1 - idle;  // idle > limit: the cut-off
    if (!count.warned) units = std::min(units, int64_t{limit} - 29 - idle);  // idle > limit - 30
    return std::min(TicksToUnits(door, units), TicksToNextDeadline(door));
}

[[noreturn]] void EndOnInactivity(Door& door) {
    door.ending = CallEnding::Idle;
    PrintLine(door, door.settings.texts.idleHangUpText);
    door.platform.WaitTicks(54);
    HangUp(door);
    ExitToBoard(door);
}

bool CallerByteWaiting(Door& door) { return door.callerKeys.held >= 0 || door.platform.CharsWaiting() != 0; }

uint8_t TakeCallerByte(Door& door) {
    CallerKeys& keys = door.callerKeys;
    if (keys.held < 0) return door.platform.ReadChar();
    const auto byte = static_cast<uint8_t>(keys.held);
    keys.held = -1;
    return byte;
}

// How long the rest of a sequence may take to come. A lone ESC is decided at the next tick:
// ESC and a letter typed apart are two keys. Once ESC [ or ESC O has come the sequence is
// surely on its way, and each further byte gets half a second, as a slow link needs.
constexpr int32_t kEscRestTicks = 1;
constexpr int32_t kSequenceByteTicks = 9;  // 0.49 s at 18.2 ticks a second

int32_t TicksForTheRest(const KeyDecoder& decoder) {
    return decoder.State() == KeyState::Escape ? kEscRestTicks : kSequenceByteTicks;
}

// Waits until a byte comes or `ticks` tick boundaries have passed; true when one came.
bool RestArrives(Door& door, int32_t ticks) {
    if (CallerByteWaiting(door)) return true;
    int32_t last = door.platform.ReadTickCount();
    for (int32_t passed = 0; passed < ticks;) {
        if (door.settings.numbers.releaseTimeSlices == 1) {
            door.platform.ReleaseTimeSlice(ticks - passed);
            if (door.platform.CharsWaiting() != 0) return true;
        }
        // Without time slices, or when one ended early (a sysop's key, a signal), a tick's
        // plain wait, so that the wait never spins.
        if (door.platform.ReadTickCount() == last) door.platform.WaitTicks(1);
        if (door.platform.CharsWaiting() != 0) return true;
        const int32_t now = door.platform.ReadTickCount();
        passed += (now - last + kTicksPerDay) % kTicksPerDay;  // across midnight too
        last = now;
    }
    return false;
}

// Feeds the decoder until the key is decided: no wait while the bytes are there.
std::string DecodeCallerKey(Door& door) {
    KeyDecoder& decoder = door.callerKeys.decoder;
    for (int fed = 0; fed < kMostBytesPerRead; ++fed) {
        if (decoder.Midway() && !RestArrives(door, TicksForTheRest(decoder))) return decoder.GiveUp().key.text;
        KeyStep step = decoder.Feed(TakeCallerByte(door));
        if (step.replay >= 0) door.callerKeys.held = step.replay;
        if (step.done) return std::move(step.key.text);
    }
    return {};  // one endless sequence: later reads drop the rest of it
}

// A repaint key is answered here, wherever a key is read, and reaches no one.
std::string UnlessRepaint(Door& door, std::string key) {
    if (!IsRepaintKey(key)) return key;
    RepaintScreen(door);
    return {};
}

// Waits until `poll` gives a key.
std::string WaitForKey(Door& door, std::string (*poll)(Door&)) {
    UpdateCallTime(door);
    for (;;) {
        WaitForInput(door);
        std::string key = poll(door);
        if (!key.empty()) return key;
    }
}

}  // namespace

// --- Reading keys ---

namespace {

// An Alt key is the sysop's hot key, never a key of the game's: one that came after the
// last look at the hot keys (or while the shell ran) goes to them now.
bool GameKeyAtTheKeyboard(Door& door) {
    while (door.platform.AltHeld() && !door.time.shellActive) CheckCall(door);
    return door.platform.LocalKeyWaiting() && !door.platform.AltHeld();
}

}  // namespace

int KeyWaiting(Door& door) {
    CheckCall(door);
    return GameKeyAtTheKeyboard(door) || CallerByteWaiting(door) ? 1 : 0;
}

void WaitForInput(Door& door) {
    FlushCallerLines(door);  // an ASCII caller reads what was drawn before it answers
    IdleCount count = FreshIdleCount(door);
    const int32_t limit = door.settings.numbers.inactivitySeconds;
    while (KeyWaiting(door) == 0) {
        // The line went quiet in the middle of a sequence: it is over.
        door.callerKeys.decoder.Reset();
        if (door.settings.numbers.releaseTimeSlices == 1) ReleaseTimeSliceFor(door, TicksToWake(door, count, limit));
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
    if (GameKeyAtTheKeyboard(door)) return UnlessRepaint(door, door.platform.ReadLocalKey());
    if (CallerByteWaiting(door)) {
        door.callerKeys.decoder.Reset();  // the raw byte is no part of a sequence being decoded
        return UnlessRepaint(door, std::string(1, static_cast<char>(TakeCallerByte(door))));
    }
    return {};
}

std::string GetKey(Door& door) { return WaitForKey(door, PollKey); }

std::string PollCallerKey(Door& door) {
    if (!CallerByteWaiting(door) && !door.callerKeys.decoder.Midway()) return {};
    return UsedKey(DecodeCallerKey(door));
}

std::string PollKeyDecodedWithEsc(Door& door) {
    UpdateCallTime(door);
    // The local keyboard's keys come decoded already, a lone ESC included.
    if (GameKeyAtTheKeyboard(door)) return UnlessRepaint(door, UsedKey(door.platform.ReadLocalKey()));
    return UnlessRepaint(door, PollCallerKey(door));
}

std::string PollKeyDecoded(Door& door) {
    std::string key = PollKeyDecodedWithEsc(door);
    return key == kEscKey ? std::string() : key;
}

std::string GetKeyDecoded(Door& door) { return WaitForKey(door, PollKeyDecodedWithEsc); }

std::string UsedKey(std::string key) {
    if (key.size() == 1 || IsKeyCode(key)) return key;
    return {};
}

void FlushInput(Door& door) {
    if (door.portOpen) door.platform.FlushReceive();
    door.callerKeys = {};
    // Straight from the keyboard: no time refresh while draining.
    while (door.platform.LocalKeyWaiting() && !door.platform.ReadLocalKey().empty()) {
    }
}

}  // namespace gw
