/*
 * Reads and writes the plain-text files shared with the hand-held collectors. A collector file is
 * split into CR LF lines, blank lines are dropped, and each line is cut into fields by fixed
 * 1-based columns, with its date turned into yyyymmdd. The goods base walks the card table under
 * batched read locks and writes one comma-separated line per card, plus one per extra barcode
 * taken from the barcode table; output is buffered and flushed past 64 KiB. The crew file, the
 * vendor tools' INI texts, archive names and the one-digit collector and port files are built as
 * strings or read a digit at a time.
 */
#include "stock/collector_files.h"

#include "core/decimal.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

namespace torva::stock {

namespace fs = std::filesystem;
using core::ALLTRIM;

namespace {

// A line counts as blank when it holds only spaces and 0x00 bytes; an empty view is blank too.
bool pusta(std::string_view l) {
    return std::all_of(l.begin(), l.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// A negative index marks a field the table lacks, which reads as an empty string.
std::string pole(const xbase::Table& t, int f) { return f < 0 ? std::string() : std::string(t.raw(f)); }

// Plain letters, every "," (and with `ukosniki` every "\") a blank.
std::string zwykle(std::string_view tekst, bool ukosniki) {
    std::string s = text::convert_letters(tekst, text::CodePage::Mazovia, text::CodePage::Plain);
    for (char& c : s)
        if (c == ',' || (ukosniki && c == '\\')) c = ' ';
    return s;
}

// Cuts to n characters and then pads to exactly n, so "12.50" with n = 9 gives "12.50" followed by
// four blanks.
std::string obetnij(std::string_view s, std::size_t n) { return core::pad_right(s.substr(0, std::min(n, s.size())), n); }

// Cards read under one hold of the index's read lock.
constexpr std::uint64_t kKartNaOdczyt = 1024;

// An empty string is not digits, so a missing day, month or year fails the check.
bool cyfry(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::vector<std::string> linie_kolektora(std::string_view z) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < z.size()) {
        // Only CR LF ends a line. A lone LF stays inside the line, and a last line without CR LF
        // is still kept by the npos branch.
        std::size_t k = z.find("\r\n", p);
        std::string_view l = z.substr(p, k == std::string_view::npos ? std::string_view::npos : k - p);
        if (!pusta(l)) out.emplace_back(l);
        if (k == std::string_view::npos) break;
        // Moves past both bytes of the CR LF.
        p = k + 2;
    }
    return out;
}

std::optional<std::vector<std::string>> czytaj_kolektor(const fs::path& plik) {
    std::ifstream f(plik, std::ios::binary);
    if (!f) return std::nullopt;
    std::string z((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return std::nullopt;
    return linie_kolektora(z);
}

std::string kolumny(std::string_view linia, int od, int do_) {
    std::string w;
    for (int i = od; i <= do_; ++i) {
        // Turns the 1-based column into an index; kolumny("AB", 1, 3) gives "AB ".
        std::size_t j = static_cast<std::size_t>(i - 1);
        char c = j < linia.size() ? linia[j] : ' ';
        w += c == '\0' ? ' ' : c;
    }
    return w;
}

PolaKolektora pola_kolektora(std::string_view l) {
    PolaKolektora p;
    p.kod = kolumny(l, 15, 19);
    p.cena = kolumny(l, 42, 52);
    p.ilosc = kolumny(l, 54, 65);
    // A one-column range always yields exactly one character, so [0] exists.
    p.terminal = kolumny(l, 67, 67)[0];
    p.zespol = kolumny(l, 69, 69)[0];
    p.data = kolumny(l, 81, 90);
    p.arkusz = kolumny(l, 101, 103);
    return p;
}

std::string data_kolektora(std::string_view d) {
    if (d.size() < 10) return {};
    std::string r, m, y;
    // Year-first only when four digits are followed by '/', '.' or '-'. "2024.03.15" gives y=2024,
    // m=03, r=15, while "15.03.2024" takes the day-first branch, whose separators are not checked.
    if (cyfry(d.substr(0, 4)) && (d[4] == '/' || d[4] == '.' || d[4] == '-')) {
        y = d.substr(0, 4), m = d.substr(5, 2), r = d.substr(8, 2);
    } else {
        r = d.substr(0, 2), m = d.substr(3, 2), y = d.substr(6, 4);
    }
    if (!cyfry(r) || !cyfry(m) || !cyfry(y)) return {};
    // stoi cannot throw here because every part has passed cyfry. The day is checked only against
    // 1–31, whatever the month.
    int mi = std::stoi(m), di = std::stoi(r);
    if (mi < 1 || mi > 12 || di < 1 || di > 31) return {};
    return y + m + r;
}

std::string archiwum_kolektora(const fs::path& sklep, std::string_view data) {
    // `data` is yyyymmdd, so 20240315 gives "0315".
    const std::string mmdd(data.substr(4, 4));
    int n = 0;
    for (const auto& e : sys::list_files(sklep, "T" + mmdd + "???.IN")) {
        // Characters 5–7 of "T0315004.IN" are "004". With 001 and 004 present the result is
        // T0315005.IN, and names whose nnn is not digits are ignored.
        std::string_view nr = std::string_view(e.name).substr(5, 3);
        if (cyfry(nr)) n = std::max(n, std::stoi(std::string(nr)));
    }
    return "T" + mmdd + core::pad_left(std::to_string(n + 1), 3, '0') + ".IN";
}

std::string DOPISZ_ZERO(std::string_view kod) {
    std::string t = ALLTRIM(kod);
    // "123456789012" becomes "0123456789012". Any other length returns the argument untrimmed.
    if (t.size() == 12) return "0" + t;
    return std::string(kod);
}

std::string linia_bazy(std::string_view kod_kreskowy, std::string_view kod, std::string_view nazwa,
                       std::string_view cena, bool bez_ukosnikow) {
    // The name is cut to 20 bytes before its letters are converted.
    std::string n(nazwa.substr(0, std::min<std::size_t>(20, nazwa.size())));
    return DOPISZ_ZERO(ALLTRIM(kod_kreskowy)) + "," + std::string(kod) + "," + zwykle(n, bez_ukosnikow) + "," +
           obetnij(cena, 9);
}

bool zapisz_baze_towarowa(const fs::path& plik, ZrodloBazy z) {
    sys::FileWriter f(plik, sys::WriteMode::Replace);
    // The other barcodes of every goods code, in the table's order.
    std::map<std::string, std::vector<std::string>> inne;
    if (z.kody) {
        xbase::Table& k = *z.kody;
        const int fZ = k.field_index("KOD_Z"), fK = k.field_index("KOD_K");
        if (fZ >= 0 && fK >= 0) {
            // Order 0 walks the barcode table in record order, so each card's extra barcodes keep
            // that order.
            k.set_order(0);
            for (k.go_top(); !k.eof(); k.skip()) {
                if (k.deleted()) continue;
                std::string kk = ALLTRIM(k.raw(fK));
                // Only barcodes of 8 or more characters are collected, keyed by the trimmed goods
                // code.
                if (kk.size() >= 8) inne[ALLTRIM(k.raw(fZ))].push_back(std::move(kk));
            }
        }
    }
    xbase::Table& t = z.karty;
    const int fKOD = t.field_or_throw("KOD"), fKK = t.field_index("KOD_KASA"), fN = t.field_index("NAZWA"),
              fC = t.field_or_throw("CENA_D");
    if (!z.porzadek.empty()) t.set_order(z.porzadek);
    const std::uint64_t wszystkie = t.record_count();
    std::uint64_t n = 0;
    std::string bufor;
    // The index's read lock is held for a run of cards at a time rather
    // than taken at every step; between runs other stations' writes go on.
    std::optional<xbase::Table::ReadBatch> odczyt;
    for (t.go_top(); !t.eof(); t.skip(), ++n) {
        // The previous batch is released before the next is taken, so at most one is held; at n =
        // 0 the first batch is opened.
        if (n % kKartNaOdczyt == 0) {
            odczyt.reset();
            odczyt.emplace(t);
        }
        // Progress is reported every 256 records, with a final call at wszystkie.
        if (z.postep && n % 256 == 0) z.postep(n, wszystkie);
        if (t.deleted()) continue;
        const std::string kod = pole(t, fKOD);
        if (ALLTRIM(kod).empty()) continue;
        const std::string nazwa = pole(t, fN), kk = ALLTRIM(pole(t, fKK));
        const std::string cena = core::Decimal::from_field(t, fC).rounded(2).text();
        bufor += linia_bazy(kk, kod, nazwa, cena, z.bez_ukosnikow) + "\r\n";
        // Extra barcodes are written only for cards whose own KOD_KASA has at least 8 characters,
        // and the card's own barcode is not repeated.
        if (kk.size() >= 8) {
            auto it = inne.find(ALLTRIM(kod));
            if (it != inne.end())
                for (const auto& x : it->second)
                    if (x != kk) bufor += linia_bazy(x, kod, nazwa, cena, z.bez_ukosnikow) + "\r\n";
        }
        // Flushes once the buffer passes 65536 bytes, which keeps memory bounded on large card
        // tables.
        if (bufor.size() > (1u << 16)) {
            f.write(bufor.data(), static_cast<std::streamsize>(bufor.size()));
            bufor.clear();
        }
    }
    // The read lock is released before the last write, which touches no table.
    odczyt.reset();
    f.write(bufor.data(), static_cast<std::streamsize>(bufor.size()));
    if (z.postep) z.postep(wszystkie, wszystkie);
    return core::zapisz_plik(f);
}

std::string plik_zespolow(std::string_view sklep, std::string_view firma, std::string_view data, int terminal,
                          const std::vector<ZespolKolektora>& zespoly) {
    auto bez_przecinkow = [](std::string_view s) {
        std::string w = text::convert_letters(s, text::CodePage::Mazovia, text::CodePage::Plain);
        w.erase(std::remove(w.begin(), w.end(), ','), w.end());
        return w;
    };
    // Commas are removed from the shop and firm names because they would split the comma-separated
    // fields.
    const std::string naglowek = obetnij(bez_przecinkow(sklep), 40) + "," + obetnij(bez_przecinkow(firma), 40) + "," +
                                 obetnij(data, 20) + ",";
    std::string out;
    int i = 0;
    for (const auto& z : zespoly) {
        ++i;
        auto litery = [](std::string_view n) {
            return text::convert_letters(n, text::CodePage::Mazovia, text::CodePage::Plain);
        };
        // Terminal 2 and the third crew give "2/3", padded to 13 characters.
        out += naglowek + obetnij(litery(z.nazwisko_1), 20) + "," + obetnij(litery(z.nazwisko_2), 20) + "," +
               obetnij(std::to_string(terminal) + "/" + std::to_string(i), 13) + "\r\n";
    }
    return out;
}

std::string sciezka_narzedzi(std::string_view s) {
    std::string w(s);
    std::replace(w.begin(), w.end(), '/', '\\');
    return w;
}

std::string dbf_send_ini(std::string_view baza, int port) {
    std::string w;
    // Each value becomes one CR LF line in this fixed order, starting with an empty line.
    for (const std::string& l : {std::string(), std::string(baza), std::string("50"), std::string("1"), std::string("13"),
                                 std::string("15"), std::string("5"), std::to_string(port), std::string("2"),
                                 std::string("0")})
        w += l + "\r\n";
    return w;
}

std::string read_232_ini(std::string_view kolektor, int port) {
    std::string w;
    for (const std::string& l : {std::string(), std::string(kolektor), std::to_string(port), std::string("4"),
                                 std::string("1"), std::string("1"), std::string("1"), std::string("1"), std::string("1"),
                                 std::string("0"), std::string("0")})
        w += l + "\r\n";
    return w;
}

int ile_kolektorow(const fs::path& plik) {
    std::ifstream f(plik, std::ios::binary);
    char c = 0;
    // Only the first byte is read, so "12" gives 1 and '0' falls back to 1.
    if (f.get(c) && c >= '1' && c <= '9') return c - '0';
    return 1;
}

void zapisz_ile_kolektorow(const fs::path& plik, int ile) { sys::write_whole(plik, std::to_string(ile)); }

int port_kolektora() {
    std::ifstream f(sys::resolve_path("KOLEKTOR.CFG"), std::ios::binary);
    char c = 0;
    // Unlike the collector count, '0' is accepted here, and a missing file also gives 0.
    if (f.get(c) && c >= '0' && c <= '9') return c - '0';
    return 0;
}

}  // namespace torva::stock
