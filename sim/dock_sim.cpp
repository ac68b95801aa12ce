/*
 * Simulates the dock on the pty side. on_bytes splits incoming bytes into CR-ended lines, handling
 * the echo and reprogramming bytes first. on_line then acts on each line according to whether a
 * page is being sent, a file is being received, or neither. Page lines go out one per call of
 * send_page_line, paced by the program's ACK and NAK. Each DockNoise counter is spent one per
 * affected line or request, so a test sets how many failures come before normal behaviour; the
 * public accessors take the mutex.
 */
#include "sim/dock_sim.h"

namespace torva::sim {

namespace {

// Keeps the low 8 bits and turns 0x0D into 0x0E, so a sum byte can never be taken for the CR that
// ends a line.
char sum_byte(unsigned v) {
    unsigned char b = static_cast<unsigned char>(v & 0xFF);
    return static_cast<char>(b == 0x0D ? 0x0E : b);
}

}  // namespace

DockSimulator::DockSimulator(int dock_speed) : speed_(dock_speed) {}
DockSimulator::~DockSimulator() { stop(); }

void DockSimulator::queue_page(const std::vector<std::string>& lines) {
    std::lock_guard lock(mutex_);
    pages_.push_back(lines);
}

std::vector<std::string> DockSimulator::received_files() {
    std::lock_guard lock(mutex_);
    return files_;
}

int DockSimulator::dock_speed() {
    std::lock_guard lock(mutex_);
    return speed_;
}

void DockSimulator::set_noise(const DockNoise& noise) {
    std::lock_guard lock(mutex_);
    noise_ = noise;
}

int DockSimulator::pages_delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
}

// The sum covers the position byte, the data and the terminator: for position 0 and data "A" it is
// 0x41, sent low then high as 0x41, 0x00.
std::string DockSimulator::page_line(int position, std::string_view data) {
    std::string line(1, static_cast<char>(position));
    line += data;
    line += kTerminator;
    unsigned sum = 0;
    for (char c : line) sum += static_cast<unsigned char>(c);
    line += sum_byte(sum);
    line += sum_byte(sum >> 8);
    line += '\r';
    return line;
}

void DockSimulator::on_bytes(std::string_view bytes, int line_speed) {
    if (line_speed != speed_) return;  // garbled at the wrong speed
    for (char c : bytes) {
        // 0x0F is the echo request only at the start of a line; inside a line it is ordinary data.
        if (line_.empty() && c == 0x0F) {
            send("\x0F");
            programming_ = 0;
            continue;
        }
        // Each byte that matches the next one of the sequence is swallowed; a mismatch starts the
        // count over, and that byte is handled as data.
        if (line_.empty() && speed_ == 38400) {
            static constexpr char kProgram[] = {0x07, '6', 'Q'};
            if (c == kProgram[programming_]) {
                if (++programming_ == 3) {
                    speed_ = 115200;
                    programming_ = 0;
                }
                continue;
            }
            programming_ = 0;
        }
        if (c == '\r') {
            std::string line;
            line.swap(line_);
            // Swapped out so that line_ is already empty for the next byte, even when handling
            // this line sends more.
            on_line(line);
        } else {
            line_ += c;
        }
    }
}

void DockSimulator::on_line(const std::string& line) {
    if (line.empty()) return;
    // While a page is out, only ACK, NAK and READ count; any other line is ignored.
    if (sending_) {
        if (line == "ACK") {
            ++next_line_;
            send_page_line();
        } else if (line == "NAK") {
            send_page_line();
        } else if (line == "READ") {  // the program gave the page up and asks again
            next_line_ = 0;
            send("ACK\r");
            send_page_line();
        }
        return;
    }
    if (receiving_file_) {
        if (line == "OVER") {
            files_.push_back(file_);
            receiving_file_ = false;
            return;
        }
        // A lost line is neither added nor answered, so the program sees silence.
        if (noise_.lose_lines > 0) {
            --noise_.lose_lines;
            return;
        }
        // Lines of 8 or more bytes lose their last two, the sum bytes; shorter ones are kept whole
        // only to be refused below.
        std::string text = line.size() >= 8 ? line.substr(0, line.size() - 2) : line;
        if (noise_.corrupt_lines > 0) {
            --noise_.corrupt_lines;
            // The bit is flipped after the sum was sent, so the check below fails and the line is
            // answered NAK.
            text[0] = static_cast<char>(text[0] ^ 0x01);
        }
        if (line.size() < 8) {
            send("NAK\r");
            return;
        }
        unsigned sum = 0;
        for (char c : text) sum += static_cast<unsigned char>(c);
        // Received sums come high byte first, the reverse of page lines: a text summing 0x0141
        // must end in 0x01, 0x41.
        if (line[line.size() - 2] != sum_byte(sum >> 8) || line[line.size() - 1] != sum_byte(sum)) {
            send("NAK\r");
            return;
        }
        file_ += text + "\r\n";
        send("ACK\r");
        return;
    }
    if (line == "CIPHER") {
        if (noise_.refuse_starts > 0) {
            --noise_.refuse_starts;
            send("NAK\r");
            return;
        }
        receiving_file_ = true;
        file_.clear();
        send("ACK\r");
        return;
    }
    if (line == "READ") {
        if (pages_.empty()) return;  // nothing to hand over: no answer
        sending_ = true;
        next_line_ = 0;
        send("ACK\r");
        send_page_line();
    }
}

void DockSimulator::send_page_line() {
    // Called only while sending_, which is set only with a page queued, so front() has a page.
    const std::vector<std::string>& page = pages_.front();
    // Past the last line, the page counts as delivered and the dock goes back to waiting for
    // commands.
    if (next_line_ >= page.size()) {
        send("OVER\rOVER\r");
        pages_.pop_front();
        sending_ = false;
        ++delivered_;
        return;
    }
    int position = static_cast<int>(next_line_ % 10);
    if (noise_.overlong_sends > 0) {
        --noise_.overlong_sends;
        // The filler carries the right position and does not move next_line_: a NAK brings the
        // real line, while an ACK skips past it.
        send(page_line(position, std::string(300, 'X')));
        return;
    }
    if (noise_.misnumber_sends > 0) {
        --noise_.misnumber_sends;
        position = (position + 1) % 10;
    }
    std::string out = page_line(position, page[next_line_]);
    if (noise_.corrupt_sends > 0) {
        --noise_.corrupt_sends;
        // Byte 1 is the first data byte, or the terminator when the data is empty; the sum was
        // taken before the flip, so it no longer matches.
        out[1] = static_cast<char>(out[1] ^ 0x01);
    }
    send(out);
}

}  // namespace torva::sim
