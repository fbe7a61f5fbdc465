/*
 * Each event becomes one line of key=value fields, handed to the platform to write. LogValue and
 * QuotedLogValue shape the values, while the event and the keys go in as given, so they should be
 * plain words. The name functions turn codes into the words used in such fields.
 */
#include "door/call_log.h"

#include <array>

#include "door/door.h"
#include "platform/log_fields.h"

namespace gw {

std::string LogContext(int node, const std::string& playerName) {
    return "node=" + std::to_string(node) + " name=" + QuotedLogValue(playerName);
}

void LogEvent(Platform& platform, const std::string& event, const std::vector<LogField>& fields) {
    std::string line = "event=" + event;
    for (const LogField& field : fields) {
        line += " " + field.key + "=" + LogValue(field.value);
    }
    platform.WriteLogLine(line);
}

void LogEvent(Door& door, const std::string& event, const std::vector<LogField>& fields) {
    LogEvent(door.platform, event, fields);
}

const char* EndingName(CallEnding ending) {
    // In CallEnding's order and read without a bounds check: a new ending needs its name at the
    // same place here.
    static constexpr std::array<const char*, 9> kNames{
        "quit", "lost-carrier", "idle", "time-up", "sysop-exit", "sysop-hang-up", "same-day", "on-another-line", "error"};
    return kNames[static_cast<size_t>(ending)];
}

const char* DropFileKindName(DropFileKind kind) {
    static constexpr std::array<const char*, 9> kNames{"none",      "dorinfo", "door.sys", "info.bbs", "callinfo",
                                                       "sfdoors",   "chain.txt", "pcboard", "door32.sys"};
    // NoMatch is -1, which as a size_t is a huge index, so it fails the bound below and gives
    // "other".
    const auto index = static_cast<size_t>(static_cast<int>(kind));
    return index < kNames.size() ? kNames[index] : "other";
}

// 2 and above draw as AVATAR; 0 and below as ASCII.
const char* GraphicsName(int32_t graphicsMode) {
    if (graphicsMode >= 2) return "avatar";
    return graphicsMode == 1 ? "ansi" : "ascii";
}

}  // namespace gw
