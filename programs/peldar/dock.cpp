/*
 * Drives a serial exchange with a dock through the Session's link, log and screen.
 * UZGODNIJ_PREDKOSC finds a speed at which the dock echoes a probe byte. BLOK_STARTOWY and
 * WYSLIJ_PLIK send a start block and then a file, one built line at a time, each retried until the
 * dock answers ACK. ODBIERZ_STRONE negotiates the speed, asks for a page and takes numbered,
 * summed lines until OVER, answering each with ACK or NAK and writing the accepted data to
 * kolektor.rux. ZBUDUJ_LINIE and SPRAWDZ_LINIE build and check the lines on each side.
 */
#include "programs/peldar/dock.h"

#include "programs/peldar/source_file.h"
#include "programs/peldar/text_join.h"
#include "stock/collector_sums.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdio>

namespace torva::peldar {

using namespace torva::text::literals;

namespace {

// Every answer is read as exactly four bytes, so these are compared whole, including their CR.
constexpr std::string_view kAck = "ACK\r";
constexpr std::string_view kNak = "NAK\r";

// A wrong answer: the bytes and the code of the fourth.
std::string wrong_answer(const std::string& answer) {
    std::string s = cat("Bledna odpowiedz "_mz, answer);
    if (answer.size() >= 4) s += " " + number_text(static_cast<unsigned char>(answer[3]));
    return s;
}

// Writes `bytes` and waits for "ACK" + CR, up to 5 tries, logging failures.
bool send_until_ack(Session& s, std::string_view bytes) {
    // Input is purged on each try, so a late answer to an earlier try is not taken for this one.
    // Failed writes, failed reads and wrong answers all use up a try.
    for (int attempt = 1; attempt <= kDockTries; ++attempt) {
        s.link.purge_input();
        if (!s.link.write(bytes).ok()) {
            s.log.line(cat("Blad wysylania znakow - petla "_mz, number_text(attempt)));
            continue;
        }
        std::string answer;
        if (!s.link.read(answer, 4).ok()) {
            s.log.line("blad wysylania znakow"_mz);
            continue;
        }
        if (answer == kAck) return true;
        if (answer.size() != 4)
            s.log.line(cat("Zla ilosc znakow:"_mz, number_text(static_cast<long>(answer.size()))));
        else
            s.log.line(wrong_answer(answer));
    }
    return false;
}

// A failed write is only logged; the caller goes on as if the bytes went out.
void write_logged(Session& s, std::string_view bytes, std::string_view failure) {
    if (!s.link.write(bytes).ok()) s.log.line(failure);
}

// Line means a CR came within room. TooLong means the room ran out, whether or not a CR followed.
// Short means a read failed or gave nothing before any CR.
enum class LineRead { Line, TooLong, Short };

// Reads single bytes until CR; the line is returned without its CR.
LineRead read_line(Session& s, std::string& line) {
    line.clear();
    bool too_long = false;
    for (;;) {
        std::string byte;
        if (!s.link.read(byte, 1).ok() || byte.empty()) return too_long ? LineRead::TooLong : LineRead::Short;
        if (byte[0] == '\r') return too_long ? LineRead::TooLong : LineRead::Line;
        // The rest of an over-long line is read and dropped up to its CR.
        if (line.size() + 1 >= kDockLineRoom) too_long = true;
        if (!too_long) line += byte;
    }
}

}  // namespace

std::string ZBUDUJ_LINIE(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 3);
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Replacement is byte for byte, so the line keeps the length of the text.
        line += (b >= 0x80 || b == '\r') ? ' ' : c;  // a CR would end the line at the dock
    }
    // A text shorter than six bytes gets no sums.
    if (text.size() >= 6) line += stock::DODAJ_SUMY(line);
    line += '\r';
    return line;
}

LineCheck SPRAWDZ_LINIE(std::string_view line, int expected_position) {
    // The position byte is compared by value, so position 3 is the byte 0x03 and not the digit
    // '3'.
    if (line.empty() || static_cast<unsigned char>(line[0]) != expected_position) return LineCheck::BadPosition;
    if (!stock::sumy_linii_zgodne(line)) return LineCheck::BadSum;
    return LineCheck::Ok;
}

std::string line_data(std::string_view line) {
    // position byte, data ending with the terminator, two sum bytes
    if (line.size() < 4) return {};
    // The first byte and the last three are dropped. A 10-byte line gives bytes 1 to 6, and a line
    // under four bytes gives an empty result.
    return std::string(line.substr(1, line.size() - 4));
}

bool UZGODNIJ_PREDKOSC(Session& s) {
    s.link.set_dtr(true);
    s.link.set_rts(true);
    int echoed_at = 0;
    // 115200 is tried first. At each speed RTS is lowered, 0x0F is sent, and a one-byte echo is
    // awaited. A matching echo ends the search.
    for (int speed : {115200, 38400}) {
        s.link.set_speed(speed);
        s.link.set_rts(false);
        s.log.line(cat("Programowanie doku predkosc : "_mz, number_text(speed)));
        write_logged(s, "\x0F", "Nie wysłano znaku"_mz);
        std::string echo;
        if (!s.link.read(echo, 1).ok() || echo.empty()) s.log.line("Nie odebrano znaku"_mz);
        s.link.set_rts(true);
        if (echo == "\x0F") {
            s.log.line("Uzgodniono predkosc"_mz);
            echoed_at = speed;
            break;
        }
    }
    // With no echo the link is left at 115200 after a lone CR, and false is returned.
    if (echoed_at == 0) {
        s.link.set_speed(115200);
        s.link.write("\r");
    } else if (echoed_at == 38400) {
        s.link.set_rts(false);
        s.pause(100);
        s.log.line("Programowanie nowej predkosci "_mz);
        write_logged(s, "\x07", "Nie wysłano znaku 7"_mz);
        s.pause(100);
        write_logged(s, "6", "Nie wysłano znaku 54"_mz);
        s.pause(200);
        write_logged(s, "Q", "Nie wysłano znaku 81"_mz);
        s.pause(100);
        s.link.set_rts(true);
        s.link.set_speed(115200);
    }
    s.pause(100);
    return echoed_at != 0;
}

bool BLOK_STARTOWY(Session& s) {
    for (int attempt = 1; attempt <= kDockTries; ++attempt) {
        s.link.purge_input();
        s.log.line(cat("Wysylam blok startowy "_mz, number_text(attempt)));
        if (!s.link.write("CIPHER\r").ok()) {
            s.log.line(cat("Blad wysylania znakow - petla "_mz, number_text(attempt)));
            continue;
        }
        std::string answer;
        if (!s.link.read(answer, 4).ok()) {
            s.log.line("blad wysylania znakow"_mz);
            continue;
        }
        if (answer == kAck) {
            s.log.line("Poprawny start transmisji"_mz);
            return true;
        }
        if (answer.size() != 4)
            s.log.line(cat("Zla ilosc znakow:"_mz, number_text(static_cast<long>(answer.size()))));
        else
            s.log.line(wrong_answer(answer));
    }
    s.log.line("Bledny start transmisji"_mz);
    return false;
}

bool WYSLIJ_PLIK(Session& s) {
    // Task 1 only changes the label shown while sending.
    const bool team = s.files.task == 1;
    // The failure note is erased first and written again on every failure, so it exists afterwards
    // only for a failed send.
    s.erase_failure_note();
    s.log.line("Rozpoczynam transmisje pliku"_mz);
    const std::string source = s.source_path();
    s.log.line(cat("Plik Wysylany:"_mz, source));
    SourceFile file;
    if (!file.open(source)) {
        s.log.line("Brak pliku do wysylki"_mz);
        s.write_failure_note();
        return false;
    }
    s.screen.at(12, 19, std::string(68, ' '));
    std::string line;
    long count = 0;
    // Sending stops at the end of the file or at the first line of five bytes or fewer.
    while (file.next_line(line) && line.size() > 5) {
        ++count;
        s.log.line(cat("Wysylam linie "_mz, number_text(count)));
        s.screen.at(28, 19, cat(team ? "PRZESYŁANIE KOMISJI "_mz : "PRZESYŁANIE TOWARÓW "_mz, number_text(count)));
        if (!send_until_ack(s, ZBUDUJ_LINIE(line))) {
            s.log.line("Za duze Przeklamania"_mz);
            s.write_failure_note();
            s.log.line("Koniec transmisji pliku"_mz);
            return false;
        }
    }
    // OVER is sent twice without waiting for any answer.
    s.link.write("OVER\r");
    s.link.write("OVER\r");
    file.close();
    s.log.line("Koniec transmisji pliku"_mz);
    return true;
}

bool ODBIERZ_STRONE(Session& s) {
    UZGODNIJ_PREDKOSC(s);
    s.link.purge_input();
    if (!s.link.write("READ\r").ok()) {
        s.log.line("Blad wysylania znakow"_mz);
        return false;
    }
    std::string answer;
    if (!s.link.read(answer, 4).ok()) {
        s.log.line("Blad odczytu znakow"_mz);
        return false;
    }
    if (answer != kAck) {
        s.log.line(cat("Bledna odpowiedz "_mz, answer));
        return false;
    }

    const std::string path = s.data_file_path("kolektor.rux");
    // The earlier read is cleared first, so that a failed read leaves none
    // of it to be taken again; the new one takes the name whole once complete.
    sys::FileWriter out(path, sys::WriteMode::Replace);
    if (!s.store_data_file(out)) return false;

    // The expected position cycles through 0 to 9 and moves on only for an accepted line. A resent
    // earlier line therefore fails as a bad position and gets a NAK.
    int expected = 0;
    long count = 0;
    for (;;) {
        bool page_end = false;
        bool good = false;
        // Each line gets up to kDockTries reads. Every failed read ends at the NAK below, so the
        // dock sends the line again. The continues for OVER and an accepted line skip the NAK and
        // end this loop.
        for (int attempt = 1; attempt <= kDockTries && !good && !page_end; ++attempt) {
            std::string line;
            switch (read_line(s, line)) {
            case LineRead::TooLong:
                s.log.line("Za duzo znakow"_mz);
                break;
            case LineRead::Short:
                s.log.line("Odczytano za malo znakow"_mz);
                break;
            case LineRead::Line:
                if (line == "OVER") {
                    std::string rest;
                    // The five bytes after OVER, the length of a second "OVER\r", are read and
                    // dropped.
                    s.link.read(rest, 5);
                    page_end = true;
                    continue;
                }
                switch (SPRAWDZ_LINIE(line, expected)) {
                case LineCheck::BadPosition:
                    s.log.line("Zly numer pozycji"_mz);
                    break;
                case LineCheck::BadSum:
                    s.log.line("Bledna suma kontrolna"_mz);
                    break;
                case LineCheck::Ok: {
                    // Accepted data is stored with CR LF line ends.
                    const std::string data = line_data(line) + "\r\n";
                    out << data;
                    s.link.write(kAck);
                    expected = (expected + 1) % 10;
                    ++count;
                    s.log.line(cat("Odczytana pozycja "_mz, number_text(count)));
                    good = true;
                    continue;
                }
                }
                break;
            }
            s.link.write(kNak);
        }
        if (page_end) break;
        // One line that fails all its tries fails the whole page.
        if (!good) {
            s.log.line("Za duze przeklamania"_mz);
            return false;
        }
    }

    if (!s.store_data_file(out)) return false;
    s.log.line("zakonczono odczyt strony"_mz);
    if (s.sheet_received) s.sheet_received();
    return true;
}

}  // namespace torva::peldar
