// Frames, lines and checks of both collector protocols, and the dock's speed
// negotiation against a scripted port.
#include "peldar_fixture.h"
#include "programs/peldar/dock.h"
#include "programs/peldar/pt630.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

#include <deque>

namespace torva::peldar {
namespace {

using namespace torva::text::literals;
using testing::lines_of;
using testing::read_file;
using testing::RecordingScreen;
using testing::ScratchDir;

// Builds a string from integer byte values, so bytes above 0x7F can be written without escapes.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

TEST(Pt630Frame, Examples) {
    struct Case {
        const char* name;
        std::string text;
        std::string frame;
    };
    // "ABC": S = (0x1B + 0xC6 + 3 + 0xC2) mod 256 = 0xA6 -> "J", "F".
    const Case cases[] = {
        {"Y request", "Y", bytes({0x02, 0x1B, 0x59, 0x43, 0x47, 0xC1})},
        {"empty text", "", bytes({0x02, 0x1B, 0x4D, 0x4D, 0xC1})},
        {"plain text", "ABC", bytes({0x02, 0x1B, 'A', 'B', 'C', 0x4A, 0x46, 0xC1})},
        {"Polish letter travels as a blank", std::string("Ab"_mz) + std::string("ł"_mz),
         bytes({0x02, 0x1B, 'A', 'b', ' ', 0x4A, 0x43, 0xC1})},
    };
    // Every frame is 0x02 0x1B, the text, two check characters and 0xC1. An empty text therefore
    // still gives five bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string frame = ZBUDUJ_RAMKE_U(c.text);
        EXPECT_EQ(frame, c.frame);
        // Five bytes are always added: two before the text and three after it.
        EXPECT_EQ(frame.size(), c.text.size() + 5);
    }
}

TEST(Pt630Frame, DecodingOfBlockData) {
    struct Case {
        const char* name;
        std::string data;
        std::string decoded;
    };
    // In each escaped case, the byte after the backslash differs from the decoded byte by 0x80.
    // For example, 'A' 0x41 gives 0xC1, 0xDC gives 0x5C, and 0x83 gives 0x03.
    const Case cases[] = {
        {"plain", "ABC 12", "ABC 12"},
        {"backslash A is 0xC1", "x\\Ay", bytes({'x', 0xC1, 'y'})},
        {"escaped backslash", "\\" + bytes({0xDC}), "\\"},
        {"escaped end byte", "\\" + bytes({0x83}), bytes({0x03})},
        {"lone final backslash dropped", "ab\\", "ab"},
    };
    // A backslash with nothing after it is dropped rather than kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DEKODUJ_DANE_U(c.data), c.decoded);
    }
}

TEST(DockLine, SentLines) {
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    // "-----," sums to 0x010D; 32 x "h" sums to 0x0D00.
    const Case cases[] = {
        {"summed line", "ABCDEF", bytes({'A', 'B', 'C', 'D', 'E', 'F', 0x01, 0x95, 0x0D})},
        {"low sum byte CR travels as 0x0E", "-----,", "-----," + bytes({0x01, 0x0E, 0x0D})},
        {"high sum byte CR travels as 0x0E", std::string(32, 'h'), std::string(32, 'h') + bytes({0x0E, 0x00, 0x0D})},
        {"short text has no sum", "ZAKUP", "ZAKUP\r"},
        {"Polish letter travels as a blank", std::string("ABCDE"_mz) + std::string("Ż"_mz),
         bytes({'A', 'B', 'C', 'D', 'E', ' ', 0x01, 0x6F, 0x0D})},
        // A lone CR of the source file would end the line at the dock early.
        {"a CR inside the text travels as a blank", "ABCDE\r", bytes({'A', 'B', 'C', 'D', 'E', ' ', 0x01, 0x6F, 0x0D})},
        {"a CR inside a short text too", "AB\rC", "AB C\r"},
    };
    // Texts of six or more characters get the byte sum, high byte first, then CR. "ABCDEF" sums to
    // 405 = 0x0195. Five characters get only the CR. A sum byte equal to CR is sent as 0x0E so the
    // line cannot end early.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZBUDUJ_LINIE(c.text), c.line);
    }
}

// A received line: position, data, sum low, sum high (no CR).
std::string received(int position, const std::string& data) {
    // Built the way the dock sends a line: the position byte starts the line and is included in
    // the sum. Unlike sent lines, the low sum byte comes before the high one.
    std::string line(1, static_cast<char>(position));
    line += data;
    unsigned sum = 0;
    for (char c : line) sum += static_cast<unsigned char>(c);
    // Each sum byte equal to 0x0D is replaced by 0x0E.
    auto fix = [](unsigned v) { return static_cast<char>((v & 0xFF) == 0x0D ? 0x0E : (v & 0xFF)); };
    line += fix(sum);
    line += fix(sum >> 8);
    return line;
}

TEST(DockLine, ReceivedLineChecks) {
    std::string wrong_sum = received(0, "ABC;");
    // Flips the lowest bit of the low sum byte, so the check must fail on the sum.
    wrong_sum[wrong_sum.size() - 2] ^= 1;
    // position 0 + data summing to 0x0D: the low sum byte travels as 0x0E
    std::string cr_sum = received(0, bytes({0x06, 0x07}));
    // 0 + 6 + 7 = 0x0D, so the low sum byte at index 3 is replaced by 0x0E.
    ASSERT_EQ(cr_sum[3], 0x0E);
    struct Case {
        const char* name;
        std::string line;
        int expected;
        LineCheck check;
    };
    // An empty line fails on the position. A position byte alone fails on the sum.
    const Case cases[] = {
        {"good", received(2, "ABC;"), 2, LineCheck::Ok},
        {"position 3 while 2 expected", received(3, "ABC;"), 2, LineCheck::BadPosition},
        {"wrong sum", wrong_sum, 0, LineCheck::BadSum},
        {"sum byte 0x0E for CR", cr_sum, 0, LineCheck::Ok},
        {"empty", "", 0, LineCheck::BadPosition},
        {"position only", std::string(1, '\0'), 0, LineCheck::BadSum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SPRAWDZ_LINIE(c.line, c.expected), c.check);
    }
}

// The position byte and the last data byte before the sums are dropped. "KOD 00001\0" keeps "KOD
// 00001", while ";" and "" both give "".
TEST(DockLine, StoredDataStopsBeforeTheLastSummedByte) {
    EXPECT_EQ(line_data(received(0, std::string("KOD 00001") + '\0')), "KOD 00001");
    EXPECT_EQ(line_data(received(0, ";")), "");
    EXPECT_EQ(line_data(received(0, "")), "");
}

// A port with a dock behind it: the dock echoes 0x0F only when the port is at
// the dock's speed, and takes 0x07 "6" "Q" at 38400 as the order to go to 115200.
class ScriptedDock : public sys::SerialLink {
public:
    // A dock speed of 0 never matches the port speed, so nothing is ever echoed.
    explicit ScriptedDock(int dock_speed) : dock_speed_(dock_speed) {}

    // Returns only the echoes already queued, up to n bytes, without waiting.
    sys::SerialIo read(std::string& out, std::size_t n) override {
        out.clear();
        while (out.size() < n && !pending_.empty()) {
            out += pending_.front();
            pending_.pop_front();
        }
        return {out.size(), 0};
    }
    // Each written byte is recorded as "w<decimal>@<port speed>".
    sys::SerialIo write(std::string_view b) override {
        for (char c : b) {
            events.push_back("w" + std::to_string(static_cast<unsigned char>(c)) + "@" + std::to_string(port_speed_));
            // Bytes written at another speed are only recorded: no echo and no programming.
            if (port_speed_ != dock_speed_) continue;
            if (c == 0x0F) pending_.push_back(c);
            // Counts 0x07, '6', 'Q' in a row at 38400. Any other byte resets the count, and after
            // the third byte the dock moves to 115200.
            program_ = dock_speed_ == 38400 && c == "\x07" "6Q"[program_ % 3] ? program_ + 1 : 0;
            if (program_ == 3) dock_speed_ = 115200;
        }
        return {b.size(), 0};
    }
    int purge_input() override {
        pending_.clear();
        return 0;
    }
    int set_speed(int baud) override {
        port_speed_ = baud;
        return 0;
    }
    int set_rts(bool on) override {
        events.push_back(on ? "RTS+" : "RTS-");
        return 0;
    }
    int set_dtr(bool on) override {
        events.push_back(on ? "DTR+" : "DTR-");
        return 0;
    }

    int dock_speed() const { return dock_speed_; }
    int port_speed() const { return port_speed_; }
    std::vector<std::string> events;

private:
    int dock_speed_;
    // The port starts at 115200, so the first probe is at that speed.
    int port_speed_ = 115200;
    int program_ = 0;
    std::deque<char> pending_;
};

TEST(DockSpeed, NegotiationLeavesPortAndDockAt115200) {
    struct Case {
        const char* name;
        int dock;  // 0 = no dock on the line
        bool agreed;
        std::vector<std::string> events;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"dock at 115200",
         115200,
         true,
         {"DTR+", "RTS+", "RTS-", "w15@115200", "RTS+"},
         {"Programowanie doku predkosc : 115200", "Uzgodniono predkosc"}},
        {"dock at 38400 is reprogrammed",
         38400,
         true,
         {"DTR+", "RTS+", "RTS-", "w15@115200", "RTS+", "RTS-", "w15@38400", "RTS+", "RTS-", "w7@38400",
          "w54@38400", "w81@38400", "RTS+"},
         {"Programowanie doku predkosc : 115200", "Nie odebrano znaku", "Programowanie doku predkosc : 38400",
          "Uzgodniono predkosc", "Programowanie nowej predkosci "}},
        {"no dock",
         0,
         false,
         {"DTR+", "RTS+", "RTS-", "w15@115200", "RTS+", "RTS-", "w15@38400", "RTS+", "w13@115200"},
         {"Programowanie doku predkosc : 115200", "Nie odebrano znaku", "Programowanie doku predkosc : 38400",
          "Nie odebrano znaku"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ScriptedDock port(c.dock);
        StepLog log;
        ASSERT_TRUE(log.open("peldar.log"));
        RecordingScreen screen;
        std::vector<int> pauses;
        // The pause callback records milliseconds. The last two members are left empty.
        Session s{port, log, screen, [&](int ms) { pauses.push_back(ms); }, {}, {}};
        EXPECT_EQ(UZGODNIJ_PREDKOSC(s), c.agreed);
        log.close();
        EXPECT_EQ(port.events, c.events);
        EXPECT_EQ(lines_of(read_file("peldar.log")), c.log);
        // The port ends at 115200 even when no dock answered.
        EXPECT_EQ(port.port_speed(), 115200);
        if (c.dock != 0) {
            EXPECT_EQ(port.dock_speed(), 115200);
        }
        if (c.dock == 38400) {
            // The pauses are checked only in the reprogramming case.
            EXPECT_EQ(pauses, (std::vector<int>{100, 100, 200, 100, 100}));
        }
    }
}

}  // namespace
}  // namespace torva::peldar
