#pragma once
// The PC's tick counter: ticks since local midnight, 1193182/65536 a second,
// anchored to the time of day at start and advanced by the monotonic clock,
// so setting the system clock during a call does not move the call's time.

#include <cstdint>

namespace gw {

// The system's coarse monotonic clock, in nanoseconds on the fine clock's count but moving in
// jiffies (1 to 10 ms), never ahead of the fine one: it costs a fraction of it.
int64_t CoarseMonotonicNanoseconds();

// Ticks in a span of microseconds, uncapped.
int64_t TicksSince(int64_t microseconds);
// The microsecond at which a tick begins (the first one that counts it).
int64_t MicrosecondOfTick(int64_t tick);
// The counter at a time of day (microseconds since the anchor day's
// midnight, any number of days on): 0 at each midnight; a day holds 1573040
// ticks and a little more, so the last stays until midnight.
int32_t TicksOfDay(int64_t microseconds);

class TickClock {
public:
    TickClock();  // anchored now
    // Anchored at a given time of day (microseconds since midnight), for tests.
    explicit TickClock(int64_t microsecondsSinceMidnight);

    int32_t Now() const;
    // Microseconds from now until the counter next changes (at least 1).
    int64_t MicrosecondsToNextTick() const;
    // Sleeps until the counter has changed `changes` times.
    void WaitChanges(int64_t changes) const;

private:
    int64_t Elapsed() const;  // microseconds since midnight of the anchor day
    int64_t anchorOfDay_;
    int64_t anchorMonotonic_;
    // The counter read last, and the monotonic nanosecond of its next change: the counter is
    // read on every print, and most reads come long before that.
    mutable int32_t lastTick_ = 0;
    mutable int64_t steadyUntil_ = 0;
    int64_t coarseLag_;  // how far the coarse clock may be behind, with room to spare (ns)
};

}  // namespace gw
