/*
 * Plays a scripted caller, keyboard and clock to the door without real time or devices. Time moves
 * only through AdvanceOneTick, which both kinds of wait call and which fires the scripted events;
 * those may queue more keys or received bytes. The read calls take from these queues and return at
 * once when they are empty. Output and link settings are recorded for the test to inspect, and
 * ending the program is a throw.
 */
#include "platform/double/test_platform.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace gw {

TestPlatform::TestPlatform() = default;

void TestPlatform::QueueLocalKey(const std::string& key, bool alt) {
    int code = 0;
    if (!key.empty()) {
        // An A gives 65, and NUL followed by 45 gives -45. The unsigned cast keeps bytes above 127
        // positive; an empty key or a lone NUL gives 0.
        code = key[0] != '\0' ? static_cast<uint8_t>(key[0])
                              : (key.size() > 1 ? -static_cast<uint8_t>(key[1]) : 0);
    }
    localKeys_.push_back({key, alt, code});
}

void TestPlatform::QueueLocalKeys(const std::string& bytes) {
    for (char c : bytes) QueueLocalKey(std::string(1, c));
}

void TestPlatform::QueueAltKey(int scanCode) {
    // Alt keys carry no character: the BIOS gives NUL + scan code.
    localKeys_.push_back({std::string{'\0', static_cast<char>(scanCode)}, true, -scanCode});
}

void TestPlatform::QueueReceived(const std::string& bytes) {
    for (char c : bytes) received_.push_back(static_cast<uint8_t>(c));
}

void TestPlatform::At(int32_t tick, std::function<void()> action) {
    // Actions set for the same tick run in the order they were added.
    events_.emplace(tick, std::move(action));
}

void TestPlatform::SetRandomDraws(std::vector<double> draws) {
    draws_ = std::move(draws);
    nextDraw_ = 0;
}

void TestPlatform::AdvanceOneTick() {
    ticks_ = (ticks_ + 1) % kTicksPerDay;
    ++ticksWaited;
    // A limit of 10 lets ten ticks pass and throws on the eleventh, before that tick's events run.
    if (ticksWaited > maxWaitTicks_) throw ScriptExhausted{ticksWaited};
    // Events fire in tick order; an action may queue keys or bytes.
    while (!events_.empty() && events_.begin()->first <= ticks_) {
        // Taken out of the map before it runs, so an action may itself call At; an event it sets
        // for a tick already reached runs in this same loop.
        auto action = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        action();
    }
}

void TestPlatform::WaitTicks(int n) {
    for (int i = 0; i < std::abs(n); ++i) AdvanceOneTick();
}

void TestPlatform::ReleaseTimeSlice(int32_t maxTicks) {
    ++timeSlicesReleased;
    lastTimeSliceTicks = maxTicks;
    // Nothing arrives but by a scripted event, so the wait runs to the deadline or the next event.
    for (int32_t i = 0; i < std::max(maxTicks, 1); ++i) {
        // Looked at before the tick, because the tick removes the event it fires. From tick 100
        // with an event at 105, a slice of 18 ends after 5 ticks.
        const bool eventDue = !events_.empty() && events_.begin()->first <= ticks_ + 1;
        AdvanceOneTick();
        if (eventDue || !localKeys_.empty() || !received_.empty()) return;
    }
}

std::string TestPlatform::ReadLocalKey() {
    if (localKeys_.empty()) return {};
    std::string key = localKeys_.front().text;
    localKeys_.pop_front();
    return key;
}

// Alt belongs to the key at the front, so the answer can change once that key is read.
bool TestPlatform::AltHeld() { return !localKeys_.empty() && localKeys_.front().alt; }

// Shares one queue with ReadLocalKey: a key taken by either is gone for the other.
int TestPlatform::ReadKeyCode() {
    if (localKeys_.empty()) return 0;
    int code = localKeys_.front().code;
    localKeys_.pop_front();
    return code;
}

bool TestPlatform::FossilPresent(int) { return fossil; }

void TestPlatform::OpenLink(int port, int& irq, int flowControl, bool fossilLink) {
    linkOpen = true;
    openedPort = port;
    openedIrq = irq;
    openedFlowControl = flowControl;
    openedFossil = fossilLink;
}

void TestPlatform::OpenHandleLink(int handle, HandleKind kind, int flowControl) {
    linkOpen = true;
    openedHandle = handle;
    openedHandleKind = kind;
    openedFlowControl = flowControl;
}

int TestPlatform::SendText(const std::string& bytes) {
    if (!linkOpen) return 0;
    sent += bytes;
    return static_cast<int>(bytes.size());
}

// Says only whether a byte is waiting, not how many. Bytes queued while the link is closed stay
// until it opens or a flush drops them.
int TestPlatform::CharsWaiting() { return linkOpen && !received_.empty() ? 1 : 0; }

uint8_t TestPlatform::ReadChar() {
    // A received zero byte reads the same as nothing, so CharsWaiting has to be asked first.
    if (!linkOpen || received_.empty()) return 0;
    uint8_t b = received_.front();
    received_.pop_front();
    return b;
}

bool TestPlatform::CarrierLost() { return linkOpen && !carrier; }

void TestPlatform::FlushReceive() {
    ++flushes;
    received_.clear();
}

void TestPlatform::RunCommandInterpreter() {
    ++shellRuns;
    if (onShell) onShell();
}

void TestPlatform::SeedRandom(uint32_t s) {
    seed = s;
    // The lowest bit is forced on, so seeds 4 and 5 start the same sequence. Scripted draws still
    // come first.
    lcg_ = s | 1u;
}

double TestPlatform::NextRandom() {
    if (nextDraw_ < draws_.size()) return draws_[nextDraw_++];
    // Past the scripted draws: a fixed generator, so long runs stay replayable.
    lcg_ = lcg_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits over 2 to the 53rd fit a double exactly and stay from 0 to just below 1.
    return static_cast<double>(lcg_ >> 11) / static_cast<double>(1ULL << 53);
}

void TestPlatform::DoEndProgram(int exitCode) { throw ProgramEnded{exitCode, {}}; }

void TestPlatform::DoFatalError(const std::string& line) { throw ProgramEnded{1, line}; }

}  // namespace gw
