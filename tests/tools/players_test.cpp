// gallopwinds players, run as a sysop would beside the calls of a board.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "ledger/ledger_fixture.h"
#include "support/json_reader.h"

namespace gw::testing {
namespace {

// An empty part is found in every text, so a case table entry of "" lets any error output pass and
// leaves the exit code as the check.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A door folder whose user.lst holds `records` (and `tail`, a torn last record).
struct DoorFolder {
    ScratchFolder folder;
    // The tail goes in raw after the encoded records, so its bytes stand past the last whole
    // record. With no arguments the file starts without players, for a test that writes its own
    // bytes later.
    explicit DoorFolder(const std::vector<PlayerRecord>& records = {}, const std::string& tail = "") {
        MakeDoorFolder(folder);
        WriteBytes(UserList(), PlayerFileBytes(records) + tail);
    }
    std::string UserList() const { return folder.Path() + "/user.lst"; }
    std::string Log() const { return ReadWholeFile(folder.Path() + "/gallopwinds.log"); }
    // Puts the tool's name before the words and passes the door's own folder along, so the tests
    // can leave out -C and give just the command and its arguments.
    Printed Players(const std::vector<std::string>& words) const {
        std::vector<std::string> arguments{"players"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return RunPrinting(arguments, folder.Path());
    }
    // Reads the file afresh at each call. A vector taken before a command does not follow what the
    // command changes, so the tests read again after it.
    std::vector<PlayerRecord> Records() const { return ReadPlayers(UserList()); }
};

// They stand at positions 1, 2 and 3, and the tests below count on that order. The arguments left
// out take the fixture's defaults, which the list and show tests see as five races left and the
// date 12-23-2026.
std::vector<PlayerRecord> ThreePlayers() {
    return {Player("Robin Goodfellow", 1250, 3, 2), Player("Ada Lovelace", 600, 1, 1), Player("Tom Thumb", 80, 0, 4)};
}

// A player signing in on a call of their own; waits for the greeting.
struct Caller {
    ProgramCall call;
    // Starts the program in the door's folder and answers the first prompt, which leaves the call
    // just before its greeting. The check is an EXPECT because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    Caller(const DoorFolder& door, const std::string& name)
        : call({{"--name", name}, door.folder.Path(), LineKind::Socket, {}}) {
        EXPECT_TRUE(call.ReceiveUntil("> to continue")) << call.StandardError();
        call.Type("\r");
    }
    // Waiting for this text also orders the test: once it has come, the sign-in has got as far as
    // the greeting, and a players command run next meets a call that is really on.
    bool Greeted(const std::string& greeting) { return call.ReceiveUntil(greeting); }
    // From the statistics to the menu, quit, no high scores, out.
    void Quit() {
        call.Type("\r");
        // The first two steps of QuitAtOnce are skipped because this call is already past its
        // sign-in; playing them again would put the keys out of step with the screens.
        PlaySteps(call, {QuitAtOnce().begin() + 2, QuitAtOnce().end()});
        // Waits for the program to end, so a command run after Quit finds the board quiet. Without
        // that, delete and new-season could still be refused because of this call.
        EXPECT_EQ(call.Ended(), 0);
    }
};

TEST(PlayersTool, ListMarksEachKindOfDamageByPositionAndJsonSaysTheSame) {
    std::vector<PlayerRecord> records = ThreePlayers();
    records.push_back(Player("", 5));
    records.push_back(Player("Bell\aRinger", 6));
    records.push_back(Player("Wrong Date", 7, 0, 0, 5, "2026-12-23"));
    std::string bytes = PlayerFileBytes(records);
    // Encoded by itself and appended, so that its number 42 reaches the file as it is. It is the
    // seventh record, where a sound one would carry 7.
    PlayerRecord misnumbered = Player("Misnumbered", 8);
    misnumbered.recordNumber = 42;
    bytes += EncodePlayerRecord(misnumbered);
    DoorFolder door;
    WriteBytes(door.UserList(), bytes + "torn");

    const Printed listed = door.Players({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.error;
    const std::vector<std::string> lines = SplitLines(listed.output);
    ASSERT_EQ(lines.size(), 9u) << listed.output;  // the heading, seven records, the tail
    struct Expected {
        size_t line;
        const char* part;
    };
    for (const Expected& e : {Expected{1, "Robin Goodfellow                 1250     3      2     5  12-23-2026"},
                              Expected{4, "damaged: blank name"}, Expected{5, "damaged: control bytes in the name"},
                              Expected{5, "Bell Ringer"}, Expected{6, "damaged: date not MM-DD-YYYY"},
                              Expected{7, "damaged: record number 42"}, Expected{8, "a torn tail of 4 bytes"}}) {
        EXPECT_TRUE(Has(lines[e.line], e.part)) << lines[e.line];
    }
    // Ada and Tom, the sound records that the table does not look at.
    EXPECT_FALSE(Has(lines[2] + lines[3], "damaged"));

    const Printed json = door.Players({"list", "--json"});
    const std::optional<JsonValue> parsed = JsonReader::Read(json.output);
    ASSERT_TRUE(parsed.has_value()) << json.output;
    const std::vector<JsonValue>& players = (*parsed)["players"].items;
    ASSERT_EQ(players.size(), 7u);
    EXPECT_EQ(players[0]["name"].text, "Robin Goodfellow");
    EXPECT_EQ(players[0]["cash"].number, 1250);
    EXPECT_EQ(players[0]["damage"].kind, JsonValue::Kind::Null);
    // JSON keeps the bell that the plain list turned into a blank, so a reader of the JSON gets
    // the name as stored.
    EXPECT_EQ(players[4]["name"].text, "Bell\aRinger");
    // Positions count from 1 and the array from 0, so the last of the seven is item 6 at position
    // 7.
    EXPECT_EQ(players[6]["position"].number, 7);
    EXPECT_EQ(players[6]["damage"].text, "record number 42");
    EXPECT_EQ((*parsed)["tornTailBytes"].number, 4);
}

TEST(PlayersTool, ShowFindsANameAsTheDoorDoesAndSaysWhenThereIsNone) {
    DoorFolder door(ThreePlayers());
    // The blanks around the name and its letter case do not matter to the search; what is printed
    // is the spelling in the file. The whole output is compared, which also fixes the order of the
    // fields.
    const Printed shown = door.Players({"show", "  ada LOVELACE "});
    ASSERT_EQ(shown.exitCode, 0) << shown.error;
    EXPECT_EQ(shown.output,
              "name: Ada Lovelace\nposition: 2\ncash: 600\nraces-left: 5\nwins: 1\nlosses: 1\n"
              "last-play-date: 12-23-2026\n");
    const Printed missing = door.Players({"show", "Nobody"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Has(missing.error, "Nobody: no such player")) << missing.error;
}

// The cases run in order on one folder. The first is accepted and the rest are refused, so the
// values checked at the end show both that the first took effect and that no refusal changed Ada's
// record.
TEST(PlayersTool, SetChangesOnlyTheNamedFieldsWithinTheirRangesAndLogsEachChange) {
    DoorFolder door(ThreePlayers());
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        const char* said;
    };
    // Cash is a signed 32-bit number, so -5 is taken and 2147483648, one above the largest, is
    // not. Wins start at 0, and trailing letters as in 1x spoil a number. Exit code 2 stands for a
    // command that is worded wrongly, 1 for one that names a player who is not there.
    const Case cases[] = {
        {{"set", "Ada Lovelace", "cash=-5", "races-left=3", "wins=7"}, 0, ""},
        {{"set", "Ada Lovelace", "cash=2147483648"}, 2, "cash takes a whole number from -2147483648"},
        {{"set", "Ada Lovelace", "wins=-1"}, 2, "wins takes a whole number from 0 to 32767"},
        {{"set", "Ada Lovelace", "losses=1x"}, 2, "losses takes"},
        {{"set", "Ada Lovelace", "colour=3"}, 2, "is not cash=, races-left=, wins= or losses="},
        {{"set", "Ada Lovelace"}, 2, "set takes NAME and FIELD=N"},
        {{"set", "Nobody", "cash=1"}, 1, "Nobody: no such player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const Printed run = door.Players(c.words);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
        EXPECT_TRUE(Has(run.error, c.said)) << run.error;
    }
    const std::vector<PlayerRecord> records = door.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].cash, -5);
    EXPECT_EQ(records[1].racesLeft, 3);
    EXPECT_EQ(records[1].wins, 7);
    EXPECT_EQ(records[1].losses, 1);
    EXPECT_EQ(records[1].recordNumber, 2);
    EXPECT_EQ(EncodePlayerRecord(records[0]), EncodePlayerRecord(door.Records()[0]));
    const std::vector<std::string> log = SplitLines(door.Log());
    // The accepted command named three fields, and they are logged in the order given: cash,
    // races-left, wins. That is why wins is looked for in the last line.
    ASSERT_EQ(log.size(), 3u) << door.Log();  // one line a change, none for the refusals
    EXPECT_TRUE(Has(log[0], "node=0 name=\"Ada Lovelace\" event=sysop-edit action=set position=2 field=cash old=600 new=-5"))
        << log[0];
    EXPECT_TRUE(Has(log[2], "field=wins old=1 new=7")) << log[2];
}

TEST(PlayersTool, RenameIsRefusedWhenTheNewNameIsTakenAndKeepsTheRecordOtherwise) {
    DoorFolder door(ThreePlayers());
    // Names are compared without regard to case, so this clashes with the first record. The error
    // gives the stored spelling, not the one typed.
    const Printed taken = door.Players({"rename", "Tom Thumb", "ROBIN goodfellow"});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(Has(taken.error, "Robin Goodfellow is taken")) << taken.error;
    // The new name is stored with capitals at the start of its words and after the apostrophe, so
    // "tom o'bedlam" becomes "Tom O'Bedlam" both in the record and in the log.
    const Printed renamed = door.Players({"rename", "tom thumb", "tom o'bedlam"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.error;
    const std::vector<PlayerRecord> records = door.Records();
    // The stored name is a field of fixed width, so the expected text is brought to the same width
    // before the two are compared.
    EXPECT_EQ(records[2].name, FixedField("Tom O'Bedlam", kPlayerNameBytes));
    EXPECT_EQ(records[2].cash, 80);
    EXPECT_TRUE(Has(door.Log(), "action=rename position=3 old=\"Tom Thumb\" new=\"Tom O'Bedlam\"")) << door.Log();
    // A name of 26 letters is refused as a wrongly worded command, with 2, where the name already
    // taken gave 1.
    EXPECT_EQ(door.Players({"rename", "Ada Lovelace", std::string(26, 'x')}).exitCode, 2);
}

// Robin leaves position 1, so Ada moves from 2 to 1 and Tom from 3 to 2. The record numbers have
// to move along, because a number that differs from its position is what the list reports as
// damage.
TEST(PlayersTool, DeleteMovesTheLaterRecordsDownAndTheirPlayerSignsInRightAfter) {
    DoorFolder door(ThreePlayers());
    const Printed deleted = door.Players({"delete", "Robin Goodfellow"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.error;
    std::vector<PlayerRecord> records = door.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, FixedField("Ada Lovelace", kPlayerNameBytes));
    EXPECT_EQ(records[0].recordNumber, 1);
    EXPECT_EQ(records[1].recordNumber, 2);
    EXPECT_TRUE(Has(door.Log(), "name=\"Robin Goodfellow\" event=sysop-edit action=delete position=1 cash=1250"))
        << door.Log();

    // A real sign-in shows that the door itself finds the moved record: Tom is welcomed back, and
    // his cash of 80 is still there afterwards.
    Caller tom(door, "Tom Thumb");
    EXPECT_TRUE(tom.Greeted(" Welcome Back! "));
    tom.Quit();
    records = door.Records();
    ASSERT_EQ(records.size(), 2u);  // found where it moved to, not added again
    EXPECT_EQ(records[1].name, FixedField("Tom Thumb", kPlayerNameBytes));
    EXPECT_EQ(records[1].cash, 80);
    EXPECT_EQ(records[1].recordNumber, 2);
}

TEST(PlayersTool, DeleteDamagedRemovesEveryDamagedRecordAndTheTornTail) {
    std::vector<PlayerRecord> records = ThreePlayers();
    // Put in second place, it pushes Ada and Tom to positions 3 and 4, which makes the record with
    // the escape sequence the fifth. A name of blanks counts as a blank name.
    records.insert(records.begin() + 1, Player("   ", 9999));
    records.push_back(Player("Esc\x1B[2JName", 50));
    DoorFolder door(records, std::string(20, 'z'));
    const Printed removed = door.Players({"delete", "--damaged"});
    ASSERT_EQ(removed.exitCode, 0) << removed.error;
    const std::vector<PlayerRecord> kept = door.Records();
    ASSERT_EQ(kept.size(), 3u);
    // The records read back would not show a tail that is still there, so the size of the file is
    // checked too: three whole records and not a byte more.
    EXPECT_EQ(ReadBytes(door.UserList()).size(), 3u * kPlayerRecordBytes);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].name, FixedField(ThreePlayers()[i].name, kPlayerNameBytes));
        EXPECT_EQ(kept[i].recordNumber, static_cast<int32_t>(i + 1));
    }
    const std::string log = door.Log();
    // The log gives the positions from before the removal, 2 and 5, though the file has just three
    // records afterwards.
    EXPECT_TRUE(Has(log, "action=delete-damaged position=2 damage=\"blank name\" cash=9999")) << log;
    EXPECT_TRUE(Has(log, "position=5 damage=\"control bytes in the name\"")) << log;
    EXPECT_TRUE(Has(log, "position=tail damage=\"torn tail\" bytes=20")) << log;
    // The flag stands in place of a name, so giving both is refused as a wrongly worded command.
    EXPECT_EQ(door.Players({"delete", "--damaged", "Robin Goodfellow"}).exitCode, 2);
}

// Today's date in local time, as it appears in the name of a kept season. The text is ten
// characters and its terminator, which the 16 bytes hold.
std::string TodayIso() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

TEST(PlayersTool, NewSeasonKeepsEachOldSeasonAndEmptiesTheSameFileForTheNextCaller) {
    DoorFolder door(ThreePlayers());
    const std::string before = ReadBytes(door.UserList());
    // Holds the file's inode number from before the season ends. Copying a new file over the name
    // would change that number, even with the same path and contents. The word struct is needed
    // because stat is also the name of the function.
    struct stat original {};
    ASSERT_EQ(stat(door.UserList().c_str(), &original), 0);
    ASSERT_EQ(door.Players({"new-season"}).exitCode, 0);
    const std::string kept = door.UserList() + "." + TodayIso();
    EXPECT_EQ(ReadBytes(kept), before);
    EXPECT_EQ(ReadBytes(door.UserList()), "");
    struct stat after {};
    ASSERT_EQ(stat(door.UserList().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, original.st_ino);  // emptied in place, never replaced
    EXPECT_TRUE(Has(door.Log(), "action=new-season players=3 kept=")) << door.Log();

    // Robin's record went with the old season, so the door takes him for a new player and adds him
    // to the emptied file as its one record.
    Caller robin(door, "Robin Goodfellow");
    EXPECT_TRUE(robin.Greeted(" New Player! "));
    robin.Quit();
    ASSERT_EQ(door.Records().size(), 1u);
    // The second season ends under the same date, so the plain dated name is taken and this one is
    // kept with -2 after it, holding Robin's single record.
    ASSERT_EQ(door.Players({"new-season"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(kept), before);  // the first season's copy is never overwritten
    EXPECT_EQ(ReadPlayers(kept + "-2").size(), 1u);
}

TEST(PlayersTool, APlayerInACallIsNotChangedAndNothingIsDeletedWhileACallIsOn) {
    DoorFolder door(ThreePlayers());
    Caller robin(door, "Robin Goodfellow");
    // An ASSERT, since the refusals below mean nothing unless the call is on.
    ASSERT_TRUE(robin.Greeted(" Welcome Back! "));
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        const char* said;
    };
    // Set and rename are refused for the player in the call alone. Delete and new-season are
    // refused whoever is playing, as they move or empty records that the call may write back to.
    // Show just reads, so it works even for Robin.
    const Case cases[] = {
        {{"set", "Robin Goodfellow", "cash=1"}, 1, "Robin Goodfellow is playing on another line"},
        {{"rename", "Robin Goodfellow", "Puck"}, 1, "Robin Goodfellow is playing on another line"},
        {{"delete", "Ada Lovelace"}, 1, "a call is on; run this with the board quiet"},
        {{"delete", "--damaged"}, 1, "a call is on"},
        {{"new-season"}, 1, "a call is on"},
        {{"set", "Ada Lovelace", "cash=1"}, 0, ""},  // another player's record is free
        {{"show", "Robin Goodfellow"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const Printed run = door.Players(c.words);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
        EXPECT_TRUE(Has(run.error, c.said)) << run.error;
    }
    // The count shows that neither delete nor new-season went through, and the cash that Robin's
    // set did not.
    EXPECT_EQ(door.Records().size(), 3u);
    EXPECT_EQ(door.Records()[0].cash, 1250);
    robin.Quit();
    // The same command that was refused during the call, now accepted, so it was the call that
    // held the record and nothing else.
    EXPECT_EQ(door.Players({"set", "Robin Goodfellow", "cash=1"}).exitCode, 0);
    EXPECT_EQ(door.Records()[0].cash, 1);
}

TEST(PlayersTool, TheFirstWordIsAToolOnlyWhenExactlyItsNameAndMinusCChoosesTheFolder) {
    DoorFolder door(ThreePlayers());
    ScratchFolder elsewhere;
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* said;  // on standard error
    };
    // These run in a folder without a user.lst. A first word of "./players" or "Players" is not
    // taken as the tool and gets the door's own errors. The same folder makes the plain list fail,
    // while the case with -C finds Tom Thumb in the door folder.
    const Case cases[] = {
        {{"./players"}, 1, "./players not found or BBS type not recognized"},
        {{"Players", "list"}, 2, "unexpected word"},
        {{"players"}, 2, "name a command"},
        {{"players", "frob"}, 2, "no command 'frob'"},
        {{"players", "list", "--top", "3"}, 2, "--top is for bulletin"},
        {{"players", "-C", door.folder.Path() + "/none", "list"}, 1, "cannot work in"},
        {{"players", "-C", door.folder.Path(), "show", "Tom Thumb"}, 0, ""},
        {{"bulletin"}, 2, "name at least one FILE"},
        {{"players", "list"}, 1, "user.lst: cannot open the file: there is none here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Printed run = RunPrinting(c.arguments, elsewhere.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
        EXPECT_TRUE(Has(run.error, c.said)) << run.error;
    }
    // A fresh folder, so that whatever is in it afterwards can come from this one command alone.
    ScratchFolder empty;
    EXPECT_EQ(RunPrinting({"players", "list"}, empty.Path()).exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path())) << "looking made a player file or a log";
    for (const char* tool : {"players", "bulletin"}) {
        const Printed help = RunPrinting({tool, "--help"}, elsewhere.Path());
        EXPECT_EQ(help.exitCode, 0);
        // Both tools are held to the same list, so the help of either one also covers the other.
        for (const char* command : {"bulletin [-C FOLDER] [--top N] FILE", "list [--json]", "show NAME", "set NAME FIELD=N",
                                    "rename OLD NEW", "delete NAME", "delete --damaged", "new-season"}) {
            EXPECT_TRUE(Has(help.output, command)) << command;
        }
        // At most 79 characters, so that no line wraps on a screen of 80 columns.
        for (const std::string& line : SplitLines(help.output)) EXPECT_LT(line.size(), 80u) << line;
    }
}

}  // namespace
}  // namespace gw::testing
