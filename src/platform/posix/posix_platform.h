#pragma once
#include "platform/platform.h"

namespace gw {

// The real platform: the terminal as the sysop's console, the caller's line on
// standard input/output or a serial device, the monotonic clock.
class PosixPlatform : public Platform {
public:
    PosixPlatform();
    ~PosixPlatform() override;

    int32_t ReadTickCount() override;
    void WaitTicks(int n) override;
    void ReleaseTimeSlice() override;
    int DetectMultitasker() override { return 0; }
    bool LocalKeyWaiting() override;
    std::string ReadLocalKey() override;
    bool AltHeld() override;
    int ReadKeyCode() override;
    bool FossilPresent(int port) override;
    void OpenLink(int port, int& irq, int flowControl, bool fossil) override;
    void SetCarrierWatch(int mode) override;
    int SendText(const std::string& bytes) override;
    int CharsWaiting() override;
    uint8_t ReadChar() override;
    bool CarrierLost() override;
    void SetDtr(bool raised) override;
    void FlushReceive() override;
    void CloseLink() override;
    int DetectAdapter() override { return 7; }
    void AttachConsole() override;
    void PresentScreen(const ScreenMemory& cells, int cursorRow, int cursorColumn) override;
    std::string SystemDate() override;
    void RunCommandInterpreter() override;
    void SeedRandom(uint32_t seed) override;
    double NextRandom() override;
    void WriteConsoleLine(const std::string& line) override;

protected:
    void DoEndProgram(int exitCode) override;
    void DoFatalError(const std::string& line) override;
};

}  // namespace gw
