#pragma once
#include <cstdint>
#include <string>

#include "door/door_settings.h"
#include "door/launch_options.h"

namespace gw {

struct Door;

// Where the caller is, as the choice of a console sees it.
enum class CallerPlace {
    None,        // local mode: nobody but the sysop
    StandardIo,  // the board's line on standard input and output (link mode 0, port 0, --name)
    OwnLine,     // a line of its own: link mode 1's device, a DOOR32.SYS socket or serial handle
};

// Where a call's caller is, from the command line, the drop file's port and comm type and
// board.cfg's link mode. |boardLineAnswers|: link mode 0 found standard input and output open,
// else it takes the serial device.
CallerPlace CallerPlaceFor(const LaunchOptions& launch, int16_t port, CommType commType, int16_t linkMode,
                           bool boardLineAnswers);

// Why the sysop has the console, or has not.
enum class ConsoleReason {
    LocalMode,           // given: no argument, or --local
    ConsoleOption,       // given: --console, the caller on a line of its own, a terminal apart from it
    NoConsoleOption,     // --no-console
    CallerMode,          // --name or --ask-name
    CallerOnStandardIo,  // the caller's line is the terminal
    TerminalIsTheLine,   // the terminal is the caller's own device (a getty line, a socket on 0-2)
    NoTerminal,          // standard input and output are not both terminals
    NotAsked,            // a terminal apart from the caller's line, but no --console
};

struct ConsoleDecision {
    bool given = false;
    ConsoleReason reason = ConsoleReason::NoTerminal;
    const char* why = "";     // the reason in words, for a person
    std::string notice;       // said at the start of the call; empty: nothing to say
    bool noticeOnStandardError = false;  // and on standard error too, besides the log
};

// The door's one rule for who gets the sysop's console, hot keys and shell: the sysop's word
// only, never a guess about whose terminal it is. Pure: touches nothing.
ConsoleDecision DecideConsole(const LaunchOptions& launch, CallerPlace caller, const StandardIoFacts& standardIo);

void StartDoor(Door& door, const DoorSettings& settings, int16_t linkMode, int16_t flowControl,
               int16_t irq);
[[noreturn]] void ExitToBoard(Door& door);
void HangUp(Door& door);
int32_t ParseInteger(const std::string& text);

// Blanks all 25 local rows (never the caller's screen) and homes the local cursor.
void ClearLocalScreen(Door& door);

}  // namespace gw
