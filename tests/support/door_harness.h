#pragma once
// A door on a scripted platform for the door layer's own tests: default
// settings built for a known caller, and scripts timed by how long the
// program has waited (so they work across midnight too).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "door/door.h"
#include "door/door_settings.h"
#include "door/watchdog.h"
#include "platform/double/test_platform.h"
#include "support/door_fixture.h"

namespace gw::testing {

class ScriptedPlatform : public TestPlatform {
public:
    // Runs `action` once the program has waited `ticks` ticks in all.
    void AfterWaited(int32_t ticks, std::function<void()> action) {
        afterWaited_.emplace(ticks, std::move(action));
    }

    void WaitTicks(int n) override {
        for (int i = 0; i < (n < 0 ? -n : n); ++i) {
            TestPlatform::WaitTicks(1);
            FireDue();
        }
    }
    // A scripted action ends the wait as the double's own events do; the deadline
    // the program named is what lastTimeSliceTicks shows.
    void ReleaseTimeSlice(int32_t maxTicks) override {
        int32_t allowed = std::max(maxTicks, 1);
        if (!afterWaited_.empty()) allowed = std::clamp(afterWaited_.begin()->first - ticksWaited, 1, allowed);
        TestPlatform::ReleaseTimeSlice(allowed);
        lastTimeSliceTicks = maxTicks;
        FireDue();
    }
    bool LocalKeyWaiting() override {
        ++keyPolls;
        if (onKeyPoll) onKeyPoll(keyPolls);
        return TestPlatform::LocalKeyWaiting();
    }
    bool FossilPresent(int port) override {
        ++fossilProbes;
        return TestPlatform::FossilPresent(port);
    }
    void OpenLink(int port, int& irq, int flowControl, bool fossilLink) override {
        log += "open;";
        TestPlatform::OpenLink(port, irq, flowControl, fossilLink);
    }
    void SetDtr(bool raised) override {
        log += raised ? "dtr-up;" : "dtr-down;";
        TestPlatform::SetDtr(raised);
    }
    void AttachConsole(bool sysopMayHaveIt) override {
        log += "attach;";
        TestPlatform::AttachConsole(sysopMayHaveIt);
    }
    void CloseLink() override {
        log += "close;";
        TestPlatform::CloseLink();
    }

    int keyPolls = 0;
    int fossilProbes = 0;
    std::string log;  // the order of line and console events
    std::function<void(int)> onKeyPoll;

private:
    void FireDue() {
        while (!afterWaited_.empty() && afterWaited_.begin()->first <= ticksWaited) {
            auto action = std::move(afterWaited_.begin()->second);
            afterWaited_.erase(afterWaited_.begin());
            action();
        }
    }

    std::multimap<int32_t, std::function<void()>> afterWaited_;
};

// Runs `body`: the exit code when the program ended inside it, nothing when it returned.
inline std::optional<int> RunUntilEnd(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramEnded& ended) {
        return ended.exitCode;
    }
    return std::nullopt;
}

inline CallerInfo TestCaller() {
    CallerInfo caller;
    caller.userName = "John Smith";
    caller.baudText = "2400";
    caller.portText = "1";
    caller.graphicsText = "0";
    caller.minutesText = "180";
    return caller;
}

struct DoorHarness {
    explicit DoorHarness(int graphicsMode = 0, bool lineOpen = true, CallerInfo caller = TestCaller()) {
        door.settings = BuildDoorSettings(caller, platform);
        PrepareDoor(door, platform, graphicsMode, lineOpen);
        StartTimeLimit(door);
        platform.log.clear();
        platform.SetMaxWaitTicks(500'000);  // a runaway wait fails the test instead of hanging it
    }

    // Sets the clock and starts the call's time limit afresh from there.
    void SetClock(int32_t tick) {
        platform.SetTicks(tick);
        StartTimeLimit(door);
    }

    std::optional<int> Run(const std::function<void()>& body) { return RunUntilEnd(body); }

    std::string Row(int row) { return door.video.RowText(row); }
    // `width` characters of the local screen from (row, column).
    std::string Cells(int row, int column, int width) { return Row(row).substr(column - 1, width); }

    ScriptedPlatform platform;
    Door door{platform};
};

// How often `part` occurs in `text`.
inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace gw::testing
