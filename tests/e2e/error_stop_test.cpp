// Starts the built program as a board would and checks how it stops on a
// drop file it cannot use.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_folder.h"

namespace {

struct Finished {
    bool exited = false;  // ended on its own within the time allowed
    int exitCode = -1;
    std::string standardError;
    std::string standardOutput;
};

// Reads whatever is there now from `fd`; false once it is at its end.
bool Drain(int fd, std::string& into) {
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) into.append(buffer, static_cast<size_t>(got));
    return got > 0 || (got < 0 && errno == EINTR);
}

// Runs the program with one argument, standard input empty, in `folder` when
// given and with `device` as GALLOPWINDS_DEVICE when given, and collects both
// outputs; a program still running after ten seconds is killed.
Finished RunProgram(const std::string& argument, const std::string& folder = "",
                    const char* device = nullptr) {
    Finished result;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return result;
    pid_t child = fork();
    if (child == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        if (device != nullptr) setenv("GALLOPWINDS_DEVICE", device, 1);
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        execl(GW_PROGRAM, GW_PROGRAM, argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int openPipes = 2;
    while (openPipes > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            if (!Drain(fds[i].fd, i == 0 ? result.standardOutput : result.standardError)) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    if (openPipes > 0) kill(child, SIGKILL);
    for (pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exited = openPipes == 0 && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The whole log of a run in |folder|.
std::string LogIn(const gw::testing::ScratchFolder& folder) {
    std::ifstream in(folder.Path() + "/gallopwinds.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ErrorStop, MissingOrUnrecognisedDropFileNamesThePathAsTypedAndExitsOne) {
    gw::testing::ScratchFolder folder;
    std::string unrecognised = folder.Write("dropfile.txt", "JOHN SMITH\r\n");
    const std::string cases[] = {"/no/such/Door.Sys", unrecognised, folder.Path()};
    for (const std::string& argument : cases) {
        const std::string line = "ERROR: " + argument + " not found or BBS type not recognized";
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
    EXPECT_NE(log.find(" event=end how=error seconds="), std::string::npos) << log;
    EXPECT_TRUE(EndsWith(log, " reason=\"" + line + "\"\n")) << log;
}

struct StopCase {
    const char* name;
    const char* boardCfg;  // none when null
    const char* device;
    const char* file;      // the line names it
    const char* reason;    // the system's reason, ending the line
};

bool OneLineNaming(const std::string& text, const std::string& file, const std::string& reason) {
    return text.find('\n') == text.size() - 1 && text.find(file) != std::string::npos &&
           text.size() > reason.size() && text.compare(text.size() - reason.size() - 1, reason.size(), reason) == 0;
}

TEST(ErrorStop, AMissingBoardCfgOrSerialDeviceIsOneLineOnStandardErrorAndExitOne) {
    const StopCase cases[] = {
        {"no board.cfg", nullptr, nullptr, "board.cfg", "No such file or directory"},
        {"no serial device", "Test Board\r\nThe Sysop\r\n5\r\n1\r\n0\r\n0\r\n", "/no/such/ttyS0",
         "/no/such/ttyS0", "No such file or directory"},
    };
    for (const StopCase& c : cases) {
        gw::testing::ScratchFolder folder;
        folder.Write("DOOR.SYS", "COM1:\r\n2400\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nAda Lovelace\r\n"
                                 "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n30\r\nGR\r\n");
        if (c.boardCfg != nullptr) folder.Write("board.cfg", c.boardCfg);
        Finished run = RunProgram("DOOR.SYS", folder.Path(), c.device);
        ASSERT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(OneLineNaming(run.standardError, c.file, c.reason)) << c.name << ": " << run.standardError;
        EXPECT_EQ(run.standardOutput, "") << c.name << ": nothing reaches the caller";
    }
}

}  // namespace
