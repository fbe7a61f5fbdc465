#pragma once
#include <deque>
#include <memory>
#include <random>

#include "platform/platform.h"
#include "platform/posix/caller_line.h"
#include "platform/posix/clock.h"
#include "platform/posix/console_renderer.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/log_file.h"
#include "platform/posix/terminal.h"

namespace gw {

// The real platform: the terminal as the sysop's console (only where it is not the
// caller's), the caller's line on standard input/output, a serial device or a descriptor
// the board handed down, its output held until the program waits, the monotonic clock.
class PosixPlatform : public Platform {
public:
    PosixPlatform();
    ~PosixPlatform() override;
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;

    int32_t ReadTickCount() override;
    void WaitTicks(int n) override;
    void ReleaseTimeSlice(int32_t maxTicks) override;
    int DetectMultitasker() override { return 0; }
    bool LocalKeyWaiting() override;
    std::string ReadLocalKey() override;
    bool AltHeld() override;
    int ReadKeyCode() override;
    void SetLineOptions(const LineOptions& options) override { lineOptions_ = options; }
    bool FossilPresent(int port) override;
    void OpenLink(int port, int& irq, int flowControl, bool fossil) override;
    void OpenHandleLink(int handle, HandleKind kind, int flowControl) override;
    void SetCarrierWatch(int mode) override { carrierWatch_ = mode; }
    int SendText(const std::string& bytes) override;
    int CharsWaiting() override;
    uint8_t ReadChar() override;
    bool CarrierLost() override;
    void SetDtr(bool raised) override;
    void FlushReceive() override;
    void CloseLink() override;
    int DetectAdapter() override { return 7; }
    StandardIoFacts LookAtStandardIo() override;
    void AttachConsole(bool sysopMayHaveIt) override;
    void PresentScreen(const ScreenMemory& cells, int cursorRow, int cursorColumn) override;
    std::string SystemDate() override;
    std::string LocalTime() override { return LogTime(std::time(nullptr)); }
    void RunCommandInterpreter() override;
    void SeedRandom(uint32_t seed) override;
    double NextRandom() override;
    void WriteConsoleLine(const std::string& line) override;
    void OpenLog(const std::string& path) override { log_.Open(path); }
    void SetLogContext(const std::string& fields) override { log_.SetContext(fields); }
    void WriteLogLine(const std::string& fields) override { log_.Write(fields); }
    // How many presented screens were copied for the console (none without one).
    long ScreenCopies() const { return screenCopies_; }

protected:
    void DoEndProgram(int exitCode) override;
    void DoFatalError(const std::string& line) override;

private:
    // The keyboard queue holds no more keys than this; more typed ahead wait in the terminal.
    static constexpr size_t kKeyQueueCap = 32;
    // How long the rest of a key's sequence may take to follow its ESC.
    static constexpr int kEscapeWaitMilliseconds = 50;
    // A serial line's DCD is looked at no more often than this while the door waits.
    static constexpr int64_t kCarrierLookMicroseconds = 250000;
    // A key the line holds back (a possible late charset report) is looked at again this soon.
    static constexpr int64_t kLookSoonMicroseconds = 100000;

    int SliceMilliseconds(int32_t maxTicks) const;
    bool ConsoleApartFromLine() const;
    void LineOpened();
    void LogLine();
    void Flush();
    void PumpKeys();
    void DecodeKeys(bool final);
    void MeasureConsole();
    void Repaint();
    void FollowResize();
    void PrintShellBanner();
    void Shutdown();

    TickClock clock_;
    Console console_;
    ConsoleRenderer renderer_;
    ConsoleKeyDecoder decoder_;
    std::deque<BiosKey> keys_;
    std::unique_ptr<CallerLine> line_;
    int carrierWatch_ = 0;
    bool unbuffered_ = false;
    bool screenHeld_ = false;  // cells presented since the terminal was last drawn
    LineOptions lineOptions_;
    LogFile log_;
    ScreenMemory cells_{};
    // The cells last presented before a console was attached; the local video that holds
    // them lives for the whole call.
    const ScreenMemory* unshown_ = nullptr;
    long screenCopies_ = 0;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    std::mt19937 random_;
};

}  // namespace gw
