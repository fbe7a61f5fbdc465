#pragma once
// Starts the built program as a board does on today's links: with the caller's accepted TCP
// socket inherited by its descriptor (DOOR32.SYS), or on standard input and output (the door
// as its own telnet service). The test holds the caller's end of the connection and reads
// the data under telnet, as a telnet client would.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/descriptors.h"
#include "support/canned_files.h"
#include "support/child_process.h"
#include "support/spawn.h"

namespace gw::testing {

// The data of a telnet stream, its commands taken out; `wellFormed` false at an IAC that
// starts no command (an undoubled 0xFF of data).
struct TelnetStream {
    std::string data;
    bool wellFormed = true;
    size_t dataFFs = 0;  // 0xFF data bytes, each sent doubled
};

inline TelnetStream ReadTelnet(const std::string& raw) {
    enum class State { Data, Iac, Option, Sub, SubIac } state = State::Data;
    TelnetStream stream;
    for (unsigned char b : raw) {
        switch (state) {
        case State::Data:
            if (b == 0xFF) state = State::Iac;
            else stream.data += static_cast<char>(b);
            break;
        case State::Iac:
            state = State::Data;
            if (b == 0xFF) {
                stream.data += '\xFF';
                ++stream.dataFFs;
            } else if (b >= 251) {
                state = State::Option;
            } else if (b == 250) {
                state = State::Sub;
            } else if (b < 240) {
                stream.wellFormed = false;
            }
            break;
        case State::Option: state = State::Data; break;
        case State::Sub: state = b == 0xFF ? State::SubIac : State::Sub; break;
        case State::SubIac: state = b == 240 ? State::Data : State::Sub; break;
        }
    }
    return stream;
}

enum class SocketAt { Handle, StandardIo };
enum class DoorTerminal { None, Pty };

struct LinkSetup {
    std::vector<std::string> arguments;
    std::string folder;
    SocketAt socketAt = SocketAt::Handle;
    int handle = 7;  // the descriptor the socket is inherited as
    DoorTerminal terminal = DoorTerminal::None;
    std::vector<std::pair<std::string, std::string>> environment;
};

class LinkCall {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinkCall(const LinkSetup& setup) {
        int output[2] = {-1, -1};
        int error[2];
        int slave = -1;
        if (setup.terminal == DoorTerminal::Pty) {
            if (openpty(&console_, &slave, nullptr, nullptr, nullptr) != 0) return;
        } else if (pipe(output) != 0) {
            return;
        }
        if (tcp_.accepted < 0 || pipe(error) != 0) return;
        const int devNull = open("/dev/null", O_RDONLY);
        StartingDescriptors fds;
        if (setup.socketAt == SocketAt::StandardIo) fds.standard = {tcp_.accepted, tcp_.accepted, error[1]};
        else if (slave >= 0) fds.standard = {slave, slave, error[1]};
        else fds.standard = {devNull, output[1], error[1]};
        if (setup.socketAt == SocketAt::Handle) fds.inherited = {{tcp_.accepted, setup.handle}};
        pid_ = StartProgram({setup.arguments, setup.folder, LineKind::None, setup.environment}, fds);
        close(devNull);
        close(tcp_.accepted);
        tcp_.accepted = -1;
        close(error[1]);
        error_ = error[0];
        if (slave >= 0) close(slave);
        if (output[1] >= 0) close(output[1]);
        if (output[0] >= 0) console_ = output[0];
        fcntl(error_, F_SETFL, O_NONBLOCK);
        fcntl(console_, F_SETFL, O_NONBLOCK);
    }
    LinkCall(const LinkCall&) = delete;
    LinkCall& operator=(const LinkCall&) = delete;
    ~LinkCall() {
        if (console_ >= 0) close(console_);
        if (error_ >= 0) close(error_);
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads until the data since the last call holds |expected|; false when it never came.
    bool ReceiveUntil(const std::string& expected, double seconds = 15.0) {
        freshFrom_ = Data().size();
        return ReadUntil(seconds, [&] { return Data().find(expected, freshFrom_) != std::string::npos; });
    }
    void ReceiveAll(double seconds) {
        ReadUntil(seconds, [] { return false; });
    }
    void Send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = write(tcp_.caller, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // What the sysop types at the door's terminal.
    void TypeAtConsole(const std::string& keys) {
        ASSERT_EQ(write(console_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    std::optional<int> Ended(double seconds = 10.0) {
        AwaitExit(pid_, status_, seconds, [this] { ReadConsole(); });
        ReadConsole();
        return status_;
    }

    const std::string& Raw() const { return raw_; }
    std::string Data() const { return ReadTelnet(raw_).data; }
    std::string Fresh() const { return Data().substr(std::min(freshFrom_, Data().size())); }
    // Everything the door wrote to its own standard output (or terminal).
    const std::string& ConsoleOutput() {
        ReadConsole();
        return consoleOutput_;
    }
    const std::string& StandardError() {
        AppendWaiting(error_, standardError_);
        return standardError_;
    }

private:
    void ReadConsole() {
        char chunk[4096];
        for (ssize_t n; console_ >= 0 && (n = read(console_, chunk, sizeof chunk)) > 0;) {
            consoleOutput_.append(chunk, static_cast<size_t>(n));
        }
    }

    template <typename Done>
    bool ReadUntil(double seconds, Done done) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        char chunk[4096];
        while (!done()) {
            ReadConsole();
            if (lineEnded_ || Clock::now() >= end) return false;
            pollfd ready{tcp_.caller, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = read(tcp_.caller, chunk, sizeof chunk);
            if (n <= 0) {
                lineEnded_ = true;
                continue;
            }
            raw_.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    TcpPair tcp_;
    pid_t pid_ = -1;
    int console_ = -1;  // the master of the door's terminal, or the read end of its output
    int error_ = -1;
    std::string raw_;
    size_t freshFrom_ = 0;
    std::string consoleOutput_;
    std::string standardError_;
    bool lineEnded_ = false;
    std::optional<int> status_;
};

}  // namespace gw::testing
