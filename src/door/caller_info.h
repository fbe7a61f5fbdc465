#pragma once
#include <cstdint>
#include <string>

namespace gw {

// The caller facts from the drop file, all text, read-only after start.
struct CallerInfo {
    std::string dropFilePath;
    std::string userName;
    std::string baudText;
    std::string portText;
    std::string graphicsText;
    std::string minutesText;

    bool operator==(const CallerInfo&) const = default;
};

// Which drop-file layout was read.
enum class DropFileKind : int16_t {
    NoMatch = -1,
    NoneGiven = 0,
    Dorinfo = 1,
    DoorSys = 2,
    InfoBbs = 3,
    Callinfo = 4,
    SfDat = 5,
    ChainTxt = 6,
    Pcboard = 7,
};

}  // namespace gw
