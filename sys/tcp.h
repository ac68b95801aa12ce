// A TCP connection to a device on the local network, line by line: connect
// with a time-out, send, read one line ended by a line feed with a time-out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torva::sys {

class TcpLine {
public:
    // Connects to a numeric IPv4 address; nothing when it cannot within the time.
    static std::unique_ptr<TcpLine> connect(const std::string& address, int port, int timeout_ms);
    explicit TcpLine(int fd) : fd_(fd) {}
    ~TcpLine();
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    // Sends all of `data`; false when the connection failed.
    bool send(std::string_view data);
    // The next line without its line feed; nothing on a time-out or a closed
    // or failed connection.
    std::optional<std::string> read_line(int timeout_ms);

private:
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace torva::sys
