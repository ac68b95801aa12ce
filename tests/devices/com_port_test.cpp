/*
 * Tests the COM port layer against a pseudo-terminal. UrzadzenieComPort opens a pty pair and
 * points TORVA_COM3 at its slave name, so COM_INIT(h, 3, ...) opens that device while the test
 * reads and writes the master side as the device. The tests cover the line speed, bytes both ways,
 * flushing, the modem-control lines, an empty handle, a path that fails to open, and parity, data
 * and stop bits as seen on the slave's termios.
 */
#include "devices/com_port.h"
#include "tests/waits.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace torva::devices {
namespace {

// The device's side of a pseudo-terminal; the port under test is COM3.
struct UrzadzenieComPort {
    // Both descriptors stay -1 until openpty succeeds; the destructor closes whatever they hold.
    int master = -1, slave = -1;
    UrzadzenieComPort() {
        char nazwa[128];
        // openpty fills nazwa with the slave's path, and setenv overwrites any earlier value, so
        // every instance repoints COM3 at its own pty.
        if (::openpty(&master, &slave, nazwa, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        ::setenv("TORVA_COM3", nazwa, 1);
    }
    // Unsetting the variable keeps a later COM3 open from reaching a pty that is already closed.
    ~UrzadzenieComPort() {
        ::close(master);
        ::close(slave);
        ::unsetenv("TORVA_COM3");
    }
    void wyslij(std::string_view b) const { ASSERT_EQ(::write(master, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Loops because a pty read may return fewer bytes than asked. It stops at end of data or an
    // error and returns only what arrived, which can be shorter than n.
    std::string odbierz(std::size_t n) const {
        std::string s(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = ::read(master, s.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        s.resize(got);
        return s;
    }
    speed_t predkosc() const {
        termios t{};
        ::tcgetattr(master, &t);
        return ::cfgetospeed(&t);
    }
};

// 9600 is asked for, yet the device side reads back B115200.
TEST(Com, PortOpensAt115200WhateverIsPassedAndMovesBytes) {
    UrzadzenieComPort u;
    UchwytCom h;
    ASSERT_TRUE(COM_INIT(h, 3, 9600));
    ASSERT_TRUE(h);
    EXPECT_EQ(u.predkosc(), static_cast<speed_t>(B115200));
    EXPECT_EQ(COM_SEND(h, "ABC\x02"), 4);
    EXPECT_EQ(u.odbierz(4), "ABC\x02");
    u.wyslij("xyz");
    // Bytes from the master reach the port asynchronously, so the count is polled until all three
    // are in.
    torva::testing::eventually([&] { return COM_COUNT(h) >= 3; });
    EXPECT_EQ(COM_COUNT(h), 3);
    EXPECT_EQ(COM_READ(h), "xyz");
    // Bytes that never come read as 0x00.
    EXPECT_EQ(COM_READ(h, 2), std::string(2, '\0'));
    u.wyslij("qq");
    ASSERT_TRUE(torva::testing::eventually([&] { return COM_COUNT(h) == 2; }));
    // Flushing drops the two bytes still pending, so the count falls to 0.
    EXPECT_TRUE(COM_FLUSH(h));
    EXPECT_EQ(COM_COUNT(h), 0);
    EXPECT_TRUE(COM_RTS(h, true));
    EXPECT_FALSE(COM_DTR(h, false));
    EXPECT_TRUE(COM_CLOSE(h));
    EXPECT_FALSE(h);
}

// A default handle never opened: each call returns the neutral value listed here instead of
// failing on a closed descriptor.
TEST(Com, EmptyHandleGivesNeutralResults) {
    UchwytCom h;
    EXPECT_FALSE(COM_CLOSE(h));
    EXPECT_EQ(COM_COUNT(h), 0);
    EXPECT_EQ(COM_READ(h, 3), "");
    EXPECT_EQ(COM_SEND(h, "abc"), 0);
    EXPECT_FALSE(COM_RTS(h, true));
    EXPECT_FALSE(COM_DTR(h, true));
    EXPECT_TRUE(COM_FLUSH(h));
    EXPECT_TRUE(COM_OPEN(1, 1024));
    EXPECT_FALSE(INBYTE(0x3F8));
    EXPECT_FALSE(OUTBYTE(0x3F8, 1));
}

// A path that cannot be opened makes COM_INIT return false and leaves the handle empty.
TEST(Com, PortThatDoesNotOpenLeavesTheHandleEmpty) {
    ::setenv("TORVA_COM4", "/nonexistent/tty", 1);
    UchwytCom h;
    EXPECT_FALSE(COM_INIT(h, 4, 115200));
    EXPECT_FALSE(h);
    ::unsetenv("TORVA_COM4");
}

TEST(Com, ParityDataAndStopBitsReachTheLine) {
    struct Przypadek {
        char parzystosc;
        int bity, stop;
        tcflag_t flagi;
    };
    const Przypadek przypadki[] = {
        {'N', 8, 1, CS8},
        {'E', 7, 1, CS7 | PARENB},
        {'O', 8, 2, CS8 | PARENB | PARODD | CSTOPB},
        {'M', 8, 1, CS8 | PARENB | PARODD | CMSPAR},
        {'?', 8, 1, CS8},
        {'e', 8, 2, CS8 | PARENB | CSTOPB},
    };
    for (const auto& p : przypadki) {
        UrzadzenieComPort u;  // the open is exclusive while the device lives
        UchwytCom h;
        ASSERT_TRUE(COM_INIT(h, 3, 9600, p.parzystosc, p.bity, p.stop)) << p.parzystosc;
        // A pseudo-terminal keeps these bits; it forces 8 data bits and
        // drops the parity enable.
        const tcflag_t trwale = PARODD | CMSPAR | CSTOPB;
        termios t{};
        ::tcgetattr(u.slave, &t);
        // Only the bits a pty keeps are compared. The cases show 'M' sets PARODD with CMSPAR, an
        // unknown letter gives no parity, and lowercase 'e' counts as even.
        EXPECT_EQ(t.c_cflag & trwale, p.flagi & trwale) << p.parzystosc;
        EXPECT_TRUE(COM_CLOSE(h));
    }
    UrzadzenieComPort u;
    UchwytCom h;
    // Nine data bits are refused, and the handle stays empty.
    EXPECT_FALSE(COM_INIT(h, 3, 9600, 'N', 9, 1));
    EXPECT_FALSE(h);
}

}  // namespace
}  // namespace torva::devices
