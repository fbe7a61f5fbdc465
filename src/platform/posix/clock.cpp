/*
 * Adds the monotonic time passed since construction to the local time of day taken then, and
 * converts the sum to ticks. Now repeats its last count until the coarse clock, plus an allowance
 * for its lag, reaches the next change; then it reads the fine clock and works out the change
 * after that. WaitChanges sleeps to each boundary and asks Now whether the count has moved.
 */
#include "platform/posix/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/platform.h"

namespace gw {
namespace {

constexpr int64_t kTickNumerator = 1193182;  // ticks per 65536 seconds
constexpr int64_t kTickDenominator = 65536;
constexpr int64_t kMicro = 1000000;
constexpr int64_t kMicrosecondsPerDay = 86400 * kMicro;

int64_t MicrosecondsOf(const timespec& span) { return static_cast<int64_t>(span.tv_sec) * kMicro + span.tv_nsec / 1000; }

int64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return MicrosecondsOf(now);
}

constexpr int64_t kNano = 1000 * kMicro;

int64_t NanosecondsOf(const timespec& span) { return static_cast<int64_t>(span.tv_sec) * kNano + span.tv_nsec; }

// Twice the coarse clock's step, so that a read just before the kernel moves it is covered.
int64_t CoarseLag() {
    timespec step{};
    // On failure the lag is a whole second, longer than any count lasts, so Now goes to the fine
    // clock instead of its saved count.
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &step) != 0) return kNano;
    return 2 * (NanosecondsOf(step) + 1);
}

int64_t LocalMicrosecondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return seconds * kMicro + now.tv_nsec / 1000;
}

}  // namespace

int64_t CoarseMonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return NanosecondsOf(now);
}

// Split in whole seconds and the rest, so the products stay within 64 bits for years.
int64_t TicksSince(int64_t microseconds) {
    int64_t seconds = microseconds / kMicro;
    int64_t rest = microseconds % kMicro;
    // Both divisions round down: 54925 microseconds give 65535 / 65536 = 0, and 54926 give 65536 /
    // 65536 = 1.
    return (seconds * kTickNumerator + rest * kTickNumerator / kMicro) / kTickDenominator;
}

int64_t MicrosecondOfTick(int64_t tick) {
    int64_t whole = tick / kTickNumerator;
    int64_t rest = tick % kTickNumerator;
    // Rounded up, so that TicksSince already counts the tick at this microsecond: tick 1 falls at
    // about 54925.4 and gives 54926.
    int64_t restMicros = (rest * kTickDenominator * kMicro + kTickNumerator - 1) / kTickNumerator;
    return whole * kTickDenominator * kMicro + restMicros;
}

int32_t TicksOfDay(int64_t microseconds) {
    int64_t ticks = TicksSince(microseconds % kMicrosecondsPerDay);
    // A full day works out at about 1573042.7 ticks, so without the cap the count would run past
    // the day's last tick.
    return static_cast<int32_t>(ticks < kTicksPerDay ? ticks : kTicksPerDay - 1);
}

TickClock::TickClock() : TickClock(LocalMicrosecondsOfDay()) {}

TickClock::TickClock(int64_t microsecondsSinceMidnight)
    : anchorOfDay_(microsecondsSinceMidnight), anchorMonotonic_(MonotonicMicroseconds()), coarseLag_(CoarseLag()) {}

int64_t TickClock::Elapsed() const { return anchorOfDay_ + (MonotonicMicroseconds() - anchorMonotonic_); }

// Until shortly before the counter's next change the coarse clock alone shows it has not come.
int32_t TickClock::Now() const {
    // steadyUntil_ starts at 0, so the first call goes on to the fine clock and sets lastTick_
    // before it is ever reused.
    if (CoarseMonotonicNanoseconds() + coarseLag_ < steadyUntil_) return lastTick_;
    const int64_t monotonic = MonotonicMicroseconds();
    const int64_t ofDay = (anchorOfDay_ + (monotonic - anchorMonotonic_)) % kMicrosecondsPerDay;
    lastTick_ = TicksOfDay(ofDay);
    const int64_t next = lastTick_ + 1 < kTicksPerDay ? MicrosecondOfTick(lastTick_ + 1) : kMicrosecondsPerDay;
    steadyUntil_ = (monotonic + (next - ofDay)) * 1000;
    return lastTick_;
}

int64_t TickClock::MicrosecondsToNextTick() const {
    int64_t now = Elapsed() % kMicrosecondsPerDay;
    int64_t tick = TicksSince(now);
    int64_t next = tick + 1 < kTicksPerDay ? MicrosecondOfTick(tick + 1) : kMicrosecondsPerDay;
    return next > now ? next - now : 1;
}

void TickClock::WaitChanges(int64_t changes) const {
    int32_t last = Now();
    for (int64_t seen = 0; seen < changes;) {
        int64_t wait = MicrosecondsToNextTick();
        timespec pause{static_cast<time_t>(wait / kMicro), static_cast<long>(wait % kMicro) * 1000};
        // When a signal breaks the sleep, nanosleep leaves the unslept time in pause, so the loop
        // sleeps just the rest.
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        int32_t now = Now();
        // Tested for inequality because the count falls back to 0 at midnight. A late wake that
        // finds several ticks gone counts as one change.
        if (now != last) {
            ++seen;
            last = now;
        }
    }
}

}  // namespace gw
