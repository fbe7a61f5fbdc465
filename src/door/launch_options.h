#pragma once
// How the door was started: what the command line asked for, once parsed.
// Defaults live here and nowhere else.

#include <string>
#include <vector>

#include "platform/platform.h"

namespace gw {

struct LaunchOptions {
    std::string dropFile;  // a drop file or a folder holding one; empty: none
    int node = 0;          // 0: not given, the drop file's own or 1
    bool local = false;      // local play, or the sysop tries a drop file out at the console
    bool console = false;    // the sysop says the terminal is theirs, the caller on a line of its own
    bool noConsole = false;  // never a local console, whatever else holds
    std::string logPath;     // empty: gallopwinds.log in the door folder; "-": standard error

    // A caller on standard input and output with no drop file (the door as its own service).
    bool callerMode = false;
    std::string callerName;  // given with --name
    bool askName = false;    // asked on the line instead
    int minutes = 60;
    int graphics = 1;  // 0 ASCII, 1 ANSI, 2 AVATAR

    LineOptions line;
    std::vector<std::string> bulletins;  // score bulletins written as the call ends

    bool NodeGiven() const { return node > 0; }
};

}  // namespace gw
