// The built program started by a board that leaves standard input, output or error
// closed: no file the door opens may land on them, and a closed input or output still
// takes the serial device in link mode 0.

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

// Every line of the log is a log line: a time, then key=value fields with an event.
void ExpectOnlyLogLines(const std::string& log) {
    static const std::regex kLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d (node=\d+ name="[^"]*" )?event=[a-z-]+.*)");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    for (const std::string& line : SplitLines(log)) {
        EXPECT_TRUE(std::regex_match(line, kLine)) << "not a log line: " << ::testing::PrintToString(line);
    }
}

TEST(StandardDescriptors, AClosedOneTakesNoFileAndAClosedInputOrOutputStillPlaysOnTheSerialDevice) {
    struct Case {
        const char* name;
        std::array<bool, 3> closed;
        bool serial;  // played on the serial device, else on standard input and output
        bool fault;   // user.lst is a folder: the door stops with a line on standard error
    };
    const Case cases[] = {
        {"input closed", {true, false, false}, true, false},
        {"output closed", {false, true, false}, true, false},
        {"all three closed", {true, true, true}, true, false},
        {"error closed, a call", {false, false, true}, false, false},
        {"error closed, a fault that stops the door", {false, false, true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        MakeDoorFolder(folder);
        folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));
        if (c.fault) std::filesystem::create_directory(folder.Path() + "/user.lst");
        int master = -1;
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ProgramSetup setup{{"DOOR.SYS"}, folder.Path(), LineKind::Socket, {{"GALLOPWINDS_DEVICE", ttyname(slave)}}};
        for (int fd = 0; fd < 3; ++fd) {
            if (c.closed[static_cast<size_t>(fd)]) setup.closedStandard.push_back(fd);
        }
        ProgramCall call(setup);

        bool ended = false;
        std::string received;
        std::string fresh;
        // The caller on the serial device, or on standard input and output.
        auto receiveUntil = [&](const std::string& text) {
            fresh.clear();
            if (!c.serial) return call.ReceiveUntil(text);
            return ReadLineUntil(master, 15.0, ended, received, fresh, [&] { return fresh.find(text) != std::string::npos; });
        };
        auto type = [&](const std::string& keys) {
            if (c.serial) EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
            else call.Type(keys);
        };
        // A fault stops the door at sign-in, after the title.
        const std::vector<Step> steps = c.fault ? std::vector<Step>{QuitAtOnce().front()} : QuitAtOnce();
        for (const Step& step : steps) {
            if (!receiveUntil(step.waitFor)) {
                ADD_FAILURE() << step.waitFor << " never came; got "
                              << ::testing::PrintToString(c.serial ? received : call.Received());
                break;
            }
            type(step.keys);
        }
        const std::optional<int> status = call.Ended(5.0);
        EXPECT_EQ(status, c.fault ? 1 : 0);

        const std::string log = ReadWholeFile(folder.Path() + "/gallopwinds.log");
        ExpectOnlyLogLines(log);
        EXPECT_NE(log.find(c.fault ? " event=end how=error " : " event=end how=quit "), std::string::npos) << log;
        if (!c.closed[1] && c.serial) {
            EXPECT_EQ(call.ReceiveAll(0.05), "") << "the caller's screen went to standard output too";
        }
        for (int fd : {master, slave}) close(fd);
    }
}

}  // namespace
}  // namespace gw::testing
