// The built program started by a board that leaves standard input, output or error
// closed: no file the door opens may land on them, and a closed input or output still
// takes the serial device in link mode 0.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

constexpr int kClosed = -1;

// Starts the door in |folder| with descriptors 0-2 as |standard| gives them (kClosed: closed)
// and the serial device of COM1 at |device|.
pid_t StartDoor(const std::string& folder, const std::array<int, 3>& standard, const std::string& device) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("GALLOPWINDS_DEVICE", device.c_str(), 1);
    // Every descriptor given is 3 or above, as this process has 0-2 open.
    for (int fd = 0; fd < 3; ++fd) {
        if (standard[static_cast<size_t>(fd)] == kClosed) close(fd);
        else dup2(standard[static_cast<size_t>(fd)], fd);
    }
    closefrom(3);
    execl(GW_PROGRAM, GW_PROGRAM, "DOOR.SYS", static_cast<char*>(nullptr));
    _exit(127);
}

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
        int line[2];
        int error[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
        ASSERT_EQ(pipe(error), 0);
        const std::array<int, 3> standard{c.closed[0] ? kClosed : line[1], c.closed[1] ? kClosed : line[1],
                                          c.closed[2] ? kClosed : error[1]};
        const pid_t pid = StartDoor(folder.Path(), standard, ttyname(slave));
        close(line[1]);
        close(error[1]);
        const int caller = c.serial ? master : line[0];

        bool ended = false;
        std::string received;
        std::string fresh;
        // A fault stops the door at sign-in, after the title.
        const std::vector<Step> steps = c.fault ? std::vector<Step>{QuitAtOnce().front()} : QuitAtOnce();
        for (const Step& step : steps) {
            fresh.clear();
            if (!ReadLineUntil(caller, 15.0, ended, received, fresh,
                               [&] { return fresh.find(step.waitFor) != std::string::npos; })) {
                ADD_FAILURE() << step.waitFor << " never came; got " << ::testing::PrintToString(received);
                break;
            }
            EXPECT_EQ(write(caller, step.keys.data(), step.keys.size()), static_cast<ssize_t>(step.keys.size()));
        }
        std::optional<int> status;
        AwaitExit(pid, status, 5.0, [] {});
        if (!status) kill(pid, SIGKILL);
        EXPECT_EQ(status, c.fault ? 1 : 0);

        const std::string log = ReadWholeFile(folder.Path() + "/gallopwinds.log");
        ExpectOnlyLogLines(log);
        EXPECT_NE(log.find(c.fault ? " event=end how=error " : " event=end how=quit "), std::string::npos) << log;
        if (!c.closed[1] && c.serial) {
            std::string onOutput;
            fcntl(line[0], F_SETFL, O_NONBLOCK);
            AppendWaiting(line[0], onOutput);
            EXPECT_EQ(onOutput, "") << "the caller's screen went to standard output too";
        }
        for (int fd : {master, slave, line[0], error[0]}) close(fd);
        if (!status) waitpid(pid, nullptr, 0);
    }
}

}  // namespace
}  // namespace gw::testing
