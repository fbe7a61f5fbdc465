#pragma once
// The scripted platform the tests run the door on. Deterministic: the clock
// moves only when the program waits, keys and received bytes come from
// queues, everything sent to the caller is captured, and the end of the
// program is thrown as a ProgramEnded value for the test to catch.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace gw {

struct ProgramEnded {
    int exitCode;
    std::string errorLine;  // the fatal error's line, empty for an ordinary end
};

// Thrown when a test's script runs dry: the program waited longer than the
// test allowed (a hang in the code under test, or a script too short).
struct ScriptExhausted {
    int32_t ticksWaited;
};

class TestPlatform : public Platform {
public:
    TestPlatform();

    // --- Script ---
    // A local key: one byte, or NUL + scan code; with `alt` the watchdog sees Alt held.
    void QueueLocalKey(const std::string& key, bool alt = false);
    void QueueLocalKeys(const std::string& bytes);  // one key per byte
    // An Alt hot key by its scan code (Alt-X is 45): ReadKeyCode gives -scan.
    void QueueAltKey(int scanCode);
    void QueueReceived(const std::string& bytes);
    // Runs `action` the first time the tick counter reaches `tick` (absolute).
    void At(int32_t tick, std::function<void()> action);
    void SetTicks(int32_t ticks) { ticks_ = ticks; }
    void SetRandomDraws(std::vector<double> draws);
    void SetMaxWaitTicks(int32_t ticks) { maxWaitTicks_ = ticks; }

    // --- Observations ---
    std::string sent;  // everything sent to the caller
    std::vector<std::string> consoleLines;
    std::vector<bool> dtrHistory;
    int shellRuns = 0;
    int presents = 0;
    int timeSlicesReleased = 0;
    int flushes = 0;
    bool linkOpen = false;
    bool consoleAttached = false;
    bool consoleAllowed = false;  // what the door said of the sysop's right to a console
    LineOptions lineOptions;
    int openedHandle = -1;
    HandleKind openedHandleKind = HandleKind::Socket;
    std::string logPath = "(none)";
    std::string logContext;
    std::vector<std::string> logLines;  // each with the context in front
    int32_t lastTimeSliceTicks = 0;     // the most a time slice was last allowed to take
    int openedPort = -1;
    int openedIrq = -1;
    int openedFlowControl = -1;
    bool openedFossil = false;
    int carrierWatchMode = -1;
    uint32_t seed = 0;
    int32_t ticksWaited = 0;  // total ticks the program has waited

    // --- Settings ---
    bool carrier = true;
    bool fossil = false;
    int adapter = 7;
    int multitasker = 0;
    std::string date = "12-23-2026";
    std::string localTime = "2026-12-23T18:04:05+00:00";
    std::function<void()> onShell;
    StandardIoFacts standardIo{.terminal = true, .callersLine = false};

    // --- Platform ---
    int32_t ReadTickCount() override { return ticks_; }
    void WaitTicks(int n) override;
    void ReleaseTimeSlice(int32_t maxTicks) override;
    int DetectMultitasker() override { return multitasker; }
    bool LocalKeyWaiting() override { return !localKeys_.empty(); }
    std::string ReadLocalKey() override;
    bool AltHeld() override;
    int ReadKeyCode() override;
    void SetLineOptions(const LineOptions& options) override { lineOptions = options; }
    bool FossilPresent(int port) override;
    void OpenLink(int port, int& irq, int flowControl, bool fossilLink) override;
    void OpenHandleLink(int handle, HandleKind kind, int flowControl) override;
    void SetCarrierWatch(int mode) override { carrierWatchMode = mode; }
    int SendText(const std::string& bytes) override;
    int CharsWaiting() override;
    uint8_t ReadChar() override;
    bool CarrierLost() override;
    void SetDtr(bool raised) override { dtrHistory.push_back(raised); }
    void FlushReceive() override;
    void CloseLink() override { linkOpen = false; }
    int DetectAdapter() override { return adapter; }
    StandardIoFacts LookAtStandardIo() override { return standardIo; }
    void AttachConsole(bool sysopMayHaveIt) override {
        consoleAttached = true;
        consoleAllowed = sysopMayHaveIt;
    }
    void PresentScreen(const ScreenMemory&, int, int) override { ++presents; }
    std::string SystemDate() override { return date; }
    std::string LocalTime() override { return localTime; }
    void RunCommandInterpreter() override;
    void SeedRandom(uint32_t s) override;
    double NextRandom() override;
    void WriteConsoleLine(const std::string& line) override { consoleLines.push_back(line); }
    void OpenLog(const std::string& path) override { logPath = path; }
    void SetLogContext(const std::string& fields) override { logContext = fields; }
    void WriteLogLine(const std::string& fields) override { logLines.push_back(logContext + " " + fields); }

protected:
    void DoEndProgram(int exitCode) override;
    void DoFatalError(const std::string& line) override;

private:
    struct LocalKey {
        std::string text;
        bool alt;
        int code;  // what ReadKeyCode gives
    };
    void AdvanceOneTick();

    int32_t ticks_ = 0;
    int32_t maxWaitTicks_ = 10'000'000;
    std::deque<LocalKey> localKeys_;
    std::deque<uint8_t> received_;
    std::multimap<int32_t, std::function<void()>> events_;
    std::vector<double> draws_;
    size_t nextDraw_ = 0;
    uint64_t lcg_ = 1;
};

}  // namespace gw
