#pragma once
// The sysop's commands run beside calls: `gallopwinds bulletin ...` and
// `gallopwinds players ...`, in the door folder (or -C FOLDER).

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gw {

class Platform;

// True when the first word names a tool: exactly "bulletin" or "players" (a folder of that
// name is given as ./players).
bool IsToolWord(const std::string& word);

// The words after the program's name, the tool's name first. Returns the exit code: 0 done,
// 1 refused or a file fault (one line on `err`), 2 a usage error.
int RunTool(Platform& platform, const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

// The words of a tool once its options are taken out.
struct ToolWords {
    std::string folder;   // -C FOLDER
    std::string logPath;  // --log PATH
    std::optional<std::string> top;  // --top N
    bool json = false;     // --json
    bool damaged = false;  // --damaged
    bool help = false;     // -h, --help
    std::vector<std::string> rest;
    std::string error;  // a usage error, or empty
};
ToolWords ReadToolWords(const std::vector<std::string>& words);

// The usage error's one line.
int ToolUsageError(std::ostream& err, const std::string& tool, const std::string& what);

int RunBulletinTool(Platform& platform, const ToolWords& words, std::ostream& out, std::ostream& err);
int RunPlayersTool(Platform& platform, const ToolWords& words, std::ostream& out, std::ostream& err);

}  // namespace gw
