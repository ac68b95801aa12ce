// A PT630 stocktaking terminal on a pseudo-terminal: frames with their
// checksums, the terminal's file store, its answers and injected noise.
//
// The terminal answers the wake-up byte "A", the frames "L"+name (a file
// follows), "Y"+line (one line of it), "Z" (end of it), "U"+name (a file is
// requested), "Y" (next record of the requested file) and "E"+name (erase),
// and takes the PC's acknowledgements (0x06) of its data blocks. A frame whose
// checksum is wrong is refused with 0x15.
#pragma once

#include "sim/pty_device.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torva::sim {

struct Pt630Noise {
    int refuse_lines = 0;        // the next n line frames are refused (0x15)
    int corrupt_lines = 0;       // the next n line frames arrive with a byte changed
    int lose_lines = 0;          // the next n line frames are lost (no answer)
    bool refuse_files = false;   // "L" is refused
    int lose_blocks = 0;         // the next n block requests get no answer
    bool lose_erase_answer = false;  // the erase is done but not answered
};

class Pt630Simulator : public PtyDevice {
public:
    Pt630Simulator();
    ~Pt630Simulator() override;

    // The terminal's file store; names compare as the terminal stores them.
    void put_file(const std::string& name, const std::string& content);
    std::optional<std::string> file(const std::string& name);
    void set_noise(const Pt630Noise& noise);
    // Texts of the well-formed frames received, in order.
    std::vector<std::string> frames();

    // The block of one record as the terminal sends it.
    static std::string data_block(std::string_view record, bool last);

protected:
    void on_bytes(std::string_view bytes, int line_speed) override;

private:
    void on_frame(const std::string& text, bool checksum_ok);

    std::map<std::string, std::string> files_;
    Pt630Noise noise_;
    std::vector<std::string> frames_;

    enum class State { Idle, InFrame } state_ = State::Idle;
    std::string frame_;
    // Upload in progress: name and content so far.
    std::optional<std::string> upload_name_;
    std::string upload_;
    // Download in progress: records still to send.
    std::vector<std::string> records_;
    std::size_t next_record_ = 0;
    bool downloading_ = false;
};

}  // namespace torva::sim
