#include "door/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/double/test_platform.h"
#include "platform/files.h"
#include "support/scratch_folder.h"

namespace gw {

void PrintTo(const CallerInfo& c, std::ostream* os) {
    *os << "{path \"" << c.dropFilePath << "\", name \"" << c.userName << "\", baud \"" << c.baudText
        << "\", port \"" << c.portText << "\", graphics \"" << c.graphicsText << "\", minutes \""
        << c.minutesText << "\"}";
}

namespace {

using testing::ScratchFolder;

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    return text;
}

// A text drop file of `count` lines: the given line numbers hold their values,
// every other line a filler that no field should ever pick up.
std::string Lines(int count, const std::map<int, std::string>& values, const std::string& end = "\r\n") {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        auto found = values.find(n);
        text += (found != values.end() ? found->second : "filler") + end;
    }
    return text;
}

// A PCBOARD record of 128 blanks with the given 1-based bytes set.
std::string Record(const std::map<int, char>& bytes, size_t size = 128) {
    std::string record(size, ' ');
    for (const auto& [position, value] : bytes) record[static_cast<size_t>(position - 1)] = value;
    return record;
}

std::string Place(std::string record, int position, const std::string& text) {
    record.replace(static_cast<size_t>(position - 1), text.size(), text);
    return record;
}

struct Outcome {
    CallerInfo caller;
    DropFileKind kind = DropFileKind::NoMatch;
    bool ended = false;
    ProgramEnded end{};
};

Outcome ReadIn(TestPlatform& platform, const std::string& commandLine) {
    Outcome out;
    try {
        out.caller = ReadDropFile(platform, commandLine, &out.kind);
    } catch (const ProgramEnded& e) {
        out.ended = true;
        out.end = e;
    }
    return out;
}

Outcome ReadIn(const std::string& commandLine) {
    TestPlatform platform;
    return ReadIn(platform, commandLine);
}

// The read must end through the fatal-error path with exactly this line, and
// nothing on the console.
void ExpectFatal(const std::string& path, const std::string& line) {
    TestPlatform platform;
    Outcome out = ReadIn(platform, path);
    ASSERT_TRUE(out.ended) << path;
    EXPECT_NE(out.end.exitCode, 0) << path;
    EXPECT_EQ(out.end.errorLine, line);
    EXPECT_TRUE(platform.consoleLines.empty()) << path;
}

// --- Local mode ---

TEST(DropFileLocalMode, EmptyOrBlankCommandLineGivesTheLocalDefaults) {
    for (const char* commandLine : {"", "   "}) {
        Outcome out = ReadIn(commandLine);
        ASSERT_FALSE(out.ended) << '"' << commandLine << '"';
        EXPECT_EQ(out.kind, DropFileKind::NoneGiven);
        EXPECT_EQ(out.caller, (CallerInfo{"No file Name", "Unknown", "0 BAUD,N,8,1", "0", "2", "180"}));
    }
}

// --- Choosing the layout ---

TEST(DropFileKindOf, LaterTestsOverrideEarlierOnesInTableOrder) {
    const std::pair<const char*, DropFileKind> cases[] = {
        {"C:\\BBS\\DORINFO1.DEF", DropFileKind::Dorinfo},
        {"/BBS/NODE1/DOOR.SYS", DropFileKind::DoorSys},
        {"C:\\BBS\\INFO.BBS", DropFileKind::InfoBbs},
        {"INFO.BBS", DropFileKind::InfoBbs},
        {"C:\\BBS\\CALLINFO.BBS", DropFileKind::Callinfo},  // also ends in INFO.BBS
        {"C:\\SF\\SFDOORS.DAT", DropFileKind::SfDat},
        {"C:\\DATA.DAT\\SF", DropFileKind::SfDat},  // the two parts may stand anywhere
        {"C:\\SF\\CHAIN.TXT.DAT", DropFileKind::ChainTxt},
        {"C:\\SF\\PCBOARD.DAT", DropFileKind::Pcboard},
        {"C:\\DORINFO\\DOOR.SYS", DropFileKind::DoorSys},
        {"/BBS/PCBOARD.SYS", DropFileKind::Pcboard},
        {"/BBS/INFO.BBS.OLD", DropFileKind::NoMatch},  // INFO.BBS only counts at the end
        {"/BBS/DATA.DAT", DropFileKind::NoMatch},
        {"/BBS/DOOR.SYS /N", DropFileKind::DoorSys},
        {"door.sys", DropFileKind::NoMatch},  // the test runs on upper-cased text
        {"", DropFileKind::NoMatch},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(DropFileKindOf(path), kind) << path;
}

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
    const std::string dir = std::string(GW_SOURCE_DIR) + "/assets/dropfiles/";
    struct Case {
        const char* file;
        DropFileKind kind;
        CallerInfo expected;  // without the path
    };
    const Case cases[] = {
        {"DORINFO1.DEF", DropFileKind::Dorinfo, {"", "John Smith", "2400 BAUD,N,8,1", "2", "1", "45"}},
        {"DOOR.SYS", DropFileKind::DoorSys, {"", "Mary-Ann O'Neil", "19200 Baud", "1", "1", "45"}},
        {"INFO.BBS", DropFileKind::InfoBbs, {"", "Pete Van Dyke", "2400", "2", "1", "60"}},
        {"CALLINFO.BBS", DropFileKind::Callinfo, {"", "Alice Jones", "2400 Baud", "1", "1", "50"}},
        {"SFDOORS.DAT", DropFileKind::SfDat, {"", "Bob O'Brien-Smith", "9600 Baud", "1", "1", "40"}},
        {"CHAIN.TXT", DropFileKind::ChainTxt, {"", "Carol Diaz", "14400", "2", "1", " 45"}},
        {"PCBOARD.SYS", DropFileKind::Pcboard, {"", "Dave Kowalski", "2400", "1", "1", "55"}},
    };
    for (const Case& c : cases) {
        Outcome out = ReadIn(dir + c.file);
        ASSERT_FALSE(out.ended) << c.file << ": " << out.end.errorLine;
        EXPECT_EQ(out.kind, c.kind) << c.file;
        CallerInfo expected = c.expected;
        expected.dropFilePath = Upper(dir + c.file);
        EXPECT_EQ(out.caller, expected) << c.file;
    }
}

// --- The fields of each text layout ---

struct FieldCase {
    const char* what;
    const char* name;
    std::string bytes;
    CallerInfo expected;  // without the path
};

void ExpectFields(const std::vector<FieldCase>& cases) {
    ScratchFolder folder;
    for (const FieldCase& c : cases) {
        std::string path = folder.Write(c.name, c.bytes);
        Outcome out = ReadIn(path);
        ASSERT_FALSE(out.ended) << c.what << ": " << out.end.errorLine;
        CallerInfo expected = c.expected;
        expected.dropFilePath = Upper(path);
        EXPECT_EQ(out.caller, expected) << c.what;
    }
}

TEST(DropFileFields, DorinfoTakesPortFromTheLastCharacterSoCom0MeansLocal) {
    auto dorinfo = [](const std::string& port, const std::string& graphics) {
        return Lines(12, {{4, port}, {5, "14400 BAUD,N,8,1"}, {7, "JOHN"}, {8, "SMITH"}, {10, graphics}, {12, "33"}});
    };
    ExpectFields({
        {"COM2", "DORINFO1.DEF", dorinfo("COM2", "1"), {"", "John Smith", "14400 BAUD,N,8,1", "2", "1", "33"}},
        {"COM0", "DORINFO1.DEF", dorinfo("COM0", "0"), {"", "John Smith", "14400 BAUD,N,8,1", "0", "0", "33"}},
        {"empty port line", "DORINFO1.DEF", dorinfo("", ""), {"", "John Smith", "14400 BAUD,N,8,1", "", "", "33"}},
        {"blanks kept", "DORINFO2.DEF", Lines(12, {{4, "COM1"}, {5, " 2400 BAUD "}, {7, " ann"}, {8, "lee "}, {12, " 9"}}),
         {"", " Ann Lee ", " 2400 BAUD ", "1", "filler", " 9"}},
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
        {"port line too short", "DOOR.SYS", doorSys("COM", "GR"), {"", "John Smith", "38400 Baud", "", "1", "55"}},
    });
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
        EXPECT_EQ(out.caller, (CallerInfo{Upper(path), "Wally West", "2400", "2", "1", minutes})) << seconds;
    }
}

TEST(DropFileFields, PcboardTakesMinutesFromByte110Only) {
    std::string base = Place(Place(Record({{12, 'Y'}, {126, '2'}}), 19, "9600 "), 85, "JOHN SMITH");
    auto with = [&](std::map<int, char> bytes, std::string record) {
        for (const auto& [position, value] : bytes) record[static_cast<size_t>(position - 1)] = value;
        return record;
    };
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

// --- Line ends ---

TEST(DropFileLines, CrCrLfAndLoneLfAllEndALine) {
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
        EXPECT_EQ(out.caller, (CallerInfo{Upper(path), "One", "2400", "3", "1", "10"})) << what;
    }
}

TEST(DropFileLines, CrLfCrIsTwoLineEndsWithAnEmptyLineBetween) {
    ScratchFolder folder;
    // Line 2 is empty; line 3 is the port.
    std::string path = folder.Write("INFO.BBS", "ONE\r\n\r7\r\nx\r\nFALSE\r\nx\r\n10\r\nTRUE\r\nx\r\n");
    Outcome out = ReadIn(path);
    ASSERT_FALSE(out.ended) << out.end.errorLine;
    EXPECT_EQ(out.caller, (CallerInfo{Upper(path), "One", "", "7", "1", "10"}));
}

// --- Proper case ---

TEST(ProperCase, UpperAfterApostropheBlankHyphenAndFullStopOnly) {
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

TEST(DropFileErrorStop, MissingOrUnrecognisedFileWritesTheErrorLineAndExitsZero) {
    ScratchFolder folder;
    std::string doorSys = folder.Write("DOOR.SYS", Lines(20, {}));
    std::string notes = folder.Write("notes.txt", Lines(20, {}));
    folder.Write("sub/DORINFO1.DEF/keep", "");
    const std::string cases[] = {
        folder.Path() + "/nothere/DOOR.SYS",   // no such folder
        folder.Path() + "/DORINFO9.DEF",       // no such file
        notes,                                 // a file whose name matches no layout
        doorSys + " /N",                       // a word after the path belongs to the name
        folder.Path() + "/sub/DORINFO1.DEF",   // a folder is not a file
    };
    for (const std::string& commandLine : cases) {
        TestPlatform platform;
        Outcome out = ReadIn(platform, "  " + commandLine);
        ASSERT_TRUE(out.ended) << commandLine;
        EXPECT_EQ(out.end.exitCode, 0) << commandLine;
        EXPECT_EQ(out.end.errorLine, "") << commandLine;
        EXPECT_EQ(platform.consoleLines,
                  (std::vector<std::string>{"", "ERROR: " + Upper(commandLine) + " not found or BBS type not recognized"}));
        EXPECT_EQ(platform.sent, "") << commandLine;
        EXPECT_FALSE(platform.linkOpen) << commandLine;
    }
}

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

TEST(DropFileFatal, PipeWithoutWriterIsReadAsEmptyInsteadOfHanging) {
    ScratchFolder folder;
    std::string path = folder.Path() + "/DOOR.SYS";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    ExpectFatal(path, "Drop file " + path + " ends after 0 lines; 20 expected");
}

// --- Finding the file by name ---

TEST(DropFileName, KindFromUpperCasedTextButFileOpenedByTheNameAsGiven) {
    ScratchFolder folder;
    // Two files that differ only in case: the exact name wins.
    folder.Write("door.sys", Lines(20, {{10, "lower case"}}));
    folder.Write("DOOR.SYS", Lines(20, {{10, "upper case"}}));
    Outcome lower = ReadIn(folder.Path() + "/door.sys");
    ASSERT_FALSE(lower.ended) << lower.end.errorLine;
    EXPECT_EQ(lower.kind, DropFileKind::DoorSys);
    EXPECT_EQ(lower.caller.userName, "Lower Case");
    EXPECT_EQ(lower.caller.dropFilePath, Upper(folder.Path()) + "/DOOR.SYS");
    EXPECT_EQ(ReadIn(folder.Path() + "/DOOR.SYS").caller.userName, "Upper Case");
}

TEST(DropFileName, CaseOfTheFileNameIsFoundWhenOnlyThatDiffers) {
    ScratchFolder folder;
    folder.Write("Dorinfo1.def", Lines(12, {{7, "SAM"}, {8, "SPADE"}}));
    Outcome out = ReadIn(folder.Path() + "/DORINFO1.DEF");
    ASSERT_FALSE(out.ended) << out.end.errorLine;
    EXPECT_EQ(out.caller.userName, "Sam Spade");
}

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
    std::string actual;
    ASSERT_TRUE(FileExists(folder.Path() + "/PONY2.Ans", &actual));
    EXPECT_EQ(actual, folder.Path() + "/pony2.ans");
}

TEST(FileLookup, ReadFileBytesReadsWholeFileAndReportsTheReason) {
    ScratchFolder folder;
    std::string bytes;
    std::string reason;
    std::string content = std::string("a\0b\r\n", 5) + std::string(100000, 'z');
    ASSERT_TRUE(ReadFileBytes(folder.Write("data.bin", content), bytes, reason)) << reason;
    EXPECT_EQ(bytes, content);
    EXPECT_FALSE(ReadFileBytes(folder.Path() + "/missing", bytes, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(ReadFileBytes(folder.Path(), bytes, reason));
    EXPECT_EQ(reason, "Is a directory");
    bool cut = false;
    ASSERT_TRUE(ReadFileHead(folder.Path() + "/data.bin", 4, bytes, cut, reason));
    EXPECT_EQ(bytes, std::string("a\0b\r", 4));
    EXPECT_TRUE(cut);
    ASSERT_TRUE(ReadFileHead(folder.Path() + "/data.bin", content.size(), bytes, cut, reason));
    EXPECT_FALSE(cut);
}

}  // namespace
}  // namespace gw
