#pragma once
#include <cstdint>
#include <string>

namespace gw {

class Platform;

struct BoardConfig {
    std::string bbsName;
    std::string sysopName;
    int16_t racesPerDay = 0;
    int16_t linkMode = 0;
    int16_t flowControl = 0;
    int16_t irqLine = 0;
};

// Reads board.cfg from `path`; any fault ends the program with one clear line.
BoardConfig ReadBoardConfig(Platform& platform, const std::string& path = "board.cfg");

}  // namespace gw
