// Serial ports on termios.
//
// A port is named by its number (COM1..COM9); the device path of each number
// is a setting: the environment variable TORVA_COM<n> (for instance
// TORVA_COM3=/dev/ttyUSB0), else /dev/ttyS<n-1>.
//
// Reads and writes follow the classic communications time-outs: a read of n
// bytes returns when n bytes have arrived, when the gap between two bytes
// exceeds the read interval, or when the read's total time (constant +
// multiplier * n) has passed, with whatever arrived by then. Every operation
// reports the system error number (0 = success) so that callers can log it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torva::sys {

struct SerialTimeouts {
    int read_interval_ms = 0;           // 0 = no limit between bytes
    int read_total_multiplier_ms = 0;
    int read_total_constant_ms = 0;
    int write_total_multiplier_ms = 0;
    int write_total_constant_ms = 0;
};

// Result of a read or a write: the bytes moved and the system error number.
struct SerialIo {
    std::size_t count = 0;
    int error = 0;
    bool ok() const { return error == 0; }
};

// What a protocol needs of a line; a test can stand a fake in for the port.
class SerialLink {
public:
    virtual ~SerialLink() = default;
    // Reads up to `n` bytes into `out` (replacing its content) under the
    // time-outs.
    virtual SerialIo read(std::string& out, std::size_t n) = 0;
    virtual SerialIo write(std::string_view bytes) = 0;
    // Drops everything waiting in the receive buffer.
    virtual int purge_input() = 0;
    virtual int set_speed(int baud) = 0;
    virtual int set_rts(bool on) = 0;
    virtual int set_dtr(bool on) = 0;
};

// Device path of port number `port` (1..9), from the setting described above.
std::string serial_device_for_port(int port);

class SerialPort : public SerialLink {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, exclusively: a second open of
    // the same device, by this or another process, fails with EBUSY.
    int open(const std::string& device);
    bool is_open() const { return fd_ >= 0; }
    void close();

    // Reads the line settings (fails on a device that is not a terminal).
    int read_state();
    // Raw 8 data bits, no parity, 1 stop bit at `baud`.
    int configure_8n1(int baud);
    // Raw at `baud` with the parity 'N' (none), 'O' (odd), 'E' (even) or 'M'
    // (mark), 5 to 8 data bits and 1 or 2 stop bits; EINVAL for others.
    int configure(int baud, char parity, int data_bits, int stop_bits);
    SerialTimeouts timeouts() const { return timeouts_; }
    int set_timeouts(const SerialTimeouts& t);

    SerialIo read(std::string& out, std::size_t n) override;
    SerialIo write(std::string_view bytes) override;
    int purge_input() override;
    int set_speed(int baud) override;
    int set_rts(bool on) override;
    int set_dtr(bool on) override;

    // Bytes waiting in the receive buffer, or -1.
    int waiting() const;

private:
    int fd_ = -1;
    SerialTimeouts timeouts_;
};

}  // namespace torva::sys
