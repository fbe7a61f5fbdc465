/*
 * Turns the words after the program's name into a call of one tool. RunTool has ReadToolWords sort
 * them into options and plain words, settles usage errors and help itself, moves the process into
 * the asked folder, then looks the first word up in kTools and hands over the parsed words. The
 * folder change comes before the tool runs, so relative paths the tool opens are resolved there.
 * IsToolWord reads the same table, so a caller can ask beforehand whether a word names a tool.
 */
#include "tools/tool_command.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "platform/platform.h"

namespace gw {
namespace {

// One text serves both tools: RunTool prints it whole, whichever tool was asked for help.
const std::string kToolUsage =
    "Usage: gallopwinds bulletin [-C FOLDER] [--top N] FILE...\n"
    "       gallopwinds players [-C FOLDER] [--log PATH] COMMAND\n"
    "\n"
    "bulletin writes the high-score board to each FILE in the format its\n"
    "extension names: .ans (ANSI colour), .asc (7-bit text), .txt (UTF-8 text),\n"
    ".json or .html; --top N players (default 10). Each file is written whole,\n"
    "then put in place.\n"
    "\n"
    "players commands, on user.lst in the door folder (or -C FOLDER):\n"
    "  list [--json]          every record, damaged ones marked\n"
    "  show NAME              one player's record\n"
    "  set NAME FIELD=N...    cash, races-left, wins or losses\n"
    "  rename OLD NEW         refused when NEW is taken\n"
    "  delete NAME            the later records move down\n"
    "  delete --damaged       every damaged record, and a torn tail\n"
    "  new-season             keeps a copy as user.lst.YYYY-MM-DD, then empties it\n"
    "A player in a call is not changed; delete and new-season wait for no call\n"
    "at all: run them with the board quiet. Each change is a line in the log\n"
    "(event=sysop-edit). The first word is a tool only when it is exactly\n"
    "bulletin or players: a drop-file folder of that name is given as ./players.\n";

struct ToolEntry {
    const char* name;
    int (*run)(Platform&, const ToolWords&, std::ostream&, std::ostream&);
};
// Both IsToolWord and RunTool search this table, so an entry added here is recognised and run
// without another change.
constexpr ToolEntry kTools[] = {{"bulletin", RunBulletinTool}, {"players", RunPlayersTool}};

// "--opt value" or "--opt=value"; false when the value is missing.
bool TakeValue(const std::vector<std::string>& words, size_t& at, const std::string& option,
               std::string& value) {
    const std::string& word = words[at];
    // The option's own length plus one covers the equals sign: "--top=5" matches its first 6
    // characters and leaves "5". "--top=" also matches and gives an empty value, which
    // ReadToolWords turns down.
    if (word.size() > option.size() && word.compare(0, option.size() + 1, option + "=") == 0) {
        value = word.substr(option.size() + 1);
        return true;
    }
    if (at + 1 >= words.size()) return false;
    // Moves the caller's index on to the value, so the loop in ReadToolWords does not read it
    // again as a word of its own. The value is taken whatever it looks like, even with a leading
    // dash.
    value = words[++at];
    return true;
}

}  // namespace

bool IsToolWord(const std::string& word) {
    for (const ToolEntry& tool : kTools) {
        if (word == tool.name) return true;
    }
    return false;
}

// For tool "bulletin" and what "--top needs a value" the line reads "gallopwinds bulletin: --top
// needs a value; try gallopwinds bulletin --help".
int ToolUsageError(std::ostream& err, const std::string& tool, const std::string& what) {
    err << "gallopwinds " << tool << ": " << what << "; try gallopwinds " << tool << " --help\n";
    return 2;
}

ToolWords ReadToolWords(const std::vector<std::string>& words) {
    ToolWords read;
    bool optionsEnded = false;
    // Starts at 1 because words[0] is the tool's name. The loop ends at the first error, so that
    // is the one reported.
    for (size_t at = 1; at < words.size() && read.error.empty(); ++at) {
        const std::string& word = words[at];
        std::string value;
        const auto valued = [&](const std::string& option, std::string& into) {
            if (!TakeValue(words, at, option, value) || value.empty()) read.error = option + " needs a value";
            else into = value;
        };
        // A lone "-" and an empty word count as plain words. After "--" so does everything, which
        // lets a name or file begin with a dash.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            read.rest.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "-C" || word.rfind("-C", 0) == 0) {
            // The folder may be joined to the option, as in "-C/door", or be the next word.
            if (word.size() > 2) read.folder = word.substr(2);
            else valued("-C", read.folder);
        } else if (word == "--top" || word.rfind("--top=", 0) == 0) {
            std::string top;
            valued("--top", top);
            read.top = top;
        } else if (word == "--log" || word.rfind("--log=", 0) == 0) {
            valued("--log", read.logPath);
        } else if (word == "--json") {
            read.json = true;
        } else if (word == "--damaged") {
            read.damaged = true;
        } else if (word == "--help" || word == "-h") {
            read.help = true;
        } else {
            read.error = "unknown option " + word;
        }
    }
    return read;
}

int RunTool(Platform& platform, const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    const ToolWords read = ReadToolWords(words);
    // Needs at least one word, since words[0] names the tool in messages. An error outranks help,
    // even when --help came earlier on the line.
    if (!read.error.empty()) return ToolUsageError(err, words[0], read.error);
    // Answered before the folder is changed, so help is shown even when the -C folder does not
    // exist.
    if (read.help) {
        out << kToolUsage;
        return 0;
    }
    if (!read.folder.empty()) {
        std::error_code error;
        // The error_code form reports a missing or closed folder here instead of throwing, so it
        // becomes one line and exit code 1.
        std::filesystem::current_path(read.folder, error);
        if (error) {
            err << "gallopwinds " << words[0] << ": cannot work in " << read.folder << ": " << error.message() << "\n";
            return 1;
        }
    }
    for (const ToolEntry& tool : kTools) {
        if (words[0] == tool.name) return tool.run(platform, read, out, err);
    }
    return ToolUsageError(err, words[0], "no such tool");
}

}  // namespace gw
