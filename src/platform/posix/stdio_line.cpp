#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/caller_line.h"
#include "platform/posix/standard_descriptors.h"
#include "platform/posix/terminal_state.h"

namespace gw {
namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;

class StdioLine : public CallerLine {
public:
    StdioLine() : CallerLine(kInput, kOutput) {
        terminal_state::SaveFlags(kInput);
        terminal_state::SaveFlags(kOutput);
        // Put back as they were when the call ends.
        MakeNonBlocking(kInput);
        MakeNonBlocking(kOutput);
        if (isatty(kInput) && terminal_state::Save(terminal_state::Slot::Line, kInput)) {
            terminal_state::MakeRaw(kInput);
        }
    }
    ~StdioLine() override { StdioLine::Close(); }

    // Lowering DTR hangs up: a socket is shut down; on a pipe or terminal the line goes quiet.
    void SetDtr(bool raised) override {
        if (raised) return;
        if (IsSocketFd(inputFd_)) shutdown(inputFd_, SHUT_RDWR);
        if (IsSocketFd(outputFd_)) shutdown(outputFd_, SHUT_RDWR);
        MarkLost();
    }

    void Close() override {
        terminal_state::Restore(terminal_state::Slot::Line);
        terminal_state::RestoreFlags(kInput);
        terminal_state::RestoreFlags(kOutput);
    }
};

}  // namespace

// A descriptor the board left closed is on /dev/null now, and still no line.
bool StdioLinePresent() {
    for (int fd : {kInput, kOutput}) {
        if (StandardDescriptorWasClosed(fd) || fcntl(fd, F_GETFD) == -1) return false;
    }
    return true;
}

std::unique_ptr<CallerLine> OpenStdioLine() { return std::make_unique<StdioLine>(); }

}  // namespace gw
