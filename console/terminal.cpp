#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "console/terminal.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <stdexcept>
#include <string>

#include "console/keys.h"
#include "sys/mazovia.h"
#include "sys/shared_counters.h"

namespace torva::console {

namespace {

// DOS colour order (black, blue, green, cyan, red, magenta, brown, white) to curses'.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

volatile std::sig_atomic_t g_terminal_active = 0;

// A hang-up, SIGTERM or SIGINT asks the run to end: the handler only notes
// the signal and writes a byte on a pipe that the key wait watches; the
// program then ends through its ordinary exit.
constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGINT};
volatile std::sig_atomic_t g_ending_signal = 0;
int g_wake[2] = {-1, -1};

void note_ending(int sig) {
    int saved = errno;
    if (g_ending_signal == 0) g_ending_signal = sig;
    if (g_wake[1] >= 0) {
        char b = 1;
        (void)!::write(g_wake[1], &b, 1);
    }
    errno = saved;
}

// A fatal signal: the terminal is put back with async-signal-safe calls
// only (the reset sequences prepared at start, the saved terminal modes),
// then the signal takes its default course.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct termios g_saved_modes;
volatile std::sig_atomic_t g_have_modes = 0;
char g_reset[256];
std::size_t g_reset_length = 0;

void restore_on_fatal(int sig) {
    if (g_terminal_active) {
        g_terminal_active = 0;
        if (g_reset_length) (void)!::write(STDOUT_FILENO, g_reset, g_reset_length);
        if (g_have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    }
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    ::raise(sig);
}

// A fault on the machine's shared counters (their file cut short under
// the program) is no end: the counters' module takes it and the read goes
// on. Any other is.
void on_fatal(int sig, siginfo_t* si, void*) {
    if (sig == SIGBUS && si && sys::SharedCounters::take_fault(si->si_addr)) return;
    restore_on_fatal(sig);
}
// The handling of the fatal signals before the terminal took them.
struct sigaction g_fatal_before[std::size(kFatalSignals)];

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Other calls go on where they were; the key wait's poll is never
    // restarted, and the byte on the pipe wakes it all the same.
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

// The terminal's own strings that leave the full-screen mode: attributes
// off, the cursor shown, keypad and alternate screen left.
void prepare_reset() {
    g_reset_length = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        char* s = tigetstr(const_cast<char*>(cap));
        if (!s || s == reinterpret_cast<char*>(-1)) continue;
        std::size_t n = std::strlen(s);
        if (g_reset_length + n >= sizeof g_reset) break;
        std::memcpy(g_reset + g_reset_length, s, n);
        g_reset_length += n;
    }
}

}  // namespace

struct TerminalBackend::Impl {
    SCREEN* scr = nullptr;
    std::FILE* out = nullptr;
    std::FILE* in = nullptr;
    bool own_terminal = false;
    bool sixteen = false;
    short next_pair = 1;
    short pairs[256] = {};
    std::map<int, int> modified;  // curses code of a modified key -> our key
    std::deque<int> pending;      // keys read ahead while telling Esc from Alt
    bool input_gone = false;      // the terminal hung up without a signal
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
    impl_->own_terminal = true;
    start();
}

TerminalBackend::TerminalBackend(std::FILE* out, std::FILE* in, const char* term) : impl_(std::make_unique<Impl>()) {
    impl_->out = out;
    impl_->in = in;
    impl_->scr = newterm(term, out, in);
    if (!impl_->scr) throw std::runtime_error(std::string("terminal: cannot start terminal type ") + term);
    start();
}

bool utf8_locale() {
    auto utf8 = [] {
        const char* c = nl_langinfo(CODESET);
        return c && (std::strcmp(c, "UTF-8") == 0 || std::strcmp(c, "utf8") == 0);
    };
    std::setlocale(LC_ALL, "");
    if (utf8()) return true;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return false;
    return std::setlocale(LC_ALL, "C.UTF-8") && utf8();
}

void TerminalBackend::start() {
    utf8_locale();
    if (impl_->own_terminal) {
        if (::tcgetattr(STDIN_FILENO, &g_saved_modes) == 0) g_have_modes = 1;
        impl_->scr = newterm(nullptr, stdout, stdin);
        if (!impl_->scr) throw std::runtime_error("terminal: cannot start the terminal (is TERM set?)");
        prepare_reset();
        if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
        for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
            struct sigaction sa {};
            sa.sa_sigaction = on_fatal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_SIGINFO | SA_RESTART;
            struct sigaction before {};
            if (::sigaction(kFatalSignals[i], &sa, &before) == 0 &&
                !((before.sa_flags & SA_SIGINFO) && before.sa_sigaction == on_fatal))
                g_fatal_before[i] = before;
        }
        for (int sig : kEndingSignals) install(sig, note_ending);
        static bool at_exit_registered = false;
        if (!at_exit_registered) {
            at_exit_registered = true;
            std::atexit([] {  // a program that ends through exit() without closing the console
                if (g_terminal_active) {
                    g_terminal_active = 0;
                    endwin();
                }
            });
        }
        g_terminal_active = 1;
    }
    set_term(impl_->scr);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    if (has_colors()) {
        start_color();
        impl_->sixteen = COLORS >= 16 && COLOR_PAIRS >= 64;
    }
    // Keys with modifiers that xterm-like terminals report (names of the
    // extended terminfo capabilities: 3 Alt, 5 Ctrl).
    struct Mod {
        const char* cap;
        int key;
    };
    static const Mod mods[] = {
        {"kUP5", key::CtrlUp},     {"kDN5", key::CtrlDown},  {"kLFT5", key::CtrlLeft}, {"kRIT5", key::CtrlRight},
        {"kHOM5", key::CtrlHome},  {"kEND5", key::CtrlEnd},  {"kPRV5", key::CtrlPgUp}, {"kNXT5", key::CtrlPgDn},
        {"kIC5", key::CtrlIns},    {"kDC5", key::CtrlDel},   {"kUP3", key::AltUp},     {"kDN3", key::AltDown},
        {"kLFT3", key::AltLeft},   {"kRIT3", key::AltRight}, {"kHOM3", key::AltHome},  {"kEND3", key::AltEnd},
        {"kPRV3", key::AltPgUp},   {"kNXT3", key::AltPgDn},  {"kIC3", key::AltIns},    {"kDC3", key::AltDel},
    };
    // Home, End, Ins, Del and the page keys as the other common terminals send
    // them, for a TERM that does not match the terminal really in use (a
    // program started inside tmux or screen with the outer terminal's TERM).
    struct Alt {
        const char* seq;
        int code;
    };
    static const Alt alternatives[] = {
        {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},
        {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END},   {"\033OF", KEY_END},
        {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const auto& a : alternatives)
        if (key_defined(a.seq) == 0) define_key(a.seq, a.code);
    // The keypad's + and - in application keypad mode, plain and with Ctrl
    // or Alt (xterm), under codes of their own well past the curses ones
    // (the extended capabilities take the codes right after KEY_MAX).
    static const Alt keypad_keys[] = {
        {"\033Ok", '+'},  {"\033Om", '-'},  {"\033O5k", key::CtrlKpPlus}, {"\033O5m", key::CtrlKpMinus},
        {"\033O3k", key::AltKpPlus}, {"\033O3m", key::AltKpMinus},
    };
    int own_code = 0x6000;
    for (const auto& k : keypad_keys) {
        int code = key_defined(k.seq);
        if (code < 0) continue;
        if (code == 0) {
            code = own_code++;
            if (define_key(k.seq, code) != OK) continue;
        }
        impl_->modified[code] = k.code;
    }
    for (const auto& m : mods) {
        char* seq = tigetstr(const_cast<char*>(m.cap));
        if (!seq || seq == reinterpret_cast<char*>(-1)) continue;
        int code = key_defined(seq);
        if (code > 0) impl_->modified[code] = m.key;
    }
    first_ = true;
}

TerminalBackend::~TerminalBackend() {
    if (!impl_->scr) return;
    set_term(impl_->scr);
    endwin();
    if (impl_->own_terminal) {
        g_terminal_active = 0;
        // The handling before, where nothing else took the signal since.
        for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
            struct sigaction now {};
            if (::sigaction(kFatalSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
                now.sa_sigaction == on_fatal)
                ::sigaction(kFatalSignals[i], &g_fatal_before[i], nullptr);
        }
        // An ending signal that comes now finds the run ending already.
    }
    delscreen(impl_->scr);
}

short TerminalBackend::pair_for(Attr a) {
    if (!has_colors()) return 0;
    int fg = fg_of(a), bg = bg_of(a);
    if (!impl_->sixteen) {
        fg &= 7;
        bg &= 7;
        a = make_attr(fg, bg);
    }
    if (impl_->pairs[a]) return impl_->pairs[a];
    if (impl_->next_pair >= COLOR_PAIRS) return 0;
    short f = static_cast<short>(kCursesColour[fg & 7] + ((fg & 8) ? 8 : 0));
    short b = static_cast<short>(kCursesColour[bg & 7] + ((bg & 8) ? 8 : 0));
    short p = impl_->next_pair++;
    init_pair(p, f, b);
    impl_->pairs[a] = p;
    return p;
}

void TerminalBackend::present(const Screen& screen) {
    set_term(impl_->scr);
    int changed = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            Cell cell = screen.at(r, c);
            if (!first_ && cell == shown_.at(r, c)) continue;
            ++changed;
            wchar_t wc[2] = {static_cast<wchar_t>(text::mazovia_glyph(cell.ch)), 0};
            attr_t attrs = A_NORMAL;
            if (!impl_->sixteen && (fg_of(cell.attr) & kBright)) attrs |= A_BOLD;
            cchar_t cc;
            setcchar(&cc, wc, attrs, pair_for(cell.attr), nullptr);
            mvadd_wch(r, c, &cc);
        }
    shown_ = screen;
    first_ = false;
    last_changed_ = changed;
    // A terminal smaller than the screen shows only its top left: the top
    // row says so, in reverse, until the terminal is large enough (the
    // next change of size draws everything again).
    if (LINES < kRows || COLS < kCols) {
        using namespace torva::text::literals;
        const std::string notice = "Okno terminala " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                                   std::string(" jest mniejsze niż ekran "_mz) + std::to_string(kCols) + "x" +
                                   std::to_string(kRows) + std::string(": część ekranu nie jest widoczna"_mz);
        for (int c = 0; c < COLS && c < static_cast<int>(notice.size()); ++c) {
            wchar_t wc[2] = {static_cast<wchar_t>(text::mazovia_glyph(static_cast<unsigned char>(notice[static_cast<std::size_t>(c)]))), 0};
            cchar_t cc;
            setcchar(&cc, wc, A_REVERSE, 0, nullptr);
            mvadd_wch(0, c, &cc);
        }
        first_ = true;
    }
    switch (screen.cursor_shape()) {
        case CursorShape::Hidden: curs_set(0); break;
        case CursorShape::Normal: curs_set(1); break;
        default: curs_set(2); break;
    }
    if (screen.cursor_row() >= 0 && screen.cursor_row() < kRows && screen.cursor_col() >= 0 &&
        screen.cursor_col() < kCols)
        move(screen.cursor_row(), screen.cursor_col());
    refresh();
}

void TerminalBackend::repaint(const Screen& screen) {
    set_term(impl_->scr);
    // The other program left the terminal in its own state: ours again
    // (keys as they come, no echo), then every cell drawn anew.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    clearok(stdscr, TRUE);
    first_ = true;
    present(screen);
}

int TerminalBackend::ending_signal() const {
    if (!impl_->own_terminal) return 0;
    if (g_ending_signal) return g_ending_signal;
    return impl_->input_gone ? SIGHUP : 0;
}

int TerminalBackend::read_raw(std::int64_t timeout_ms, int& status, unsigned& ch) {
    auto take = [&](std::int64_t ms) {
        wtimeout(stdscr, ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(ms, 1 << 30)));
        wint_t w = 0;
        status = wget_wch(stdscr, &w);
        ch = static_cast<unsigned>(w);
        return status;
    };
    if (!impl_->own_terminal) return take(timeout_ms);
    // The terminal and the wake-up pipe are watched together, so that an
    // ending signal ends the wait at once.
    using Clock = std::chrono::steady_clock;
    auto until = Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(timeout_ms, 0));
    int in = impl_->in ? ::fileno(impl_->in) : STDIN_FILENO;
    while (true) {
        status = ERR;
        if (ending_signal()) return ERR;
        if (take(0) != ERR) return status;  // a key ncurses holds, or one that is there
        int wait = -1;
        if (timeout_ms >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return ERR;
            wait = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
        }
        struct pollfd p[2] = {{in, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        int n = ::poll(p, g_wake[0] >= 0 ? 2 : 1, wait);
        if (n < 0 && errno != EINTR) return ERR;
        if (n > 0 && (p[1].revents & POLLIN)) {
            char buf[16];
            while (::read(g_wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (n > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) impl_->input_gone = true;
    }
}

void TerminalBackend::set_title(const std::string& title) {
    std::string utf8;
    for (char c : text::mazovia_to_utf8(title))
        if (static_cast<unsigned char>(c) >= 32 && c != 127) utf8.push_back(c);
    std::FILE* out = impl_->out ? impl_->out : stdout;
    std::fprintf(out, "\033]0;%s\007", utf8.c_str());
    std::fflush(out);
}

int TerminalBackend::read_key(std::int64_t timeout_ms) {
    set_term(impl_->scr);
    if (!impl_->pending.empty()) {
        int k = impl_->pending.front();
        impl_->pending.pop_front();
        return k;
    }
    int status;
    unsigned ch;
    while (true) {
        if (read_raw(timeout_ms, status, ch) == ERR) return 0;
        if (status == KEY_CODE_YES && ch == KEY_RESIZE) {
            clearok(stdscr, TRUE);
            first_ = true;
            present(shown_);
            continue;
        }
        if (status == OK && ch == 27) {
            // Esc alone, or the meta prefix of Alt+key.
            int s2;
            unsigned c2;
            if (read_raw(30, s2, c2) == ERR) return key::Esc;
            if (s2 == OK && c2 < 128) {
                int alt = key::alt_of(static_cast<char>(c2));
                if (alt) return alt;
                // Alt with + or -: where the keypad's cannot be told apart.
                if (c2 == '+') return key::AltKpPlus;
                if (c2 == '-') return key::AltKpMinus;
            }
            int next = translate(s2, c2);
            if (next) impl_->pending.push_back(next);
            return key::Esc;
        }
        int k = translate(status, ch);
        if (k) return k;
        if (timeout_ms == 0) return 0;
    }
}

int TerminalBackend::translate(int status, unsigned ch) {
    if (status == KEY_CODE_YES) {
        switch (ch) {
            case KEY_UP: return key::Up;
            case KEY_DOWN: return key::Down;
            case KEY_LEFT: return key::Left;
            case KEY_RIGHT: return key::Right;
            case KEY_HOME: return key::Home;
            case KEY_END: return key::End;
            case KEY_PPAGE: return key::PgUp;
            case KEY_NPAGE: return key::PgDn;
            case KEY_IC: return key::Ins;
            case KEY_DC: return key::Del;
            case KEY_BACKSPACE: return key::Backspace;
            case KEY_BTAB: return key::ShiftTab;
            case KEY_ENTER: return key::Enter;
            case KEY_A1: return key::Home;
            case KEY_A3: return key::PgUp;
            case KEY_C1: return key::End;
            case KEY_C3: return key::PgDn;
            default: break;
        }
        if (ch >= static_cast<unsigned>(KEY_F(1)) && ch <= static_cast<unsigned>(KEY_F(60))) {
            int n = static_cast<int>(ch) - KEY_F(0);  // xterm: +12 Shift, +24 Ctrl, +48 Alt
            int base = (n - 1) % 12 + 1, group = (n - 1) / 12;
            static const int plain[13] = {0,       key::F1, key::F2, key::F3, key::F4,  key::F5, key::F6,
                                          key::F7, key::F8, key::F9, key::F10, key::F11, key::F12};
            int f = plain[base];
            auto shifted = [&](int first, int eleventh) {
                return base <= 10 ? first - (base - 1) : eleventh - (base - 11);
            };
            switch (group) {
                case 0: return f;
                case 1: return shifted(key::ShiftF1, key::ShiftF11);
                case 2: return shifted(key::CtrlF1, key::CtrlF11);
                case 4: return shifted(key::AltF1, key::AltF11);
                default: return f;
            }
        }
        auto it = impl_->modified.find(static_cast<int>(ch));
        if (it != impl_->modified.end()) return it->second;
        return 0;
    }
    if (ch == 13) return key::Enter;
    if (ch == 10) return key::CtrlEnter;
    if (ch == 9) return key::Tab;
    if (ch == 8 || ch == 127) return key::Backspace;
    if (ch >= 1 && ch <= 26) return key::CtrlA + static_cast<int>(ch) - 1;
    if (ch < 32) return 0;
    if (ch < 128) return static_cast<int>(ch);
    int b = text::unicode_to_mazovia(static_cast<char32_t>(ch));
    return b >= 128 ? b : 0;
}

}  // namespace torva::console
