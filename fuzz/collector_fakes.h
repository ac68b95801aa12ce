// What the collector targets put in place of the line and the screen.
#pragma once

#include "programs/peldar/session.h"
#include "sys/serial.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torva::fuzz {

// A line whose far end says the fuzzer's bytes and then falls silent.
class ReplayLink : public sys::SerialLink {
public:
    ReplayLink(const std::uint8_t* data, std::size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
    sys::SerialIo read(std::string& out, std::size_t n) override {
        out = data_.substr(pos_, n);
        pos_ += out.size();
        return {out.size(), 0};
    }
    sys::SerialIo write(std::string_view b) override { return {b.size(), 0}; }
    int purge_input() override { return 0; }
    int set_speed(int) override { return 0; }
    int set_rts(bool) override { return 0; }
    int set_dtr(bool) override { return 0; }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

class QuietScreen : public peldar::Screen {
public:
    void message(std::string_view) override {}
    void at(int, int, std::string_view, bool) override {}
};

}  // namespace torva::fuzz
