// Starts the built program as a board does for a caller on its own line: a
// DOOR.SYS naming COM1, a board.cfg asking for the board's driver, and a
// socket as standard input and output.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string DoorSys(const std::string& minutes) {
    std::string lines[20] = {"COM1:", "2400", "", "", "", "", "", "", "", "Ada Lovelace",
                             "", "", "", "", "", "", "", "", minutes, "GR"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Link mode 0: the board's own driver, so the line is standard input/output.
const char kBoardCfg[] = "Test Board\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n";

class DoorOnSocket {
public:
    explicit DoorOnSocket(const std::string& minutes) {
        folder_.Write("DOOR.SYS", DoorSys(minutes));
        folder_.Write("board.cfg", kBoardCfg);
        int line[2];
        int error[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0 || pipe(error) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder_.Path().c_str()) != 0) _exit(126);
            dup2(line[1], 0);
            dup2(line[1], 1);
            dup2(error[1], 2);
            close(line[0]);
            close(line[1]);
            close(error[0]);
            close(error[1]);
            execl(GW_PROGRAM, GW_PROGRAM, "DOOR.SYS", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(line[1]);
        close(error[1]);
        caller_ = line[0];
        error_ = error[0];
        fcntl(error_, F_SETFL, O_NONBLOCK);
    }
    ~DoorOnSocket() {
        HangUp();
        if (error_ >= 0) close(error_);
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // What the caller receives until `done` holds or the line ends, at most `seconds`.
    std::string Receive(double seconds, bool (*done)(const std::string&) = nullptr) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        char chunk[4096];
        while (Clock::now() < end && !(done && done(received_))) {
            pollfd ready{caller_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            ssize_t n = read(caller_, chunk, sizeof chunk);
            if (n <= 0) {
                lineEnded_ = true;
                break;
            }
            received_.append(chunk, static_cast<size_t>(n));
        }
        return received_;
    }

    void HangUp() {
        if (caller_ >= 0) close(caller_);
        caller_ = -1;
    }

    // The exit status once the program has ended, waiting at most `seconds`.
    std::optional<int> Ended(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!status_ && Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    std::string StandardError() {
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = read(error_, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
        return text;
    }

    bool LineEnded() const { return lineEnded_; }

private:
    gw::testing::ScratchFolder folder_;
    pid_t pid_ = -1;
    int caller_ = -1;
    int error_ = -1;
    std::string received_;
    bool lineEnded_ = false;
    std::optional<int> status_;
};

bool SomethingArrived(const std::string& received) { return !received.empty(); }

TEST(CallerLine, TheCallerHangingUpEndsTheProgramWithExitCodeZero) {
    DoorOnSocket door("30");
    std::string startUp = door.Receive(10.0, SomethingArrived);
    ASSERT_FALSE(startUp.empty()) << "the caller got nothing at start-up";
    EXPECT_FALSE(door.Ended(0.0).has_value()) << "the program ended before the caller hung up";

    auto hungUp = Clock::now();
    door.HangUp();
    std::optional<int> status = door.Ended(5.0);
    double seconds = std::chrono::duration<double>(Clock::now() - hungUp).count();
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the caller hung up";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The door shows "No Carrier" for 18 ticks (about a second) before it ends.
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(door.StandardError(), "");
}

bool TimeUpShown(const std::string& received) {
    return received.find("**** Time Limit Exceeded. Call Back Tomorrow ****") != std::string::npos;
}

TEST(CallerLine, NoMinutesLeftEndsTheCallAtStartWithTheTimeUpText) {
    DoorOnSocket door("0");
    std::string received = door.Receive(10.0, TimeUpShown);
    EXPECT_TRUE(TimeUpShown(received)) << ::testing::PrintToString(received);
    std::optional<int> status = door.Ended(10.0);
    ASSERT_TRUE(status.has_value()) << "still running after the time was up";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    door.Receive(1.0);
    EXPECT_TRUE(door.LineEnded()) << "the hang-up shuts the line down";
}

}  // namespace
