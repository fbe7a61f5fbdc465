#pragma once
// A door ready for output and input tests without going through the start-up:
// default settings, the local screen reset, the line open.

#include "door/door.h"
#include "platform/double/test_platform.h"

namespace gw::testing {

inline void PrepareDoor(Door& door, TestPlatform& platform, int graphicsMode, bool lineOpen = true) {
    door.graphicsMode = static_cast<int16_t>(graphicsMode);
    door.video.SelectVideoBuffer();
    door.screen.ResetLocalScreen(door.video.Monochrome(), door.settings.numbers.avatarEnabled != 0);
    door.callerLines = {};
    if (lineOpen) {
        int irq = 0;
        platform.OpenLink(1, irq, 0, false);
        door.portNumber = 1;
        door.localMode = false;
        door.linkMode = kLinkDirect;
        door.portOpen = true;
    }
    door.time.limitSeconds = 180 * 60;
}

}  // namespace gw::testing
