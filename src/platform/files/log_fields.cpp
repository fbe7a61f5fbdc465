#include "platform/log_fields.h"

namespace gw {
namespace {

// Bare only when plainly one word: anything else (a blank, a quote, a byte the log shows
// as UTF-8 or replaces) is quoted so the line still splits at its blanks.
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
    std::string quoted = "\"";
    for (char c : value.substr(0, kLongestLogValue)) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string LogValue(const std::string& value) {
    return NeedsQuotes(value) ? QuotedLogValue(value) : value.substr(0, kLongestLogValue);
}

}  // namespace gw
