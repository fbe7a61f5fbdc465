/*
 * Writes small board.cfg files byte by byte and checks what the reader makes of them: the fields
 * of a good file, the one-line fault of a broken one, and the warnings for values that are odd but
 * readable. ReadBoardConfig ends the program on a fault, which the tests catch as ProgramEnded,
 * while LoadBoardConfig returns false and hands back the same text. The warnings and the flow
 * control fault are worked out afterwards from a config that loaded.
 */
#include "ledger/board_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger_fixture.h"

namespace gw {
namespace {

using testing::ScratchFolder;
using testing::WriteBytes;

// One file and the fields it must give. The names are compared byte for byte, so blanks, commas
// and quotes in them have to survive.
struct GoodFile {
    const char* what;
    std::string bytes;
    std::string bbsName;
    std::string sysopName;
    int16_t racesPerDay, linkMode, flowControl, irqLine;
};

TEST(BoardConfig, WellFormedFilesReadEveryField) {
    // The two names take a line each, and the four numbers may be split by commas, blanks or line
    // ends in any mix. In "  7 , -1,\t2\r\n\r\n 3" a comma with blanks around it parts two numbers
    // just once and the empty line is skipped, giving 7, -1, 2 and 3. Races per day has an upper
    // limit of 10 but no lower one, so 11 becomes 10 and -3 stays.
    const GoodFile cases[] = {
        {"one number a line, CR LF", "Gallop BBS\r\nJoe Sysop\r\n5\r\n0\r\n2\r\n0\r\n", "Gallop BBS", "Joe Sysop", 5, 0, 2, 0},
        {"LF line ends", "Gallop BBS\nJoe Sysop\n5\n1\n3\n4\n", "Gallop BBS", "Joe Sysop", 5, 1, 3, 4},
        {"commas on one line", "B\r\nS\r\n5,0,2,0\r\n", "B", "S", 5, 0, 2, 0},
        {"blanks on one line", "B\r\nS\r\n5 0 2 0", "B", "S", 5, 0, 2, 0},
        {"blanks and commas mixed", "B\r\nS\r\n  7 , -1,\t2\r\n\r\n 3\r\n", "B", "S", 7, -1, 2, 3},
        {"races 11 lowered to 10", "B\r\nS\r\n11\r\n0\r\n0\r\n0\r\n", "B", "S", 10, 0, 0, 0},
        {"races 99 lowered to 10", "B\r\nS\r\n99\r\n0\r\n0\r\n0\r\n", "B", "S", 10, 0, 0, 0},
        {"races 10 stays", "B\r\nS\r\n10\r\n0\r\n0\r\n0\r\n", "B", "S", 10, 0, 0, 0},
        {"races 0 and negative kept", "B\r\nS\r\n-3 0 0 0\r\n", "B", "S", -3, 0, 0, 0},
        {"sixteen-bit limits", "B\r\nS\r\n-32768 32767 +2 007\r\n", "B", "S", -32768, 32767, 2, 7},
        {"name with comma and leading blanks", "  Joe's, \"Place\"  \r\n, sysop\r\n5 0 2 0\r\n",
         "  Joe's, \"Place\"  ", ", sysop", 5, 0, 2, 0},
        {"empty line 1", "\r\nJoe\r\n5 0 2 0\r\n", "", "Joe", 5, 0, 2, 0},
        {"empty line 2", "Board\r\n\r\n5 0 2 0\r\n", "Board", "", 5, 0, 2, 0},
        {"DOS end-of-file mark", "B\r\nS\r\n5\r\n0\r\n2\r\n0\x1A", "B", "S", 5, 0, 2, 0},
        {"text after the four numbers ignored", "B\r\nS\r\n5 0 2 0\r\nnotes here\r\n", "B", "S", 5, 0, 2, 0},
    };
    for (const GoodFile& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        WriteBytes(FileIn(folder, "board.cfg"), c.bytes);
        TestPlatform platform;
        BoardConfig config = ReadBoardConfig(platform, FileIn(folder, "board.cfg"));
        EXPECT_EQ(config.bbsName, c.bbsName);
        EXPECT_EQ(config.sysopName, c.sysopName);
        EXPECT_EQ(config.racesPerDay, c.racesPerDay);
        EXPECT_EQ(config.linkMode, c.linkMode);
        EXPECT_EQ(config.flowControl, c.flowControl);
        EXPECT_EQ(config.irqLine, c.irqLine);
    }
}

// The name is cut to 255 characters, but the rest of its line must still be read past. Otherwise
// the left-over N's would be taken for the sysop's name and shift every field after it.
TEST(BoardConfig, OverlongBoardNameIsCutInsteadOfGrowingWithoutBound) {
    ScratchFolder folder;
    WriteBytes(FileIn(folder, "board.cfg"), std::string(100000, 'N') + "\r\nS\r\n5 0 2 0\r\n");
    TestPlatform platform;
    BoardConfig config = ReadBoardConfig(platform, FileIn(folder, "board.cfg"));
    EXPECT_EQ(config.bbsName, std::string(255, 'N'));
    EXPECT_EQ(config.sysopName, "S");
    EXPECT_EQ(config.racesPerDay, 5);
}

// One broken file and a piece of the error line it must cause. Where a number is absent the phrase
// is the name of the first field not found.
struct BadFile {
    const char* what;
    std::string bytes;  // empty path marker: "<missing>" writes no file
    std::string expectedPhrase;
};

TEST(BoardConfig, BrokenFilesStopWithOneLineNamingTheFileAndTheFault) {
    const BadFile cases[] = {
        {"missing file", "<missing>", "cannot be read"},
        {"empty file", "", "empty"},
        {"only the board name", "Board\r\n", "sysop"},
        {"names but no numbers", "Board\r\nSysop\r\n", "races per day"},
        {"three numbers", "Board\r\nSysop\r\n5\r\n0\r\n2\r\n", "IRQ line"},
        {"text for a number", "Board\r\nSysop\r\n5\r\nfossil\r\n2\r\n0\r\n", "link mode \"fossil\" is not a whole number"},
        {"number with a fraction", "Board\r\nSysop\r\n5.5 0 2 0\r\n", "races per day \"5.5\" is not a whole number"},
        {"digits then letters", "Board\r\nSysop\r\n5 0 2x 0\r\n", "flow control \"2x\" is not a whole number"},
        {"a lone sign", "Board\r\nSysop\r\n5 0 2 -\r\n", "IRQ line \"-\" is not a whole number"},
        {"above 32767", "Board\r\nSysop\r\n32768 0 2 0\r\n", "races per day \"32768\" is outside -32768 to 32767"},
        {"below -32768", "Board\r\nSysop\r\n5 -32769 2 0\r\n", "link mode \"-32769\" is outside"},
        {"huge number", "Board\r\nSysop\r\n5 0 99999999999999999999 0\r\n", "is outside"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = FileIn(folder, "board.cfg");
        // A file that is not there and a file of no bytes are different faults, so the empty
        // string cannot stand for both.
        if (c.bytes != "<missing>") WriteBytes(path, c.bytes);
        TestPlatform platform;
        try {
            ReadBoardConfig(platform, path);
            ADD_FAILURE() << "read without stopping";
        } catch (const ProgramEnded& end) {
            EXPECT_NE(end.exitCode, 0);
            // rfind from position 0 can match only at the start, so this asks that the line begins
            // with the path.
            EXPECT_EQ(end.errorLine.rfind(path + ": ", 0), 0u) << end.errorLine;
            EXPECT_NE(end.errorLine.find(c.expectedPhrase), std::string::npos) << end.errorLine;
            EXPECT_EQ(end.errorLine.find('\n'), std::string::npos);
        }
        // The fault goes into the error line alone; nothing may have been sent to the caller by
        // then.
        EXPECT_TRUE(platform.sent.empty());
    }
}

TEST(BoardConfig, BadNumberIsQuotedWithoutControlBytesAndCut) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "board.cfg");
    // The bad number is 44 bytes long and begins with an escape sequence that would clear a
    // terminal's screen. In the error line the escape byte becomes "?", and the quote stops after
    // 20 characters, "?[2J" and sixteen x's, with "..." to show the cut.
    WriteBytes(path, "B\r\nS\r\n\x1B[2J" + std::string(40, 'x') + " 0 0 0\r\n");
    TestPlatform platform;
    try {
        ReadBoardConfig(platform, path);
        ADD_FAILURE() << "read without stopping";
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.errorLine.find('\x1B'), std::string::npos) << end.errorLine;
        EXPECT_NE(end.errorLine.find("\"?[2Jxxxxxxxxxxxxxxxx...\""), std::string::npos) << end.errorLine;
    }
}

// Odd values a call runs with are said, never silently taken or refused on their own.
TEST(BoardConfig, OddRacesPerDayAndFlowControlAreWarnedOfWithTheLineTheyAreOn) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> warnings;
        std::string fault;  // FlowControlFault, after "<path>: "
    };
    const Case cases[] = {
        {"usual values", "B\r\nS\r\n5\r\n0\r\n2\r\n0\r\n", {}, ""},
        {"one race and flow control 3", "B\r\nS\r\n1 0 3 0\r\n", {}, ""},
        {"no races", "B\r\nS\r\n0 0 0 0\r\n", {"races per day is 0: a player gets no race on any new day"}, ""},
        {"negative races", "B\r\nS\r\n-3 0 0 0\r\n", {"races per day is -3: a player gets no race on any new day"}, ""},
        {"flow control 9, one number a line", "B\r\nS\r\n5\r\n0\r\n9\r\n0\r\n",
         {"the flow control 9 on line 5 is not 0-3: a call that drives a serial device stops"},
         "line 5: the flow control 9 is not 0 (none), 1 (XON/XOFF), 2 (RTS/CTS) or 3 (both), and the call "
         "drives a serial device"},
        {"flow control -1 on the numbers' line", "B\nS\n5 0 -1 0\n",
         {"the flow control -1 on line 3 is not 0-3: a call that drives a serial device stops"},
         "line 3: the flow control -1 is not"},
        {"blank lines and lone CRs before it", "B\rS\r\n\r\n5\r0,\n\n 4 0",
         {"the flow control 4 on line 7 is not 0-3: a call that drives a serial device stops"}, "line 7: "},
        {"both", "B\r\nS\r\n0 1 7 0\r\n",
         {"races per day is 0: a player gets no race on any new day",
          "the flow control 7 on line 3 is not 0-3: a call that drives a serial device stops"},
         "line 3: the flow control 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = FileIn(folder, "board.cfg");
        WriteBytes(path, c.bytes);
        BoardConfig config;
        std::string fault;
        // Odd values are no reason to fail the load, which is why a false here ends the test.
        ASSERT_TRUE(LoadBoardConfig(path, config, fault)) << fault;
        // The whole list is compared, so the races warning has to come before the one on flow
        // control.
        EXPECT_EQ(BoardConfigWarnings(config), c.warnings);
        const std::string flowFault = FlowControlFault(config);
        if (c.fault.empty()) {
            EXPECT_EQ(flowFault, "");
        } else {
            // Only the start is compared, so a row may give just as much of the fault as it cares
            // about.
            EXPECT_EQ(flowFault.rfind(path + ": " + c.fault, 0), 0u) << flowFault;
        }
    }
}

// Both ways of reading must word a fault alike, path included, so that a caller of either one sees
// the same line.
TEST(BoardConfig, LoadSaysTheFaultThatReadStopsWith) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "board.cfg");
    WriteBytes(path, "Board\r\nSysop\r\n5 fossil 2 0\r\n");
    BoardConfig config;
    std::string fault;
    EXPECT_FALSE(LoadBoardConfig(path, config, fault));
    EXPECT_EQ(fault, path + ": the link mode \"fossil\" is not a whole number");
    TestPlatform platform;
    try {
        ReadBoardConfig(platform, path);
        ADD_FAILURE() << "read without stopping";
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.errorLine, fault);
    }
}

}  // namespace
}  // namespace gw
