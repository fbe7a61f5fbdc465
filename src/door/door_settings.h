#pragma once
// The door layer's twenty numbers and thirty-seven texts, with their defaults.

#include <cstdint>
#include <string>

#include "door/caller_info.h"

namespace gw {

class Platform;

struct DoorNumbers {
    int16_t hangUpDtrTicks = 55;
    int16_t unused2 = 15;
    int16_t inactivitySeconds = 120;
    int16_t noCarrierPauseTicks = 18;
    int16_t notFoundPauseTicks = 72;
    int16_t lastTextRow = 23;
    int16_t carrierWatch = 1;
    int16_t statusColour = 1 * 16 + 11;
    int16_t showMinutes = 1;
    int16_t unused10 = 0;
    int16_t shellCursorRow = 5;
    int16_t sysopExitKeys = 1;
    int16_t timeWarningSeconds = 120;
    int16_t sysopTimeKeys = 1;
    int16_t unused15 = 0;
    int16_t chatActive = 0;
    int16_t statusBarOn = 1;
    int16_t statusBaudColumn = 42;
    int16_t avatarEnabled = 1;
    int16_t releaseTimeSlices = 1;
};

struct DoorTexts {
    std::string chatStartText;
    std::string chatHelpText;
    std::string chatGreetingText;
    std::string sysopSpeaksText;
    std::string callerSpeaksText;
    std::string chatEndText;
    std::string idleWarningText;
    std::string idleHangUpText;
    std::string hangingUpText;
    std::string noCarrierText;
    std::string fileNotFoundText;
    std::string returningText;
    std::string exceededText;
    std::string timeUpText;
    std::string statusBannerText;  // 80 columns
    std::string pausedText;
    std::string shellNoticeText;
    std::string shellBannerText;
    std::string shellReturnText;
    std::string timeWarningText;
    std::string callerName;
    std::string speedText;  // start-up may append " (Fossil)"
    std::string portText;
    std::string graphicsText;
    std::string minutesText;
    std::string localModeText;
    std::string minutesSuffixText;
};

// The caller's line beyond the port text, as a DOOR32.SYS gives it.
struct CallerLink {
    CommType commType = CommType::NotSaid;
    int handle = -1;
};

struct DoorSettings {
    DoorNumbers numbers;
    DoorTexts texts;
    CallerLink link;
};

// Fills both tables from the defaults and the caller facts, and lays the
// graphics and multitasker labels into the status banner.
DoorSettings BuildDoorSettings(const CallerInfo& caller, Platform& platform);

// The name of a caller asked for it on the line, once the door has started:
// proper-cased into the status bar's name and the sysop's greeting.
void SetCallerName(DoorTexts& texts, const std::string& name);

}  // namespace gw
