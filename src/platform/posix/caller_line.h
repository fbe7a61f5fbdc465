#pragma once
// The caller's line: received bytes through a capped buffer filled by
// non-blocking reads, sends written whole but never waited on forever, and
// carrier loss as the line shows it (end of input, a hang-up, a failed write).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/line_speech.h"

namespace gw {

class CallerLine {
public:
    using Clock = std::chrono::steady_clock;
    // Received bytes held beyond this wait in the kernel.
    static constexpr size_t kReceiveCap = 4096;
    // A send that makes no progress for this long finds the line gone, unless its carrier is seen.
    static constexpr int kSendStallMilliseconds = 30000;

    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;
    virtual ~CallerLine() = default;

    // Bytes held for sending past this go out at once.
    static constexpr size_t kHoldCap = 4096;
    // The door looks for keys and carrier between every few bytes of a picture; the kernel is
    // asked at most this often, so a screen is not hundreds of system calls. The coarse clock
    // measures it, which moves a jiffy (1 to 10 ms) at a time: the kernel is asked once a
    // jiffy at the most.
    static constexpr std::chrono::microseconds kLookInterval{1000};
    // How long the charset probe waits for the terminal's answer.
    static constexpr std::chrono::seconds kProbeWait{1};

    // After a wait: the next look at keys and carrier asks the kernel, whenever the last was.
    void LookAgain() { lastInputLook_ = lastCarrierLook_ = {}; }
    // How the line is spoken from now on (telnet, UTF-8); runs the charset probe when asked.
    void Speak(const LineOptions& options);
    // True while the line must be looked at again soon, not only when it has input.
    bool LookSoon() const { return speech_.HoldsKeys(); }

    // Sends all the bytes in order, after any held ones, or as many as the line takes before
    // it is found gone.
    int Send(const std::string& bytes);
    // Holds the bytes to go out with the next Flush (at once past the cap). Gives how many of
    // them the line took or holds: all of them, unless it is found gone.
    int Hold(const std::string& bytes);
    // Sends what is held.
    void Flush();
    bool CharsWaiting();
    uint8_t ReadChar();  // 0 when nothing waits
    bool CarrierLost();
    virtual void SetDtr(bool raised) = 0;
    virtual void FlushReceive();
    // Puts the line's descriptors back as they were.
    virtual void Close() = 0;
    // The descriptor to wait on for received bytes; -1 when there is nothing to wait for.
    int InputFd() const;
    void SetSendStallLimit(int milliseconds) { sendStallMilliseconds_ = milliseconds; }
    // The memory the received bytes take: never more than the cap.
    size_t BufferBytes() const { return buffer_.size(); }
    // True when carrier loss shows on no descriptor and must be looked for (a modem's DCD).
    virtual bool CarrierNeedsLooking() const { return false; }
    // How the line is spoken, for the log: the character set and the caller's address.
    bool SpeaksUtf8() const { return speech_.Utf8(); }
    std::string CallerAddress() const;
    // True when fd is the very device (or socket) this line runs on.
    bool SharesDevice(int fd) const;

protected:
    CallerLine(int inputFd, int outputFd);
    // True while the line shows its caller's carrier (a modem's DCD): a send held up then is
    // waited out, as the caller may have paused the output (XOFF) and be there still.
    virtual bool CarrierSeen() { return false; }
    // One look at the kernel for the end of the call, when a look is due.
    virtual bool LooksGone();
    void MarkLost() { lost_ = true; }
    bool Lost() const { return lost_; }
    // Drains what the kernel holds for reading, without keeping it.
    void DiscardKernelInput();
    int inputFd_;
    int outputFd_;

private:
    void Fill();
    ssize_t ReadSome(char* into, size_t count);
    ssize_t WriteSome(const char* bytes, size_t count);
    // True, and `last` set to now, when a look at the kernel is due.
    static bool TimeToLook(Clock::time_point& last);
    bool AwaitRoom(Clock::time_point& lastProgress);
    size_t WriteAll(const std::string& bytes);
    void FlushPastCap();
    std::string Received(const char* chunk, ssize_t n);
    void InputEnded();
    void ProbeCharset();
    bool WaitWritable(int milliseconds);

    bool inputSocket_ = false;
    bool outputSocket_ = false;
    bool lost_ = false;
    int sendStallMilliseconds_ = kSendStallMilliseconds;
    std::string buffer_;
    size_t head_ = 0;
    std::string held_;  // as the line carries it
    Clock::time_point lastInputLook_{};
    Clock::time_point lastCarrierLook_{};
    LineSpeech speech_;
};

bool IsSocketFd(int fd);
// Sockets are read and written with per-call flags; pipes and terminals need
// non-blocking descriptors.
void MakeNonBlocking(int fd);
// A connected TCP stream, as a telnet client's or a board's telnet socket is.
bool IsTcpSocket(int fd);
// The far end of a TCP socket as address:port ([v6]:port); empty for anything else.
std::string PeerAddress(int fd);
// Empty when fd is a connected stream socket, else why not.
std::string WhyNotAConnectedStream(int fd);
// True when both descriptors reach one device: the same terminal (however it was opened,
// /dev/tty included), or the same socket, pipe or file.
bool SameDevice(int a, int b);

// The line the board hands over as standard input and output (a socket, a
// pipe or a pseudo-terminal); a terminal is set raw for the call.
std::unique_ptr<CallerLine> OpenStdioLine();
// True when standard input and output are both open.
bool StdioLinePresent();

// The serial device, raw, with the board's speed and framing left as they
// are. On failure returns null with the system's reason.
std::unique_ptr<CallerLine> OpenSerialLine(const std::string& path, int flowControl,
                                           std::string& reason);
// A serial device the board opened and handed down by its descriptor, driven as our own
// device is; at the end its settings are put back and it is left open, the board's.
std::unique_ptr<CallerLine> OpenSerialHandle(int fd, int flowControl, std::string& reason);
// The caller's socket handed down by its descriptor: a connected stream socket, or null with
// the reason. At the end it is closed, not shut down, so the board goes on with its caller.
std::unique_ptr<CallerLine> OpenSocketHandle(int fd, std::string& reason);
// The sysop's shell must not hold the caller's line open.
void KeepFromChildren(int fd);

// The device of a port: GALLOPWINDS_DEVICE when set, else COM n is
// /dev/ttyS(n-1) (the four standard I/O bases count as their COM port).
// Empty when the port has no device.
std::string SerialDevicePath(int port, const char* deviceVariable);

}  // namespace gw
