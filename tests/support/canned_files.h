#pragma once
// The files a board leaves for the door, canned: drop files, board.cfg, a whole door folder.

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace gw::testing {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every whole line of a text, without their newlines.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Lines ended by CR LF, as DOS boards write them.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A DOOR.SYS of twenty lines: |fields| by line number (from 1), every other line |filler|.
inline std::string DoorSysWith(const std::map<int, std::string>& fields, const std::string& filler = "0") {
    std::vector<std::string> lines(20, filler);
    for (const auto& [number, text] : fields) lines.at(static_cast<size_t>(number - 1)) = text;
    return CrLfLines(lines);
}

// A DOOR.SYS of a board's call on its own line (COM1) for |name|, ANSI.
inline std::string DoorSys(const std::string& name, const std::string& minutes = "60") {
    return DoorSysWith({{1, "COM1:"}, {2, "38400"}, {10, name}, {19, minutes}, {20, "GR"}});
}

// A DOOR32.SYS: comm type, handle, speed, software, record, real name, alias, security,
// minutes, emulation (1 ANSI), node.
inline std::string Door32Sys(int commType, int handle, const std::string& alias, int node = 1) {
    return std::to_string(commType) + "\r\n" + std::to_string(handle) + "\r\n115200\r\nTest BBS 1.0\r\n7\r\n" +
           "Real Name\r\n" + alias + "\r\n30\r\n60\r\n1\r\n" + std::to_string(node) + "\r\n";
}

// A board.cfg: the board's name, the sysop, the colour, the link mode (0: the line on standard
// input and output, 1: a serial device of the door's own) and two zeros.
inline std::string BoardCfg(int linkMode = 0, const std::string& board = "Gallop BBS") {
    return board + "\r\nThe Sysop\r\n5\r\n" + std::to_string(linkMode) + "\r\n0\r\n0\r\n";
}

// The pictures the door shows, copied from the source tree.
inline void CopyPictures(const ScratchFolder& folder) {
    for (const char* picture : {"pony2.ANS", "pony2.ASC"}) {
        folder.Write(picture, ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + picture));
    }
}

// A door folder: board.cfg with link mode 0 and the pictures.
inline void MakeDoorFolder(const ScratchFolder& folder) {
    folder.Write("board.cfg", BoardCfg());
    CopyPictures(folder);
}

}  // namespace gw::testing
