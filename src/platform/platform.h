#pragma once
// The seam between the door and the machine it runs on. Everything above it
// (door, term, widgets, ledger, game) talks to the clock, the keyboard, the
// caller's line, the local display and the process only through this class;
// posix/ holds the real one and double/ the scripted one the tests use.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace gw {

// The 80x25 text screen as a PC holds it: two bytes a cell (character, then
// attribute), rows 160 bytes apart.
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenBytes = kScreenRows * kScreenColumns * 2;
using ScreenMemory = std::array<uint8_t, kScreenBytes>;

// Ctrl-L and Ctrl-R, from the console or the caller: draw the screen again. Never a key of the game.
inline bool IsRepaintKey(const std::string& key) { return key == "\x0C" || key == "\x12"; }

// BIOS clock: ticks since local midnight, 1193182/65536 a second.
constexpr int32_t kTicksPerDay = 1573040;

// The telnet layer on a socket line: Auto speaks it on a TCP socket only.
enum class TelnetChoice { Auto, On, Off };
// The character set on the caller's line; Detect asks the caller's terminal.
enum class CharsetChoice { Cp437, Utf8, Detect };

struct LineOptions {
    TelnetChoice telnet = TelnetChoice::Auto;
    CharsetChoice charset = CharsetChoice::Cp437;
};

// What a handed-down descriptor must be.
enum class HandleKind { Socket, Serial };

// What the door's standard input and output are, as far as a local console goes.
struct StandardIoFacts {
    bool terminal = false;     // both are terminals
    bool callersLine = false;  // one of them is the caller's open line's own device
};

class Platform {
public:
    virtual ~Platform() = default;

    // Clock.
    virtual int32_t ReadTickCount() = 0;
    // Waits until the tick counter has changed |n| times; 0 returns at once.
    virtual void WaitTicks(int n) = 0;
    // Gives up the CPU until the keyboard or the line has input, a signal comes, or
    // |maxTicks| ticks have passed (at least one): the caller names its next deadline.
    virtual void ReleaseTimeSlice(int32_t maxTicks) = 0;
    // 0 plain DOS (always, on Linux), 1 Windows, 2 DESQview, 3 DoubleDOS, 5 OS/2.
    virtual int DetectMultitasker() = 0;

    // Local keyboard: a key is one byte, or NUL + scan code for an extended key.
    virtual bool LocalKeyWaiting() = 0;
    virtual std::string ReadLocalKey() = 0;  // empty when none is waiting
    virtual bool AltHeld() = 0;              // true while the next key was typed with Alt
    // Takes the next key: its character code when not 0, else minus its scan code; 0 when none.
    virtual int ReadKeyCode() = 0;

    // Caller's line (see the link table of the door start-up).
    // How the next line opened is spoken: set before OpenLink or OpenHandleLink.
    virtual void SetLineOptions(const LineOptions& options) = 0;
    virtual bool FossilPresent(int port) = 0;
    virtual void OpenLink(int port, int& irq, int flowControl, bool fossil) = 0;
    // A line the board opened and handed down by its descriptor (a drop file's handle).
    // A handle that is not what |kind| says is a fatal error.
    virtual void OpenHandleLink(int handle, HandleKind kind, int flowControl) = 0;
    virtual void SetCarrierWatch(int mode) = 0;
    virtual int SendText(const std::string& bytes) = 0;
    virtual int CharsWaiting() = 0;
    virtual uint8_t ReadChar() = 0;
    virtual bool CarrierLost() = 0;
    virtual void SetDtr(bool raised) = 0;
    virtual void FlushReceive() = 0;
    virtual void CloseLink() = 0;

    // Local display. The cells live above the seam; the platform only shows them.
    virtual int DetectAdapter() = 0;  // AdapterCode 1-11
    // Looks at standard input and output beside the line opened so far (none: not the line).
    virtual StandardIoFacts LookAtStandardIo() = 0;
    // Starts showing the local screen on the sysop's terminal when |sysopMayHaveIt|
    // and standard input and output are a terminal other than the caller's line.
    // Until then (and otherwise for good) PresentScreen only keeps the cells, and
    // there are no local keys.
    virtual void AttachConsole(bool sysopMayHaveIt) = 0;
    // Called after every local render; row and column are 0-based.
    virtual void PresentScreen(const ScreenMemory& cells, int cursorRow, int cursorColumn) = 0;

    // System.
    virtual std::string SystemDate() = 0;  // "MM-DD-YYYY"
    virtual std::string LocalTime() = 0;   // ISO 8601 with the offset: "2026-12-23T18:04:05+01:00"
    virtual void RunCommandInterpreter() = 0;  // the sysop's shell, on the local console
    virtual void SeedRandom(uint32_t seed) = 0;
    virtual double NextRandom() = 0;  // uniform in [0, 1)
    // A line on standard error, for the sysop only (the drop-file error stop, a start-up notice).
    virtual void WriteConsoleLine(const std::string& line) = 0;

    // The sysop's log: |path| empty is the default file in the door folder, "-" standard error.
    virtual void OpenLog(const std::string& path) = 0;
    // The fields that name this call (node, player) on every line, code page 437.
    virtual void SetLogContext(const std::string& fields) = 0;
    // One line of key=value fields (code page 437) after the time and the context. A log
    // that cannot be written is said once on standard error and never stops the call.
    virtual void WriteLogLine(const std::string& fields) = 0;
    // Ends the program: terminal restored, link closed.
    [[noreturn]] void EndProgram(int exitCode) {
        DoEndProgram(exitCode);
        std::abort();
    }
    // One clear line on standard error, then a non-zero exit; what was set to run before it
    // (the call's bulletins) runs first, once.
    [[noreturn]] void FatalError(const std::string& line) {
        if (beforeFatal_) {
            auto last = std::move(beforeFatal_);
            beforeFatal_ = nullptr;
            last();
        }
        DoFatalError(line);
        std::abort();
    }
    void SetBeforeFatalError(std::function<void()> last) { beforeFatal_ = std::move(last); }

protected:
    // Neither returns: the real one exits, the test double throws.
    virtual void DoEndProgram(int exitCode) = 0;
    virtual void DoFatalError(const std::string& line) = 0;

private:
    std::function<void()> beforeFatal_;
};

}  // namespace gw
