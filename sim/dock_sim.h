// A data collector in its communication dock, on a pseudo-terminal.
//
// The dock runs at 115200 or 38400 baud. A byte sent at another speed than the
// dock's arrives garbled and is ignored; the program's speed is read from its
// side of the line. The dock echoes 0x0F; at 38400 the bytes 0x07, "6", "Q"
// reprogram it to 115200.
//
// Files come in after "CIPHER" (answered "ACK"): one summed line at a time
// (high, low byte of the sum; a sum byte 0x0D travels as 0x0E), each answered
// "ACK" or, when the sum is wrong, "NAK"; "OVER" ends the file. A page goes out
// after "READ": "ACK", then the lines as position byte (0..9, wrapping), data,
// the terminator byte 0x00, low and high byte of the sum, CR; each line waits
// for "ACK" (next line) or "NAK" (the same line again); then "OVER" CR twice.
#pragma once

#include "sim/pty_device.h"

#include <deque>
#include <string>
#include <vector>

namespace torva::sim {

struct DockNoise {
    int refuse_starts = 0;     // the next n "CIPHER" are answered "NAK"
    int corrupt_lines = 0;     // the next n received lines arrive with a byte changed
    int lose_lines = 0;        // the next n received lines get no answer
    int corrupt_sends = 0;     // the next n page lines go out with a data byte changed
    int misnumber_sends = 0;   // the next n page lines go out with a wrong position
    int overlong_sends = 0;    // the next n page lines go out 300 bytes long
};

class DockSimulator : public PtyDevice {
public:
    static constexpr char kTerminator = 0x00;

    explicit DockSimulator(int dock_speed = 115200);
    ~DockSimulator() override;

    // A page (sheet) to hand over at the next "READ": its lines without line ends.
    void queue_page(const std::vector<std::string>& lines);
    // Files received so far, each as lines ended by CR LF.
    std::vector<std::string> received_files();
    int dock_speed();
    void set_noise(const DockNoise& noise);
    // Pages handed over completely.
    int pages_delivered();

    // One page line as the dock sends it.
    static std::string page_line(int position, std::string_view data);

protected:
    void on_bytes(std::string_view bytes, int line_speed) override;

private:
    void on_line(const std::string& line);
    void send_page_line();

    int speed_;
    DockNoise noise_;
    std::string line_;
    int programming_ = 0;  // bytes of the reprogramming sequence seen
    bool receiving_file_ = false;
    std::string file_;
    std::vector<std::string> files_;
    std::deque<std::vector<std::string>> pages_;
    bool sending_ = false;
    std::size_t next_line_ = 0;
    int delivered_ = 0;
};

}  // namespace torva::sim
