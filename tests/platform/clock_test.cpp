#include "platform/posix/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>

#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

constexpr int64_t kSecond = 1000000;

struct TickCase {
    int64_t microseconds;
    int64_t ticks;
};

TEST(TickClock, TicksRunAt1193182Over65536ASecondFromMidnight) {
    const TickCase cases[] = {
        {0, 0},
        {54925, 0},                      // just before the first tick ends
        {54926, 1},
        {kSecond, 18},
        {65536 * kSecond, 1193182},      // exact by definition
        {3600 * kSecond, 65543},         // one hour
    };
    for (const TickCase& c : cases) {
        EXPECT_EQ(TicksSince(c.microseconds), c.ticks) << c.microseconds;
        EXPECT_EQ(TicksOfDay(c.microseconds), c.ticks) << c.microseconds;
    }
}

TEST(TickClock, TheCounterIsZeroAtEachMidnightAndNeverReaches1573040) {
    const TickCase cases[] = {
        {MicrosecondOfTick(1573039) - 1, 1573038},
        {MicrosecondOfTick(1573039), 1573039},
        {MicrosecondOfTick(1573040), 1573039},     // the day's last tick lasts until midnight
        {86400 * kSecond - 1, 1573039},
        {86400 * kSecond, 0},
        {86400 * kSecond + kSecond, 18},
        {3 * 86400 * kSecond + 3600 * kSecond, 65543},  // days later, by the same reckoning
    };
    for (const TickCase& c : cases) EXPECT_EQ(TicksOfDay(c.microseconds), c.ticks) << c.microseconds;
}

TEST(TickClock, EachTickStartsAtTheFirstMicrosecondThatCountsIt) {
    for (int64_t tick : {1LL, 2LL, 17LL, 18LL, 1193181LL, 1193182LL, 1573039LL, 1573040LL, 99999999LL}) {
        int64_t start = MicrosecondOfTick(tick);
        EXPECT_EQ(TicksSince(start), tick) << tick;
        EXPECT_EQ(TicksSince(start - 1), tick - 1) << tick;
    }
}

TEST(TickClock, ACallAcrossMidnightWrapsTheCounter) {
    TickClock clock(86400 * kSecond - 60000);  // 60 ms before midnight
    EXPECT_EQ(clock.Now(), 1573039);
    clock.WaitChanges(2);
    EXPECT_GE(clock.Now(), 1);
    EXPECT_LE(clock.Now(), 4);  // a busy machine may wake the wait late
}

// The counter is remembered between its changes; read over several of them it must still be
// what the fine clock says at the moment of the read. Only a coarse clock held back by more
// than the two steps the counter allows for (a machine that stalled its timekeeping) may make
// it late, and then by no more than that.
TEST(TickClock, TheRememberedCounterNeverLagsTheFineClock) {
    using Steady = std::chrono::steady_clock;
    const auto micros = [](Steady::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };
    timespec step{};
    ASSERT_EQ(clock_getres(CLOCK_MONOTONIC_COARSE, &step), 0);
    const int64_t allowed = 2 * (step.tv_sec * kSecond + step.tv_nsec / 1000);
    const int64_t anchor = 54925 - 2000;  // 2 ms before the first change
    const auto before = Steady::now();
    TickClock clock(anchor);
    const auto after = Steady::now();
    int changes = 0;
    int32_t last = clock.Now();
    while (Steady::now() - after < std::chrono::milliseconds(300)) {
        const auto start = Steady::now();
        const int64_t heldBack = (std::chrono::nanoseconds(start.time_since_epoch()).count() - CoarseMonotonicNanoseconds()) / 1000;
        const int32_t now = clock.Now();
        const auto end = Steady::now();
        // Both clocks count whole microseconds: one either way.
        const int64_t late = std::max<int64_t>(0, heldBack - allowed);
        ASSERT_GE(now, TicksOfDay(anchor + micros(start - after) - 1 - late));
        ASSERT_LE(now, TicksOfDay(anchor + micros(end - before) + 1));
        if (now != last) ++changes;
        last = now;
    }
    EXPECT_GE(changes, 4);
}

TEST(TickClock, WaitTicksLetsTheCounterChangeThatManyTimesWhateverTheSign) {
    PosixPlatform platform;
    for (int n : {2, -2}) {
        int32_t before = platform.ReadTickCount();
        platform.WaitTicks(n);
        int32_t moved = (platform.ReadTickCount() - before + kTicksPerDay) % kTicksPerDay;
        EXPECT_GE(moved, 2) << n;
        EXPECT_LE(moved, 4) << n;
    }
    int32_t before = platform.ReadTickCount();
    platform.WaitTicks(0);
    EXPECT_LE(platform.ReadTickCount() - before, 1);
}

TEST(PosixSystem, DateIsLocalMonthDayYear) {
    PosixPlatform platform;
    EXPECT_TRUE(std::regex_match(platform.SystemDate(), std::regex(R"((0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])-\d{4})")))
        << platform.SystemDate();
}

TEST(PosixSystem, RandomDrawsAreInUnitRangeAndASeedRepeatsThem) {
    PosixPlatform platform;
    platform.SeedRandom(1234);
    std::vector<double> first;
    std::set<int> tenths;
    for (int i = 0; i < 10000; ++i) {
        double draw = platform.NextRandom();
        ASSERT_GE(draw, 0.0);
        ASSERT_LT(draw, 1.0);
        first.push_back(draw);
        tenths.insert(static_cast<int>(draw * 10));
    }
    EXPECT_EQ(tenths.size(), 10u);
    platform.SeedRandom(1234);
    for (double draw : first) ASSERT_EQ(platform.NextRandom(), draw);
    platform.SeedRandom(1235);
    EXPECT_NE(platform.NextRandom(), first[0]);
}

}  // namespace
}  // namespace gw
