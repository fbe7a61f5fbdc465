#pragma once
// A prepared door on the test double, with every send recorded one by one and
// a few readers for the local screen's cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/output.h"
#include "support/door_fixture.h"

namespace gw::testing {

// Keeps each send apart, so a test can see how output was split.
class RecordingPlatform : public TestPlatform {
public:
    std::vector<std::string> sends;
    int SendText(const std::string& bytes) override {
        if (linkOpen) sends.push_back(bytes);
        return TestPlatform::SendText(bytes);
    }
};

inline std::string Csi(const std::string& rest) { return "\x1B[" + rest; }

class WidgetTest : public ::testing::Test {
protected:
    RecordingPlatform platform;
    Door door{platform};

    // A runaway wait must fail the test, not hang it.
    void Prepare(int graphicsMode) {
        PrepareDoor(door, platform, graphicsMode);
        platform.SetMaxWaitTicks(5000);
    }
    // The test's own set-up output is not part of what it checks.
    void ForgetSent() {
        platform.sent.clear();
        platform.sends.clear();
    }
    uint8_t CharAt(int row, int column) const { return door.video.CharacterAt(row, column); }
    uint8_t AttrAt(int row, int column) const { return door.video.AttributeAt(row, column); }
    // Characters of one row from `from` to `to`, both included.
    std::string RowText(int row, int from, int to) const {
        return door.video.RowText(row).substr(from - 1, to - from + 1);
    }
    void ExpectColour(int foreground, int background) {
        Colour now = CurrentColour(door);
        EXPECT_EQ(now.foreground, foreground);
        EXPECT_EQ(now.background, background);
    }
    bool Sent(const std::string& bytes) const {
        return platform.sent.find(bytes) != std::string::npos;
    }
};

}  // namespace gw::testing
