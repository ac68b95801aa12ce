/*
 * Keeps a line-based TCP link on a non-blocking socket: connect() waits for the handshake within a
 * time-out, send() writes in pieces as room frees, and read_line() gathers bytes in buffer_ up to
 * a line feed, keeping the rest for the next call.
 */
#include "sys/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace torva::sys {

std::unique_ptr<TcpLine> TcpLine::connect(const std::string& address, int port, int timeout_ms) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return nullptr;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // Made before the connect so that every failed return below closes the socket.
    auto line = std::make_unique<TcpLine>(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) return nullptr;
        pollfd p{fd, POLLOUT, 0};
        // A non-blocking connect finishes in the background; the socket turning writable within
        // timeout_ms marks its end, and SO_ERROR then tells whether it succeeded.
        if (::poll(&p, 1, timeout_ms) != 1) return nullptr;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return nullptr;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return line;
}

TcpLine::~TcpLine() {
    if (fd_ >= 0) ::close(fd_);
}

bool TcpLine::send(std::string_view data) {
    while (!data.empty()) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        // MSG_NOSIGNAL makes a closed peer give an error here instead of a SIGPIPE that would end
        // the process.
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> TcpLine::read_line(int timeout_ms) {
    // One deadline holds for the whole call: with 1000 ms given and 600 spent on a first piece
    // without a line feed, the next poll waits only 400.
    auto koniec = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (auto lf = buffer_.find('\n'); lf != std::string::npos) {
            std::string line = buffer_.substr(0, lf);
            buffer_.erase(0, lf + 1);
            return line;
        }
        auto zostalo = std::chrono::duration_cast<std::chrono::milliseconds>(koniec - std::chrono::steady_clock::now());
        if (zostalo.count() <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(zostalo.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r != 1) return std::nullopt;
        char buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero means the peer closed; a partial line already received stays in buffer_.
        if (n <= 0) return std::nullopt;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace torva::sys
