#pragma once
// The PC's tick counter: ticks since local midnight, 1193182/65536 a second,
// anchored to the time of day at start and advanced by the monotonic clock,
// so setting the system clock during a call does not move the call's time.

#include <cstdint>

namespace gw {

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
};

}  // namespace gw
