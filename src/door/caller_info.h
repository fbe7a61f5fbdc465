#pragma once
#include <cstdint>
#include <string>

namespace gw {

// How a DOOR32.SYS says the caller is connected; NotSaid for every other layout.
enum class CommType : int8_t { NotSaid = -1, Local = 0, Serial = 1, Telnet = 2 };

// The caller facts from the drop file, read-only after start. The texts are as the
// layouts give them, but for the port, which is always the number's text ("0": none).
struct CallerInfo {
    std::string dropFilePath;  // the file read, as named (a folder's own file when given a folder)
    std::string userName;
    std::string baudText;
    std::string portText;
    std::string graphicsText;
    std::string minutesText;
    CommType commType = CommType::NotSaid;
    int handle = -1;  // the DOOR32.SYS line's descriptor
    int node = 0;     // as the drop file gives it; 0 when it does not say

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
    Door32 = 8,
};

}  // namespace gw
