/*
 * Drives transfers with the PT630 terminal by building request frames, decoding received data and
 * exchanging them over `s.link`, logging each step to `s.log`. WYSLIJ_PLIK_U wakes the terminal
 * and purges input. It announces the target file with an "L" frame, then sends each source line as
 * a "Y" frame through send_acknowledged, and closes with a "Z" frame. ODBIERZ_PLIK_U asks for a
 * file with a "U" frame and pulls it with repeated "Y" requests through request_block. It decodes
 * each block into the data file and acknowledges it. After the record of kind 'Z' it stores the
 * file and may erase the sheet with an "E" frame.
 */
#include "programs/peldar/pt630.h"

#include "programs/peldar/source_file.h"
#include "programs/peldar/text_join.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdio>

namespace torva::peldar {

using namespace torva::text::literals;

namespace {

// Writes `frame` and reads one byte, up to 15 times until the byte is 0x06.
bool send_acknowledged(Session& s, const std::string& frame) {
    // A failed write, a failed read or an empty answer retries at once; only a wrong answer byte
    // waits 100 ms. After 15 tries without 0x06 the frame counts as refused.
    for (int attempt = 1; attempt <= kPt630Tries; ++attempt) {
        if (!s.link.write(frame).ok()) {
            s.log.line(cat("Błąd wysyłania znaków - pętla "_mz, number_text(attempt)));
            continue;
        }
        std::string answer;
        if (!s.link.read(answer, 1).ok()) {
            s.log.line(cat("Błąd odbioru znaków - pętla "_mz, number_text(attempt)));
            continue;
        }
        if (answer.empty()) {
            s.log.line("Zła ilość znaków: 0"_mz);
            continue;
        }
        // Only one byte is read, and only 0x06 counts as acceptance.
        if (answer[0] == kPt630Ack) return true;
        s.log.line(cat("Błędna odpowiedz "_mz,
                       answer + " " + number_text(static_cast<unsigned char>(answer[0]))));
        s.pause(100);
    }
    return false;
}

enum class BlockRead { Complete, WriteFailed, ReadFailed, Silent, Malformed };

// Sends "Y" and reads one data block (up to and including 0x03) into `block`.
BlockRead request_block(Session& s, std::string& block) {
    // The block is emptied first, so each call holds only the bytes of this one request.
    block.clear();
    if (!s.link.write(ZBUDUJ_RAMKE_U("Y")).ok()) return BlockRead::WriteFailed;
    for (;;) {
        std::string byte;
        if (!s.link.read(byte, 1).ok()) return BlockRead::ReadFailed;
        // An empty read means the terminal sent nothing within the port's read timeout, which ends
        // the block as Silent.
        if (byte.empty()) return BlockRead::Silent;
        // The room check comes before the byte is added, so a block holds at most 300 bytes. A
        // block that fills them without reaching 0x03 is Malformed.
        if (block.size() == kPt630BlockRoom) return BlockRead::Malformed;  // no room left
        block += byte;
        if (byte[0] == kPt630BlockEnd) break;
    }
    // Fewer than 6 bytes cannot hold 3 header and 3 trailing bytes. ODBIERZ_PLIK_U relies on this
    // when it reads `block[2]` and takes `size - 6` data bytes.
    return block.size() < 6 ? BlockRead::Malformed : BlockRead::Complete;
}

}  // namespace

std::string ZBUDUJ_RAMKE_U(std::string_view text) {
    std::string frame;
    // Five bytes are added around the text: 02, 1B, the two check bytes and C1.
    frame.reserve(text.size() + 5);
    frame += '\x02';
    frame += '\x1B';
    // Example for text "Z": 0x1B + 0xC2 + 1 + 0x5A = 312. Its low byte is 0x38, so C1 = 0x43 'C'
    // and C2 = 0x48 'H', giving the frame 02 1B 5A 43 48 C1.
    unsigned sum = 0x1B + 0xC2 + static_cast<unsigned>(text.size());
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        // The blank is substituted before summing, so the check covers the byte that is actually
        // sent.
        if (b >= 0x80) b = ' ';
        frame += static_cast<char>(b);
        sum += b;
    }
    // Only the low byte of the sum counts, so each check byte lies in 0x40..0x4F.
    sum &= 0xFF;
    frame += static_cast<char>(0x40 + sum / 16);
    frame += static_cast<char>(0x40 + sum % 16);
    frame += '\xC1';
    return frame;
}

std::string DEKODUJ_DANE_U(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\') {
            // A backslash at the very end has no byte after it and is dropped.
            if (++i == data.size()) break;
            // Example: "\" followed by 0x41 gives 0xC1.
            out += static_cast<char>((static_cast<unsigned char>(data[i]) + 128) & 0xFF);
        } else {
            out += data[i];
        }
    }
    return out;
}

void OBUDZ_KOLEKTOR_U(Session& s) {
    // Neither the write nor the read result is checked. The read only takes up the terminal's
    // reply to the wake-up.
    s.link.write("A");
    std::string ignored;
    s.link.read(ignored, 1);
}

bool WYSLIJ_PLIK_U(Session& s) {
    const bool team = s.files.task == 1;
    // An old note is removed up front, so after this run the note exists only if this run failed.
    s.erase_failure_note();
    s.log.line("Rozpoczynam transmisję pliku"_mz);
    const std::string source = s.source_path();
    const std::string_view terminal_name = team ? "KOMISJA.TXT" : "PT630L.TXT";

    OBUDZ_KOLEKTOR_U(s);
    // Purging after the wake-up keeps its reply, or any leftover bytes, from being read as the
    // answer to the header.
    s.link.purge_input();
    s.log.line(cat("Plik Wysyłany:"_mz, source));
    SourceFile file;
    if (!file.open(source)) {
        s.log.line("Brak pliku do wysyłki"_mz);
        s.write_failure_note();
        return false;
    }

    // The header names the file on the terminal: KOMISJA.TXT for the team file, PT630L.TXT for the
    // goods base.
    if (!s.link.write(ZBUDUJ_RAMKE_U(cat("L", terminal_name))).ok()) {
        s.log.line("Błąd wysyłania znaków nagłówka"_mz);
        s.write_failure_note();
        return false;
    }
    std::string answer;
    if (!s.link.read(answer, 1).ok()) {
        s.log.line("Błąd odbierania znaków nagłówka"_mz);
        s.write_failure_note();
        return false;
    }
    if (answer.empty()) {
        s.log.line("Błąd odpowiedzi kolektora (nagłówek)"_mz);
        s.write_failure_note();
        return false;
    }
    if (answer[0] != kPt630Ack) {
        s.log.line("Plik nie zostal zaakceptowany"_mz);
        s.write_failure_note();
        return false;
    }

    s.screen.at(12, 19, std::string(68, ' '));
    std::string line;
    long count = 0;
    // Sending stops at the end of the file or at the first line of 5 or fewer characters,
    // whichever comes first.
    while (file.next_line(line) && line.size() > 5) {
        ++count;
        s.log.line(cat("Wysyłam linie "_mz, number_text(count)));
        s.screen.at(28, 19, cat(team ? "PRZESYŁANIE KOMISJI "_mz : "PRZESYŁANIE TOWARÓW "_mz, number_text(count)));
        // Lines come from SourceFile cut to 179 characters, so the frame text is at most 182 bytes
        // ("Y", the line, CR, LF).
        if (!send_acknowledged(s, ZBUDUJ_RAMKE_U("Y" + line + "\r\n"))) {
            s.log.line("Za duże przekłamania"_mz);
            s.write_failure_note();
            s.log.line("Koniec transmisji pliku"_mz);
            return false;
        }
    }
    // The result of the closing "Z" frame is not checked; the send counts as done once every line
    // was acknowledged.
    send_acknowledged(s, ZBUDUJ_RAMKE_U("Z"));
    file.close();
    s.log.line("Koniec transmisji pliku"_mz);
    return true;
}

bool ODBIERZ_PLIK_U(Session& s, std::string_view name, bool erase) {
    OBUDZ_KOLEKTOR_U(s);
    s.link.purge_input();
    if (!s.link.write(ZBUDUJ_RAMKE_U(cat("U", name))).ok()) {
        s.log.line("Błąd wysylania znaków dla arkusza "_mz);
        return false;
    }
    std::string answer;
    if (!s.link.read(answer, 1).ok()) {
        s.log.line("Błąd odbioru znaków dla arkusza"_mz);
        return false;
    }
    // A refusal returns before the data file is opened, and nothing is logged.
    if (answer.empty() || answer[0] != kPt630Ack) return false;  // no such file on the terminal

    const std::string path = s.data_file_path();
    // The earlier read is cleared first, so that a failed read leaves none
    // of it to be taken again; the new one takes the name whole once complete.
    sys::FileWriter out(path, sys::WriteMode::Replace);
    if (!s.store_data_file(out)) return false;

    long written = 0;
    // `record` counts the blocks only for the log messages.
    for (long record = 1;; ++record) {
        std::string block;
        BlockRead r = request_block(s, block);
        if (r != BlockRead::Complete) {
            switch (r) {
            case BlockRead::WriteFailed:
                s.log.line(cat("Błąd wysyłania potwierdzenia dla linii "_mz, number_text(record)));
                break;
            case BlockRead::ReadFailed:
                s.log.line(cat("Błąd odbioru linii "_mz, number_text(record)));
                break;
            case BlockRead::Silent:
                s.log.line("Kolektor nie odpowiada"_mz);
                break;
            default:
                s.log.line(cat("Błędny blok danych, linia "_mz, number_text(record)));
                break;
            }
            return false;
        }
        // The third header byte gives the record kind; Complete guarantees at least 6 bytes here.
        const char kind = block[2];
        // Example: a 10-byte block has header bytes 0..2, data bytes 3..6 (10 - 6 = 4 bytes) and
        // trailing bytes 7..9.
        const std::string data = DEKODUJ_DANE_U(std::string_view(block).substr(3, block.size() - 6));
        std::string_view shown(data);
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.remove_suffix(1);
        s.log.line(shown);
        out << data;
        written += static_cast<long>(data.size());
        // The acknowledgement goes out after the data is written. If it fails, this is only logged
        // and the next block is still requested.
        if (!s.link.write(std::string(1, kPt630Ack)).ok())
            s.log.line("Błąd wysyłania znaków potwierdzenia dla arkusza"_mz);
        // The 'Z' record's own data is already in the file before the loop ends.
        if (kind == 'Z') {
            s.pause(200);
            break;
        }
        s.pause(100);
    }

    // Stored before the sheet is erased on the terminal.
    if (!s.store_data_file(out)) return false;
    // The erase is sent only after a successful store; a failed store returns earlier and the
    // sheet stays on the terminal.
    if (erase) {
        if (!s.link.write(ZBUDUJ_RAMKE_U(cat("E", name))).ok()) {
            s.log.line("Błąd kasowania pliku arkusza"_mz);
            return false;
        }
        s.log.line(number_text(written));
        std::string reply;
        // Up to 7 bytes are read. Bytes 2 and 3 of the reply go to the log and are followed by a
        // 0x06 acknowledgement.
        sys::SerialIo io = s.link.read(reply, 7);
        if (!io.ok() || reply.size() < 4) {
            // The erase went out: the sheet may be gone from the terminal, so
            // it is joined all the same (a repeated join of a sheet only
            // rewrites its own lines).
            s.log.line("Błąd odczytu znaków po skasowaniu arkusza"_mz);
        } else {
            s.log.line(cat("Odpowiedz kasowania "_mz, reply.substr(2, 1) + " " + reply.substr(3, 1)));
            s.link.write(std::string(1, kPt630Ack));
        }
    }

    // The callback also runs when the erase reply was missing; it is skipped only when the erase
    // frame could not be written.
    if (s.sheet_received) s.sheet_received();
    return true;
}

}  // namespace torva::peldar
