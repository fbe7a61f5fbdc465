#pragma once
// The door layer's state for one run: its own copy of the settings, the line,
// the call's time, and the local screen. Created once and passed by reference.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "door/ascii_lines.h"
#include "door/call_log.h"
#include "door/door_settings.h"
#include "door/input.h"
#include "door/launch_options.h"
#include "platform/platform.h"
#include "term/interpreter.h"
#include "term/local_video.h"

namespace gw {

// Key codes: NUL followed by the PC scan code's character.
inline const std::string KeyUp{'\0', 'H'};
inline const std::string KeyDown{'\0', 'P'};
inline const std::string KeyRight{'\0', 'M'};
inline const std::string KeyLeft{'\0', 'K'};
inline const std::string KeyHome{'\0', 'G'};
inline const std::string KeyEnd{'\0', 'O'};
inline const std::string KeyDelete{'\0', 'S'};

// Link modes.
constexpr int16_t kLinkFossil = 0;
constexpr int16_t kLinkDirect = 1;
constexpr int16_t kLinkNone = -1;

// The status bar's minutes field as cells (glyph, attribute), with what they were made from:
// the time check compares them with the screen on every print, and they change once a minute.
struct MinutesCells {
    static constexpr size_t kMostCells = 9;  // from column 72 to the row's end
    bool made = false;
    bool counting = false;  // minutes shown, not the paused text
    int64_t minutes = 0;
    uint8_t colour = 0;
    std::string suffix;
    std::array<uint8_t, 2 * kMostCells> cells{};
    size_t count = 0;
};

struct CallTime {
    int32_t limitSeconds = 0;
    int32_t startMark = 0;  // units of 18 ticks since midnight, minus 1
    bool timeWarned = false;
    bool shellActive = false;
    // Minutes the sysop gave (+) or took (-), in seconds; kept apart from
    // startMark so that a gift never looks like a pass over midnight.
    int32_t sysopSeconds = 0;
    // Chats and shells so far: the caller waited for the sysop meanwhile, so a
    // key wait they broke into starts its idle count afresh.
    uint32_t sysopBreaks = 0;
    MinutesCells minutesCells;
};

// Bytes sent ahead of the local screen (PrintAheadOfScreen) before it catches up regardless,
// and the room kept for them: one piece more.
constexpr size_t kMostSentAhead = 4096;
constexpr size_t kSentAheadRoom = kMostSentAhead + 64;

struct Door {
    // The room for bytes sent ahead is written once now: a page first written while a picture
    // goes out would make the caller wait for the fault.
    explicit Door(Platform& p) : platform(p), video(p), screen(video) {
        sentAhead.assign(kSentAheadRoom, '\0');
        sentAhead.clear();
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    Platform& platform;
    DoorSettings settings;
    LocalVideo video;
    LocalScreen screen;
    CallerLines callerLines;  // what an ASCII caller has been sent of the screen
    std::string sentAhead;    // sent to the caller, not yet shown locally (PrintAheadOfScreen)
    int16_t graphicsMode = 0;  // 0 ASCII, 1 ANSI, 2+ AVATAR
    int16_t portNumber = 0;
    bool localMode = true;
    int16_t linkMode = kLinkNone;
    bool portOpen = false;
    bool viewerKeyCheck = false;
    CallTime time;
    // A caller's key sequence read in part, and a byte read ahead of its turn.
    CallerKeys callerKeys;

    LaunchOptions launch;
    int node = 1;
    // How the call is ending, set just before ExitToBoard by whoever ends it.
    CallEnding ending = CallEnding::Quit;
    // Cash at sign-in and now, for the log's last line (a player in debt has less than 0).
    bool signedIn = false;
    int32_t cashAtStart = 0;
    int32_t cashNow = 0;
    // Run once by ExitToBoard before anything else, however the call ends: the
    // game keeps a race that was under way. Cleared before it runs.
    std::function<void()> beforeExit;
    // Run once by ExitToBoard after the line is closed, however the call ends (the score
    // bulletins): the caller is not kept waiting for it.
    std::function<void()> afterCall;
};

}  // namespace gw
