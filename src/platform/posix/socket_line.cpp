/*
 * Wraps an already connected stream socket as a caller line and answers questions about such
 * descriptors. OpenSocketHandle checks the descriptor with WhyNotAConnectedStream, marks it
 * close-on-exec and only then gives it to a SocketLine, which closes it. Hanging up and closing
 * are separate steps: SetDtr(false) shuts the connection down but keeps the descriptor, and Close
 * gives it up.
 */
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/caller_line.h"

namespace gw {
namespace {

class SocketLine : public CallerLine {
public:
    explicit SocketLine(int fd) : CallerLine(fd, fd) {}
    ~SocketLine() override { SocketLine::Close(); }

    // The sysop's hang-up ends the connection for the board's copy of the socket too.
    void SetDtr(bool raised) override {
        if (raised || Lost()) return;
        shutdown(inputFd_, SHUT_RDWR);
        MarkLost();
    }

    void Close() override {
        // The destructor runs this again after an explicit Close; the -1 keeps it from closing a
        // number that may by then belong to another file.
        if (inputFd_ < 0) return;
        close(inputFd_);
        inputFd_ = outputFd_ = -1;
        MarkLost();
    }
};

}  // namespace

std::string WhyNotAConnectedStream(int fd) {
    if (fcntl(fd, F_GETFD) < 0) return std::strerror(errno);
    if (!IsSocketFd(fd)) return "not a socket";
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return std::strerror(errno);
    if (type != SOCK_STREAM) return "not a stream socket";
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    // A listening or unconnected stream socket has no peer, so it is turned down here with the
    // system's reason.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return std::strerror(errno);
    return {};
}

bool IsTcpSocket(int fd) {
    sockaddr_storage own{};
    socklen_t size = sizeof own;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0) return false;
    // The family is tested too because a connected Unix-domain stream also passes
    // WhyNotAConnectedStream.
    return (own.ss_family == AF_INET || own.ss_family == AF_INET6) && WhyNotAConnectedStream(fd).empty();
}

std::string PeerAddress(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        if (inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) return {};
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
        if (inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) return {};
        // The brackets keep the port apart from the address's own colons, as in [::1]:23.
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    return {};
}

void KeepFromChildren(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// On failure the descriptor is left open and stays the caller's to close.
std::unique_ptr<CallerLine> OpenSocketHandle(int fd, std::string& reason) {
    reason = WhyNotAConnectedStream(fd);
    if (!reason.empty()) return nullptr;
    KeepFromChildren(fd);
    return std::make_unique<SocketLine>(fd);
}

}  // namespace gw
