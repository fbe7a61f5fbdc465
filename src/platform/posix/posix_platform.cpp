#include "platform/posix/posix_platform.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "codec/cp437.h"
#include "platform/posix/shell.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_state.h"

namespace gw {

namespace {

// For benchmarks only: every send and every local picture goes out at once, as unheld output did.
bool UnbufferedAsked() {
    const char* value = std::getenv("GALLOPWINDS_UNBUFFERED");
    return value != nullptr && std::string(value) == "1";
}

}  // namespace

PosixPlatform::PosixPlatform() : unbuffered_(UnbufferedAsked()), random_(std::random_device{}()) {
    signals::Install();
}

PosixPlatform::~PosixPlatform() { Shutdown(); }

// --- Clock ---

int32_t PosixPlatform::ReadTickCount() { return clock_.Now(); }

// Widened first: the most negative count has no int magnitude.
void PosixPlatform::WaitTicks(int n) {
    if (n == 0) return;
    Flush();
    clock_.WaitChanges(std::abs(static_cast<int64_t>(n)));
}

// What the caller and the sysop are to see goes out before the program waits.
void PosixPlatform::Flush() {
    if (screenHeld_) Repaint();
    if (line_) line_->Flush();
}

void PosixPlatform::ReleaseTimeSlice(int32_t maxTicks) {
    FollowResize();
    // A line found gone by this very flush or look for bytes has nothing left to wake a
    // poll: return, so that the watchdog sees it now rather than at the deadline.
    const bool goneBefore = line_ && line_->InputFd() < 0;  // or full, and then bytes wait
    Flush();
    if (!keys_.empty() || (line_ && line_->CharsWaiting()) || signals::HangUpSignalled()) return;
    if (line_ && !goneBefore && line_->InputFd() < 0) return;
    std::array<pollfd, 3> waits{};
    size_t count = 0;
    if (signals::WakeFd() >= 0) waits[count++] = {signals::WakeFd(), POLLIN, 0};
    if (console_.InputFd() >= 0 && keys_.size() < kKeyQueueCap) waits[count++] = {console_.InputFd(), POLLIN, 0};
    if (line_ && line_->InputFd() >= 0) waits[count++] = {line_->InputFd(), POLLIN, 0};
    poll(waits.data(), count, SliceMilliseconds(maxTicks));
    if (line_) line_->LookAgain();
    signals::TakeWakes();
    FollowResize();
}

// Until the caller's deadline; a carrier that shows on no descriptor (DCD) is looked at meanwhile.
int PosixPlatform::SliceMilliseconds(int32_t maxTicks) const {
    const int64_t ticks = std::clamp<int64_t>(maxTicks, 1, kTicksPerDay);
    int64_t micros = clock_.MicrosecondsToNextTick() + MicrosecondOfTick(ticks - 1);
    if (line_ && line_->CarrierNeedsLooking()) micros = std::min<int64_t>(micros, kCarrierLookMicroseconds);
    if (line_ && line_->LookSoon()) micros = std::min<int64_t>(micros, kLookSoonMicroseconds);
    return static_cast<int>((micros + 999) / 1000);
}

// --- Local keys ---

void PosixPlatform::DecodeKeys(bool final) {
    while (keys_.size() < kKeyQueueCap) {
        auto key = decoder_.Next(final);
        if (!key) return;
        // The sysop's terminal may show something else than the cells (a message written
        // over it): the repaint that follows draws every cell.
        if (IsRepaintKey(key->text)) renderer_.Invalidate();
        keys_.push_back(std::move(*key));
    }
}

void PosixPlatform::PumpKeys() {
    if (!console_.Active()) return;
    FollowResize();
    while (keys_.size() < kKeyQueueCap) {
        std::string bytes = console_.ReadWaiting(ConsoleKeyDecoder::kPendingCap - decoder_.PendingBytes());
        decoder_.Feed(bytes);
        DecodeKeys(false);
        if (!decoder_.Unfinished()) {
            if (bytes.empty()) return;
            continue;
        }
        // An ESC with nothing after it yet: the rest of a key follows at once, or it is ESC alone.
        Flush();
        if (!console_.WaitForInput(kEscapeWaitMilliseconds)) {
            DecodeKeys(true);
            return;
        }
    }
}

bool PosixPlatform::LocalKeyWaiting() {
    PumpKeys();
    return !keys_.empty();
}

std::string PosixPlatform::ReadLocalKey() {
    PumpKeys();
    if (keys_.empty()) return {};
    std::string text = std::move(keys_.front().text);
    keys_.pop_front();
    return text;
}

bool PosixPlatform::AltHeld() {
    PumpKeys();
    return !keys_.empty() && keys_.front().alt;
}

int PosixPlatform::ReadKeyCode() {
    PumpKeys();
    if (keys_.empty()) return 0;
    int code = keys_.front().code;
    keys_.pop_front();
    return code;
}

// --- Caller's line ---

bool PosixPlatform::FossilPresent(int) { return StdioLinePresent(); }

void PosixPlatform::OpenLink(int port, int&, int flowControl, bool fossil) {
    if (line_) CloseLink();
    if (port == 0) return;
    if (fossil) {
        line_ = OpenStdioLine();
        LineOpened();
        return;
    }
    std::string device = SerialDevicePath(port, std::getenv("GALLOPWINDS_DEVICE"));
    if (device.empty()) {
        FatalError("Port " + std::to_string(port) +
                   " has no serial device: set GALLOPWINDS_DEVICE to the device's path");
    }
    std::string reason;
    line_ = OpenSerialLine(device, flowControl, reason);
    if (!line_) FatalError("Cannot open the serial line " + device + ": " + reason);
    LineOpened();
}

// The caller's own device cannot be the sysop's console too (a getty line, a socket on 0-2).
bool PosixPlatform::ConsoleApartFromLine() const {
    return !line_ || (!line_->SharesDevice(0) && !line_->SharesDevice(1));
}

void PosixPlatform::LineOpened() {
    if (!ConsoleApartFromLine()) console_.Stop();
    line_->Speak(lineOptions_);
    LogLine();
}

// What the sysop may need to know of the caller's line: the character set it was given
// (and whether the terminal was asked), and where a socket's caller is.
void PosixPlatform::LogLine() {
    std::string fields = std::string("event=line charset=") + (line_->SpeaksUtf8() ? "utf8" : "cp437");
    fields += lineOptions_.charset == CharsetChoice::Detect ? " how=asked" : " how=given";
    const std::string address = line_->CallerAddress();
    if (!address.empty()) fields += " address=" + address;
    log_.Write(fields);
}

void PosixPlatform::OpenHandleLink(int handle, HandleKind kind, int flowControl) {
    if (line_) CloseLink();
    const bool socket = kind == HandleKind::Socket;
    std::string reason;
    line_ = socket ? OpenSocketHandle(handle, reason) : OpenSerialHandle(handle, flowControl, reason);
    if (!line_) {
        FatalError("The caller's line, descriptor " + std::to_string(handle) + " from the drop file, " +
                   (socket ? "is not a connected stream socket: " : "cannot be driven as a serial device: ") +
                   reason);
    }
    LineOpened();
}

int PosixPlatform::SendText(const std::string& bytes) {
    if (!line_) return 0;
    return unbuffered_ ? line_->Send(bytes) : line_->Hold(bytes);
}

int PosixPlatform::CharsWaiting() { return line_ && line_->CharsWaiting() ? 1 : 0; }

uint8_t PosixPlatform::ReadChar() { return line_ ? line_->ReadChar() : 0; }

bool PosixPlatform::CarrierLost() {
    if (signals::HangUpSignalled()) return true;
    return line_ && line_->CarrierLost();
}

void PosixPlatform::SetDtr(bool raised) {
    Flush();
    if (line_) line_->SetDtr(raised);
}

void PosixPlatform::FlushReceive() {
    if (line_) line_->FlushReceive();
}

void PosixPlatform::CloseLink() {
    if (!line_) return;
    line_->Flush();
    line_->Close();
    line_.reset();
}

// --- Local display ---

StandardIoFacts PosixPlatform::LookAtStandardIo() {
    return {.terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1, .callersLine = !ConsoleApartFromLine()};
}

// The door decides whether the sysop has the console; the line's own device is refused here
// once more, whatever it said.
void PosixPlatform::AttachConsole(bool sysopMayHaveIt) {
    if (!sysopMayHaveIt || !ConsoleApartFromLine() || !console_.Start()) return;
    if (unshown_ != nullptr) cells_ = *unshown_;
    unshown_ = nullptr;
    MeasureConsole();
    Repaint();
}

void PosixPlatform::MeasureConsole() {
    int rows = 0;
    int columns = 0;
    console_.Size(rows, columns);
    renderer_.Resize(rows, columns);
}

// A picture the terminal took only part of is drawn whole the next time.
void PosixPlatform::Repaint() {
    screenHeld_ = false;
    if (!console_.Drawable()) return;
    if (!console_.Write(renderer_.Render(cells_, cursorRow_, cursorColumn_))) renderer_.Invalidate();
}

void PosixPlatform::FollowResize() {
    if (!signals::TakeResize() || !console_.Active()) return;
    MeasureConsole();
    Repaint();
}

// Without a console nothing is copied: the cells presented last are only pointed at, for a
// console attached later to start from.
void PosixPlatform::PresentScreen(const ScreenMemory& cells, int cursorRow, int cursorColumn) {
    cursorRow_ = cursorRow;
    cursorColumn_ = cursorColumn;
    if (!console_.Active()) {
        unshown_ = &cells;
        return;
    }
    cells_ = cells;
    ++screenCopies_;
    screenHeld_ = true;
    if (unbuffered_) Repaint();
}

// --- System ---

std::string PosixPlatform::SystemDate() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    std::array<char, 16> text{};
    strftime(text.data(), text.size(), "%m-%d-%Y", &local);
    return text.data();
}

// The door's shell banner, above the cursor on the local screen, shown on the main screen too.
void PosixPlatform::PrintShellBanner() {
    std::string text;
    for (int row = 0; row < cursorRow_ && row < kScreenRows; ++row) {
        std::string line;
        for (int column = 0; column < kScreenColumns; ++column) {
            line += Cp437Glyph(cells_[static_cast<size_t>(row * kScreenColumns + column) * 2]);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    console_.Write(text);
}

void PosixPlatform::RunCommandInterpreter() {
    if (!console_.Active()) return;  // no local console: nowhere to run a shell
    Flush();
    console_.Suspend();
    PrintShellBanner();
    RunShellAndWait(SysopShellPath(std::getenv("SHELL")));
    console_.Resume();
    keys_.clear();
    decoder_ = ConsoleKeyDecoder();
    // A resize during the shell signals the shell's process group, not always the door.
    signals::TakeResize();
    MeasureConsole();
    Repaint();
}

void PosixPlatform::SeedRandom(uint32_t seed) { random_.seed(seed); }

// 53 random bits, so the result is never 1.
double PosixPlatform::NextRandom() {
    uint64_t high = random_() >> 5;
    uint64_t low = random_() >> 6;
    return static_cast<double>(high * 67108864 + low) / 9007199254740992.0;
}

void PosixPlatform::WriteConsoleLine(const std::string& line) {
    std::fprintf(stderr, "%s%s", line.c_str(), console_.Active() ? "\r\n" : "\n");
    std::fflush(stderr);
}

void PosixPlatform::Shutdown() {
    Flush();
    CloseLink();
    console_.Stop();
    terminal_state::RestoreAll();
}

void PosixPlatform::DoEndProgram(int exitCode) {
    Shutdown();
    std::fflush(nullptr);
    std::exit(exitCode);
}

void PosixPlatform::DoFatalError(const std::string& line) {
    log_.WriteFatal(line);
    Shutdown();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(nullptr);
    std::exit(1);
}

}  // namespace gw
