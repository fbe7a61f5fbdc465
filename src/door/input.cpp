#include "door/input.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "door/door.h"
#include "door/repaint.h"
#include "door/startup.h"
#include "door/watchdog.h"
#include "term/output.h"

namespace gw {

namespace {

constexpr char kEsc = 27;
const std::string kEscKey(1, kEsc);

// Bytes one read may take from a single endless sequence before the watchdog gets its turn.
constexpr int kMostBytesPerRead = 2 * static_cast<int>(CallerKeyDecoder::kLongestSequence);

const std::array<const std::string*, 7> kKeyCodes{&KeyUp,   &KeyDown, &KeyRight, &KeyLeft,
                                                   &KeyHome, &KeyEnd,  &KeyDelete};

// A sequence's parameters and final byte, and the key they make. Insert, Page Up
// and Page Down are keys no place here uses: they are known, and mean nothing.
struct SequenceKey {
    const char* parameters;
    char final;
    const std::string* key;  // nullptr: known, but no key here
};

// The first six are the cursor letters that application mode sends after ESC O as well.
const std::array<SequenceKey, 15> kControlSequenceKeys{{
    {"", 'A', &KeyUp},
    {"", 'B', &KeyDown},
    {"", 'C', &KeyRight},
    {"", 'D', &KeyLeft},
    {"", 'H', &KeyHome},
    {"", 'F', &KeyEnd},
    {"", 'K', &KeyEnd},
    {"1", '~', &KeyHome},
    {"2", '~', nullptr},  // Insert
    {"3", '~', &KeyDelete},
    {"4", '~', &KeyEnd},
    {"5", '~', nullptr},  // Page Up
    {"6", '~', nullptr},  // Page Down
    {"7", '~', &KeyHome},
    {"8", '~', &KeyEnd},
}};
const std::span<const SequenceKey> kSingleShiftKeys = std::span(kControlSequenceKeys).first(6);

std::string LookUp(std::span<const SequenceKey> table, const std::string& parameters, char final) {
    for (const SequenceKey& entry : table) {
        if (entry.final == final && parameters == entry.parameters) return entry.key ? *entry.key : std::string();
    }
    return {};
}

bool IsParameterByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }  // intermediates too
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

bool IsKeyCode(const std::string& key) {
    for (const std::string* code : kKeyCodes) {
        if (key == *code) return true;
    }
    return false;
}

// What the places that read keys see: the seven key codes and one-character
// keys; any other extended key means nothing.
std::string KnownKey(std::string key) {
    if (key.size() == 1 || IsKeyCode(key)) return key;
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

int32_t TicksForTheRest(const CallerKeyDecoder& decoder) {
    return decoder.State() == SequenceState::Escape ? kEscRestTicks : kSequenceByteTicks;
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
    CallerKeyDecoder& decoder = door.callerKeys.decoder;
    for (int fed = 0; fed < kMostBytesPerRead; ++fed) {
        if (decoder.Midway() && !RestArrives(door, TicksForTheRest(decoder))) return decoder.GiveUp().key;
        const SequenceStep step = decoder.Feed(TakeCallerByte(door));
        if (step.replay >= 0) door.callerKeys.held = step.replay;
        if (step.done) return step.key;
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

// --- The caller's key sequences ---

SequenceStep CallerKeyDecoder::Feed(uint8_t byte) {
    switch (state_) {
        case SequenceState::Ground:
            if (byte != kEsc) return Finish(std::string(1, static_cast<char>(byte)));
            state_ = SequenceState::Escape;
            return {};
        case SequenceState::Escape:
            if (byte == '[') {
                state_ = SequenceState::ControlSequence;
                return {};
            }
            if (byte == 'O') {
                state_ = SequenceState::SingleShift;
                return {};
            }
            return Finish(kEscKey, byte);  // a lone ESC, then the byte as a key
        case SequenceState::ControlSequence:
        case SequenceState::SingleShift:
            return InSequence(byte);
        case SequenceState::Discard:
            return Discarding(byte);
    }
    return Finish({});
}

SequenceStep CallerKeyDecoder::InSequence(uint8_t byte) {
    // The Linux console's function keys are ESC [ [ and a letter.
    const bool consoleFunctionKey = byte == '[' && state_ == SequenceState::ControlSequence && parameters_.empty();
    if (IsParameterByte(byte) || consoleFunctionKey) {
        if (parameters_.size() < kLongestSequence) {
            parameters_ += static_cast<char>(byte);
            return {};
        }
        state_ = SequenceState::Discard;
        parameters_.clear();
        return {};
    }
    // Any other byte breaks the sequence off and is a key of its own.
    if (!IsFinalByte(byte)) return Finish({}, byte);
    const char final = static_cast<char>(byte);
    if (state_ == SequenceState::SingleShift) return Finish(LookUp(kSingleShiftKeys, parameters_, final));
    return Finish(LookUp(kControlSequenceKeys, parameters_, final));
}

SequenceStep CallerKeyDecoder::Discarding(uint8_t byte) {
    if (IsParameterByte(byte)) return {};
    if (IsFinalByte(byte)) return Finish({});
    return Finish({}, byte);
}

SequenceStep CallerKeyDecoder::GiveUp() {
    const bool loneEsc = state_ == SequenceState::Escape;
    return Finish(loneEsc ? kEscKey : std::string());
}

void CallerKeyDecoder::Reset() {
    state_ = SequenceState::Ground;
    parameters_.clear();
}

SequenceStep CallerKeyDecoder::Finish(std::string key, int replay) {
    Reset();
    return {true, std::move(key), replay};
}

// --- Reading keys ---

int KeyWaiting(Door& door) {
    CheckCall(door);
    return door.platform.LocalKeyWaiting() || CallerByteWaiting(door) ? 1 : 0;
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
    if (door.platform.LocalKeyWaiting()) return UnlessRepaint(door, door.platform.ReadLocalKey());
    if (CallerByteWaiting(door)) {
        door.callerKeys.decoder.Reset();  // the raw byte is no part of a sequence being decoded
        return UnlessRepaint(door, std::string(1, static_cast<char>(TakeCallerByte(door))));
    }
    return {};
}

std::string GetKey(Door& door) { return WaitForKey(door, PollKey); }

std::string PollCallerKey(Door& door) {
    if (!CallerByteWaiting(door) && !door.callerKeys.decoder.Midway()) return {};
    return KnownKey(DecodeCallerKey(door));
}

std::string PollKeyDecodedWithEsc(Door& door) {
    UpdateCallTime(door);
    // The local keyboard's keys come decoded already, a lone ESC included.
    if (door.platform.LocalKeyWaiting()) return UnlessRepaint(door, KnownKey(door.platform.ReadLocalKey()));
    return UnlessRepaint(door, PollCallerKey(door));
}

std::string PollKeyDecoded(Door& door) {
    std::string key = PollKeyDecodedWithEsc(door);
    return key == kEscKey ? std::string() : key;
}

std::string GetKeyDecoded(Door& door) { return WaitForKey(door, PollKeyDecodedWithEsc); }

void FlushInput(Door& door) {
    if (door.portOpen) door.platform.FlushReceive();
    door.callerKeys = {};
    // Straight from the keyboard: no time refresh while draining.
    while (door.platform.LocalKeyWaiting() && !door.platform.ReadLocalKey().empty()) {
    }
}

}  // namespace gw
