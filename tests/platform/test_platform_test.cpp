/*
 * Pins down TestPlatform's simulated clock and keyboard: waiting moves time and runs the events
 * that fall due, and queued keys are read back in order.
 */
#include "platform/double/test_platform.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(TestPlatform, ClockMovesOnlyWhenTheProgramWaitsAndFiresEventsInOrder) {
    TestPlatform p;
    std::string order;
    p.At(3, [&] { order += "b"; });
    p.At(1, [&] { order += "a"; });
    EXPECT_EQ(p.ReadTickCount(), 0);
    p.WaitTicks(2);
    EXPECT_EQ(order, "a");
    // The slice adds one tick, 2 + 1 = 3, so the event set first but due later runs now.
    p.ReleaseTimeSlice(1);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(p.ReadTickCount(), 3);
}

TEST(TestPlatform, AltKeyIsSeenByTheWatchdogAsMinusItsScanCode) {
    TestPlatform p;
    p.QueueAltKey(45);
    p.QueueLocalKey("h");
    EXPECT_TRUE(p.AltHeld());
    EXPECT_EQ(p.ReadKeyCode(), -45);
    EXPECT_FALSE(p.AltHeld());
    EXPECT_EQ(p.ReadLocalKey(), "h");
}

TEST(TestPlatform, ARunawayWaitIsStoppedInsteadOfHanging) {
    TestPlatform p;
    p.SetMaxWaitTicks(5);
    EXPECT_THROW(p.WaitTicks(6), ScriptExhausted);
}

}  // namespace
}  // namespace gw
