// gallopwinds bulletin and the door's --bulletin, run as a board runs them.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_call.h"
#include "ledger/ledger_fixture.h"
#include "support/json_reader.h"

namespace gw::testing {
namespace {

// An empty part is found in any text, so a case that expects no particular message can pass "".
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* const kAllFormats[] = {"s.ans", "s.asc", "s.txt", "s.json", "s.html"};

struct BoardFolder {
    ScratchFolder folder;
    // With no records no user.lst is written at all, which is different from an empty one; the
    // test of a folder without a player file depends on that.
    explicit BoardFolder(const std::vector<PlayerRecord>& records = {}) {
        MakeDoorFolder(folder);
        if (!records.empty()) WriteBytes(In("user.lst"), PlayerFileBytes(records));
    }
    std::string In(const std::string& name) const { return folder.Path() + "/" + name; }
    // Looks only at the board folder's own entries, not below it, and takes ".tmp" anywhere in a
    // name.
    bool HoldsTemporaryFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            if (Has(entry.path().filename().string(), ".tmp")) return true;
        }
        return false;
    }
    std::vector<std::string> JsonNames(const std::string& name) const {
        std::vector<std::string> names;
        const std::optional<JsonValue> json = JsonReader::Read(ReadWholeFile(In(name)));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. Bad JSON gives an empty list, but the test has failed by then, even where the
        // caller expects no names.
        EXPECT_TRUE(json.has_value()) << name;
        if (json) {
            for (const JsonValue& player : (*json)["players"].items) names.push_back(player["name"].text);
        }
        return names;
    }
};

// Gives each file its own --bulletin option. The arguments come by value, so the caller's list is
// not changed.
std::vector<std::string> WithBulletins(std::vector<std::string> arguments, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        arguments.push_back("--bulletin");
        arguments.push_back(file);
    }
    return arguments;
}

TEST(BulletinTool, WritesEachFileItNamesAndSaysWhichCouldNotBe) {
    BoardFolder board({Player("Ada Lovelace", 600), Player("Robin Goodfellow", 1250), Player("Tom Thumb", 80)});
    // The tool runs from this folder, so files found on the board got there through -C and not
    // through the current folder.
    ScratchFolder elsewhere;
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* said;
    };
    // The exit codes tell two kinds of failure apart: 1 when a file could not be written, 2 when
    // the command itself is refused. The cases share one board, so what the first two write is
    // still there for the checks after the loop.
    const Case cases[] = {
        {{"bulletin", "-C", board.folder.Path(), "--top", "2", "s.ans", "s.asc", "s.txt", "s.json", "s.html"}, 0, ""},
        {{"bulletin", "-C", board.folder.Path(), "nowhere/t.json", "t.json"}, 1, "nowhere/t.json: not written: "},
        {{"bulletin", "-C", board.folder.Path(), "s.doc"}, 2, "'s.doc' does not end in .ans"},
        {{"bulletin", "-C", board.folder.Path(), "--top", "0", "s.json"}, 2, "--top takes a number from 1"},
        {{"bulletin", "-C", board.folder.Path(), "--top"}, 2, "--top needs a value"},
        {{"bulletin", "-C", board.folder.Path(), "--json", "s.json"}, 2, "takes only -C, --top and file names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Printed run = RunPrinting(c.arguments, elsewhere.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
        EXPECT_TRUE(Has(run.error, c.said)) << run.error;
    }
    for (const char* file : kAllFormats) EXPECT_TRUE(std::filesystem::exists(board.In(file))) << file;
    // With --top 2, cash of 1250 and 600 makes the list and 80 does not. The refused commands that
    // name s.json ran later and left it as it was.
    EXPECT_EQ(board.JsonNames("s.json"), (std::vector<std::string>{"Robin Goodfellow", "Ada Lovelace"}));
    EXPECT_EQ(board.JsonNames("t.json").size(), 3u);  // written though another was not
    EXPECT_FALSE(board.HoldsTemporaryFiles());
}

TEST(BulletinTool, AFolderWithNoPlayerFileGetsEmptyBulletinsAndNoPlayerFile) {
    BoardFolder board;
    // No -C here: the tool takes the folder it is run in as the board.
    const Printed run = RunPrinting({"bulletin", "s.json", "s.html"}, board.folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(board.JsonNames("s.json").empty());
    // Making a bulletin only reads the player file, so a missing one must not be created on the
    // way.
    EXPECT_FALSE(std::filesystem::exists(board.In("user.lst")));
}

TEST(DoorBulletins, EveryWayACallEndsWritesThemAndAFailureIsOneLogLine) {
    BoardFolder board({Player("Robin Goodfellow", 1250)});
    std::vector<std::string> files(std::begin(kAllFormats), std::end(kAllFormats));
    // No such folder exists on the board, so this one fails in both calls while the other five are
    // written.
    files.push_back("nowhere/s.json");
    {
        // Each call has its own block, so the first program's object is gone before the second
        // call starts on the same files.
        ProgramCall quitter({WithBulletins({"--name", "Ada Lovelace"}, files), board.folder.Path(), LineKind::Socket, {}});
        PlaySteps(quitter, QuitAtOnce());
        EXPECT_EQ(quitter.Ended(), 0) << quitter.StandardError();
    }
    for (const char* file : kAllFormats) {
        // Ada was not in the player file at the start, so finding her shows that the bulletins
        // were written after her call had added her.
        EXPECT_TRUE(Has(ReadWholeFile(board.In(file)), "Ada Lovelace")) << file;
    }
    {
        ProgramCall dropped({WithBulletins({"--name", "Tom Thumb"}, files), board.folder.Path(), LineKind::Socket, {}});
        ASSERT_TRUE(dropped.ReceiveUntil("> to continue"));
        dropped.Type("\r");
        // Waiting for this text makes sure Tom's call has got as far as the new player screen
        // before the line drops. The drop still ends with exit code 0.
        ASSERT_TRUE(dropped.ReceiveUntil(" New Player! "));
        dropped.HangUp();
        EXPECT_EQ(dropped.Ended(), 0) << dropped.StandardError();
    }
    EXPECT_EQ(board.JsonNames("s.json"), (std::vector<std::string>{"Robin Goodfellow", "Ada Lovelace", "Tom Thumb"}));
    const std::string log = ReadWholeFile(board.In("gallopwinds.log"));
    size_t failures = 0;
    for (const std::string& line : SplitLines(log)) {
        if (Has(line, "event=bulletin-not-written file=nowhere/s.json reason=")) ++failures;
    }
    EXPECT_EQ(failures, 2u) << log;  // one for each call, which still ended as it would

    // An extension that is not known is refused when the arguments are read, with the same exit
    // code 2 as the tool gives.
    const Printed refused = RunPrinting({"--name", "Ada Lovelace", "--bulletin", "s.htm"}, board.folder.Path());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(Has(refused.error, "--bulletin s.htm does not end in")) << refused.error;
}

TEST(DoorBulletins, AFaultThatStopsTheCallStillWritesThem) {
    BoardFolder board({Player("Robin Goodfellow", 1250)});
    board.folder.Write("board.cfg", "Gallop BBS\r\n");  // too short: the door stops
    const Printed stopped = RunPrinting({"--name", "Ada Lovelace", "--bulletin", "s.json"}, board.folder.Path());
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_TRUE(Has(stopped.error, "board.cfg")) << stopped.error;
    // Robin alone: the call stopped before Ada was added, and the bulletin still shows the players
    // already on file.
    EXPECT_EQ(board.JsonNames("s.json"), std::vector<std::string>{"Robin Goodfellow"});
}

// A board that shows the bulletin while calls end and the sysop writes it must always find
// a whole one: the tool writes a long page in many pieces meanwhile.
TEST(DoorBulletins, AReaderWhileCallsEndAndTheToolWritesNeverSeesAPartialFile) {
    std::vector<PlayerRecord> many;
    // The large number of players makes the page long, which gives the reader more chances to meet
    // a write halfway through.
    for (int i = 0; i < 20000; ++i) many.push_back(Player("Player " + std::to_string(i), i % 977));
    BoardFolder board(many);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> partial{0};
    std::thread reader([&] {
        while (!done) {
            const std::string page = ReadWholeFile(board.In("s.html"));
            if (page.empty()) continue;  // not written yet
            ++reads;
            // A whole page starts with the doctype and ends with the 8 bytes of "</html>" and its
            // line end. The size is tested before the last compare, because size() - 8 would wrap
            // round on a shorter page.
            if (page.rfind("<!DOCTYPE html>", 0) != 0 || page.size() < 8 ||
                page.compare(page.size() - 8, 8, "</html>\n") != 0) {
                ++partial;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&] {
            EXPECT_EQ(RunPrinting({"bulletin", "--top", "20000", "s.html"}, board.folder.Path()).exitCode, 0);
        });
        // i is captured by value, since the thread may run after the loop has moved on. Three tool
        // runs and three door calls all replace the same s.html.
        writers.emplace_back([&, i] {
            ProgramCall call({{"--name", "Caller " + std::to_string(i), "--bulletin", "s.html"}, board.folder.Path(),
                              LineKind::Socket, {}});
            EXPECT_TRUE(call.ReceiveUntil("> to continue"));
            call.HangUp();
            EXPECT_EQ(call.Ended(), 0);
        });
    }
    // The writers are joined before done is set, so the reader keeps reading through the whole
    // time they write.
    for (std::thread& writer : writers) writer.join();
    done = true;
    reader.join();
    // Without at least one page read, a count of no partial pages would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_FALSE(board.HoldsTemporaryFiles());
}

}  // namespace
}  // namespace gw::testing
