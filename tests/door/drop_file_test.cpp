/*
 * Writes small drop files into scratch folders, has ReadDropFile turn them into a CallerInfo and
 * compares the result. ReadIn wraps that call and catches ProgramEnded, so a stop becomes an
 * Outcome that a test can look at. Failures come in two forms with a helper for each:
 * ExpectErrorStop for a path that can't be found or recognised, and ExpectFatal for a file that is
 * found but can't be used. Lines, Record, Place and Door32 build the file contents, with line and
 * byte numbers counted from 1. The last tests cover the file lookup and reading functions
 * directly.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/double/test_platform.h"
#include "platform/files.h"
#include "support/scratch_folder.h"

namespace gw {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// CallerInfo; inside the unnamed namespace below it would not be found, and failures would be
// printed as raw bytes. The comm type is an enum class with no conversion to a number, hence the
// cast.
void PrintTo(const CallerInfo& c, std::ostream* os) {
    *os << "{path \"" << c.dropFilePath << "\", name \"" << c.userName << "\", baud \"" << c.baudText
        << "\", port \"" << c.portText << "\", graphics \"" << c.graphicsText << "\", minutes \""
        << c.minutesText << "\", comm type " << static_cast<int>(c.commType) << ", handle " << c.handle
        << ", node " << c.node << "}";
}

namespace {

using testing::ScratchFolder;

// A text drop file of `count` lines: the given line numbers hold their values,
// every other line a filler that no field should ever pick up.
std::string Lines(int count, const std::map<int, std::string>& values, const std::string& end = "\r\n") {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        auto found = values.find(n);
        // The line end is added after the last line too, so the text has exactly `count` ended
        // lines. Values with a number above `count` are never reached and have no effect.
        text += (found != values.end() ? found->second : "filler") + end;
    }
    return text;
}

// A PCBOARD record of 128 blanks with the given 1-based bytes set.
std::string Record(const std::map<int, char>& bytes, size_t size = 128) {
    std::string record(size, ' ');
    // Positions count from 1, so a position of 0 would wrap round to a huge index. Each must lie
    // between 1 and `size`, as nothing is checked here.
    for (const auto& [position, value] : bytes) record[static_cast<size_t>(position - 1)] = value;
    return record;
}

// Writes the text over the same number of bytes and returns the changed copy, so the fields behind
// it keep their positions. The text must end inside the record, or the record grows.
std::string Place(std::string record, int position, const std::string& text) {
    record.replace(static_cast<size_t>(position - 1), text.size(), text);
    return record;
}

// What one read led to: the caller when `ended` is false, the way the program stopped when it is
// true. The caller keeps its defaults after a stop, so tests look at `ended` first.
struct Outcome {
    CallerInfo caller;
    DropFileKind kind = DropFileKind::NoMatch;
    bool ended = false;
    ProgramEnded end{};
};

// ProgramEnded is how the test platform shows that the program would have exited. Catching it here
// lets one test go through many failing files, and the platform passed in can still be asked what
// was written to the console.
Outcome ReadIn(TestPlatform& platform, const LaunchOptions& launch) {
    Outcome out;
    try {
        out.caller = ReadDropFile(platform, launch, &out.kind);
    } catch (const ProgramEnded& e) {
        out.ended = true;
        out.end = e;
    }
    return out;
}

// Sets only the path and the node; the remaining options, callerMode among them, stay at their
// defaults.
LaunchOptions Given(const std::string& dropFile, int node = 0) {
    LaunchOptions launch;
    launch.dropFile = dropFile;
    launch.node = node;
    return launch;
}

Outcome ReadIn(TestPlatform& platform, const std::string& dropFile) { return ReadIn(platform, Given(dropFile)); }

// For tests that don't need to look at the platform afterwards, which is thrown away here.
Outcome ReadIn(const std::string& dropFile) {
    TestPlatform platform;
    return ReadIn(platform, dropFile);
}

// The error stop: a blank line and the path as it was typed on the console, exit 1, nothing sent.
void ExpectErrorStop(const LaunchOptions& launch) {
    TestPlatform platform;
    // The platform is made afresh for each call, because the console lines below are compared as a
    // complete list.
    Outcome out = ReadIn(platform, launch);
    ASSERT_TRUE(out.ended) << launch.dropFile;
    EXPECT_EQ(out.end.exitCode, 1) << launch.dropFile;
    // The message has already gone to the console, so the stop itself must carry no line, or the
    // sysop would see two. ExpectFatal checks the opposite: a line in the stop and an empty
    // console.
    EXPECT_EQ(out.end.errorLine, "") << launch.dropFile;
    // Uses the path exactly as given, with its blanks and extra words, not a tidied or resolved
    // form of it.
    EXPECT_EQ(platform.consoleLines,
              (std::vector<std::string>{"", "ERROR: " + launch.dropFile + " not found or BBS type not recognized"}));
    EXPECT_EQ(platform.sent, "") << launch.dropFile;
    EXPECT_FALSE(platform.linkOpen) << launch.dropFile;
}

// The read must end through the fatal-error path with exactly this line, and
// nothing on the console.
void ExpectFatal(const std::string& path, const std::string& line) {
    TestPlatform platform;
    Outcome out = ReadIn(platform, path);
    ASSERT_TRUE(out.ended) << path;
    // Any failing exit code will do here, unlike the error stop, which must be 1.
    EXPECT_NE(out.end.exitCode, 0) << path;
    EXPECT_EQ(out.end.errorLine, line);
    EXPECT_TRUE(platform.consoleLines.empty()) << path;
}

// --- Local mode ---

TEST(DropFileLocalMode, NoDropFileGivesTheLocalDefaults) {
    Outcome out = ReadIn("");
    ASSERT_FALSE(out.ended);
    EXPECT_EQ(out.kind, DropFileKind::NoneGiven);
    // The graphics "2" and the port "0" matter further on: the settings tests expect the AVT label
    // for local mode.
    EXPECT_EQ(out.caller, (CallerInfo{"No file Name", "Unknown", "0 BAUD,N,8,1", "0", "2", "180"}));
}

// With callerMode on, the caller comes from the options alone. The path in the launch options
// points nowhere, so an attempt to read it would end in the error stop and fail the row. The speed
// is "Direct" and the port "0" in each row, and a typed name gets the same proper casing as one
// from a file.
TEST(DropFileCallerMode, OptionsFillTheCallerAndNoFileIsRead) {
    struct Case {
        const char* what;
        bool askName;
        std::string name;
        int minutes, graphics;
        std::string userName, minutesText, graphicsText;
    };
    const Case cases[] = {
        {"--name, proper-cased", false, "robin GOODFELLOW", 60, 1, "Robin Goodfellow", "60", "1"},
        {"--minutes and --avatar", false, "Jo", 15, 2, "Jo", "15", "2"},
        {"--ascii", false, "Jo", 60, 0, "Jo", "60", "0"},
        {"--ask-name holds the placeholder", true, "", 60, 1, kNameToBeAsked, "60", "1"},
    };
    for (const Case& c : cases) {
        LaunchOptions launch = Given("/no/such/DOOR.SYS");  // never looked at in this mode
        launch.callerMode = true;
        launch.askName = c.askName;
        launch.callerName = c.name;
        launch.minutes = c.minutes;
        launch.graphics = c.graphics;
        TestPlatform platform;
        Outcome out = ReadIn(platform, launch);
        ASSERT_FALSE(out.ended) << c.what;
        EXPECT_EQ(out.kind, DropFileKind::NoneGiven) << c.what;
        EXPECT_EQ(out.caller, (CallerInfo{"No file Name", c.userName, "Direct", "0", c.graphicsText,
                                          c.minutesText}))
            << c.what;
    }
}

// --- Choosing the layout ---

TEST(DropFileKindOf, TheFilesOwnNameInAnyCaseNeverTheFoldersAboveIt) {
    // Several tests can match one name, and the order decides. CALLINFO.BBS also ends in INFO.BBS
    // yet is Callinfo; SFPCBOARD.DAT has both SF and .DAT yet is Pcboard. Only the part after the
    // last slash is looked at, so "/bbs/" has an empty name and matches nothing.
    const std::pair<const char*, DropFileKind> cases[] = {
        {"/bbs/DORINFO1.DEF", DropFileKind::Dorinfo},
        {"/bbs/node1/door.sys", DropFileKind::DoorSys},
        {"INFO.BBS", DropFileKind::InfoBbs},
        {"/bbs/CALLINFO.BBS", DropFileKind::Callinfo},  // also ends in INFO.BBS
        {"/bbs/sfdoors.dat", DropFileKind::SfDat},
        {"DATA.SF.DAT", DropFileKind::SfDat},  // the two parts may stand anywhere in the name
        {"CHAIN.TXT.DAT", DropFileKind::ChainTxt},  // a later test overrides an earlier one
        {"SFPCBOARD.DAT", DropFileKind::Pcboard},
        {"/bbs/PCBOARD.SYS", DropFileKind::Pcboard},
        {"/bbs/DOOR32.SYS", DropFileKind::Door32},
        {"/bbs/node3/door32.sys", DropFileKind::Door32},
        {"/bbs/pcboard/node1/DOOR.SYS", DropFileKind::DoorSys},  // the folders are not the name
        {"/bbs/sf.dat/DOOR.SYS", DropFileKind::DoorSys},
        {"/bbs/dorinfo/INFO.BBS", DropFileKind::InfoBbs},
        {"/bbs/callinfo/door32.sys", DropFileKind::Door32},
        {"/bbs/DOOR.SYS/notes", DropFileKind::NoMatch},
        {"/bbs/INFO.BBS.OLD", DropFileKind::NoMatch},  // INFO.BBS only counts at the end
        {"/bbs/DATA.DAT", DropFileKind::NoMatch},
        {"/bbs/", DropFileKind::NoMatch},
        {"", DropFileKind::NoMatch},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(DropFileKindOf(path), kind) << path;
}

// The same choice, seen through a full read. The rows have names or folders that fit more than one
// layout, and each file is just long enough for its own. Comparing both the kind and the user name
// shows that the kind reported is also the layout that was used.
TEST(DropFileKindOf, OverridingKindIsTheOneReadFromDisk) {
    ScratchFolder folder;
    struct Case {
        std::string name, bytes;
        DropFileKind kind;
        std::string userName;
    };
    const Case cases[] = {
        {"CALLINFO.BBS", Lines(29, {{1, "CALL INFO"}}), DropFileKind::Callinfo, "Call Info"},
        {"node/INFO.BBS", Lines(9, {{1, "INFO BBS"}}), DropFileKind::InfoBbs, "Info Bbs"},
        {"SF/SFDOORS.DAT", Lines(11, {{2, "SF DAT"}}), DropFileKind::SfDat, "Sf Dat"},
        {"SF.DAT/CHAIN.TXT", Lines(32, {{3, "CHAIN TXT"}}), DropFileKind::ChainTxt, "Chain Txt"},
        {"SF.DAT/PCBOARD.SYS", Place(Record({}), 85, "PC BOARD"), DropFileKind::Pcboard, "Pc Board"},
    };
    for (const Case& c : cases) {
        Outcome out = ReadIn(folder.Write(c.name, c.bytes));
        ASSERT_FALSE(out.ended) << c.name << ": " << out.end.errorLine;
        EXPECT_EQ(out.kind, c.kind) << c.name;
        EXPECT_EQ(out.caller.userName, c.userName) << c.name;
    }
}

// --- Every sample drop file that ships with the game ---

TEST(DropFileSamples, EverySampleLayoutReadsItsCallerFacts) {
    // GW_SOURCE_DIR is set by the build, so the samples are found whatever folder the tests are
    // started from.
    const std::string dir = std::string(GW_SOURCE_DIR) + "/assets/dropfiles/";
    struct Case {
        const char* file;
        DropFileKind kind;
        CallerInfo expected;  // without the path
    };
    // The values differ in small ways between layouts, and the rows keep that: some speeds gain "
    // Baud" while others are passed on as written, and the minutes from CHAIN.TXT have a blank in
    // front.
    const Case cases[] = {
        {"DORINFO1.DEF", DropFileKind::Dorinfo, {"", "John Smith", "2400 BAUD,N,8,1", "2", "1", "45"}},
        {"DOOR.SYS", DropFileKind::DoorSys, {"", "Mary-Ann O'Neil", "19200 Baud", "1", "1", "45"}},
        {"INFO.BBS", DropFileKind::InfoBbs, {"", "Pete Van Dyke", "2400", "2", "1", "60"}},
        {"CALLINFO.BBS", DropFileKind::Callinfo, {"", "Alice Jones", "2400 Baud", "1", "1", "50"}},
        {"SFDOORS.DAT", DropFileKind::SfDat, {"", "Bob O'Brien-Smith", "9600 Baud", "1", "1", "40"}},
        {"CHAIN.TXT", DropFileKind::ChainTxt, {"", "Carol Diaz", "14400", "2", "1", " 45"}},
        {"PCBOARD.SYS", DropFileKind::Pcboard, {"", "Dave Kowalski", "2400", "1", "1", "55"}},
        {"door32.sys", DropFileKind::Door32,
         {"", "Night Owl", "115200 Baud", "5", "1", "42", CommType::Telnet, 5, 3}},
        {"local_door32.sys", DropFileKind::Door32,
         {"", "Jo Sysop", "0 Baud", "0", "2", "120", CommType::Local, 0, 1}},
    };
    for (const Case& c : cases) {
        Outcome out = ReadIn(dir + c.file);
        ASSERT_FALSE(out.ended) << c.file << ": " << out.end.errorLine;
        EXPECT_EQ(out.kind, c.kind) << c.file;
        CallerInfo expected = c.expected;
        expected.dropFilePath = dir + c.file;
        // These rows leave the node out. DORINFO1.DEF has it in its file name and DOOR.SYS on its
        // fourth line; the Door32 rows name their node as the last value.
        if (c.kind == DropFileKind::Dorinfo || c.kind == DropFileKind::DoorSys) expected.node = 1;
        EXPECT_EQ(out.caller, expected) << c.file;
    }
}

// --- The fields of each text layout ---

struct FieldCase {
    const char* what;
    const char* name;
    std::string bytes;
    // The path is known only once the scratch folder exists, so it stays empty in the table and
    // ExpectFields fills it in.
    CallerInfo expected;  // without the path
};

// Writes and reads the rows one after another in a single folder. Each file is read by its full
// path, so files left by earlier rows aren't picked up. The ASSERT leaves this helper, so a row
// that stops also ends the rows after it.
void ExpectFields(const std::vector<FieldCase>& cases) {
    ScratchFolder folder;
    for (const FieldCase& c : cases) {
        std::string path = folder.Write(c.name, c.bytes);
        Outcome out = ReadIn(path);
        ASSERT_FALSE(out.ended) << c.what << ": " << out.end.errorLine;
        CallerInfo expected = c.expected;
        expected.dropFilePath = path;
        EXPECT_EQ(out.caller, expected) << c.what;
    }
}

TEST(DropFileFields, DorinfoFieldsAndTheNodeInItsName) {
    auto dorinfo = [](const std::string& port, const std::string& graphics) {
        return Lines(12, {{4, port}, {5, "14400 BAUD,N,8,1"}, {7, "JOHN"}, {8, "SMITH"}, {10, graphics}, {12, "33"}});
    };
    // Needed only because the node is the last field: to reach it, a row must also spell out the
    // comm type and the handle, where -1 means there is none.
    const CommType none = CommType::NotSaid;
    ExpectFields({
        {"COM2", "DORINFO1.DEF", dorinfo("COM2", "1"), {"", "John Smith", "14400 BAUD,N,8,1", "2", "1", "33", none, -1, 1}},
        {"COM0", "DORINFO1.DEF", dorinfo("COM0", "0"), {"", "John Smith", "14400 BAUD,N,8,1", "0", "0", "33", none, -1, 1}},
        {"blanks kept", "DORINFO2.DEF", Lines(12, {{4, "COM1"}, {5, " 2400 BAUD "}, {7, " ann"}, {8, "lee "}, {12, " 9"}}),
         {"", " Ann Lee ", " 2400 BAUD ", "1", "filler", " 9", none, -1, 2}},
        {"node 12", "dorinfo12.def", dorinfo("COM1", "1"), {"", "John Smith", "14400 BAUD,N,8,1", "1", "1", "33", none, -1, 12}},
        {"no node in the name", "DORINFOA.DEF", dorinfo("COM1", "1"), {"", "John Smith", "14400 BAUD,N,8,1", "1", "1", "33"}},
    });
}

TEST(DropFileFields, DoorSysGraphicsOnlyForExactlyGrOrRip) {
    auto doorSys = [](const std::string& port, const std::string& graphics) {
        return Lines(20, {{1, port}, {2, "38400"}, {10, "JOHN SMITH"}, {19, "55"}, {20, graphics}});
    };
    ExpectFields({
        {"GR", "DOOR.SYS", doorSys("COM1:", "GR"), {"", "John Smith", "38400 Baud", "1", "1", "55"}},
        {"RIP counts as ANSI", "DOOR.SYS", doorSys("COM1:", "RIP"), {"", "John Smith", "38400 Baud", "1", "1", "55"}},
        {"NG is plain text", "DOOR.SYS", doorSys("COM3:", "NG"), {"", "John Smith", "38400 Baud", "3", "", "55"}},
        {"lower-case gr", "DOOR.SYS", doorSys("COM1:", "gr"), {"", "John Smith", "38400 Baud", "1", "", "55"}},
        {"GR with a blank", "DOOR.SYS", doorSys("COM1:", "GR "), {"", "John Smith", "38400 Baud", "1", "", "55"}},
        {"no port number", "DOOR.SYS", doorSys("COM", "GR"), {"", "John Smith", "38400 Baud", "0", "1", "55"}},
    });
}

// The line must be a whole number once the blanks round it are gone: " 12 " is 12, while "node 2"
// and "-1" both leave 0, the value for an unknown node. A bad node is no reason to stop the read.
TEST(DropFileFields, DoorSysNodeFromLineFourWhenItIsANumber) {
    const std::pair<const char*, int> cases[] = {{"3", 3}, {" 12 ", 12}, {"", 0}, {"node 2", 0}, {"-1", 0}};
    ScratchFolder folder;
    for (const auto& [line, node] : cases) {
        Outcome out = ReadIn(folder.Write("DOOR.SYS", Lines(20, {{1, "COM1:"}, {4, line}})));
        ASSERT_FALSE(out.ended) << out.end.errorLine;
        EXPECT_EQ(out.caller.node, node) << '"' << line << '"';
    }
}

TEST(DropFileFields, InfoBbsLocalFlagOverridesThePort) {
    auto infoBbs = [](const std::string& local, const std::string& ansi) {
        return Lines(9, {{1, "JANE DOE"}, {2, "2400"}, {3, "2"}, {5, local}, {7, "20"}, {8, ansi}});
    };
    ExpectFields({
        {"remote ANSI", "INFO.BBS", infoBbs("FALSE", "TRUE"), {"", "Jane Doe", "2400", "2", "1", "20"}},
        {"local", "INFO.BBS", infoBbs("TRUE", "FALSE"), {"", "Jane Doe", "2400", "0", "", "20"}},
        {"lower-case true", "INFO.BBS", infoBbs("true", "true"), {"", "Jane Doe", "2400", "2", "", "20"}},
    });
}

TEST(DropFileFields, CallinfoSpeedCodesAndLocalFlag) {
    auto callinfo = [](const std::string& speed, const std::string& colour, const std::string& remote) {
        return Lines(29, {{1, "AL BUNDY"}, {2, speed}, {5, "25"}, {6, colour}, {28, remote}, {29, "COM4"}});
    };
    ExpectFields({
        {"code 1", "CALLINFO.BBS", callinfo("1", "COLOR", "REMOTE"), {"", "Al Bundy", "300 Baud", "4", "1", "25"}},
        {"code 2", "CALLINFO.BBS", callinfo("2", "COLOR", "REMOTE"), {"", "Al Bundy", "1200 Baud", "4", "1", "25"}},
        {"code 3", "CALLINFO.BBS", callinfo("3", "COLOR", "REMOTE"), {"", "Al Bundy", "9600 Baud", "4", "1", "25"}},
        {"code 4", "CALLINFO.BBS", callinfo("4", "COLOR", "REMOTE"), {"", "Al Bundy", "2400 Baud", "4", "1", "25"}},
        {"3.5 rounds to 4", "CALLINFO.BBS", callinfo(" 3.5", "MONO", "REMOTE"), {"", "Al Bundy", "2400 Baud", "4", "", "25"}},
        {"2.5 rounds to 2", "CALLINFO.BBS", callinfo("2.5", "COLOR", "REMOTE"), {"", "Al Bundy", "1200 Baud", "4", "1", "25"}},
        {"other code stays", "CALLINFO.BBS", callinfo("5", "COLOR", "REMOTE"), {"", "Al Bundy", "5", "4", "1", "25"}},
        {"not a number", "CALLINFO.BBS", callinfo("fast", "COLOR", "REMOTE"), {"", "Al Bundy", "0", "4", "1", "25"}},
        {"negative", "CALLINFO.BBS", callinfo("-3", "COLOR", "REMOTE"), {"", "Al Bundy", "-3", "4", "1", "25"}},
        {"huge code held to 16 bits", "CALLINFO.BBS", callinfo("123456789012345678901234567890", "COLOR", "REMOTE"),
         {"", "Al Bundy", "32767", "4", "1", "25"}},
        {"huge negative code", "CALLINFO.BBS", callinfo("-99999999999", "COLOR", "REMOTE"),
         {"", "Al Bundy", "-32768", "4", "1", "25"}},
        {"LOCAL", "CALLINFO.BBS", callinfo("4", "COLOR", "LOCAL"), {"", "Al Bundy", "2400 Baud", "0", "1", "25"}},
        {"lower-case local", "CALLINFO.BBS", callinfo("4", "COLOR", "local"), {"", "Al Bundy", "2400 Baud", "4", "1", "25"}},
    });
}

TEST(DropFileFields, SfDatAddsBaudAndReadsAnsiFlag) {
    ExpectFields({
        {"ANSI", "SFDOORS.DAT", Lines(11, {{2, "ED NORTON"}, {5, "2400"}, {6, "1"}, {7, "15"}, {10, "TRUE"}}),
         {"", "Ed Norton", "2400 Baud", "1", "1", "15"}},
        {"plain", "sf/SFDOORS.DAT", Lines(11, {{2, "ED NORTON"}, {5, "2400"}, {6, "0"}, {7, "15"}, {10, "FALSE"}}),
         {"", "Ed Norton", "2400 Baud", "0", "", "15"}},
    });
}

// Two steps: round the seconds to a whole number, halves to even, then drop the part minute. So
// 119.5 rounds to 120 and gives 2, while 119.49 rounds to 119 and gives 1; -59.5 rounds to -60 and
// gives -1. Numbers that aren't negative have a blank where the minus sign would go. Seconds are
// held to 32 bits: 2147483647 / 60 is 35791394.
TEST(DropFileFields, ChainTxtSecondsRoundHalfToEvenThenWholeMinutes) {
    const std::pair<const char*, const char*> cases[] = {
        {"119.5", " 2"},  // 120 seconds: the half goes up to the even number
        {"120.5", " 2"},  // 120 seconds: the half goes down to the even number
        {"59", " 0"},
        {"119.49", " 1"},
        {"119.51", " 2"},
        {"179.5000001", " 3"},
        {"  +150.7", " 2"},
        {"2730.00", " 45"},
        {"-61", "-1"},
        {"-59.5", "-1"},
        {"", " 0"},
        {"lots", " 0"},
        {".5", " 0"},
        {"99999999999999999999999999", " 35791394"},  // held to 32 bits, no overflow
        {"-99999999999999999999999999", "-35791394"},
    };
    ScratchFolder folder;
    for (const auto& [seconds, minutes] : cases) {
        std::string path = folder.Write("CHAIN.TXT",
                                        Lines(32, {{3, "WALLY WEST"}, {14, "1"}, {16, seconds}, {20, "2400"}, {21, "2"}}));
        Outcome out = ReadIn(path);
        ASSERT_FALSE(out.ended) << seconds;
        EXPECT_EQ(out.caller, (CallerInfo{path, "Wally West", "2400", "2", "1", minutes})) << seconds;
    }
}

TEST(DropFileFields, PcboardTakesMinutesFromByte110Only) {
    // The shared record: byte 12 is the graphics flag, bytes 19 to 23 the speed, the name starts
    // at byte 85 and byte 126 is the port digit. Rows change single bytes of it.
    std::string base = Place(Place(Record({{12, 'Y'}, {126, '2'}}), 19, "9600 "), 85, "JOHN SMITH");
    // Works on a copy, so the base stays the same for each row. It runs after Place, which matters
    // in the row with 26 letters: written from byte 85 they reach byte 110, and setting byte 110
    // to 9 then restores the minutes. The name must stop after 25 letters, at y.
    auto with = [&](std::map<int, char> bytes, std::string record) {
        for (const auto& [position, value] : bytes) record[static_cast<size_t>(position - 1)] = value;
        return record;
    };
    // Byte 110 has to be read as unsigned: 200 and 255 would be negative in a signed char. With 44
    // in byte 110 and 1 in byte 111, reading both as one number, low byte first, would give 300
    // instead of 44. The port in byte 126 is the last field needed, so a record cut there still
    // reads.
    ExpectFields({
        {"byte 110 = 200", "PCBOARD.SYS", with({{110, static_cast<char>(200)}}, base),
         {"", "John Smith", "9600", "2", "1", "200"}},
        {"byte 111 ignored", "PCBOARD.SYS", with({{110, 44}, {111, 1}}, base), {"", "John Smith", "9600", "2", "1", "44"}},
        {"byte 110 = 255", "PCBOARD.SYS", with({{110, static_cast<char>(255)}, {12, 'N'}}, base),
         {"", "John Smith", "9600", "2", "", "255"}},
        {"lower-case y", "PCBOARD.SYS", with({{110, 0}, {12, 'y'}}, base), {"", "John Smith", "9600", "2", "", "0"}},
        {"126 bytes are enough", "PCBOARD.SYS", with({{110, 9}}, base).substr(0, 126),
         {"", "John Smith", "9600", "2", "1", "9"}},
        {"name of 25 bytes", "PCBOARD.SYS", with({{110, 9}}, Place(base, 85, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")),
         {"", "Abcdefghijklmnopqrstuvwxy", "9600", "2", "1", "9"}},
        {"blank speed", "PCBOARD.SYS", with({{110, 9}}, Place(base, 19, "     ")), {"", "John Smith", "", "2", "1", "9"}},
    });
}

// --- Port texts ---

TEST(ParsePort, OptionalComThenDigitsUpToAColonOrTheEndElseZero) {
    // Blanks round the text and the case of COM don't matter, and what follows a colon is ignored,
    // as in "COM1:57600,N,8,1". The digits must otherwise run to the end, so "COM1X" and "1 2" are
    // 0, and so is a number that is too large, such as 99999. A result of 0 therefore covers both
    // port 0 and a text that holds no port.
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1},   {"COM1:", 1},   {"COM10", 10},  {"COM10:", 10}, {"COM12", 12},
        {"COM1 ", 1},  {"  COM2  ", 2}, {"\tCOM4\t", 4}, {"com3", 3},    {"Com5:", 5},
        {"2", 2},      {"768", 768},   {"COM1:57600,N,8,1", 1},           {"COM0", 0},
        {"0", 0},      {"COM0:", 0},   {"TELNET", 0},  {"TCP:", 0},    {"", 0},
        {"   ", 0},    {"COM", 0},     {"COM:", 0},    {"COM 1", 0},   {"COM1X", 0},
        {"COM-1", 0},  {"-1", 0},      {"COM99999", 0}, {"1 2", 0},    {"LOCAL", 0},
    };
    for (const auto& [text, port] : cases) EXPECT_EQ(ParsePort(text), port) << '"' << text << '"';
}

// Puts port texts into the line or byte where each layout keeps them and expects the result
// ParsePort would give. Numbers of two digits are the telling ones: a reader that took one fixed
// character would turn COM10 into 0 or 1.
TEST(DropFilePort, EveryLayoutReadsItsPortThroughTheOneParser) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* port;
    };
    auto dorinfo = [](const std::string& port) { return Lines(12, {{4, port}}); };
    auto doorSys = [](const std::string& port) { return Lines(20, {{1, port}}); };
    auto callinfo = [](const std::string& port) { return Lines(29, {{28, "REMOTE"}, {29, port}}); };
    const Case cases[] = {
        {"DORINFO1.DEF", dorinfo("COM10"), "10"},  // not its last character
        {"DORINFO1.DEF", dorinfo("COM12"), "12"},  // a socket's descriptor, still a remote call
        {"DORINFO1.DEF", dorinfo("COM1 "), "1"},   // a trailing blank is not port 0
        {"DORINFO1.DEF", dorinfo("COM0"), "0"},
        {"DOOR.SYS", doorSys("COM10:"), "10"},     // not its fourth character
        {"DOOR.SYS", doorSys("COM2:"), "2"},
        {"DOOR.SYS", doorSys("TELNET"), "0"},
        {"DOOR.SYS", doorSys("COM0:"), "0"},
        {"CALLINFO.BBS", callinfo("COM11"), "11"},
        {"CALLINFO.BBS", callinfo("COM3"), "3"},
        {"INFO.BBS", Lines(9, {{3, "COM2"}}), "2"},
        {"SFDOORS.DAT", Lines(11, {{6, " 3 "}}), "3"},
        {"CHAIN.TXT", Lines(32, {{21, "COM4"}}), "4"},
        {"PCBOARD.SYS", Record({{126, '5'}}), "5"},
        {"PCBOARD.SYS", Record({}), "0"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        Outcome out = ReadIn(folder.Write(c.name, c.bytes));
        ASSERT_FALSE(out.ended) << c.name << ": " << out.end.errorLine;
        // Several rows share a file name, so the start of the contents is printed to tell them
        // apart.
        EXPECT_EQ(out.caller.portText, c.port) << c.name << " " << ::testing::PrintToString(c.bytes.substr(0, 40));
    }
}

// --- DOOR32.SYS ---

std::string Door32(const std::string& commType, const std::string& handle, const std::string& realName,
                   const std::string& alias, const std::string& emulation, const std::string& node = "4") {
    return Lines(11, {{1, commType}, {2, handle}, {3, "38400"}, {4, "Some BBS 2.0"}, {5, "9"}, {6, realName},
                      {7, alias}, {8, "100"}, {9, "25"}, {10, emulation}, {11, node}},
                 "\n");
}

TEST(DropFileDoor32, CommTypeHandleAliasOrRealNameEmulationAndNode) {
    const CommType telnet = CommType::Telnet;
    ExpectFields({
        {"telnet, alias", "DOOR32.SYS", Door32("2", "6", "JANE ROE", "SPEEDY", "1"),
         {"", "Speedy", "38400 Baud", "6", "1", "25", telnet, 6, 4}},
        {"blank alias: real name", "door32.sys", Door32("2", "6", "JANE ROE", "  ", "1"),
         {"", "Jane Roe", "38400 Baud", "6", "1", "25", telnet, 6, 4}},
        {"serial", "DOOR32.SYS", Door32("1", "3", "A", "B", "2"),
         {"", "B", "38400 Baud", "3", "2", "25", CommType::Serial, 3, 4}},
        {"local", "DOOR32.SYS", Door32("0", "0", "A", "B", "1", "12"),
         {"", "B", "38400 Baud", "0", "1", "25", CommType::Local, 0, 12}},
        {"local with no handle", "DOOR32.SYS", Door32(" 0 ", "", "A", "B", "1", "x"),
         {"", "B", "38400 Baud", "0", "1", "25", CommType::Local, -1, 0}},
        {"ASCII", "DOOR32.SYS", Door32("2", "6", "A", "B", "0"), {"", "B", "38400 Baud", "6", "0", "25", telnet, 6, 4}},
        {"RIP as ANSI", "DOOR32.SYS", Door32("2", "6", "A", "B", "3"), {"", "B", "38400 Baud", "6", "1", "25", telnet, 6, 4}},
        {"MaxGfx as ANSI", "DOOR32.SYS", Door32("2", "6", "A", "B", "4"),
         {"", "B", "38400 Baud", "6", "1", "25", telnet, 6, 4}},
        {"unknown emulation: plain text", "DOOR32.SYS", Door32("2", "6", "A", "B", "7"),
         {"", "B", "38400 Baud", "6", "0", "25", telnet, 6, 4}},
        {"extra lines ignored", "DOOR32.SYS", Door32("2", "6", "A", "B", "1") + "more\nlines\n",
         {"", "B", "38400 Baud", "6", "1", "25", telnet, 6, 4}},
    });
}

// Unlike a bad node or emulation, a bad comm type or a missing handle on a serial or telnet call
// leaves no link to play over, so the read must stop. The message quotes the value found, even an
// empty one.
TEST(DropFileDoor32, ShortFileOrALinkTheDoorCannotPlayIsAClearError) {
    struct Case {
        std::string bytes;
        // Joined straight to the path, so it brings its own blank or colon.
        const char* reason;
    };
    const Case cases[] = {
        {Lines(10, {{1, "2"}, {2, "6"}}, "\n"), " ends after 10 lines; 11 expected"},
        {Door32("3", "6", "A", "B", "1"), ": line 1, the comm type \"3\", is not 0, 1 or 2"},
        {Door32("telnet", "6", "A", "B", "1"), ": line 1, the comm type \"telnet\", is not 0, 1 or 2"},
        {Door32("2", "", "A", "B", "1"), ": line 2, the handle \"\", is not a descriptor"},
        {Door32("1", "-4", "A", "B", "1"), ": line 2, the handle \"-4\", is not a descriptor"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.Write("DOOR32.SYS", c.bytes);
        ExpectFatal(path, "Drop file " + path + c.reason);
    }
}

// --- A folder holding the drop file ---

TEST(DropFileFolder, SearchedInOrderWithoutRegardToCase) {
    // Each step takes away the file found before, so the next one in the order is found.
    const std::pair<const char*, std::string> order[] = {
        {"door32.sys", Door32("2", "6", "A", "IN DOOR32", "1")},
        {"Door.Sys", Lines(20, {{10, "IN DOOR SYS"}})},
        {"dorinfo1.def", Lines(12, {{7, "IN"}, {8, "DORINFO"}})},
        {"CHAIN.TXT", Lines(32, {{3, "IN CHAIN"}})},
        {"callinfo.bbs", Lines(29, {{1, "IN CALLINFO"}})},
        {"INFO.BBS", Lines(9, {{1, "IN INFO"}})},
        {"sfdoors.dat", Lines(11, {{2, "IN SFDOORS"}})},
        {"PCBOARD.SYS", Place(Record({}), 85, "IN PCBOARD")},
    };
    // Runs in step with `order`: entry i is the proper-cased name from file i, so the two lists
    // must be changed together.
    const char* const names[] = {"In Door32", "In Door Sys", "In Dorinfo", "In Chain", "In Callinfo",
                                 "In Info", "In Sfdoors", "In Pcboard"};
    ScratchFolder folder;
    folder.Write("DORINFO2.DEF", Lines(12, {{7, "OTHER"}, {8, "NODE"}}));  // node 2's, never taken without -N
    // The whole set is written before the first read, so that each result shows which file was
    // preferred over those still there.
    for (const auto& [name, bytes] : order) folder.Write(name, bytes);
    for (size_t i = 0; i < std::size(order); ++i) {
        // The folder is given with and without a slash at its end, and both must lead to the same
        // path below, with a single slash and the file's name in the case it has on disk.
        for (const std::string& given : {folder.Path(), folder.Path() + "/"}) {
            Outcome out = ReadIn(given);
            ASSERT_FALSE(out.ended) << order[i].first << ": " << out.end.errorLine;
            EXPECT_EQ(out.caller.userName, names[i]) << given;
            EXPECT_EQ(out.caller.dropFilePath, folder.Path() + "/" + order[i].first) << given;
        }
        // Removed only after both spellings were tried; the next round then finds the next file in
        // the order.
        std::filesystem::remove(folder.Path() + "/" + order[i].first);
    }
}

// With node 2 given, dorinfo2.def is taken although DORINFO1.DEF is there too; without a node,
// DORINFO1.DEF is the one.
TEST(DropFileFolder, NodeGivenPicksItsDorinfoAndNeverAnotherNodesDorinfo1) {
    ScratchFolder both;
    both.Write("DORINFO1.DEF", Lines(12, {{7, "NODE"}, {8, "ONE"}}));
    both.Write("dorinfo2.def", Lines(12, {{7, "NODE"}, {8, "TWO"}}));
    TestPlatform platform;
    Outcome two = ReadIn(platform, Given(both.Path(), 2));
    ASSERT_FALSE(two.ended) << two.end.errorLine;
    EXPECT_EQ(two.caller.userName, "Node Two");
    EXPECT_EQ(two.caller.node, 2);
    Outcome one = ReadIn(both.Path());
    ASSERT_FALSE(one.ended) << one.end.errorLine;
    EXPECT_EQ(one.caller.userName, "Node One");

    ScratchFolder onlyOne;
    onlyOne.Write("DORINFO1.DEF", Lines(12, {{7, "NODE"}, {8, "ONE"}}));
    // DORINFO1.DEF belongs to node 1, so for nodes 2 and 3 the folder counts as holding no drop
    // file. Taking it would greet one caller with another's name and time.
    ExpectErrorStop(Given(onlyOne.Path(), 2));
    ExpectErrorStop(Given(onlyOne.Path() + "/", 3));
}

// --- Line ends ---

TEST(DropFileLines, CrCrLfAndLoneLfAllEndALine) {
    // The same nine lines with different ends, all giving the same caller. CR LF counts as one
    // end; read as two, it would put an empty line after each field. A ninth line without an end
    // still counts, and whatever follows it is ignored.
    const std::pair<const char*, std::string> cases[] = {
        {"CR LF", "ONE\r\n2400\r\n3\r\nx\r\nFALSE\r\nx\r\n10\r\nTRUE\r\nx\r\n"},
        {"CR only", "ONE\r2400\r3\rx\rFALSE\rx\r10\rTRUE\rx\r"},
        {"LF only", "ONE\n2400\n3\nx\nFALSE\nx\n10\nTRUE\nx\n"},
        {"mixed", "ONE\r\n2400\n3\rx\r\nFALSE\nx\r10\r\nTRUE\nx"},
        {"last line unended", "ONE\r\n2400\r\n3\r\nx\r\nFALSE\r\nx\r\n10\r\nTRUE\r\nx"},
        {"longer file", "ONE\r\n2400\r\n3\r\nx\r\nFALSE\r\nx\r\n10\r\nTRUE\r\nx\r\nmore\r\n\x1A"},
    };
    ScratchFolder folder;
    for (const auto& [what, bytes] : cases) {
        std::string path = folder.Write("INFO.BBS", bytes);
        Outcome out = ReadIn(path);
        ASSERT_FALSE(out.ended) << what << ": " << out.end.errorLine;
        EXPECT_EQ(out.caller, (CallerInfo{path, "One", "2400", "3", "1", "10"})) << what;
    }
}

TEST(DropFileLines, CrLfCrIsTwoLineEndsWithAnEmptyLineBetween) {
    ScratchFolder folder;
    // Line 2 is empty; line 3 is the port.
    std::string path = folder.Write("INFO.BBS", "ONE\r\n\r7\r\nx\r\nFALSE\r\nx\r\n10\r\nTRUE\r\nx\r\n");
    Outcome out = ReadIn(path);
    ASSERT_FALSE(out.ended) << out.end.errorLine;
    EXPECT_EQ(out.caller, (CallerInfo{path, "One", "", "7", "1", "10"}));
}

// --- Proper case ---

TEST(ProperCase, UpperAfterApostropheBlankHyphenAndFullStopOnly) {
    // A letter is made upper case at the start or after one of the four characters in the test's
    // name, and lower case elsewhere. An underscore, a comma or a digit doesn't begin a new word,
    // so "9LIVES" becomes "9lives".
    const std::pair<const char*, const char*> cases[] = {
        {"mARY-ann o'neil", "Mary-Ann O'Neil"},
        {"a.b.c", "A.B.C"},
        {"JOHN O'BRIEN-SMITH", "John O'Brien-Smith"},
        {"", ""},
        {"x", "X"},
        {"  joe", "  Joe"},
        {"MCDONALD_JR", "Mcdonald_jr"},
        {"ann,lee", "Ann,lee"},
        {"9LIVES cat", "9lives Cat"},
        {"\x81" "BER \x8E" "LSE", "\x81" "ber \x8E" "lse"},  // bytes above 127 keep their case
        {"Unknown", "Unknown"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ProperCase(name), expected) << name;
}

// --- Failures ---

TEST(DropFileErrorStop, MissingOrUnrecognisedFileShowsThePathAsTypedAndExitsOne) {
    ScratchFolder folder;
    std::string doorSys = folder.Write("DOOR.SYS", Lines(20, {}));
    std::string notes = folder.Write("notes.txt", Lines(20, {}));
    // Writing a file below sub/DORINFO1.DEF makes that name a folder, for the row that needs a
    // folder with a drop file's name.
    folder.Write("sub/DORINFO1.DEF/keep", "");
    folder.Write("empty/readme", "");
    // doorSys is a file that would read without trouble, so the rows built on it fail only because
    // of the extra word or the leading blanks: the path is never trimmed or split.
    const std::string cases[] = {
        folder.Path() + "/nothere/Door.Sys",   // no such folder
        folder.Path() + "/DORINFO9.DEF",       // no such file
        notes,                                 // a file whose name matches no layout
        doorSys + " /N",                       // a word after the path belongs to the name
        "  " + doorSys,                        // and so do blanks before it
        "   ",                                 // a blank name is not local mode
        folder.Path() + "/sub/DORINFO1.DEF",   // a folder named like a drop file holding none
        folder.Path() + "/empty",              // a folder holding no drop file
    };
    for (const std::string& dropFile : cases) ExpectErrorStop(Given(dropFile));
}

// Each file is one line or one byte shorter than its layout needs, which pins the exact limit, and
// the empty files show the count starting at 0. A short file must not give a caller with fields
// left blank.
TEST(DropFileFatal, FileEndingBeforeItsLastFieldStopsWithAClearLine) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"DORINFO1.DEF", Lines(11, {}), " ends after 11 lines; 12 expected"},
        {"DOOR.SYS", Lines(19, {}), " ends after 19 lines; 20 expected"},
        {"INFO.BBS", Lines(8, {}), " ends after 8 lines; 9 expected"},
        {"CALLINFO.BBS", Lines(28, {}), " ends after 28 lines; 29 expected"},
        {"SFDOORS.DAT", Lines(10, {}), " ends after 10 lines; 11 expected"},
        {"CHAIN.TXT", Lines(31, {}), " ends after 31 lines; 32 expected"},
        {"CHAIN.TXT", "", " ends after 0 lines; 32 expected"},
        {"PCBOARD.SYS", Record({}, 125), " ends after 125 bytes; 126 expected"},
        {"PCBOARD.SYS", "", " ends after 0 bytes; 126 expected"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.Write(c.name, c.bytes);
        ExpectFatal(path, "Drop file " + path + c.reason);
    }
}

TEST(DropFileFatal, LineRunningPastTheReadLimitStopsInsteadOfGrowing) {
    ScratchFolder folder;
    std::string path = folder.Write("DOOR.SYS", "COM1:\r\n" + std::string(200000, 'A') + "\r\n" + Lines(18, {}));
    ExpectFatal(path, "Drop file " + path + ": line 2 does not end within its first 65536 bytes");
}

TEST(DropFileFatal, LongTailAfterTheLastFieldIsFine) {
    ScratchFolder folder;
    std::string path = folder.Write("DOOR.SYS", Lines(20, {{10, "JO"}}) + std::string(200000, 'A'));
    Outcome out = ReadIn(path);
    ASSERT_FALSE(out.ended) << out.end.errorLine;
    EXPECT_EQ(out.caller.userName, "Jo");
}

// Opening a pipe for reading normally waits until something opens it for writing, so a plain open
// would hang here for good. The read must return at once and treat the pipe as an empty file.
TEST(DropFileFatal, PipeWithoutWriterIsReadAsEmptyInsteadOfHanging) {
    ScratchFolder folder;
    std::string path = folder.Path() + "/DOOR.SYS";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    ExpectFatal(path, "Drop file " + path + " ends after 0 lines; 20 expected");
}

// --- Finding the file by name ---

TEST(DropFileName, ExactNameWinsOverOneThatDiffersInCase) {
    // Needs a file system that tells upper from lower case; on one that doesn't, both writes would
    // reach the same file and the two names couldn't be told apart.
    ScratchFolder folder;
    folder.Write("door.sys", Lines(20, {{10, "lower case"}}));
    folder.Write("DOOR.SYS", Lines(20, {{10, "upper case"}}));
    Outcome lower = ReadIn(folder.Path() + "/door.sys");
    ASSERT_FALSE(lower.ended) << lower.end.errorLine;
    EXPECT_EQ(lower.kind, DropFileKind::DoorSys);
    EXPECT_EQ(lower.caller.userName, "Lower Case");
    EXPECT_EQ(lower.caller.dropFilePath, folder.Path() + "/door.sys");
    EXPECT_EQ(ReadIn(folder.Path() + "/DOOR.SYS").caller.userName, "Upper Case");
}

// The name asked for doesn't exist in that case, so the folder has to be searched for one that
// differs in nothing else.
TEST(DropFileName, CaseOfTheFileNameIsFoundWhenOnlyThatDiffers) {
    ScratchFolder folder;
    folder.Write("Dorinfo1.def", Lines(12, {{7, "SAM"}, {8, "SPADE"}}));
    Outcome out = ReadIn(folder.Path() + "/DORINFO1.DEF");
    ASSERT_FALSE(out.ended) << out.end.errorLine;
    EXPECT_EQ(out.caller.userName, "Sam Spade");
}

// The result is an int, 1 or 0, and odd input such as an empty name or one of 5000 characters is
// simply 0, with no exception.
TEST(FileLookup, FexistCountsFilesOnlyAndNeverFails) {
    ScratchFolder folder;
    folder.Write("pony2.ans", "x");
    folder.Write("Hidden/.file", "x");
    folder.Write("folder.ans/inside", "x");
    const std::pair<std::string, int> cases[] = {
        {folder.Path() + "/pony2.ans", 1},
        {folder.Path() + "/pony2.ANS", 1},  // case-insensitive in the same folder
        {folder.Path() + "/PONY2.ANS", 1},
        {folder.Path() + "/hidden/.file", 0},  // only the last part may differ in case
        {folder.Path() + "/Hidden/.FILE", 1},
        {folder.Path() + "/folder.ans", 0},  // a folder is not a file
        {folder.Path() + "/FOLDER.ANS", 0},
        {folder.Path() + "/pony2.ans/", 0},
        {folder.Path() + "/", 0},
        {folder.Path() + "/nothere/pony2.ans", 0},
        {"", 0},
        {std::string(5000, 'x'), 0},  // longer than any name the system takes
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(FEXIST(name), expected) << name;
    // The second argument receives the name as it is on disk, so that the caller can open the file
    // that was found and not the spelling that was asked for.
    std::string actual;
    ASSERT_TRUE(FileExists(folder.Path() + "/PONY2.Ans", &actual));
    EXPECT_EQ(actual, folder.Path() + "/pony2.ans");
}

// Reads through plain bytes, a missing file and a folder, then the variant that stops at a limit.
// The reasons are the system's own error texts.
TEST(FileLookup, ReadFileBytesReadsWholeFileAndReportsTheReason) {
    ScratchFolder folder;
    std::string bytes;
    std::string reason;
    // The length is given because the literal holds a zero byte, where a string made from a plain
    // literal would end. The zero and the CR LF show that the bytes aren't treated as text.
    std::string content = std::string("a\0b\r\n", 5) + std::string(100000, 'z');
    ASSERT_TRUE(ReadFileBytes(folder.Write("data.bin", content), bytes, reason)) << reason;
    EXPECT_EQ(bytes, content);
    EXPECT_FALSE(ReadFileBytes(folder.Path() + "/missing", bytes, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(ReadFileBytes(folder.Path(), bytes, reason));
    EXPECT_EQ(reason, "Is a directory");
    bool cut = false;
    // With a limit of 4, the first four bytes come back and `cut` reports that more were left.
    ASSERT_TRUE(ReadFileHead(folder.Path() + "/data.bin", 4, bytes, cut, reason));
    EXPECT_EQ(bytes, std::string("a\0b\r", 4));
    EXPECT_TRUE(cut);
    // A limit equal to the file's size is the edge case: the whole file fits, so `cut` must turn
    // false again, although it was true from the call before.
    ASSERT_TRUE(ReadFileHead(folder.Path() + "/data.bin", content.size(), bytes, cut, reason));
    EXPECT_FALSE(cut);
}

}  // namespace
}  // namespace gw
