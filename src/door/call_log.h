#pragma once
// The sysop's log of a call: the door and the game report events here, the
// platform writes the lines.

#include <cstdint>
#include <string>
#include <vector>

#include "door/caller_info.h"

namespace gw {

struct Door;
class Platform;

// How a call ended, as the log names it.
enum class CallEnding { Quit, LostCarrier, Idle, TimeUp, SysopExit, SysopHangUp, SameDay, OnAnotherLine, Error };

struct LogField {
    std::string key;
    std::string value;  // code page 437; quoted in the line when it holds a blank or a quote, cut when long
};

// One line: event=<event> then the fields, after the call's node and name.
void LogEvent(Door& door, const std::string& event, const std::vector<LogField>& fields);
// The same before a Door exists (a drop file that cannot be read).
void LogEvent(Platform& platform, const std::string& event, const std::vector<LogField>& fields);
// The fields that name a call on each of its lines: node=2 name="Robin Goodfellow".
std::string LogContext(int node, const std::string& playerName);
// The name of an ending in the log.
const char* EndingName(CallEnding ending);
// The names of a drop file's layout and of a graphics mode, as the start line gives them.
const char* DropFileKindName(DropFileKind kind);
const char* GraphicsName(int32_t graphicsMode);

}  // namespace gw
