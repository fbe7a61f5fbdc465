#include "door/call_log.h"

#include <array>

#include "door/door.h"

namespace gw {
namespace {

bool NeedsQuotes(const std::string& value) {
    return value.empty() || value.find_first_of(" \"=\\") != std::string::npos;
}

std::string Quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

}  // namespace

void LogEvent(Door& door, const std::string& event, const std::vector<LogField>& fields) {
    std::string line = "event=" + event;
    for (const LogField& field : fields) {
        line += " " + field.key + "=" + (NeedsQuotes(field.value) ? Quoted(field.value) : field.value);
    }
    door.platform.WriteLogLine(line);
}

const char* EndingName(CallEnding ending) {
    static constexpr std::array<const char*, 9> kNames{
        "quit", "lost-carrier", "idle", "time-up", "sysop-exit", "sysop-hang-up", "same-day", "on-another-line", "error"};
    return kNames[static_cast<size_t>(ending)];
}

}  // namespace gw
