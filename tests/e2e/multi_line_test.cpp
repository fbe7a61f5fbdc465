// Several lines of one board run the built program at once on the same
// user.lst, each with a new caller who signs in and quits at once.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ledger/player_file.h"
#include "support/scratch_folder.h"

namespace {

constexpr int kLines = 8;

// What the caller waits to see, then types.
struct Step {
    const char* waitFor;
    const char* keys;
};

const Step kCall[] = {
    {"> to continue", "\r"},       // title screen
    {" New Player! ", "\r"},       // sign-in statistics
    {"uit to BBS", "Q"},           // main menu, hot key of "Quit to BBS"
    {"View High Scores?", "6\r"},  // move to No, take it
    {"> to exit to ", "\r"},       // exit prompt
};
constexpr size_t kSteps = std::size(kCall);

struct Line {
    pid_t pid = -1;
    int socket = -1;
    size_t step = 0;
    std::string received;  // since the last step was taken
    std::string all;
    bool ended = false;
    int exitStatus = -1;
};

std::string DoorSys(const std::string& callerName) {
    std::string text;
    for (int line = 1; line <= 20; ++line) {
        if (line == 1) text += "COM1:";
        else if (line == 2) text += "38400";
        else if (line == 10) text += callerName;
        else if (line == 19) text += "60";
        else if (line == 20) text += "GR";
        else text += "0";
        text += "\r\n";
    }
    return text;
}

std::string CallerName(int line) { return "RACER NUMBER " + std::to_string(line + 1); }
std::string StoredName(int line) { return "Racer Number " + std::to_string(line + 1); }

enum class LineKind { Socket, Terminal };

// Starts one copy in `folder` with its caller's line on standard input and output.
Line StartLine(const std::string& folder, const std::string& dropFile, const std::string& errorFile,
               LineKind kind = LineKind::Socket) {
    Line line;
    int pair[2];
    const bool made = kind == LineKind::Socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0
                                               : openpty(&pair[0], &pair[1], nullptr, nullptr, nullptr) == 0;
    if (!made) return line;
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(pair[1], 0);
        dup2(pair[1], 1);
        if (err >= 0) dup2(err, 2);
        close(pair[0]);
        close(pair[1]);
        execl(GW_PROGRAM, GW_PROGRAM, dropFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pair[1]);
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    line.pid = child;
    line.socket = pair[0];
    return line;
}

void SendKeys(Line& line, const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t put = write(line.socket, keys.data() + done, keys.size() - done);
        if (put > 0) done += static_cast<size_t>(put);
        else if (put < 0 && errno != EINTR && errno != EAGAIN) return;
    }
}

// Takes what has arrived; false once the program has closed its end.
bool Receive(Line& line) {
    char buffer[8192];
    for (;;) {
        ssize_t got = read(line.socket, buffer, sizeof buffer);
        if (got > 0) {
            line.received.append(buffer, static_cast<size_t>(got));
            line.all.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;
    }
}

bool AtStep(const Line& line, size_t step) {
    return line.step == step && line.received.find(kCall[step].waitFor) != std::string::npos;
}

void TakeStep(Line& line) {
    line.received.clear();
    SendKeys(line, kCall[line.step].keys);
    ++line.step;
}

// Plays every line's call; all title screens are answered together so the
// sign-ins meet on the file.
void PlayCalls(std::vector<Line>& lines, std::chrono::seconds allowed) {
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    bool titlesAnswered = false;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        for (Line& line : lines) fds.push_back({line.ended ? -1 : line.socket, POLLIN, 0});
        poll(fds.data(), fds.size(), 100);
        int running = 0;
        for (Line& line : lines) {
            if (line.ended) continue;
            if (!Receive(line)) line.ended = true;
            running += line.ended ? 0 : 1;
        }
        if (running == 0) return;
        if (!titlesAnswered) {
            bool allAtTitle = true;
            for (Line& line : lines) allAtTitle = allAtTitle && AtStep(line, 0);
            if (!allAtTitle) continue;
            for (Line& line : lines) TakeStep(line);
            titlesAnswered = true;
            continue;
        }
        for (Line& line : lines) {
            if (!line.ended && line.step < kSteps && AtStep(line, line.step)) TakeStep(line);
        }
    }
}

void Reap(std::vector<Line>& lines) {
    for (Line& line : lines) {
        if (line.pid <= 0) continue;
        if (!line.ended) kill(line.pid, SIGKILL);
        int status = 0;
        waitpid(line.pid, &status, 0);
        line.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (line.socket >= 0) close(line.socket);
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MultiLine, NewPlayersOnEightLinesAtOnceEachGetTheirOwnWholeRecord) {
    gw::testing::ScratchFolder folder;
    folder.Write("board.cfg", "Gallop BBS\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n");
    for (const char* picture : {"pony2.ANS", "pony2.ASC"}) {
        const std::filesystem::path source = std::filesystem::path(GW_SOURCE_DIR) / "assets" / picture;
        if (std::filesystem::exists(source)) folder.Write(picture, ReadAll(source.string()));
    }
    std::vector<Line> lines;
    for (int i = 0; i < kLines; ++i) {
        const std::string dropFile = folder.Write("line" + std::to_string(i + 1) + "/DOOR.SYS", DoorSys(CallerName(i)));
        lines.push_back(StartLine(folder.Path(), dropFile, folder.Path() + "/line" + std::to_string(i + 1) + ".err"));
        ASSERT_GT(lines.back().pid, 0);
    }
    PlayCalls(lines, std::chrono::seconds(60));
    Reap(lines);

    for (int i = 0; i < kLines; ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const Line& line = lines[static_cast<size_t>(i)];
        EXPECT_EQ(line.step, kSteps) << "stuck waiting for \"" << kCall[std::min(line.step, kSteps - 1)].waitFor
                                     << "\"; standard error: "
                                     << ReadAll(folder.Path() + "/line" + std::to_string(i + 1) + ".err");
        EXPECT_TRUE(line.ended);
        EXPECT_EQ(line.exitStatus, 0);
    }

    const std::string bytes = ReadAll(folder.Path() + "/user.lst");
    ASSERT_EQ(bytes.size(), size_t{kLines} * gw::kPlayerRecordBytes) << "records torn, lost or doubled";
    std::set<std::string> names;
    for (int i = 0; i < kLines; ++i) {
        gw::PlayerRecord record = gw::DecodePlayerRecord(bytes.substr(size_t{static_cast<size_t>(i)} * 51, 51));
        EXPECT_EQ(record.recordNumber, i + 1);
        EXPECT_EQ(record.cash, 100);
        EXPECT_EQ(record.racesLeft, 5);
        names.insert(std::string(gw::TrimBlanks(record.name)));
    }
    for (int i = 0; i < kLines; ++i) EXPECT_TRUE(names.count(StoredName(i))) << StoredName(i);
}

// Reads what comes until `text` has arrived since the last step, the line ends, or time is up.
bool WaitFor(Line& line, const std::string& text, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (line.received.find(text) == std::string::npos) {
        if (line.ended || std::chrono::steady_clock::now() >= deadline) return false;
        pollfd ready{line.socket, POLLIN, 0};
        poll(&ready, 1, 50);
        if (!Receive(line)) line.ended = true;
    }
    return true;
}

void Answer(Line& line, const std::string& waitFor, const std::string& keys) {
    ASSERT_TRUE(WaitFor(line, waitFor, 15.0)) << "never saw " << waitFor << " in " << line.received;
    line.received.clear();
    SendKeys(line, keys);
}

// Until the program has closed its end of the line, at most `seconds`.
bool WaitForTheEnd(Line& line, double seconds) {
    WaitFor(line, std::string(1, '\0') + "never sent", seconds);
    return line.ended;
}

class SamePlayer : public ::testing::TestWithParam<LineKind> {};

TEST_P(SamePlayer, SigningInOnASecondLineIsRefusedThereAndTheFirstCallPlaysOnWhole) {
    gw::testing::ScratchFolder folder;
    folder.Write("board.cfg", "Gallop BBS\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n");
    const std::string first = folder.Write("line1/DOOR.SYS", DoorSys(CallerName(0)));
    const std::string second = folder.Write("line2/DOOR.SYS", DoorSys(CallerName(0)));
    std::vector<Line> lines;
    lines.push_back(StartLine(folder.Path(), first, folder.Path() + "/line1.err", GetParam()));
    ASSERT_GT(lines[0].pid, 0);
    Answer(lines[0], "> to continue", "\r");
    ASSERT_TRUE(WaitFor(lines[0], " New Player! ", 15.0)) << "the first call never signed in";
    const std::string signedIn = ReadAll(folder.Path() + "/user.lst");
    ASSERT_EQ(signedIn.size(), size_t{gw::kPlayerRecordBytes});

    lines.push_back(StartLine(folder.Path(), second, folder.Path() + "/line2.err", GetParam()));
    ASSERT_GT(lines[1].pid, 0);
    Answer(lines[1], "> to continue", "\r");
    EXPECT_TRUE(WaitFor(lines[1], "already playing on another line", 15.0)) << lines[1].received;
    Answer(lines[1], "> to exit to ", "\r");
    EXPECT_TRUE(WaitForTheEnd(lines[1], 10.0)) << "the refused call did not end";
    EXPECT_EQ(ReadAll(folder.Path() + "/user.lst"), signedIn) << "the refused call wrote nothing";

    // The first call is undisturbed: it goes on from its statistics to the board and out.
    lines[0].received.clear();
    SendKeys(lines[0], "\r");
    Answer(lines[0], "uit to BBS", "Q");
    Answer(lines[0], "View High Scores?", "6\r");
    Answer(lines[0], "> to exit to ", "\r");
    EXPECT_TRUE(WaitForTheEnd(lines[0], 10.0)) << "the first call did not end";
    Reap(lines);
    EXPECT_EQ(lines[0].exitStatus, 0) << ReadAll(folder.Path() + "/line1.err");
    EXPECT_EQ(lines[1].exitStatus, 0) << ReadAll(folder.Path() + "/line2.err");

    const std::string bytes = ReadAll(folder.Path() + "/user.lst");
    ASSERT_EQ(bytes.size(), size_t{gw::kPlayerRecordBytes}) << "one player, one record";
    const gw::PlayerRecord record = gw::DecodePlayerRecord(bytes);
    EXPECT_EQ(gw::TrimBlanks(record.name), StoredName(0));
    EXPECT_EQ(record.recordNumber, 1);
    EXPECT_EQ(record.cash, 100);
    EXPECT_EQ(record.racesLeft, 5);
    EXPECT_NE(ReadAll(folder.Path() + "/gallopwinds.log").find("event=end how=on-another-line"), std::string::npos)
        << "the refusal is logged";
}

// However the first call ends, kill -9 included, the player may sign in again on the next.
TEST_P(SamePlayer, ACallKilledOutrightLetsThePlayerSignInAgain) {
    gw::testing::ScratchFolder folder;
    folder.Write("board.cfg", "Gallop BBS\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n");
    const std::string dropFile = folder.Write("line1/DOOR.SYS", DoorSys(CallerName(0)));
    std::vector<Line> lines;
    lines.push_back(StartLine(folder.Path(), dropFile, folder.Path() + "/line1.err", GetParam()));
    ASSERT_GT(lines[0].pid, 0);
    Answer(lines[0], "> to continue", "\r");
    ASSERT_TRUE(WaitFor(lines[0], " New Player! ", 15.0)) << "the first call never signed in";
    kill(lines[0].pid, SIGKILL);
    waitpid(lines[0].pid, nullptr, 0);
    lines[0].ended = true;

    lines.push_back(StartLine(folder.Path(), dropFile, folder.Path() + "/line2.err", GetParam()));
    ASSERT_GT(lines[1].pid, 0);
    Answer(lines[1], "> to continue", "\r");
    EXPECT_TRUE(WaitFor(lines[1], " Welcome Back! ", 15.0)) << lines[1].received;
    EXPECT_EQ(lines[1].received.find("already playing"), std::string::npos);
    Reap(lines);
}

INSTANTIATE_TEST_SUITE_P(TwoLines, SamePlayer, ::testing::Values(LineKind::Socket, LineKind::Terminal),
                         [](const auto& tc) { return tc.param == LineKind::Socket ? "Socket" : "Terminal"; });

}  // namespace
