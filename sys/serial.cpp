/*
 * SerialPort drives a termios device that is opened non-blocking and locked for a single holder.
 * After open, configure or set_speed sets the line and set_timeouts the limits. read and write
 * then wait in poll against steady-clock deadlines. Failures come back as errno values and are
 * never thrown.
 */
#include "sys/serial.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace torva::sys {

namespace {

using Clock = std::chrono::steady_clock;

// Only these eight rates are known; any other leaves out unset and returns false, which configure
// and set_speed turn into EINVAL.
bool baud_constant(int baud, speed_t& out) {
    switch (baud) {
    case 1200: out = B1200; return true;
    case 2400: out = B2400; return true;
    case 4800: out = B4800; return true;
    case 9600: out = B9600; return true;
    case 19200: out = B19200; return true;
    case 38400: out = B38400; return true;
    case 57600: out = B57600; return true;
    case 115200: out = B115200; return true;
    default: return false;
    }
}

// Milliseconds left until `deadline`, at least 0.
int ms_left(Clock::time_point deadline) {
    // A passed deadline gives a negative count, clamped to 0 so that poll returns at once rather
    // than taking -1 as no limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string serial_device_for_port(int port) {
    std::string name = "TORVA_COM" + std::to_string(port);
    // An empty variable counts as unset: port 3 with TORVA_COM3 empty or missing gives /dev/ttyS2.
    if (const char* v = std::getenv(name.c_str()); v != nullptr && *v != '\0') return v;
    return "/dev/ttyS" + std::to_string(port - 1);
}

SerialPort::~SerialPort() { close(); }

int SerialPort::open(const std::string& device) {
    close();
    // O_NONBLOCK keeps open, read and write from blocking, so every wait happens in poll. O_NOCTTY
    // keeps the device from becoming the controlling terminal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // The lock keeps our own programs apart; TIOCEXCL keeps other openers of
    // a real terminal device out as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return err;
    }
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    return 0;
}

void SerialPort::close() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

int SerialPort::read_state() {
    if (fd_ < 0) return EBADF;
    termios t{};
    return ::tcgetattr(fd_, &t) == 0 ? 0 : errno;
}

int SerialPort::configure_8n1(int baud) { return configure(baud, 'N', 8, 1); }

int SerialPort::configure(int baud, char parity, int data_bits, int stop_bits) {
    if (fd_ < 0) return EBADF;
    speed_t speed;
    if (!baud_constant(baud, speed)) return EINVAL;
    tcflag_t size;
    switch (data_bits) {
        case 5: size = CS5; break;
        case 6: size = CS6; break;
        case 7: size = CS7; break;
        case 8: size = CS8; break;
        default: return EINVAL;
    }
    tcflag_t par;
    switch (parity) {
        case 'N': case 'n': par = 0; break;
        case 'O': case 'o': par = PARENB | PARODD; break;
        case 'E': case 'e': par = PARENB; break;
        case 'M': case 'm': par = PARENB | PARODD | CMSPAR; break;
        default: return EINVAL;
    }
    if (stop_bits != 1 && stop_bits != 2) return EINVAL;
    // Every argument is checked before tcgetattr, so a rejected call leaves the line settings
    // untouched.
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return errno;
    ::cfmakeraw(&t);
    // The size, parity, stop and flow-control bits are cleared before the new ones are set. CLOCAL
    // ignores the modem control lines, and CREAD turns the receiver on.
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= size | par | (stop_bits == 2 ? CSTOPB : 0) | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN and VTIME of 0 make each read return at once with what is queued; the time-outs are
    // done by poll in read.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return errno;
    return ::tcsetattr(fd_, TCSANOW, &t) == 0 ? 0 : errno;
}

int SerialPort::set_timeouts(const SerialTimeouts& t) {
    if (fd_ < 0) return EBADF;
    // Negative limits are rejected and 0 means no limit; the values only take effect in later
    // reads and writes.
    if (t.read_interval_ms < 0 || t.read_total_constant_ms < 0 || t.read_total_multiplier_ms < 0 ||
        t.write_total_constant_ms < 0 || t.write_total_multiplier_ms < 0)
        return EINVAL;
    timeouts_ = t;
    return 0;
}

SerialIo SerialPort::read(std::string& out, std::size_t n) {
    out.clear();
    if (fd_ < 0) return {0, EBADF};
    // The total for n bytes, computed in long: constant 100, multiplier 10 and n 20 give 300 ms.
    const long total = timeouts_.read_total_constant_ms +
                       static_cast<long>(timeouts_.read_total_multiplier_ms) * static_cast<long>(n);
    // A total of 0 means no overall deadline, and poll then waits without limit unless the
    // interval applies.
    const bool has_total = total > 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    char buf[512];
    while (out.size() < n) {
        int wait = -1;
        if (has_total) wait = ms_left(deadline);
        // The interval applies only once a byte has arrived, and only when it is shorter than the
        // time left: with 300 ms left and an interval of 50, the wait is 50.
        if (!out.empty() && timeouts_.read_interval_ms > 0 && (wait < 0 || timeouts_.read_interval_ms < wait))
            wait = timeouts_.read_interval_ms;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            return {out.size(), errno};
        }
        // Nothing arrived within the wait, either because the total passed or because the gap ran
        // out, so the bytes so far are returned as a success.
        if (r == 0) break;
        std::size_t want = n - out.size();
        if (want > sizeof buf) want = sizeof buf;
        ssize_t got = ::read(fd_, buf, want);
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return {out.size(), errno};
        }
        if (got == 0) {
            // Hang-up: nothing more can arrive.
            if (p.revents & POLLHUP) return {out.size(), EIO};
            continue;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
    return {out.size(), 0};
}

SerialIo SerialPort::write(std::string_view bytes) {
    if (fd_ < 0) return {0, EBADF};
    const long total = timeouts_.write_total_constant_ms +
                       static_cast<long>(timeouts_.write_total_multiplier_ms) * static_cast<long>(bytes.size());
    const bool has_total = total > 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes advance done; a full buffer shows as EAGAIN and sends the loop to poll
        // for room.
        ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) return {done, errno};
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, has_total ? ms_left(deadline) : -1);
        if (r < 0 && errno != EINTR) return {done, errno};
        if (r == 0) return {done, ETIMEDOUT};
    }
    return {done, 0};
}

int SerialPort::purge_input() {
    if (fd_ < 0) return EBADF;
    return ::tcflush(fd_, TCIFLUSH) == 0 ? 0 : errno;
}

int SerialPort::set_speed(int baud) {
    if (fd_ < 0) return EBADF;
    speed_t speed;
    if (!baud_constant(baud, speed)) return EINVAL;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return errno;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return errno;
    return ::tcsetattr(fd_, TCSANOW, &t) == 0 ? 0 : errno;
}

namespace {
int modem_line(int fd, int bit, bool on) {
    if (fd < 0) return EBADF;
    int bits = bit;
    // TIOCMBIS sets and TIOCMBIC clears just the bits given, leaving the other modem lines as they
    // are.
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
}
}  // namespace

int SerialPort::set_rts(bool on) { return modem_line(fd_, TIOCM_RTS, on); }
int SerialPort::set_dtr(bool on) { return modem_line(fd_, TIOCM_DTR, on); }

int SerialPort::waiting() const {
    if (fd_ < 0) return -1;
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

}  // namespace torva::sys
