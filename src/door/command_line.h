#pragma once
// The door's command line, parsed the usual Linux way: options anywhere, then
// at most one drop file or folder and, after it, a node number.

#include <string>
#include <vector>

#include "door/launch_options.h"

namespace gw {

// Check: say what the Run of the same options would be, starting nothing.
enum class CommandAction { Run, Check, Help, Version, Init, Usage };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    LaunchOptions launch;  // for Run and Check
    // Help: the usage text; Version: the version line; Init: the folder to make;
    // Usage: the one line saying what is wrong.
    std::string text;
};

// The words after the program's name. Pure: touches nothing.
CommandLine ParseCommandLine(const std::vector<std::string>& words);
CommandLine ParseCommandLine(int argc, const char* const argv[]);

// Bytes as the sysop's terminal may show them: control bytes (C1 in UTF-8 too) and bytes that
// are no UTF-8 as \xHH, so that text cannot send the terminal a command.
std::string EscapedForTerminal(const std::string& text);

// What --help prints.
const std::string& UsageText();

}  // namespace gw
