// A small program on the terminal back end for the end-to-end tests (and for
// a look by hand): Polish letters, a box, colours, arrows and blocks, and an
// echo of every key. F5 runs another program in the same terminal (this one,
// which clears the terminal and writes a line of its own), then shows the
// screen again. F10 ends it.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "sys/process.h"
#include "sys/mazovia.h"

using namespace torva;
using namespace torva::text::literals;
using console::parse_colour;

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--draw-over") == 0) {
        std::printf("\x1b[2J\x1b[HANOTHER PROGRAM WAS HERE\n");
        return 0;
    }
    console::Console con(std::make_unique<console::TerminalBackend>());
    console::make_current(con);
    auto& s = con.screen();
    s.fill(console::Region{}, ' ', parse_colour("W/B"));
    s.box(console::Region{1, 2, 6, 40}, "┌─┐│┘─└│ "_mz, parse_colour("W+/B"));
    s.put(2, 4, "Zażółć gęślą jaźń"_mz, parse_colour("W+/R"));
    s.put(3, 4, "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_mz, parse_colour("N/BG*"));
    s.put(4, 4, "\x18\x19\x1a\x1b █▄▀░ ═╬╪"_mz, parse_colour("GR+/B"));
    s.put(8, 2, "Klawisz:", parse_colour("W/B"));
    s.put(9, 2, "Tekst:", parse_colour("W/B"));
    s.put(24, 0, "GOTOWE", parse_colour("N/W"));
    std::string typed;
    while (true) {
        int k = con.wait_key(-1);
        std::string name = console::key::name(k);
        s.fill(console::Region{8, 11, 8, 79}, ' ', parse_colour("W/B"));
        if (k >= 128 && k < 256) name = std::string(1, static_cast<char>(k));  // a Polish letter as itself
        s.put(8, 11, name + " (" + std::to_string(k) + ")", parse_colour("W+/B"));
        if (k >= 32 && k < 256) {
            typed += static_cast<char>(k);
            s.put(9, 11, typed, parse_colour("W+/B"));
        }
        if (k == console::key::F5) {
            sys::run_program({argv[0], "--draw-over"});
            con.repaint();
        }
        if (k == console::key::F10) break;
    }
    return 0;
}
