#pragma once
// The caller's side of whole calls to the built program: what a caller waits for and types,
// and the sysop's marker shell. Starting the program is support/spawn.h's.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/canned_files.h"
#include "support/scratch_folder.h"
#include "support/spawn.h"

namespace gw::testing {

// A run that only prints: its exit code, what it printed and what it said on standard error.
struct Printed {
    std::optional<int> exitCode;
    std::string output;
    std::string error;
};

inline Printed RunPrinting(const std::vector<std::string>& arguments, const std::string& folder,
                           const std::string& program = GW_PROGRAM) {
    ProgramCall call({arguments, folder, LineKind::None, {}, program});
    Printed printed;
    printed.output = call.ReceiveAll(10.0);
    printed.exitCode = call.Ended();
    printed.error = call.StandardError();
    return printed;
}

// A sysop's shell that leaves a mark when it runs: as $SHELL it shows whether any shell ran.
struct MarkerShell {
    explicit MarkerShell(const ScratchFolder& folder)
        : mark(folder.Path() + "/shell-ran"), path(folder.Write("marker-shell.sh", "#!/bin/sh\ntouch '" + mark + "'\n")) {
        chmod(path.c_str(), 0700);
    }
    std::pair<std::string, std::string> Environment() const { return {"SHELL", path}; }
    bool Ran() const { return access(mark.c_str(), F_OK) == 0; }
    std::string mark;
    std::string path;
};

// Types |keys| again and again until the program ends, at most 20 times, for keys a place
// may not take at once. The exit code, if it ended.
inline std::optional<int> TypeUntilEnded(ProgramCall& call, const std::string& keys) {
    std::optional<int> code;
    for (int tries = 0; tries < 20 && !code; ++tries) {
        call.Type(keys);
        code = call.Ended(0.5);
    }
    return code;
}

// What the caller waits to see, then types.
struct Step {
    std::string waitFor;
    std::string keys;
};

// A returning or new caller who signs in and quits at once, declining the high scores.
inline const std::vector<Step>& QuitAtOnce() {
    static const std::vector<Step> steps = {
        {"> to continue", "\r"},       // title screen
        {" New Player! ", "\r"},       // sign-in statistics
        {"uit to BBS", "Q"},           // main menu, hot key of "Quit to BBS"
        {"View High Scores?", "6\r"},  // move to No, take it
        {"> to exit to ", "\r"},       // exit prompt
    };
    return steps;
}

// Takes the steps in order; on a step that never comes, fails the test naming it.
inline bool PlaySteps(ProgramCall& call, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (!call.ReceiveUntil(step.waitFor)) {
            ADD_FAILURE() << "never saw \"" << step.waitFor << "\"; got " << ::testing::PrintToString(call.Fresh())
                          << "; standard error: " << call.StandardError();
            return false;
        }
        call.Type(step.keys);
    }
    return true;
}

}  // namespace gw::testing
