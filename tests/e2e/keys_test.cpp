// A whole call on the built program, the caller's terminal sending the key
// sequences terminals send: cursor and editing keys in both of their modes,
// function keys, modified keys and a bracketed paste. Each must be one key,
// or nothing, wherever it is typed: no stray text in the stake field's echo,
// and no menu's hot key fired by the letter that ends a sequence.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// DOOR.SYS for an ANSI caller on COM1 with 30 minutes; board.cfg for the board's own driver.
std::string DoorSysFile() {
    const char* lines[20] = {"COM1:", "2400", "", "", "", "", "", "", "", "Grace Hopper",
                             "", "", "", "", "", "", "", "", "30", "GR"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}
const char kLinkModeZero[] = "Key Board\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n";

enum class Line { Socket, Terminal };

// The program with the caller's line as its standard input and output.
class Call {
public:
    explicit Call(Line line) {
        folder_.Write("DOOR.SYS", DoorSysFile());
        folder_.Write("board.cfg", kLinkModeZero);
        int ends[2];
        const bool made = line == Line::Socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0
                                               : openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) == 0;
        if (!made) return;
        caller_ = ends[0];
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder_.Path().c_str()) != 0) _exit(126);
            dup2(ends[1], 0);
            dup2(ends[1], 1);
            close(ends[0]);
            close(ends[1]);
            execl(GW_PROGRAM, GW_PROGRAM, "DOOR.SYS", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
    }
    ~Call() {
        if (caller_ >= 0) close(caller_);
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads until `text` has come since the last call, at most `seconds`.
    bool ReceiveUntil(const std::string& text, double seconds) {
        fresh_.clear();
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        char chunk[4096];
        while (fresh_.find(text) == std::string::npos) {
            if (caller_ < 0 || Clock::now() >= end) return false;
            pollfd ready{caller_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = read(caller_, chunk, sizeof chunk);
            if (n <= 0) return false;
            received_.append(chunk, static_cast<size_t>(n));
            fresh_.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    // All the keys in one write, so they reach the program as a terminal sends them.
    void Type(const std::string& keys) {
        ASSERT_EQ(write(caller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    std::optional<int> Ended(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!status_ && Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    const std::string& Fresh() const { return fresh_; }
    const std::string& Received() const { return received_; }

private:
    gw::testing::ScratchFolder folder_;
    int caller_ = -1;
    pid_t pid_ = -1;
    std::string received_;
    std::string fresh_;
    std::optional<int> status_;
};

// What the caller waits to see, then sends. Comments say what each key would
// have done had its last letter been taken as typed.
struct Step {
    const char* waitFor;
    std::string keys;
};

const Step kCall[] = {
    // Title screen: only Enter goes on.
    {"> to continue", "\x1B[A\x1BOB\x1B[1;5C\r"},
    {" New Player! ", "\r"},
    // Main menu: A for Adjust Race Speed.
    {"uit to BBS", "A"},
    // Speed menu: D would be Default, P Pretty quick; up and down come back to Very fast.
    {"eal slow", "\x1BOD\x1B[C\x1B[B\x1B[A\x1BOP\x1B[H\r"},
    // Main menu: application-mode down to Place your Bet (B would be Bang, and refused).
    {"uit to BBS", "\x1BOB\x1BOQ\x1B[24~\r"},
    // Horses: down to the second, Gallopwinds (B, S, P, M and H are horses' first letters).
    {"aint it Black", "\x1BOB\x1BOS\x1BOP\x1B[1;5B\x1B[M\x1BOH\x1BOB\r"},
    // Stake: 1, every cursor and editing key, a pasted 0; none may erase or type.
    {"Amount:", "1\x1B[D\x1B[C\x1BOD\x1B[H\x1B[F\x1B[K\x1B[3~\x1B[2~\x1B[4~\x1B[1;5C\x1B[200~0\x1B[201~\r"},
    // Bet kind: P would be Place, S Show: Enter takes Win.
    {"how  (", "\x1BOP\x1BOS\x1BOR\x1B[15~\r"},
    // Main menu: nothing moves (the paste's 2 would be down), so Enter is Bang.
    {"uit to BBS", "\x1B[1;5C\x1BOP\x1B[200~\x1B[201~\x1B[3~\x1B[6~\r"},
    // The race's result.
    {"> to continue", "\x1BOM\x1B[5~\r"},
    // Main menu: application-mode up wraps to Quit.
    {"uit to BBS", "\x1BOA\r"},
    // High scores? Right to No; control-left and home-less keys change nothing.
    {"View High Scores?", "\x1BOC\x1B[1;5D\x1B[2~\r"},
    // The exit prompt: only Enter leaves.
    {"to exit to ", "\x1B[B\x1BOB\r"},
};

class KeySequences : public ::testing::TestWithParam<Line> {};

// The caller's stream from the first `marker` after `from` on; empty when it never came.
std::string After(const std::string& stream, const std::string& marker, size_t from = 0) {
    const size_t at = stream.find(marker, from);
    return at == std::string::npos ? std::string() : stream.substr(at + marker.size());
}

TEST_P(KeySequences, AreWholeKeysOrNothingInTheStakeFieldAndEveryMenu) {
    Call call(GetParam());
    for (const Step& step : kCall) {
        ASSERT_TRUE(call.ReceiveUntil(step.waitFor, 20.0))
            << "never saw " << step.waitFor << "; the last bytes were "
            << ::testing::PrintToString(call.Fresh().substr(call.Fresh().size() - std::min<size_t>(call.Fresh().size(), 300)));
        call.Type(step.keys);
    }
    const std::optional<int> status = call.Ended(10.0);
    ASSERT_TRUE(status.has_value()) << "the call did not end after No to the high scores";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    const std::string& stream = call.Received();
    // After the blank field and the move back onto it: the two digits, then the colour back.
    const std::string echo = After(After(stream, "Amount:"), "\x1B[2D");
    EXPECT_EQ(echo.substr(0, echo.find('\x1B')), "10") << ::testing::PrintToString(echo.substr(0, 40));
    const std::string afterKind = After(stream, "Win Place or Show");
    EXPECT_NE(afterKind.find("10 'W'"), std::string::npos) << "a stake of 10 on Win";
    EXPECT_TRUE(std::regex_search(afterKind, std::regex("Gallopwinds [1-6]:1"))) << "the second horse";
    EXPECT_NE(stream.find("3rd"), std::string::npos) << "Bang ran the race";
    for (const char* refusal : {"You must place your bet first!", "You must run this race first!",
                                "Your bet has been adjusted", " High Scores "}) {
        EXPECT_EQ(stream.find(refusal), std::string::npos) << "a key fired what it should not: " << refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, KeySequences, ::testing::Values(Line::Socket, Line::Terminal),
                         [](const auto& tc) { return tc.param == Line::Socket ? "Socket" : "Terminal"; });

}  // namespace
