// Starts the built program as a board would and checks how it stops on a
// drop file it cannot use.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/canned_files.h"
#include "support/scratch_folder.h"
#include "support/spawn.h"

namespace {

// Runs the built program against unusable drop files, a missing board.cfg and a missing serial
// device, and checks the exit code, both outputs and, for the drop files, the end of
// gallopwinds.log. Each test puts its files in a ScratchFolder, passes that folder to RunProgram
// and judges the Finished it gets back. exited is asserted first, because exitCode stays -1
// whenever it is false. The log is read from the folder after the run, so the folder must outlive
// the call.
struct Finished {
    bool exited = false;  // ended on its own within the time allowed
    int exitCode = -1;
    std::string standardError;
    std::string standardOutput;
};

// Runs the program with one argument, standard input empty, in `folder` when
// given and with `device` as GALLOPWINDS_DEVICE when given, and collects both
// outputs; a program still running after ten seconds is killed.
Finished RunProgram(const std::string& argument, const std::string& folder = "",
                    const char* device = nullptr) {
    std::vector<std::pair<std::string, std::string>> environment;
    if (device != nullptr) environment.emplace_back("GALLOPWINDS_DEVICE", device);
    gw::testing::ProgramCall call({{argument}, folder, gw::testing::LineKind::None, environment});
    Finished result;
    result.standardOutput = call.ReceiveAll(10.0);
    // Once the output has closed, the exit may still lag a little and gets its own wait; otherwise
    // the ten seconds are already spent and the status is just looked at.
    const std::optional<int> code = call.Ended(call.LineEnded() ? 10.0 : 0.0);
    // A negative status is death by a signal, which must not count as the program stopping by
    // itself.
    result.exited = code.has_value() && *code >= 0;
    result.exitCode = result.exited ? *code : -1;
    result.standardError = call.StandardError();
    return result;
}

// The whole log of a run in |folder|.
std::string LogIn(const gw::testing::ScratchFolder& folder) {
    return gw::testing::ReadWholeFile(folder.Path() + "/gallopwinds.log");
}

// The size test comes first because the subtraction would wrap round for a text shorter than the
// tail.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ErrorStop, MissingOrUnrecognisedDropFileNamesThePathAsTypedAndExitsOne) {
    gw::testing::ScratchFolder folder;
    std::string unrecognised = folder.Write("dropfile.txt", "JOHN SMITH\r\n");
    // A path that does not exist, a real file of no known type, and a folder in place of a file.
    const std::string cases[] = {"/no/such/Door.Sys", unrecognised, folder.Path()};
    for (const std::string& argument : cases) {
        const std::string line = "ERROR: " + argument + " not found or BBS type not recognized";
        // Each pass reads a log holding its own run alone; on the first pass there is none yet,
        // and remove just returns false.
        std::filesystem::remove(folder.Path() + "/gallopwinds.log");
        Finished run = RunProgram(argument, folder.Path());
        ASSERT_TRUE(run.exited) << argument;
        EXPECT_EQ(run.exitCode, 1) << argument << ": the board must see that the door did not run";
        EXPECT_EQ(run.standardError, "\n" + line + "\n");
        EXPECT_EQ(run.standardOutput, "") << argument;
        EXPECT_TRUE(EndsWith(LogIn(folder), " event=end how=error seconds=0 reason=\"" + line + "\"\n")) << LogIn(folder);
    }
}

TEST(ErrorStop, DropFileEndingEarlyIsAFileErrorWithExitOneOnStandardErrorAndInTheLog) {
    gw::testing::ScratchFolder folder;
    std::string path = folder.Write("DOOR.SYS", "COM1:\r\n2400\r\n");
    Finished run = RunProgram(path, folder.Path());
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    const std::string line = "Drop file " + path + " ends after 2 lines; 20 expected";
    EXPECT_EQ(run.standardError, line + "\n");
    EXPECT_EQ(run.standardOutput, "");
    const std::string log = LogIn(folder);
    // The seconds are left open here, so the text before and after them is matched separately.
    EXPECT_NE(log.find(" event=end how=error seconds="), std::string::npos) << log;
    EXPECT_TRUE(EndsWith(log, " reason=\"" + line + "\"\n")) << log;
}

struct StopCase {
    const char* name;
    std::optional<int> boardLinkMode;  // no board.cfg when none
    const char* device;
    const char* file;      // the line names it
    const char* reason;    // the system's reason, ending the line
};

// The first newline must also be the last byte, so a second line fails. With the 25-byte reason
// "No such file or directory" and a 40-byte text, the comparison starts at 40 - 25 - 1 = 14,
// leaving out the newline.
bool OneLineNaming(const std::string& text, const std::string& file, const std::string& reason) {
    return text.find('\n') == text.size() - 1 && text.find(file) != std::string::npos &&
           text.size() > reason.size() && text.compare(text.size() - reason.size() - 1, reason.size(), reason) == 0;
}

TEST(ErrorStop, AMissingBoardCfgOrSerialDeviceIsOneLineOnStandardErrorAndExitOne) {
    const StopCase cases[] = {
        {"no board.cfg", std::nullopt, nullptr, "board.cfg", "No such file or directory"},
        {"no serial device", 1, "/no/such/ttyS0", "/no/such/ttyS0", "No such file or directory"},
    };
    for (const StopCase& c : cases) {
        gw::testing::ScratchFolder folder;
        folder.Write("DOOR.SYS", gw::testing::DoorSysWith(
                                     {{1, "COM1:"}, {2, "2400"}, {10, "Ada Lovelace"}, {19, "30"}, {20, "GR"}}, ""));
        // The folder is new for each case, so without a link mode the program finds no board.cfg
        // at all.
        if (c.boardLinkMode) folder.Write("board.cfg", gw::testing::BoardCfg(*c.boardLinkMode, "Test Board"));
        Finished run = RunProgram("DOOR.SYS", folder.Path(), c.device);
        ASSERT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(OneLineNaming(run.standardError, c.file, c.reason)) << c.name << ": " << run.standardError;
        EXPECT_EQ(run.standardOutput, "") << c.name << ": nothing reaches the caller";
    }
}

}  // namespace
