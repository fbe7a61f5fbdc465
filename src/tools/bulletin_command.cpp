// gallopwinds bulletin: the score bulletins, written on demand as the door writes them at
// the end of each call.

#include <limits>
#include <ostream>

#include "ledger/bulletin.h"
#include "ledger/player_file.h"
#include "platform/platform.h"
#include "tools/tool_command.h"

namespace gw {
namespace {

constexpr const char* kTool = "bulletin";

// Digits only, from 1; a larger number than any file can hold is as good as all of them.
bool ReadTop(const std::string& text, size_t& top) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    top = 0;
    for (char c : text) {
        top = top > std::numeric_limits<size_t>::max() / 20 ? std::numeric_limits<size_t>::max() / 2
                                                             : top * 10 + static_cast<size_t>(c - '0');
    }
    return top >= 1;
}

}  // namespace

int RunBulletinTool(Platform& platform, const ToolWords& words, std::ostream& out, std::ostream& err) {
    BulletinRequest request;
    if (words.json || words.damaged || !words.logPath.empty()) {
        return ToolUsageError(err, kTool, "takes only -C, --top and file names");
    }
    if (words.top && !ReadTop(*words.top, request.top)) {
        return ToolUsageError(err, kTool, "--top takes a number from 1, not '" + *words.top + "'");
    }
    if (words.rest.empty()) return ToolUsageError(err, kTool, "name at least one FILE to write");
    for (const std::string& path : words.rest) {
        if (!BulletinFormatOf(path)) {
            return ToolUsageError(err, kTool, "'" + path + "' does not end in .ans, .asc, .txt, .json or .html");
        }
    }
    request.paths = words.rest;
    request.writtenAt = platform.LocalTime();
    int status = 0;
    WriteBulletins(PlayerLedger().path, request, [&](const std::string& path, const std::string& failure) {
        if (failure.empty()) {
            out << path << ": written\n";
            return;
        }
        err << path << ": not written: " << failure << "\n";
        status = 1;
    });
    return status;
}

}  // namespace gw
