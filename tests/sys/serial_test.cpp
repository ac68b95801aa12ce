// The serial port over a pseudo-terminal pair: the test holds the master side
// and plays the device.
#include "sys/serial.h"
#include "tests/waits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace torva::sys {
namespace {

// Opens a pseudo-terminal pair: the port under test opens the slave by its path and the test plays
// the device through the master; the destructor closes both ends.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() {
        char name[128];
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        path = name;
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    void put(std::string_view bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads exactly n bytes from the master side (blocking).
    std::string take(std::size_t n) const {
        std::string out;
        char buf[256];
        while (out.size() < n) {
            // Asks only for the bytes still missing and stops early on end of file or error, so
            // the result can be shorter than n.
            ssize_t got = ::read(master, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0) break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
    // Reads the output speed from the master's settings, where a speed set on the slave through
    // the port is expected to show.
    speed_t speed_seen() const {
        termios t{};
        ::tcgetattr(master, &t);
        return ::cfgetospeed(&t);
    }
};

// Short read time-outs keep reads that get no data quick, and the write limits allow 200 ms plus
// 200 ms per byte.
SerialTimeouts short_timeouts() {
    SerialTimeouts t;
    t.read_interval_ms = 50;
    t.read_total_constant_ms = 50;
    t.write_total_constant_ms = 200;
    t.write_total_multiplier_ms = 200;
    return t;
}

std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

TEST(SerialPort, OpenFailuresCarryTheSystemError) {
    SerialPort port;
    EXPECT_EQ(port.open("/nonexistent/ttyX"), ENOENT);
    EXPECT_FALSE(port.is_open());
    std::string out;
    // Reads and writes on a port that is not open report EBADF in their result rather than
    // throwing.
    EXPECT_EQ(port.read(out, 1).error, EBADF);
    EXPECT_EQ(port.write("x").error, EBADF);
}

TEST(SerialPort, SecondOpenOfTheSameDeviceIsRefused) {
    Pty pty;
    SerialPort first, second;
    ASSERT_EQ(first.open(pty.path), 0);
    // While the first port holds the device, the second open is refused with EBUSY, and it
    // succeeds once the first is closed.
    EXPECT_EQ(second.open(pty.path), EBUSY);
    first.close();
    EXPECT_EQ(second.open(pty.path), 0);
}

TEST(SerialPort, RawEightBitBytesPassUnchangedBothWays) {
    Pty pty;
    SerialPort port;
    ASSERT_EQ(port.open(pty.path), 0);
    ASSERT_EQ(port.read_state(), 0);
    ASSERT_EQ(port.configure_8n1(57600), 0);
    SerialTimeouts t = short_timeouts();
    t.read_total_constant_ms = 2000;  // only an upper bound: the read ends when all 256 arrived
    ASSERT_EQ(port.set_timeouts(t), 0);
    EXPECT_EQ(pty.speed_seen(), B57600);

    const std::string bytes = all_bytes();
    pty.put(bytes);
    std::string got;
    SerialIo io = port.read(got, bytes.size());
    EXPECT_TRUE(io.ok());
    EXPECT_EQ(got, bytes);

    io = port.write(bytes);
    EXPECT_TRUE(io.ok());
    EXPECT_EQ(io.count, bytes.size());
    EXPECT_EQ(pty.take(bytes.size()), bytes);
}

TEST(SerialPort, ReadReturnsWhatArrivedWhenTheTimeOutEnds) {
    Pty pty;
    SerialPort port;
    ASSERT_EQ(port.open(pty.path), 0);
    ASSERT_EQ(port.configure_8n1(115200), 0);
    ASSERT_EQ(port.set_timeouts(short_timeouts()), 0);

    std::string got;
    // Nothing has been sent, so the read ends after the time-out with zero bytes and still counts
    // as ok.
    SerialIo io = port.read(got, 4);
    EXPECT_TRUE(io.ok());
    EXPECT_EQ(io.count, 0u);
    EXPECT_EQ(got, "");

    // With a long total time-out the gap after the last byte ends the read.
    SerialTimeouts t = short_timeouts();
    t.read_total_constant_ms = 5000;
    ASSERT_EQ(port.set_timeouts(t), 0);
    pty.put("AC");
    // The 50 ms gap after "AC" ends the read long before the 5000 ms total.
    io = port.read(got, 4);
    EXPECT_TRUE(io.ok());
    EXPECT_EQ(got, "AC");
}

TEST(SerialPort, SpeedChangesAreVisibleOnTheLine) {
    Pty pty;
    SerialPort port;
    ASSERT_EQ(port.open(pty.path), 0);
    ASSERT_EQ(port.configure_8n1(115200), 0);
    EXPECT_EQ(pty.speed_seen(), B115200);
    EXPECT_EQ(port.set_speed(38400), 0);
    EXPECT_EQ(pty.speed_seen(), B38400);
    // 12345 is not a supported speed: the call returns EINVAL and the line keeps 38400.
    EXPECT_EQ(port.set_speed(12345), EINVAL);
    EXPECT_EQ(pty.speed_seen(), B38400);
}

TEST(SerialPort, PurgeDropsWaitingBytes) {
    Pty pty;
    SerialPort port;
    ASSERT_EQ(port.open(pty.path), 0);
    ASSERT_EQ(port.configure_8n1(115200), 0);
    ASSERT_EQ(port.set_timeouts(short_timeouts()), 0);
    pty.put("old");
    // Wait until the bytes are in the receive buffer (bounded).
    torva::testing::eventually([&] { return port.waiting() >= 3; });
    ASSERT_EQ(port.waiting(), 3);
    EXPECT_EQ(port.purge_input(), 0);
    EXPECT_EQ(port.waiting(), 0);
    pty.put("new");
    std::string got;
    // Only the bytes sent after the purge arrive.
    port.read(got, 3);
    EXPECT_EQ(got, "new");
}

TEST(SerialPort, DevicePathOfAPortNumberComesFromTheSetting) {
    ::unsetenv("TORVA_COM7");
    // Without TORVA_COM7, port 7 maps to /dev/ttyS6 and port 1 to /dev/ttyS0; the variable
    // overrides only its own port.
    EXPECT_EQ(serial_device_for_port(7), "/dev/ttyS6");
    ::setenv("TORVA_COM7", "/dev/pts/42", 1);
    EXPECT_EQ(serial_device_for_port(7), "/dev/pts/42");
    EXPECT_EQ(serial_device_for_port(1), "/dev/ttyS0");
    ::unsetenv("TORVA_COM7");
}

}  // namespace
}  // namespace torva::sys
