#include "door/call_log.h"

#include <array>

#include "door/door.h"

namespace gw {
namespace {

// Bare only when plainly one word: anything else (a blank, a quote, a byte the
// log shows as UTF-8 or replaces) is quoted so the line still splits at its blanks.
bool NeedsQuotes(const std::string& value) {
    if (value.empty()) return true;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '=' || c == '\\') return true;
    }
    return false;
}

}  // namespace

std::string QuotedLogValue(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

std::string LogContext(int node, const std::string& playerName) {
    return "node=" + std::to_string(node) + " name=" + QuotedLogValue(playerName);
}

void LogEvent(Platform& platform, const std::string& event, const std::vector<LogField>& fields) {
    std::string line = "event=" + event;
    for (const LogField& field : fields) {
        line += " " + field.key + "=" + (NeedsQuotes(field.value) ? QuotedLogValue(field.value) : field.value);
    }
    platform.WriteLogLine(line);
}

void LogEvent(Door& door, const std::string& event, const std::vector<LogField>& fields) {
    LogEvent(door.platform, event, fields);
}

const char* EndingName(CallEnding ending) {
    static constexpr std::array<const char*, 9> kNames{
        "quit", "lost-carrier", "idle", "time-up", "sysop-exit", "sysop-hang-up", "same-day", "on-another-line", "error"};
    return kNames[static_cast<size_t>(ending)];
}

const char* DropFileKindName(DropFileKind kind) {
    static constexpr std::array<const char*, 9> kNames{"none",      "dorinfo", "door.sys", "info.bbs", "callinfo",
                                                       "sfdoors",   "chain.txt", "pcboard", "door32.sys"};
    const auto index = static_cast<size_t>(static_cast<int>(kind));
    return index < kNames.size() ? kNames[index] : "other";
}

// 2 and above draw as AVATAR; 0 and below as ASCII.
const char* GraphicsName(int32_t graphicsMode) {
    if (graphicsMode >= 2) return "avatar";
    return graphicsMode == 1 ? "ansi" : "ascii";
}

}  // namespace gw
