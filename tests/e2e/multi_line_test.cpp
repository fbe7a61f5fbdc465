// Several lines of one board run the built program at once on the same
// user.lst, each with a new caller who signs in and quits at once.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ledger/player_file.h"
#include "support/canned_files.h"
#include "support/scratch_folder.h"
#include "support/spawn.h"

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
    std::unique_ptr<gw::testing::ProgramCall> call;
    size_t taken = 0;      // of what the call received, how much is in `received` already
    size_t step = 0;
    std::string received;  // since the last step was taken
    bool ended = false;
    int exitStatus = -1;
};

using gw::testing::DoorSys;
using gw::testing::LineKind;
using gw::testing::ReadWholeFile;

std::string CallerName(int line) { return "RACER NUMBER " + std::to_string(line + 1); }
std::string StoredName(int line) { return "Racer Number " + std::to_string(line + 1); }

// Starts one copy in `folder` with its caller's line on standard input and output.
Line StartLine(const std::string& folder, const std::string& dropFile, LineKind kind = LineKind::Socket) {
    Line line;
    line.call = std::make_unique<gw::testing::ProgramCall>(gw::testing::ProgramSetup{{dropFile}, folder, kind, {}});
    return line;
}

void SendKeys(Line& line, const std::string& keys) { line.call->Type(keys); }

// Takes what has arrived within a moment; false once the program has closed its end.
bool Receive(Line& line) {
    const std::string& all = line.call->ReceiveAll(0.01);
    line.received.append(all, line.taken);
    line.taken = all.size();
    return !line.call->LineEnded();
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
        if (!line.call) continue;
        const std::optional<int> code = line.call->Ended(line.ended ? 10.0 : 0.0);
        line.exitStatus = code.value_or(-1) >= 0 ? *code : -1;
    }
}

TEST(MultiLine, NewPlayersOnEightLinesAtOnceEachGetTheirOwnWholeRecord) {
    gw::testing::ScratchFolder folder;
    gw::testing::MakeDoorFolder(folder);
    std::vector<Line> lines;
    for (int i = 0; i < kLines; ++i) {
        const std::string dropFile = folder.Write("line" + std::to_string(i + 1) + "/DOOR.SYS", DoorSys(CallerName(i)));
        lines.push_back(StartLine(folder.Path(), dropFile));
        ASSERT_GT(lines.back().call->Pid(), 0);
    }
    PlayCalls(lines, std::chrono::seconds(60));
    Reap(lines);

    for (int i = 0; i < kLines; ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        Line& line = lines[static_cast<size_t>(i)];
        EXPECT_EQ(line.step, kSteps) << "stuck waiting for \"" << kCall[std::min(line.step, kSteps - 1)].waitFor
                                     << "\"; standard error: "
                                     << line.call->StandardError();
        EXPECT_TRUE(line.ended);
        EXPECT_EQ(line.exitStatus, 0);
    }

    const std::string bytes = ReadWholeFile(folder.Path() + "/user.lst");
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
    folder.Write("board.cfg", gw::testing::BoardCfg());
    const std::string first = folder.Write("line1/DOOR.SYS", DoorSys(CallerName(0)));
    const std::string second = folder.Write("line2/DOOR.SYS", DoorSys(CallerName(0)));
    std::vector<Line> lines;
    lines.push_back(StartLine(folder.Path(), first, GetParam()));
    ASSERT_GT(lines[0].call->Pid(), 0);
    Answer(lines[0], "> to continue", "\r");
    ASSERT_TRUE(WaitFor(lines[0], " New Player! ", 15.0)) << "the first call never signed in";
    const std::string signedIn = ReadWholeFile(folder.Path() + "/user.lst");
    ASSERT_EQ(signedIn.size(), size_t{gw::kPlayerRecordBytes});

    lines.push_back(StartLine(folder.Path(), second, GetParam()));
    ASSERT_GT(lines[1].call->Pid(), 0);
    Answer(lines[1], "> to continue", "\r");
    EXPECT_TRUE(WaitFor(lines[1], "already playing on another line", 15.0)) << lines[1].received;
    Answer(lines[1], "> to exit to ", "\r");
    EXPECT_TRUE(WaitForTheEnd(lines[1], 10.0)) << "the refused call did not end";
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/user.lst"), signedIn) << "the refused call wrote nothing";

    // The first call is undisturbed: it goes on from its statistics to the board and out.
    lines[0].received.clear();
    SendKeys(lines[0], "\r");
    Answer(lines[0], "uit to BBS", "Q");
    Answer(lines[0], "View High Scores?", "6\r");
    Answer(lines[0], "> to exit to ", "\r");
    EXPECT_TRUE(WaitForTheEnd(lines[0], 10.0)) << "the first call did not end";
    Reap(lines);
    EXPECT_EQ(lines[0].exitStatus, 0) << lines[0].call->StandardError();
    EXPECT_EQ(lines[1].exitStatus, 0) << lines[1].call->StandardError();

    const std::string bytes = ReadWholeFile(folder.Path() + "/user.lst");
    ASSERT_EQ(bytes.size(), size_t{gw::kPlayerRecordBytes}) << "one player, one record";
    const gw::PlayerRecord record = gw::DecodePlayerRecord(bytes);
    EXPECT_EQ(gw::TrimBlanks(record.name), StoredName(0));
    EXPECT_EQ(record.recordNumber, 1);
    EXPECT_EQ(record.cash, 100);
    EXPECT_EQ(record.racesLeft, 5);
    EXPECT_NE(ReadWholeFile(folder.Path() + "/gallopwinds.log").find("event=end how=on-another-line"), std::string::npos)
        << "the refusal is logged";
}

// However the first call ends, kill -9 included, the player may sign in again on the next.
TEST_P(SamePlayer, ACallKilledOutrightLetsThePlayerSignInAgain) {
    gw::testing::ScratchFolder folder;
    folder.Write("board.cfg", gw::testing::BoardCfg());
    const std::string dropFile = folder.Write("line1/DOOR.SYS", DoorSys(CallerName(0)));
    std::vector<Line> lines;
    lines.push_back(StartLine(folder.Path(), dropFile, GetParam()));
    ASSERT_GT(lines[0].call->Pid(), 0);
    Answer(lines[0], "> to continue", "\r");
    ASSERT_TRUE(WaitFor(lines[0], " New Player! ", 15.0)) << "the first call never signed in";
    kill(lines[0].call->Pid(), SIGKILL);
    lines[0].call->Ended();
    lines[0].ended = true;

    lines.push_back(StartLine(folder.Path(), dropFile, GetParam()));
    ASSERT_GT(lines[1].call->Pid(), 0);
    Answer(lines[1], "> to continue", "\r");
    EXPECT_TRUE(WaitFor(lines[1], " Welcome Back! ", 15.0)) << lines[1].received;
    EXPECT_EQ(lines[1].received.find("already playing"), std::string::npos);
    Reap(lines);
}

INSTANTIATE_TEST_SUITE_P(TwoLines, SamePlayer, ::testing::Values(LineKind::Socket, LineKind::Terminal),
                         [](const auto& tc) { return gw::testing::LineKindName(tc.param); });

}  // namespace
