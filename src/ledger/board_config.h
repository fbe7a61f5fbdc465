#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

class Platform;

struct BoardConfig {
    std::string bbsName;
    std::string sysopName;
    int16_t racesPerDay = 0;
    int16_t linkMode = 0;
    int16_t flowControl = 0;
    int16_t irqLine = 0;
    std::string path;          // as read, for the lines that name the file
    int flowControlLine = 0;   // the file's line holding the flow control, from 1
};

// The file's name in the door folder.
inline constexpr char kBoardConfigFile[] = "board.cfg";

// Reads board.cfg from `path`; false with `fault`, one line naming the file, when it cannot be used.
bool LoadBoardConfig(const std::string& path, BoardConfig& config, std::string& fault);
// The same, but a fault ends the program with that line.
BoardConfig ReadBoardConfig(Platform& platform, const std::string& path = kBoardConfigFile);

// Whether a serial device's driver knows the flow control (0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both).
bool FlowControlDefined(int16_t flowControl);
// The line a call that drives a serial device stops with when the flow control is not defined;
// empty when it is.
std::string FlowControlFault(const BoardConfig& config);
// Odd values a call still runs with, one phrase each, for the start of the call's log and
// the set-up check: races per day below 1, a flow control no driver knows.
std::vector<std::string> BoardConfigWarnings(const BoardConfig& config);

}  // namespace gw
