// The local console on a pseudo-terminal standing in for the sysop's
// terminal. Each case runs in a child whose standard input and output are the
// terminal; the test reads what the terminal was sent from the master side.

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "descriptors.h"
#include "support/scratch_folder.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::ExitedWith;
using testing::ReadFor;
using testing::RunInChild;
using testing::WaitUntil;

constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kLeaveScreen[] = "\x1b[?1049l";

ScreenMemory Filled(char character, uint8_t attribute) {
    ScreenMemory cells{};
    for (size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = static_cast<uint8_t>(character);
        cells[i + 1] = attribute;
    }
    return cells;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Where a shell script writes its findings: a file beside it.
constexpr char kMark[] = "\"$(dirname \"$0\")/mark\"";

// The sysop's shell, a script in a scratch folder, set as $SHELL by the child that runs it.
class ShellScript {
public:
    explicit ShellScript(const std::string& body)
        : path_(folder_.Write("shell", "#!/bin/sh\n" + body)), mark_(folder_.Path() + "/mark") {
        chmod(path_.c_str(), 0755);
    }
    void UseAsShell() const { setenv("SHELL", path_.c_str(), 1); }
    std::string Findings() const {
        std::ifstream in(mark_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    gw::testing::ScratchFolder folder_;
    std::string path_;
    std::string mark_;
};

class ConsoleOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
    // The child keeps the master too, so it can type keys.
    ChildSetup Terminal() {
        return testing::Stdio(slave, slave, {}, [this] { shown = ReadFor(master, 0.5); });
    }
    bool Cooked() const {
        termios mode{};
        tcgetattr(slave, &mode);
        return (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) && (mode.c_oflag & OPOST);
    }
    void Type(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master = -1;
    int slave = -1;
    std::string shown;  // what the terminal was sent
};

TEST_F(ConsoleOnPty, CellsAreKeptUntilAttachThenDrawnOnTheAlternateScreenAndGivenBackAtTheEnd) {
    ChildResult child = RunInChild(Terminal(), [&] {
        PosixPlatform platform;
        ScreenMemory cells = Filled('.', 0x07);
        cells[0] = 0xC9;
        cells[1] = 0x1B;
        platform.PresentScreen(cells, 0, 0);
        termios mode{};
        tcgetattr(0, &mode);
        std::string before = mode.c_lflag & ICANON ? "lines" : "raw";
        platform.AttachConsole(true);
        tcgetattr(0, &mode);
        std::string during = mode.c_lflag & (ICANON | ECHO | ISIG) ? "not raw" : "raw";
        platform.EndProgram(0);
        return before + "|" + during;
    });
    EXPECT_TRUE(ExitedWith(child, 0));
    EXPECT_EQ(child.report, "");  // EndProgram leaves no room for a report
    ASSERT_EQ(shown.find(kEnterScreen), 0u) << "nothing is drawn before the console is attached";
    EXPECT_NE(shown.find("\x1b[1;1H\x1b[0;96;44m\u2554\x1b[0;37;40m...."), std::string::npos);
    EXPECT_EQ(Count(shown, "."), 1999u);
    EXPECT_NE(shown.rfind(kLeaveScreen), std::string::npos);
    EXPECT_GT(shown.rfind(kLeaveScreen), shown.rfind("...."));
    EXPECT_TRUE(Cooked());
}

TEST_F(ConsoleOnPty, PicturesPresentedBetweenWaitsAreDrawnOnceAsTheLastOne) {
    ChildResult child = RunInChild(Terminal(), [&] {
        PosixPlatform platform;
        platform.AttachConsole(true);
        for (char c : {'a', 'b', 'c'}) {
            platform.PresentScreen(Filled(c, 0x07), 0, 0);
            platform.LocalKeyWaiting();  // a key check draws nothing
        }
        platform.ReleaseTimeSlice(1);
        platform.EndProgram(0);
        return std::string();
    });
    EXPECT_TRUE(ExitedWith(child, 0));
    EXPECT_EQ(Count(shown, "aaaa"), 0u);
    EXPECT_EQ(Count(shown, "bbbb"), 0u);
    EXPECT_EQ(Count(shown, "c"), 2000u);
}

// The local video presents after every print; with no console nothing is copied, and a
// console attached later still starts from the cells presented last.
TEST_F(ConsoleOnPty, WithoutAConsoleAPresentCopiesNothing) {
    for (const bool sysopMayHaveIt : {false, true}) {
        SCOPED_TRACE(sysopMayHaveIt ? "console" : "no console");
        ChildResult child = RunInChild(Terminal(), [&] {
            PosixPlatform platform;
            ScreenMemory cells = Filled('-', 0x07);
            platform.PresentScreen(cells, 0, 0);
            platform.AttachConsole(sysopMayHaveIt);
            const long atStart = platform.ScreenCopies();
            for (char c : std::string("abcdefghij")) {
                cells = Filled(c, 0x07);
                platform.PresentScreen(cells, 0, 0);
            }
            platform.ReleaseTimeSlice(1);
            return std::to_string(atStart) + "|" + std::to_string(platform.ScreenCopies());
        });
        EXPECT_TRUE(ExitedWith(child, 0));
        EXPECT_EQ(child.report, sysopMayHaveIt ? "0|10" : "0|0");
        if (sysopMayHaveIt) {
            EXPECT_EQ(Count(shown, "-"), 2000u) << "the cells presented before the console came";
            EXPECT_EQ(Count(shown, "j"), 2000u);
        } else {
            EXPECT_EQ(shown, "");
        }
    }
}

TEST_F(ConsoleOnPty, KeysAreDecodedFromTheTerminal) {
    ChildResult child = RunInChild(Terminal(), [&] {
        PosixPlatform platform;
        platform.AttachConsole(true);
        std::string report;
        auto next = [&](const std::string& bytes) {
            Type(bytes);
            WaitUntil([&] { return platform.LocalKeyWaiting(); });
            report += platform.AltHeld() ? "alt " : "";
        };
        next("\x1bx");
        report += std::to_string(platform.ReadKeyCode()) + "|";
        next("\x1b[A");
        std::string key = platform.ReadLocalKey();
        report += std::to_string(key.size()) + ":" + std::to_string(key[1]) + "|";
        next("\x1b");  // alone: taken as ESC once nothing follows
        report += std::to_string(platform.ReadKeyCode()) + "|";
        next("\x7f");
        report += std::to_string(platform.ReadKeyCode()) + "|";
        next("\x1b-");
        key = platform.ReadLocalKey();
        report += std::to_string(static_cast<uint8_t>(key[1])) + "|";
        next("\r");
        report += std::to_string(platform.ReadKeyCode());
        report += platform.LocalKeyWaiting() ? "|more" : "|empty";
        return report;
    });
    EXPECT_EQ(child.report, "alt -45|2:72|27|8|alt 130|13|empty");
}

TEST_F(ConsoleOnPty, ASignalThatEndsTheProgramRestoresTheTerminal) {
    // A crash, an abort, a stray user signal. (A file-size limit is ignored: the write fails instead.)
    for (int signal : {SIGSEGV, SIGABRT, SIGUSR1}) {
        ChildResult child = RunInChild(Terminal(), [&] {
            PosixPlatform platform;
            platform.AttachConsole(true);
            platform.PresentScreen(Filled('x', 0x1E), 3, 3);
            platform.ReleaseTimeSlice(1);  // drawn when the door waits
            std::raise(signal);
            return std::string("survived");
        });
        EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == signal) << signal;
        EXPECT_GT(shown.rfind(kLeaveScreen), shown.rfind("xxxx")) << signal;
        EXPECT_TRUE(Cooked()) << signal;
    }
}

TEST_F(ConsoleOnPty, AFatalErrorRestoresTheTerminalThenExitsWithOne) {
    int error[2];
    ASSERT_EQ(pipe(error), 0);
    ChildSetup setup = Terminal();
    setup.error = error[1];
    ChildResult child = RunInChild(setup, [&] {
        PosixPlatform platform;
        platform.AttachConsole(true);
        platform.FatalError("Cannot read user.lst: Permission denied");
        return std::string();
    });
    close(error[1]);
    EXPECT_EQ(ReadFor(error[0]), "Cannot read user.lst: Permission denied\n");
    close(error[0]);
    EXPECT_TRUE(ExitedWith(child, 1));
    EXPECT_NE(shown.rfind(kLeaveScreen), std::string::npos);
    EXPECT_TRUE(Cooked());
}

TEST_F(ConsoleOnPty, AResizeRepaintsAndASmallTerminalSaysSo) {
    ChildResult child = RunInChild(Terminal(), [&] {
        PosixPlatform platform;
        platform.AttachConsole(true);
        platform.PresentScreen(Filled('o', 0x07), 0, 0);
        winsize size{};
        size.ws_row = 20;
        size.ws_col = 70;
        ioctl(master, TIOCSWINSZ, &size);
        std::raise(SIGWINCH);  // the child has no controlling terminal to send it
        platform.ReleaseTimeSlice(1);
        platform.EndProgram(0);
        return std::string();
    });
    EXPECT_EQ(Count(shown, "\x1b[2J"), 2u);
    EXPECT_NE(shown.find("\x1b[20;1H\x1b[0;7m Terminal 70x20 is smaller than 80x25"), std::string::npos);
}

TEST_F(ConsoleOnPty, TheShellRunsOnTheMainScreenInNormalModeThenTheScreenIsRepainted) {
    ShellScript shell(std::string("stty -a > ") + kMark + "\necho in-the-shell\n");
    ChildResult child = RunInChild(Terminal(), [&] {
        shell.UseAsShell();
        PosixPlatform platform;
        platform.AttachConsole(true);
        ScreenMemory cells = Filled(' ', 0x07);
        std::string banner = "Type EXIT to return to door";
        for (size_t i = 0; i < banner.size(); ++i) cells[(2 * 80 + i) * 2] = static_cast<uint8_t>(banner[i]);
        platform.PresentScreen(cells, 4, 0);
        platform.RunCommandInterpreter();
        termios mode{};
        tcgetattr(0, &mode);
        std::string after = mode.c_lflag & ICANON ? "lines" : "raw";
        platform.EndProgram(after == "raw" ? 0 : 3);
        return std::string();
    });
    EXPECT_TRUE(ExitedWith(child, 0)) << "raw mode again after the shell";
    std::string stty = shell.Findings();
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << "the shell got the terminal in its normal mode";
    EXPECT_NE(stty.find(" echo"), std::string::npos);
    size_t left = shown.find(kLeaveScreen);
    size_t said = shown.find("in-the-shell");
    size_t back = shown.find(kEnterScreen, left);
    ASSERT_NE(left, std::string::npos);
    EXPECT_LT(shown.find("Type EXIT to return to door"), said) << "the banner is shown on the main screen too";
    EXPECT_LT(left, said);
    EXPECT_LT(said, back);
    EXPECT_NE(shown.find("\x1b[2J", back), std::string::npos) << "the whole screen is repainted";
    EXPECT_NE(shown.find("Type EXIT to return to door", back), std::string::npos);
}

// A shell that leaves its terminal changed: echo and line editing off, a smaller window.
TEST_F(ConsoleOnPty, AfterTheShellTheWindowIsMeasuredAgainAndTheEndRestoresTheModeFromBefore) {
    ShellScript shell("stty -echo -icanon rows 20 cols 70\n");
    ChildResult child = RunInChild(Terminal(), [&] {
        shell.UseAsShell();
        PosixPlatform platform;
        platform.AttachConsole(true);
        platform.PresentScreen(Filled('o', 0x07), 0, 0);
        platform.RunCommandInterpreter();
        platform.EndProgram(0);
        return std::string();
    });
    EXPECT_TRUE(ExitedWith(child, 0));
    size_t back = shown.rfind(kEnterScreen);
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(shown.find("\x1b[20;1H\x1b[0;7m Terminal 70x20 is smaller than 80x25", back), std::string::npos)
        << "the window the shell left is the one drawn on";
    EXPECT_TRUE(Cooked()) << "the terminal is left as it was before the door, not as the shell left it";
}

// A suspend key typed in a shell without job control reaches the door's process group too.
TEST_F(ConsoleOnPty, ASuspendSignalDuringTheShellDoesNotStopTheDoor) {
    ShellScript shell(std::string("trap '' TSTP\nkill -TSTP $PPID\nsleep 0.3\n") +
                      "grep '^State' /proc/$PPID/status > " + kMark + "\nkill -CONT $PPID\n");
    ChildResult child = RunInChild(Terminal(), [&] {
        shell.UseAsShell();
        PosixPlatform platform;
        platform.AttachConsole(true);
        platform.RunCommandInterpreter();
        return std::string("back");
    });
    EXPECT_EQ(child.report, "back");
    std::string state = shell.Findings();
    EXPECT_NE(state.find("State:"), std::string::npos);
    EXPECT_EQ(state.find("stopped"), std::string::npos) << state;
}

// The door ignores the file-size limit's signal to report the failed write; ignored signals
// survive exec, so the shell must get the default back or its own writes would go unreported.
TEST_F(ConsoleOnPty, TheShellGetsTheFileSizeSignalBackAtItsDefault) {
    ShellScript shell(std::string("grep '^SigIgn' /proc/$$/status > ") + kMark + "\n");
    ChildResult child = RunInChild(Terminal(), [&] {
        shell.UseAsShell();
        PosixPlatform platform;
        platform.AttachConsole(true);
        platform.RunCommandInterpreter();
        platform.EndProgram(0);
        return std::string();
    });
    EXPECT_TRUE(ExitedWith(child, 0));
    const std::string line = shell.Findings();
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const uint64_t ignored = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
    EXPECT_EQ(ignored & (uint64_t{1} << (SIGXFSZ - 1)), 0u) << line;
}

// Where the caller's line runs on the door's own terminal, that terminal is the caller's:
// no console, no local key, no shell, nothing on it but the caller's bytes.
struct ConsoleRuleCase {
    const char* name;
    bool sysopMayHaveIt;
    const char* line;  // "same": the serial device is the terminal; "other": another one;
                       // "stdio": the line is standard input/output
    bool viaDevTty;    // standard input/output opened as /dev/tty, the terminal's other name
    bool console;
};

class ConsoleRule : public ConsoleOnPty {
protected:
    // Fresh terminals for each case, so no key typed in one is left for the next. Echo is off:
    // the terminal's own echo of a key is not the door's output.
    void FreshTerminals() {
        TearDown();
        SetUp();
        termios mode{};
        tcgetattr(slave, &mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(slave, TCSANOW, &mode);
        char name[128];
        ASSERT_EQ(openpty(&otherMaster, &otherSlave, name, nullptr, nullptr), 0);
        otherPath = name;
        ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
        ownPath = name;
    }
    void TearDown() override {
        if (otherMaster >= 0) close(otherMaster);
        if (otherSlave >= 0) close(otherSlave);
        otherMaster = otherSlave = -1;
        ConsoleOnPty::TearDown();
    }
    int otherMaster = -1;
    int otherSlave = -1;
    std::string otherPath;
    std::string ownPath;
};

void TakeTerminalAsDevTty() {
    setsid();
    ioctl(0, TIOCSCTTY, 1);
    int tty = open("/dev/tty", O_RDWR);
    dup2(tty, 0);
    dup2(tty, 1);
    close(tty);
}

TEST_F(ConsoleRule, TheTerminalIsTheSysopsOnlyWhenTheCallersLineIsAnotherDevice) {
    const ConsoleRuleCase cases[] = {
        {"serial line on another device", true, "other", false, true},
        {"the sysop may not have it", false, "other", false, false},
        {"getty: the serial line is the terminal", true, "same", false, false},
        {"the same terminal reached as /dev/tty", true, "same", true, false},
        {"the line on standard input/output", true, "stdio", false, false},
    };
    for (const ConsoleRuleCase& c : cases) {
        FreshTerminals();
        ShellScript shell(std::string("echo ran > ") + kMark + "\n");
        ChildResult child = RunInChild(Terminal(), [&] {
            if (c.viaDevTty) TakeTerminalAsDevTty();
            shell.UseAsShell();
            std::string line = c.line;
            setenv("GALLOPWINDS_DEVICE", (line == "same" ? ownPath : otherPath).c_str(), 1);
            PosixPlatform platform;
            int irq = 0;
            platform.OpenLink(1, irq, 0, line == "stdio");
            platform.AttachConsole(c.sysopMayHaveIt);
            platform.PresentScreen(Filled('#', 0x07), 0, 0);
            Type("\x1bj");
            WaitUntil([&] { return platform.LocalKeyWaiting() || platform.CharsWaiting(); }, 0.5);
            std::string report = platform.LocalKeyWaiting() ? "local key" : "no local key";
            platform.RunCommandInterpreter();
            platform.SendText("caller");
            platform.EndProgram(report == "local key" ? 0 : 3);
            return std::string();
        });
        EXPECT_TRUE(ExitedWith(child, c.console ? 0 : 3)) << c.name;
        EXPECT_EQ(shell.Findings(), c.console ? "ran\n" : "") << c.name;
        if (c.console) {
            EXPECT_EQ(shown.find(kEnterScreen), 0u) << c.name;
        } else if (std::string(c.line) == "other") {
            EXPECT_EQ(shown, "") << c.name;
        } else {
            EXPECT_EQ(shown, "caller") << c.name;
        }
    }
}

TEST(ConsoleAbsent, TheShellDoesNothingWithoutALocalConsole) {
    ChildResult child = RunInChild({}, [] {
        setenv("SHELL", "/bin/false-shell-that-does-not-exist", 1);
        PosixPlatform platform;
        platform.AttachConsole(true);  // the test's output is not a terminal
        platform.RunCommandInterpreter();
        return std::string("returned");
    });
    EXPECT_EQ(child.report, "returned");
}

}  // namespace
}  // namespace gw
