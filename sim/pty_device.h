// A simulated serial device on the master side of a pseudo-terminal pair.
//
// The program under test opens the slave side (`device_path()`) as its serial
// port. The device serves the line on a thread of its own: every byte that
// arrives is handed to `on_bytes` together with the line speed the program
// has set on its side (a pseudo-terminal passes bytes at any speed, so the
// speed is the side channel through which a device can model a speed
// mismatch).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace torva::sim {

class PtyDevice {
public:
    PtyDevice();
    virtual ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Path of the slave side, for the program's port setting.
    const std::string& device_path() const { return path_; }

    void start();
    void stop();

    // The longest time (ms) the device's thread went without looking at the
    // line since start() or reset_stall(). It looks every 20 ms when the
    // machine lets it; a stall near a program's answer time-out (200 ms for
    // the collectors) means the device answered late because the machine
    // held it back, not because of the program.
    long longest_stall_ms() const { return longest_stall_ms_; }
    void reset_stall() { longest_stall_ms_ = 0; }

protected:
    // Called on the device thread, with the device's lock held.
    virtual void on_bytes(std::string_view bytes, int line_speed) = 0;
    // Writes to the program (from `on_bytes`).
    void send(std::string_view bytes);

    std::mutex mutex_;

private:
    void serve();

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> running_{false};
    std::atomic<long> longest_stall_ms_{0};
    std::thread thread_;
};

}  // namespace torva::sim
