#pragma once
#include <cstdint>
#include <string>

#include "door/door_settings.h"
#include "door/launch_options.h"

namespace gw {

struct Door;
class Platform;

// Where the caller is, as the choice of a console sees it.
enum class CallerPlace {
    None,        // local mode: nobody but the sysop
    StandardIo,  // the board's line on standard input and output (link mode 0, port 0, --name)
    OwnLine,     // a line of its own: link mode 1's device, a DOOR32.SYS socket or serial handle
};

// How the caller's line runs, decided once from the command line, the drop file and board.cfg.
enum class LineChoice {
    None,           // local mode: the sysop at the console, no line at all
    BoardLine,      // the board's own line on standard input and output
    BoardOrSerial,  // link mode 0: the board's line when it answers, else the port's serial device
    Serial,         // link mode 1: the port's serial device
    HandedSocket,   // a DOOR32.SYS socket
    HandedSerial,   // a DOOR32.SYS serial device
};

struct LinePlan {
    LineChoice choice = LineChoice::None;
    int16_t port = 0;               // the drop file's port number; 0: none
    bool boardLineAnswers = false;  // link mode 0 found standard input and output open
};

// The line a call takes, decided as StartDoor decides it, from the command line, the drop
// file's port and comm type and board.cfg's link mode. Opens nothing: a set-up check calls it too.
LinePlan PlanLine(Platform& platform, const LaunchOptions& launch, const DoorSettings& settings, int16_t linkMode);
// Where the caller is on that line, as the choice of a console sees it.
CallerPlace PlaceOf(const LinePlan& plan);
// Whether the call drives a serial device itself (its own, or one the board handed down).
bool DrivesSerialDevice(const LinePlan& plan);
// A drop file's port text as the door takes it.
int16_t PortNumberOf(const std::string& portText);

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

// `serialRefusal`, when not empty, is the line the call stops with before it drives a serial
// device (board.cfg names a flow control no driver knows).
void StartDoor(Door& door, const DoorSettings& settings, int16_t linkMode, int16_t flowControl,
               int16_t irq, const std::string& serialRefusal = {});
[[noreturn]] void ExitToBoard(Door& door);
void HangUp(Door& door);
int32_t ParseInteger(const std::string& text);

// Blanks all 25 local rows (never the caller's screen) and homes the local cursor.
void ClearLocalScreen(Door& door);

}  // namespace gw
