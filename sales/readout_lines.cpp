// The readout files' lines as the import takes them: the forward reader
// that passes over an over-long line, and the checks of a record line's
// fields before anything of it is stored.
#include "core/text_helpers.h"
#include "sales/readout_run.h"
#include "sys/mazovia.h"

#include <chrono>

namespace torva::sales::detail {

using namespace text::literals;

// Returns the lines of the file range one by one, ending each at LF and dropping a CR before it.
// `po` gets the file offset just past that LF. The view points into the buffer, so it holds only
// until the next call. A line longer than kNajdluzszaLinia comes back empty with za_dluga_ set,
// and its first 60 characters and its length are kept for the message. A last line with no LF is
// never returned: the call gives false instead.
bool CzytnikNaprzod::nastepna(std::string_view& linia, std::uint64_t& po) {
    // Cleared on each call so the flag speaks only of the line just returned.
    za_dluga_ = false;
    for (;;) {
        const std::size_t lf = bufor_.find('\n', w_);
        if (lf != std::string::npos) {
            std::size_t dl = lf - w_;
            if (dl > 0 && bufor_[lf - 1] == '\r') --dl;
            // pomijana_ means the head of this line was already dropped unread below, so its end
            // still belongs to the over-long line, however short that end is.
            if (pomijana_ || dl > kNajdluzszaLinia) {
                if (!pomijana_) {
                    poczatek_dlugiej_ = bufor_.substr(w_, 60);
                    dlugosc_dlugiej_ = 0;
                }
                dlugosc_dlugiej_ += dl;
                pomijana_ = false;
                za_dluga_ = true;
                linia = {};
            } else {
                linia = std::string_view(bufor_).substr(w_, dl);
            }
            // poczatek_ is the file offset of bufor_[0]. For example, at 1000 with the LF at index
            // 5, po is 1006, the start of the next line.
            po = poczatek_ + lf + 1;
            w_ = lf + 1;
            return true;
        }
        // The buffer may hold one line plus its CR before an LF arrives. Beyond that the line is
        // too long anyway, so its text is counted and dropped, which keeps the buffer from growing
        // with it.
        if (bufor_.size() - w_ > kNajdluzszaLinia + 1) {
            // No line end within the longest line and its CR: what there is goes.
            if (!pomijana_) {
                poczatek_dlugiej_ = bufor_.substr(w_, 60);
                dlugosc_dlugiej_ = 0;
                pomijana_ = true;
            }
            dlugosc_dlugiej_ += bufor_.size() - w_;
            poczatek_ += bufor_.size();
            bufor_.clear();
            w_ = 0;
        }
        if (pozycja_ >= koniec_) return false;
        // Reads at most 1 MiB at a time and never past koniec_.
        const std::uint64_t n = std::min<std::uint64_t>(koniec_ - pozycja_, 1 << 20);
        // The unread tail is kept in front of the new chunk, so a line split across reads comes
        // out whole. poczatek_ moves by the dropped prefix w_ so it stays the offset of bufor_[0].
        bufor_ = bufor_.substr(w_) + f_.read_at(pozycja_, static_cast<std::size_t>(n));
        poczatek_ += w_;
        w_ = 0;
        pozycja_ += n;
    }
}

namespace {

// Only spaces and CR are trimmed; a tab stays and fails the digit checks.
std::string_view bez_odstepow(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool cyfry(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number, a sign allowed.
bool liczba_calkowita(std::string_view s) {
    s = bez_odstepow(s);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return cyfry(s);
}

// A decimal number as the registers write it ("1.500", "-2", "250").
bool liczba_dziesietna(std::string_view s) {
    s = bez_odstepow(s);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    const std::size_t kropka = s.find('.');
    if (kropka == std::string_view::npos) return cyfry(s);
    const std::string_view przed = s.substr(0, kropka), po = s.substr(kropka + 1);
    // Digits may be missing on either side of the point ("5.", ".5") but not on both: "." alone is
    // rejected.
    return (przed.empty() || cyfry(przed)) && (po.empty() || cyfry(po)) && !(przed.empty() && po.empty());
}

// A number too long for any field of the tables (beyond the engine's range):
// read as it stands it would turn into 0.
bool za_dluga(std::string_view s) {
    s = bez_odstepow(s);
    if (s.empty()) return false;
    // Called after the format checks, so a parse failure here comes from the number's size, not
    // its form.
    return !core::Decimal::parse(s).has_value();
}

// The first of the fields (number, name) whose number is too long, as the
// log names it.
std::optional<std::string> liczba_za_dluga(std::initializer_list<std::pair<std::string_view, std::string_view>> pola) {
    // Fields are checked in list order, and only the first too-long one is named.
    for (const auto& [tekst, nazwa] : pola)
        if (za_dluga(tekst)) return std::string("liczba zbyt długa w polu "_mz) + std::string(nazwa);
    return std::nullopt;
}

int dwie_cyfry(std::string_view s, std::size_t od) {
    // Gives -1 when the text is too short or is not two digits; every caller treats -1 as a
    // failure.
    if (s.size() < od + 2 || !cyfry(s.substr(od, 2))) return -1;
    return (s[od] - '0') * 10 + (s[od + 1] - '0');
}

bool prawdziwa_data(int rok, int miesiac, int dzien) {
    // Checked before the casts, since a negative or -1 would wrap to a large unsigned value. ok()
    // then rejects month 13, or 29 February in a year like 2023.
    if (miesiac < 1 || dzien < 1) return false;
    return std::chrono::year_month_day{std::chrono::year{rok}, std::chrono::month{static_cast<unsigned>(miesiac)},
                                       std::chrono::day{static_cast<unsigned>(dzien)}}
        .ok();
}

// "hh" at `od` and "mm" three characters on.
bool prawdziwy_czas(std::string_view s, std::size_t od) {
    // A -1 from a missing or non-digit pair fails the g >= 0 or m >= 0 test.
    const int g = dwie_cyfry(s, od), m = dwie_cyfry(s, od + 3);
    return g >= 0 && g <= 23 && m >= 0 && m <= 59;
}

bool numer_towaru(std::string_view s) {
    s = bez_odstepow(s);
    return cyfry(s) && s.size() <= 5;
}

}  // namespace

std::optional<std::string> blad_linii_elzab(std::string_view linia) { return blad_linii_elzab(Pola(linia)); }

std::optional<std::string> blad_linii_elzab(const Pola& pole) {
    if (!liczba_calkowita(pole(1))) return std::string("nieznany rodzaj linii"_mz);
    const std::int64_t r = calkowita(pole(1));
    // Kinds other than 0 and 1 pass unchecked. The checks below run in a fixed order, and the
    // first failure names the line's fault.
    if (r != 0 && r != 1) return std::nullopt;
    const std::string_view d = bez_odstepow(pole(9));
    // The date field is "yy-mm-dd" with the year taken as 2000 + yy, so "24-02-29" passes as 29
    // February 2024 and "23-02-29" fails.
    if (d.size() != 8 || d[2] != '-' || d[5] != '-' || dwie_cyfry(d, 0) < 0 ||
        !prawdziwa_data(2000 + dwie_cyfry(d, 0), dwie_cyfry(d, 3), dwie_cyfry(d, 6)))
        return std::string("błędna data"_mz);
    const std::string_view c = bez_odstepow(pole(10));
    // Only "hh:mm" at the start is checked; anything after the fifth character is ignored.
    if (c.size() < 5 || c[2] != ':' || !prawdziwy_czas(c, 0)) return std::string("błędny czas"_mz);
    if (!cyfry(bez_odstepow(pole(11))) || calkowita(pole(11)) < 1 ||
        calkowita(pole(11)) > 7)
        return std::string("błędny indeks stawki VAT"_mz);
    if (!numer_towaru(pole(6))) return std::string("błędny numer towaru"_mz);
    // Field 14 may be blank, but when present it must be a decimal.
    if (!liczba_calkowita(pole(2)) || !liczba_calkowita(pole(4)) ||
        !liczba_dziesietna(pole(7)) || !liczba_dziesietna(pole(8)) ||
        (!bez_odstepow(pole(14)).empty() && !liczba_dziesietna(pole(14))))
        return std::string("błędne liczby"_mz);
    return liczba_za_dluga({{pole(2), "paragonu"_mz},
                            {pole(4), "pozycji"_mz},
                            {pole(7), "ilości"_mz},
                            {pole(8), "wartości"_mz},
                            {pole(14), "wartości przed rabatem"_mz}});
}

std::optional<std::string> blad_linii_posnet(std::string_view linia) {
    if (!liczba_calkowita(ELEMENT(linia, 2))) return std::string("nieznany typ linii"_mz);
    const std::int64_t t = calkowita(ELEMENT(linia, 2));
    // Type 10 carries the goods number in field 3 and a VAT index of 0 to 6. Its price (field 6)
    // may be blank, but its quantity and value may not.
    if (t == 10) {
        if (!numer_towaru(ELEMENT(linia, 3))) return std::string("błędny numer towaru"_mz);
        if (!cyfry(bez_odstepow(ELEMENT(linia, 4))) || calkowita(ELEMENT(linia, 4)) > 6)
            return std::string("błędny indeks stawki VAT"_mz);
        const std::string_view cena = bez_odstepow(ELEMENT(linia, 6));
        if ((!cena.empty() && !liczba_dziesietna(cena)) || !liczba_dziesietna(ELEMENT(linia, 7)) ||
            !liczba_dziesietna(ELEMENT(linia, 8)))
            return std::string("błędne liczby"_mz);
        if (auto b = liczba_za_dluga({{cena, "ceny"_mz}, {ELEMENT(linia, 7), "ilości"_mz}, {ELEMENT(linia, 8), "wartości"_mz}}))
            return b;
    } else if (t == 0 || t == 1) {
        // Types 0 and 1 hold the goods number in field 4, the quantity in 5 and the value in 6.
        if (!numer_towaru(ELEMENT(linia, 4))) return std::string("błędny numer towaru"_mz);
        if (!liczba_dziesietna(ELEMENT(linia, 5)) || !liczba_dziesietna(ELEMENT(linia, 6)))
            return std::string("błędne liczby"_mz);
        if (auto b = liczba_za_dluga({{ELEMENT(linia, 5), "ilości"_mz}, {ELEMENT(linia, 6), "wartości"_mz}})) return b;
    } else if (t == 17 || t == 19) {
        const std::string_view dc = bez_odstepow(ELEMENT(linia, 4));
        // Field 4 of types 17 and 19 reads as "yyyy?mm?dd?hh?mm" and its separators are not
        // checked. For example, "2024-03-05 14:30" gives year 2024, month 3, day 5 and 14:30.
        if (dc.size() < 10 || !cyfry(dc.substr(0, 4)) ||
            !prawdziwa_data((dc[0] - '0') * 1000 + (dc[1] - '0') * 100 + dwie_cyfry(dc, 2), dwie_cyfry(dc, 5),
                            dwie_cyfry(dc, 8)))
            return std::string("błędna data"_mz);
        if (dc.size() < 16 || !prawdziwy_czas(dc, 11)) return std::string("błędny czas"_mz);
    }
    // Posnet types other than 0, 1, 10, 17 and 19 pass without checks.
    return std::nullopt;
}

}  // namespace torva::sales::detail
