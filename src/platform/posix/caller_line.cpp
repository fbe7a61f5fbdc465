#include "platform/posix/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/clock.h"
#include "platform/posix/signals.h"

namespace gw {
namespace {

constexpr short kHungUp = POLLHUP | POLLERR | POLLNVAL;

// At most this much is drained from the kernel on a flush, so a flooding caller cannot hold it.
constexpr size_t kFlushLimit = 65536;
// The most that one print usually adds past the hold cap before the flush it brings.
constexpr size_t kHoldSlack = 512;

}  // namespace

bool IsSocketFd(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

void MakeNonBlocking(int fd) {
    if (IsSocketFd(fd)) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

namespace {

// A terminal's own device number: /dev/tty and /dev/console name another terminal's.
dev_t TerminalDevice(int fd, const struct stat& info) {
    unsigned int device = 0;
    if (ioctl(fd, TIOCGDEV, &device) == 0) return static_cast<dev_t>(device);
    return info.st_rdev;
}

}  // namespace

bool SameDevice(int a, int b) {
    struct stat first {};
    struct stat second {};
    if (a < 0 || b < 0 || fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
    if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) {
        return TerminalDevice(a, first) == TerminalDevice(b, second);
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool CallerLine::SharesDevice(int fd) const { return SameDevice(fd, inputFd_) || SameDevice(fd, outputFd_); }

CallerLine::CallerLine(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd), inputSocket_(IsSocketFd(inputFd)),
      outputSocket_(IsSocketFd(outputFd)) {
    // Room for a whole hold and the piece that passes the cap: held bytes are not moved
    // again and again as a screen gathers.
    held_.reserve(kHoldCap + kHoldSlack);
}

ssize_t CallerLine::ReadSome(char* into, size_t count) {
    if (inputSocket_) return recv(inputFd_, into, count, MSG_DONTWAIT);
    return read(inputFd_, into, count);
}

ssize_t CallerLine::WriteSome(const char* bytes, size_t count) {
    if (outputSocket_) return send(outputFd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    return write(outputFd_, bytes, count);
}

void CallerLine::Fill() {
    if (lost_) return;
    // What was read goes first, so topping up a buffer never emptied does not grow it.
    buffer_.erase(0, head_);
    head_ = 0;
    size_t held = buffer_.size();
    if (held >= kReceiveCap) return;
    char chunk[kReceiveCap];
    ssize_t n = ReadSome(chunk, kReceiveCap - held);
    if (n > 0) {
        buffer_ += Received(chunk, n);
    } else if (n < 0 && speech_.HoldsKeys() && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        buffer_ += speech_.HeldKeys(Clock::now());
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        InputEnded();  // end of input, or the line failed (EIO once a terminal hangs up)
    }
}

namespace {

// A limit on how often the kernel is asked needs no finer clock than the coarse one, though it
// is asked between every few bytes of a picture.
CallerLine::Clock::time_point CoarseNow() {
    return CallerLine::Clock::time_point(std::chrono::nanoseconds(CoarseMonotonicNanoseconds()));
}

}  // namespace

bool CallerLine::TimeToLook(Clock::time_point& last) {
    const auto now = CoarseNow();
    if (now - last < kLookInterval) return false;
    last = now;
    return true;
}

bool CallerLine::CharsWaiting() {
    if (head_ == buffer_.size() && TimeToLook(lastInputLook_)) Fill();
    return head_ < buffer_.size();
}

uint8_t CallerLine::ReadChar() {
    if (!CharsWaiting()) return 0;
    return static_cast<uint8_t>(buffer_[head_++]);
}

bool CallerLine::CarrierLost() {
    if (lost_) return true;
    return TimeToLook(lastCarrierLook_) && LooksGone();
}

bool CallerLine::LooksGone() {
    pollfd line{inputFd_, POLLIN, 0};
    if (poll(&line, 1, 0) <= 0) return false;
    // Bytes sent before a hang-up are read first; the end of input shows after them.
    if (line.revents & POLLIN) Fill();
    else if (line.revents & kHungUp) InputEnded();
    return lost_;
}

// False once the line is seen gone or a hang-up signal has come; a wait that runs out is
// left to the caller to judge. The wake pipe ends the wait on a signal that comes just
// before it, or that another thread took.
bool CallerLine::WaitWritable(int milliseconds) {
    std::array<pollfd, 2> waits{{{outputFd_, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}}};
    int n = poll(waits.data(), waits.size(), milliseconds);
    if (n < 0) return errno == EINTR && !signals::HangUpSignalled();
    if (waits[1].revents & POLLIN) signals::TakeWakes();
    if (signals::HangUpSignalled()) return false;
    return n == 0 || !(waits[0].revents & kHungUp);
}

// Waits for the line to take more bytes. Stalled past the limit it has gone, unless its
// carrier shows the caller there, in which case the wait starts again.
bool CallerLine::AwaitRoom(Clock::time_point& lastProgress) {
    if (signals::HangUpSignalled()) return false;  // ending: what the line takes now is all
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
    int left = sendStallMilliseconds_ - static_cast<int>(waited.count());
    if (left <= 0) {
        if (!CarrierSeen()) return false;
        lastProgress = Clock::now();
        left = sendStallMilliseconds_;
    }
    return WaitWritable(left);
}

size_t CallerLine::WriteAll(const std::string& bytes) {
    size_t sent = 0;
    auto lastProgress = Clock::now();
    while (!lost_ && sent < bytes.size()) {
        ssize_t n = WriteSome(bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
        if (!AwaitRoom(lastProgress)) break;
    }
    if (sent < bytes.size()) lost_ = true;  // the rest is dropped: the line has gone
    return sent;
}

// What the door sent before the end showed still goes, as it would have unheld.
void CallerLine::InputEnded() {
    Flush();
    lost_ = true;
}

void CallerLine::Flush() {
    if (held_.empty()) return;
    WriteAll(held_);
    held_.clear();
}

// The counts are of the door's bytes; the line may carry more (UTF-8, doubled 0xFF).
int CallerLine::Send(const std::string& bytes) {
    Flush();
    std::string line = speech_.ToLine(bytes);
    return WriteAll(line) == line.size() ? static_cast<int>(bytes.size()) : 0;
}

int CallerLine::Hold(const std::string& bytes) {
    if (lost_) return 0;
    speech_.AppendToLine(bytes, held_);
    FlushPastCap();
    return lost_ ? 0 : static_cast<int>(bytes.size());
}

void CallerLine::FlushPastCap() {
    if (held_.size() >= kHoldCap) Flush();
}

// The line's answers to the caller (telnet) are held with the door's bytes, under the same cap.
std::string CallerLine::Received(const char* chunk, ssize_t n) {
    std::string keys = speech_.FromLine(std::string_view(chunk, static_cast<size_t>(n)), held_, Clock::now());
    FlushPastCap();
    return keys;
}

std::string CallerLine::CallerAddress() const { return PeerAddress(inputFd_); }

void CallerLine::Speak(const LineOptions& options) {
    WriteAll(speech_.Open(options, IsTcpSocket(inputFd_)));
    if (options.charset == CharsetChoice::Detect) ProbeCharset();
}

// Keys typed while the terminal is asked are kept; the answer itself never becomes keys.
void CallerLine::ProbeCharset() {
    WriteAll(speech_.StartProbe());
    const auto deadline = Clock::now() + kProbeWait;
    while (speech_.Asking() && !lost_ && !signals::HangUpSignalled() && buffer_.size() - head_ < kReceiveCap) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd line{inputFd_, POLLIN, 0};
        poll(&line, 1, static_cast<int>(left) + 1);
        Fill();
    }
    std::string keys;
    WriteAll(speech_.EndProbe(keys, Clock::now()));
    buffer_ += keys;
}

void CallerLine::DiscardKernelInput() {
    char chunk[4096];
    for (size_t drained = 0; drained < kFlushLimit && !lost_;) {
        ssize_t n = ReadSome(chunk, sizeof chunk);
        if (n > 0) {
            Received(chunk, n);  // keeps telnet in step
            drained += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) InputEnded();
        return;
    }
}

void CallerLine::FlushReceive() {
    buffer_.clear();
    head_ = 0;
    DiscardKernelInput();
}

int CallerLine::InputFd() const {
    if (lost_ || buffer_.size() - head_ >= kReceiveCap) return -1;
    return inputFd_;
}

}  // namespace gw
