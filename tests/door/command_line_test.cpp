/*
 * Hands lists of words to ParseCommandLine and checks the CommandLine that comes back: its action,
 * its text and its launch options. Tables of rows drive most tests. Rows that should start a run
 * go through ExpectOptions, which compares the options with an Expected, while help, version,
 * init, check and usage results are checked in loops of their own. A usage error has to be a
 * single line starting with the program's name. The rows share no state, so one can be added or
 * moved without touching its neighbours.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gw {
namespace {

using Words = std::vector<std::string>;

// What a run's options should come out as; only the fields a case names are compared.
struct Expected {
    // The defaults are themselves expectations: ExpectOptions compares the whole struct, so a
    // field that a row leaves out must come back from the parser with the value given here. A
    // changed parser default has to be changed here too.
    std::string dropFile = "";
    // 0 stands for no node given; it can't clash with a real node, because the parser refuses 0 as
    // a node number.
    int node = 0;
    bool local = false;
    bool console = false;
    bool noConsole = false;
    std::string logPath = "";
    std::string callerName = "";
    bool askName = false;
    int minutes = 60;
    // 0 is what --ascii gives, 1 is --ansi and also the default, 2 is --avatar.
    int graphics = 1;
    TelnetChoice telnet = TelnetChoice::Auto;
    CharsetChoice charset = CharsetChoice::Cp437;
};

// The tables fill Expected with designated initialisers, which C++ accepts only in the order the
// fields are declared, so moving a field in Expected breaks the rows that name it.
struct RunCase {
    Words words;
    Expected expected;
};

// Parses the words once and compares the result field by field. The trace puts the words into each
// failure message, since the line numbers reported inside this helper are the same for every row.
void ExpectOptions(const Words& words, const Expected& want) {
    SCOPED_TRACE(::testing::PrintToString(words));
    CommandLine line = ParseCommandLine(words);
    // An ASSERT returns from this helper only, so a row that fails to parse skips its own
    // comparisons and the caller's loop goes on with the next row.
    ASSERT_EQ(line.action, CommandAction::Run) << line.text;
    const LaunchOptions& got = line.launch;
    EXPECT_EQ(got.dropFile, want.dropFile);
    EXPECT_EQ(got.node, want.node);
    // NodeGiven has to agree with the number: true for node 2, false when the node stayed 0.
    EXPECT_EQ(got.NodeGiven(), want.node != 0);
    EXPECT_EQ(got.local, want.local);
    EXPECT_EQ(got.console, want.console);
    EXPECT_EQ(got.noConsole, want.noConsole);
    EXPECT_EQ(got.logPath, want.logPath);
    EXPECT_EQ(got.callerName, want.callerName);
    EXPECT_EQ(got.askName, want.askName);
    // callerMode has no column of its own in the tables. It is worked out here: on when a name was
    // given or is to be asked for, off otherwise.
    EXPECT_EQ(got.callerMode, !want.callerName.empty() || want.askName);
    EXPECT_EQ(got.minutes, want.minutes);
    EXPECT_EQ(got.graphics, want.graphics);
    EXPECT_EQ(got.line.telnet, want.telnet);
    EXPECT_EQ(got.line.charset, want.charset);
}

// The path and the node may each come as a bare word or as an option, and the option's value may
// be a separate word, follow "=" or be joined to the letter. Giving the node both ways is accepted
// when the numbers agree, as with "5" and "-N 5"; the usage test below holds the row where 2 and 3
// differ. Leading zeros don't make the number octal: "007" is 7.
TEST(CommandLine, BoardsWaysOfPassingTheDropFileAndNodeAllArriveAsOnePathAndANode) {
    const RunCase cases[] = {
        {{}, {}},  // local mode
        {{"/bbs/node2/DOOR.SYS"}, {.dropFile = "/bbs/node2/DOOR.SYS"}},
        {{"/bbs/node2/DOOR.SYS", "2"}, {.dropFile = "/bbs/node2/DOOR.SYS", .node = 2}},
        {{"-D", "/bbs/DOOR.SYS", "-N", "3"}, {.dropFile = "/bbs/DOOR.SYS", .node = 3}},
        {{"--dropfile=/bbs/DOOR.SYS", "--node=3"}, {.dropFile = "/bbs/DOOR.SYS", .node = 3}},
        {{"-D/bbs/DOOR.SYS", "-N3"}, {.dropFile = "/bbs/DOOR.SYS", .node = 3}},
        {{"-D", "/bbs/DOOR.SYS", "4"}, {.dropFile = "/bbs/DOOR.SYS", .node = 4}},
        {{"-N", "4", "/bbs/node4/"}, {.dropFile = "/bbs/node4/", .node = 4}},
        {{"/bbs/node5", "5", "-N", "5"}, {.dropFile = "/bbs/node5", .node = 5}},
        {{"/bbs/DOOR.SYS", "007"}, {.dropFile = "/bbs/DOOR.SYS", .node = 7}},
        {{"/bbs/DOOR.SYS", "--local"}, {.dropFile = "/bbs/DOOR.SYS", .local = true}},
        // A path with blanks is one argument, never split or joined.
        {{"/bbs/my board/DOOR.SYS"}, {.dropFile = "/bbs/my board/DOOR.SYS"}},
        // Only a digits word after the path is a node: a lone digits word is a path.
        {{"2"}, {.dropFile = "2"}},
        // After "--" a word that looks like an option is the path.
        {{"--", "-odd-name.sys"}, {.dropFile = "-odd-name.sys"}},
        {{"-"}, {.dropFile = "-"}},
    };
    for (const RunCase& c : cases) ExpectOptions(c.words, c.expected);
}

// Where two options set the same choice, the later one wins: --avatar then --ansi gives graphics
// 1, --telnet then --no-telnet gives Off, and --utf8 then --charset=cp437 gives Cp437. The pair
// --console and --no-console is different and is refused in the usage test.
TEST(CommandLine, LineLogAndCallerOptionsFillTheLaunchOptions) {
    const RunCase cases[] = {
        {{"--no-console", "--log", "-", "D.SYS"}, {.dropFile = "D.SYS", .noConsole = true, .logPath = "-"}},
        {{"--console", "DOOR32.SYS"}, {.dropFile = "DOOR32.SYS", .console = true}},
        {{"--log=/var/log/gw.log", "DOOR.SYS"}, {.dropFile = "DOOR.SYS", .logPath = "/var/log/gw.log"}},
        {{"--name", "Robin Goodfellow"}, {.callerName = "Robin Goodfellow"}},
        {{"--name=robin", "--minutes", "30", "--ascii"}, {.callerName = "robin", .minutes = 30, .graphics = 0}},
        {{"--ask-name", "--avatar", "--minutes=1440"}, {.askName = true, .minutes = 1440, .graphics = 2}},
        {{"--ask-name", "--avatar", "--ansi"}, {.askName = true, .graphics = 1}},
        {{"--telnet", "D.SYS"}, {.dropFile = "D.SYS", .telnet = TelnetChoice::On}},
        {{"--telnet", "--no-telnet", "D.SYS"}, {.dropFile = "D.SYS", .telnet = TelnetChoice::Off}},
        {{"--utf8", "--ask-name"}, {.askName = true, .charset = CharsetChoice::Utf8}},
        {{"--charset", "detect", "D.SYS"}, {.dropFile = "D.SYS", .charset = CharsetChoice::Detect}},
        {{"--utf8", "--charset=cp437", "D.SYS"}, {.dropFile = "D.SYS", .charset = CharsetChoice::Cp437}},
        {{"--name", "--ask-name"}, {.callerName = "--ask-name"}},  // a value is taken whole
        // Local mode asked for by name: the sysop's word, with any other option beside it.
        {{"--local"}, {.local = true}},
        {{"--local", "--log", "x", "-N", "2"}, {.node = 2, .local = true, .logPath = "x"}},
        {{"--local", "--no-console"}, {.local = true, .noConsole = true}},
        {{"--local", "--console"}, {.local = true, .console = true}},
    };
    for (const RunCase& c : cases) ExpectOptions(c.words, c.expected);
}

// These actions end the reading at once or stand alone. In "-hx" the h is met first and gives help
// before the unknown x is looked at, whereas "-xh" in the usage test fails on x. In the same way
// --version wins over a --bogus after it.
TEST(CommandLine, HelpVersionAndInitAreActionsOfTheirOwn) {
    struct ActionCase {
        Words words;
        CommandAction action;
        // What the caller is to use with the action: the usage text for help, the version string
        // for version, and the folder to make for init.
        std::string text;
    };
    const ActionCase cases[] = {
        {{"-h"}, CommandAction::Help, UsageText()},
        {{"--help"}, CommandAction::Help, UsageText()},
        {{"/bbs/DOOR.SYS", "--help"}, CommandAction::Help, UsageText()},
        {{"-hx"}, CommandAction::Help, UsageText()},  // options are taken in order, as getopt does
        {{"-V"}, CommandAction::Version, "Gallopwinds v1.03"},
        {{"--version", "--bogus"}, CommandAction::Version, "Gallopwinds v1.03"},  // taken in order
        {{"--init", "/bbs/doors/gallopwinds"}, CommandAction::Init, "/bbs/doors/gallopwinds"},
        {{"--init=here"}, CommandAction::Init, "here"},
    };
    for (const ActionCase& c : cases) {
        CommandLine line = ParseCommandLine(c.words);
        EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.words);
        EXPECT_EQ(line.text, c.text) << ::testing::PrintToString(c.words);
    }
}

// One row for each way the words can be refused. Number ranges are tried just outside their ends,
// 0 and 65536 for the node, 0 and 1441 for the minutes, and the long name has 26 characters where
// 25 are allowed. "-N -2" shows that the word after an option is taken as its value even when it
// starts with a hyphen, so the complaint is about the range and not about an unknown option.
TEST(CommandLine, WrongOptionsValuesAndLeftOverWordsAreOneUsageLineNamingTheFault) {
    struct UsageCase {
        Words words;
        // Only a part of the message is held here, so the rest of the wording can change without
        // touching the table.
        std::string named;  // the line must contain this
    };
    const UsageCase cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"-xh"}, "unknown option -x"},
        {{"--nod", "2"}, "unknown option --nod"},
        {{"-N"}, "-N needs a value"},
        {{"DOOR.SYS", "--node"}, "--node needs a value"},
        {{"--log"}, "--log needs a value"},
        {{"--log="}, "--log needs a path"},
        {{"--local=yes"}, "--local takes no value"},
        {{"-N", "0"}, "1 to 65535"},
        {{"-N", "65536"}, "1 to 65535"},
        {{"-N", "-2"}, "1 to 65535"},
        {{"-N", "2x"}, "1 to 65535"},
        {{"-N", " 2"}, "1 to 65535"},
        {{"DOOR.SYS", "0"}, "1 to 65535"},
        {{"DOOR.SYS", "2", "-N", "3"}, "node twice"},
        {{"DOOR.SYS", "/N"}, "unexpected word '/N'"},
        {{"C:\\BBS\\DOOR.SYS", "/N"}, "unexpected word '/N'"},
        {{"DOOR.SYS", "2", "3"}, "unexpected word '3'"},
        {{"-D", "A.SYS", "B.SYS"}, "drop file is given twice"},
        {{"-D", "A.SYS", "-D", "A.SYS"}, "drop file is given twice"},
        {{""}, "path is empty"},
        {{"--minutes", "0", "--ask-name"}, "1 to 1440"},
        {{"--minutes", "1441", "--ask-name"}, "1 to 1440"},
        {{"--name", ""}, "--name takes 1 to 25"},
        {{"--name", "   "}, "--name takes 1 to 25"},
        {{"--name", "A Name Far Too Long For Us"}, "--name takes 1 to 25"},
        {{"--name", "Evil\x1B[2J"}, "--name takes 1 to 25"},
        {{"--name", "Zo\xC3\xAB"}, "--name takes 1 to 25"},
        {{"--charset", "latin1"}, "cp437, utf8 or detect"},
        {{"--name", "Robin", "--ask-name"}, "cannot both"},
        {{"--name", "Robin", "DOOR.SYS"}, "take no drop file"},
        {{"--ask-name", "-D", "DOOR.SYS"}, "take no drop file"},
        {{"--ask-name", "--local"}, "never get sysop keys"},
        {{"--minutes", "30"}, "--minutes needs --name or --ask-name"},
        {{"DOOR.SYS", "--ascii"}, "--ascii needs --name or --ask-name"},
        {{"--init", "here", "--local"}, "--init takes no other"},
        {{"--init", "here", "there"}, "--init takes no other"},
        {{"--init"}, "--init needs a value"},
        {{"--console", "--no-console", "DOOR32.SYS"}, "--console and --no-console cannot both"},
        {{"--console", "--name", "Robin"}, "take no --console"},
        {{"--ask-name", "--console"}, "take no --console"},
        // What `-D %f` gives when the board's %f comes out empty, as an empty word or none.
        {{"-D", ""}, "-D needs a value"},
        {{"-N", "2", "-D"}, "-D needs a value"},
        {{"--dropfile="}, "--dropfile needs a value"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        CommandLine line = ParseCommandLine(c.words);
        // This ASSERT stands in the test body, so the first row with another action ends the whole
        // test and the rows after it are not tried.
        ASSERT_EQ(line.action, CommandAction::Usage) << line.text;
        EXPECT_NE(line.text.find(c.named), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << "one line";
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the prefix.
        EXPECT_EQ(line.text.rfind("gallopwinds: ", 0), 0u) << line.text;
    }
}

// A board command such as `gallopwinds $DROP -N %#` whose drop-file word came out empty must
// not start local mode and give the caller on its terminal the sysop's keys.
TEST(CommandLine, OptionsWithoutADropFileOrLocalAreAUsageErrorNeverLocalMode) {
    // Compared as a whole, not as a part, so that each row is known to fail for the lack of a drop
    // file and not for some other fault in its words.
    const std::string kNoDropFile = "gallopwinds: no drop file given; for local play give --local or no argument; try gallopwinds --help";
    // The lone "--" belongs here: it ends the options but names no path, and it still counts as a
    // word given. Only a list with no words at all, the first row of the first test, means local
    // mode without --local.
    const Words cases[] = {
        {"-N", "2"},  {"--utf8"},         {"--telnet"}, {"--no-telnet"}, {"--charset", "detect"},
        {"--log", "x"}, {"--"},           {"--no-console"}, {"--console"}, {"-N2", "--log=-", "--no-telnet"},
    };
    for (const Words& words : cases) {
        CommandLine line = ParseCommandLine(words);
        EXPECT_EQ(line.action, CommandAction::Usage) << ::testing::PrintToString(words);
        EXPECT_EQ(line.text, kNoDropFile) << ::testing::PrintToString(words);
    }
}

// --check reads the rest of the words exactly as the call would, and refuses what it refuses.
TEST(CommandLine, CheckTakesTheCallsOwnWordsAndIsAUsageErrorWhereTheCallWouldBe) {
    // The last three fields are compared for refused rows as well. There they hold the defaults,
    // so "--check -N 2" must come back with node 0, and "--check --name Robin D.SYS" with an empty
    // dropFile: a usage error carries none of the options read before it.
    struct CheckCase {
        Words words;
        CommandAction action;
        std::string dropFile;
        int node;
        bool console;
    };
    // --check may stand before or after the other words; the third row has it last.
    const CheckCase cases[] = {
        {{"--check"}, CommandAction::Check, "", 0, false},  // local mode, as no argument is
        {{"--check", "/bbs/node2/DOOR.SYS", "2"}, CommandAction::Check, "/bbs/node2/DOOR.SYS", 2, false},
        {{"--console", "-D", "/bbs/door32.sys", "--check"}, CommandAction::Check, "/bbs/door32.sys", 0, true},
        {{"--check", "-N", "2"}, CommandAction::Usage, "", 0, false},  // the call's "no drop file given"
        {{"--check", "--init", "here"}, CommandAction::Usage, "", 0, false},
        {{"--check", "--name", "Robin", "D.SYS"}, CommandAction::Usage, "", 0, false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        CommandLine line = ParseCommandLine(c.words);
        EXPECT_EQ(line.action, c.action) << line.text;
        EXPECT_EQ(line.launch.dropFile, c.dropFile);
        EXPECT_EQ(line.launch.node, c.node);
        EXPECT_EQ(line.launch.console, c.console);
    }
}

// A board's command can hand the door a caller's bytes as an argument: echoed in a usage
// error, a control byte would reach the sysop's terminal as a command.
TEST(CommandLine, AUsageErrorShowsControlBytesAndBytesThatAreNoUtf8Escaped) {
    // Each pair is the raw value and how the message must show it, quotes included. A control byte
    // becomes a backslash, an x and two lower-case hex digits, so the bell \a turns into \x07.
    // Some literals are split, as in "\x9b" "2J", because a hex escape takes in as many hex digits
    // as follow and would swallow the 2.
    const std::pair<std::string, std::string> cases[] = {
        {"1\x1b]0;x\a", "'1\\x1b]0;x\\x07'"},
        {"2\r\n\x7f", "'2\\x0d\\x0a\\x7f'"},
        {"3\x9b" "2J", "'3\\x9b2J'"},                // a lone C1 CSI byte
        {"4\xc2\x9b" "2J", "'4\\xc2\\x9b2J'"},      // C1 CSI as UTF-8
        {"5\xe0\x80\x9b", "'5\\xe0\\x80\\x9b'"},  // an overlong form
        {"Zo\xc3\xab", "'Zo\xc3\xab'"},            // UTF-8 text stays as it is
        {"\xe2\x94\x80\xf0\x9f\x90\x8e", "'\xe2\x94\x80\xf0\x9f\x90\x8e'"},
    };
    for (const auto& [value, shown] : cases) {
        // The node option is used because its error message repeats the refused value, and none of
        // these values is a plain number.
        const CommandLine line = ParseCommandLine(Words{"-N", value});
        ASSERT_EQ(line.action, CommandAction::Usage);
        EXPECT_EQ(line.text, "gallopwinds: the node must be a number from 1 to 65535, not " + shown +
                                 "; try gallopwinds --help");
    }
}

// Walks the text line by line, with start at the first character of a line and end at its newline.
// A last line without a newline would end the loop early and leave start short of the size, which
// the check after the loop catches.
TEST(CommandLine, UsageTextFitsAnEightyColumnTerminalWithoutWrapping) {
    const std::string& usage = UsageText();
    size_t start = 0;
    for (size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        // At most 79 characters, because many terminals move to the next row once column 80 is
        // filled.
        EXPECT_LT(end - start, 80u) << usage.substr(start, end - start);
    }
    EXPECT_EQ(start, usage.size()) << "ends with a newline";
}

}  // namespace
}  // namespace gw
