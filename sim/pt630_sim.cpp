/*
 * Simulates the terminal's side of the serial line. The base class's serving thread passes each
 * chunk of bytes to on_bytes while holding mutex_. on_bytes builds frames that run from 0x02 to
 * 0xC1, checks their checksum letters and applies the line noise. on_frame then acts on the
 * request letter: an upload is "L" name, "Y" lines, then "Z", and a download is "U" name, then one
 * "Y" per record. The test thread's accessors take the same mutex_.
 */
#include "sim/pt630_sim.h"

namespace torva::sim {

namespace {

constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

// The checksum letters of a frame text.
std::string checksum_letters(std::string_view text) {
    unsigned s = 0x1B + 0xC2 + static_cast<unsigned>(text.size());
    for (char c : text) s += static_cast<unsigned char>(c);
    s &= 0xFF;
    return {static_cast<char>(0x40 + (s >> 4)), static_cast<char>(0x40 + (s & 0x0F))};
}

// Lines of a file, each with its line end.
std::vector<std::string> records_of(const std::string& content) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t nl = content.find('\n', start);
        std::size_t end = nl == std::string::npos ? content.size() : nl + 1;
        out.push_back(content.substr(start, end - start));
        start = end;
    }
    // An empty file still yields one empty record, so its download sends one final block rather
    // than none; "a\nb" gives "a\n" and "b".
    if (out.empty()) out.emplace_back();
    return out;
}

}  // namespace

Pt630Simulator::Pt630Simulator() = default;
// Stops the thread here, while the derived part still exists, so serve() cannot call on_bytes on a
// half-destroyed object.
Pt630Simulator::~Pt630Simulator() { stop(); }

void Pt630Simulator::put_file(const std::string& name, const std::string& content) {
    std::lock_guard lock(mutex_);
    files_[name] = content;
}

std::optional<std::string> Pt630Simulator::file(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

void Pt630Simulator::set_noise(const Pt630Noise& noise) {
    std::lock_guard lock(mutex_);
    noise_ = noise;
}

std::vector<std::string> Pt630Simulator::frames() {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::string Pt630Simulator::data_block(std::string_view record, bool last) {
    std::string block = {0x02, 0x1B, last ? 'Z' : 'D'};
    std::string data;
    for (char c : record) {
        unsigned char b = static_cast<unsigned char>(c);
        // Each of these bytes is sent as a backslash followed by the byte plus 128, modulo 256, so
        // a 0x03 in the data cannot end the block early: 0xE9 becomes a backslash then 0x69.
        if (b >= 0x80 || b == '\\' || b == 0x03) {
            data += '\\';
            data += static_cast<char>((b + 128) & 0xFF);
        } else {
            data += c;
        }
    }
    block += data;
    // The letters cover only the escaped data, not the 'D' or 'Z' kind letter.
    block += checksum_letters(data);
    block += '\x03';
    return block;
}

void Pt630Simulator::on_bytes(std::string_view bytes, int) {
    for (char c : bytes) {
        if (state_ == State::Idle) {
            if (c == 'A') {
                send("A");  // awake
            } else if (c == 0x02) {
                state_ = State::InFrame;
                frame_.clear();
            }
            // 0x06 acknowledges a block; anything else is line noise.
            continue;
        }
        if (static_cast<unsigned char>(c) != 0xC1) {
            frame_ += c;
            continue;
        }
        state_ = State::Idle;
        // 1B, text, two checksum letters
        if (frame_.size() < 3 || frame_[0] != 0x1B) {
            send(std::string(1, kNak));
            continue;
        }
        std::string text = frame_.substr(1, frame_.size() - 3);
        std::string letters = frame_.substr(frame_.size() - 2);
        bool is_line = upload_name_.has_value() && text.size() > 1 && text[0] == 'Y';
        // Line noise touches only "Y" frames that carry content while an upload is open; a lost
        // line gets no answer and is not logged.
        if (is_line && noise_.lose_lines > 0) {
            --noise_.lose_lines;
            continue;
        }
        if (is_line && noise_.corrupt_lines > 0) {
            --noise_.corrupt_lines;
            // Flipping one bit shifts the byte sum by exactly one, so a frame whose letters
            // matched now fails its checksum and is refused.
            text[1] = static_cast<char>(text[1] ^ 0x01);
        }
        on_frame(text, checksum_letters(text) == letters);
    }
}

void Pt630Simulator::on_frame(const std::string& text, bool checksum_ok) {
    if (!checksum_ok || text.empty()) {
        send(std::string(1, kNak));
        return;
    }
    // The frame is logged before the refusals below, so refused lines appear in frames() while
    // checksum failures do not.
    frames_.push_back(text);
    const char request = text[0];
    const std::string rest = text.substr(1);

    if (upload_name_) {
        if (request == 'Y') {
            // A refused line is not appended, so the PC's repeat of it adds no duplicate content.
            if (noise_.refuse_lines > 0) {
                --noise_.refuse_lines;
                send(std::string(1, kNak));
                return;
            }
            upload_ += rest;
            send(std::string(1, kAck));
            return;
        }
        if (request == 'Z') {
            files_[*upload_name_] = upload_;
            upload_name_.reset();
            send(std::string(1, kAck));
            return;
        }
        upload_name_.reset();  // anything else abandons the upload
    }

    switch (request) {
    case 'L':
        if (noise_.refuse_files) {
            send(std::string(1, kNak));
            return;
        }
        upload_name_ = rest;
        upload_.clear();
        send(std::string(1, kAck));
        return;
    case 'U': {
        auto it = files_.find(rest);
        if (it == files_.end()) {
            downloading_ = false;
            send(std::string(1, kNak));
            return;
        }
        records_ = records_of(it->second);
        next_record_ = 0;
        downloading_ = true;
        send(std::string(1, kAck));
        return;
    }
    case 'Y':
        if (!downloading_ || next_record_ >= records_.size()) {
            send(std::string(1, kNak));
            return;
        }
        // A lost block leaves next_record_ unchanged, so the next "Y" sends the same record again.
        if (noise_.lose_blocks > 0) {
            --noise_.lose_blocks;
            return;
        }
        {
            // The last record goes out as a 'Z' block and ends the download; any later "Y" is
            // refused.
            bool last = next_record_ + 1 == records_.size();
            send(data_block(records_[next_record_], last));
            ++next_record_;
            if (last) downloading_ = false;
        }
        return;
    case 'E':
        files_.erase(rest);
        if (noise_.lose_erase_answer) return;
        send(std::string{0x02, 0x1B, 'E', 'K', 'C', 'G', 0x03});
        return;
    default:
        send(std::string(1, kNak));
        return;
    }
}

}  // namespace torva::sim
