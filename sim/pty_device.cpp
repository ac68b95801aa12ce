/*
 * Gives a simulated device a pseudo-terminal. The program under test opens path_, the slave side.
 * The thread started by start() polls the master side and passes each chunk it reads, with the
 * speed the program set, to the derived on_bytes while holding mutex_. send() writes answers back
 * on the master.
 */
#include "sim/pty_device.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace torva::sim {

namespace {

int speed_value(speed_t s) {
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    // Speeds outside this table reach on_bytes as 0.
    default: return 0;
    }
}

}  // namespace

PtyDevice::PtyDevice() {
    termios t{};
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetspeed(&t, B9600);
    char name[256];
    if (::openpty(&master_, &slave_, name, &t, nullptr) != 0)
        throw std::runtime_error("simulated device: no pseudo-terminal");
    path_ = name;
}

PtyDevice::~PtyDevice() {
    // The thread is joined before the descriptors close, so serve() never polls a closed one.
    stop();
    ::close(master_);
    ::close(slave_);
}

void PtyDevice::start() {
    if (running_.exchange(true)) return;
    thread_ = std::thread([this] { serve(); });
}

void PtyDevice::stop() {
    if (!running_.exchange(false)) return;
    if (thread_.joinable()) thread_.join();
}

void PtyDevice::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // Any other write error silently drops the rest of the answer.
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void PtyDevice::serve() {
    char buf[512];
    auto last = std::chrono::steady_clock::now();
    while (running_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms timeout lets the loop notice stop() within about one wait.
        int r = ::poll(&p, 1, 20);
        const auto now = std::chrono::steady_clock::now();
        // The gap between wakeups is normally at most about 20 ms and grows when a handler or the
        // lock holds the loop up; longest_stall_ms_ keeps the largest gap seen.
        const long stall = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        if (stall > longest_stall_ms_) longest_stall_ms_ = stall;
        last = now;
        if (r <= 0 || !(p.revents & POLLIN)) continue;
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        // The speed the program has set on its side of the line.
        termios t{};
        ::tcgetattr(master_, &t);
        std::lock_guard lock(mutex_);
        on_bytes(std::string_view(buf, static_cast<std::size_t>(n)), speed_value(::cfgetospeed(&t)));
    }
}

}  // namespace torva::sim
