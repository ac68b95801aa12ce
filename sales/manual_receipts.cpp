/*
 * Manual entry of a cash-register receipt into the sales history HISTORIA. The operator gives a
 * date, receipt number and register; any stored lines with that key are loaded, and otherwise the
 * time, discount, fiscal number and a first line are asked for. A list then lets the operator add
 * lines (F5), mark lines removed (F8), save (F2) or leave (F10/Esc). Saving locks the whole
 * history table: it appends new lines, rewrites existing ones and zeroes removed ones, so that a
 * later load skips them. Goods cards give each line's name, price and VAT.
 */
#include "sales/manual_receipts.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/decimal.h"
#include "core/hot_keys_kept.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::Decimal;
using core::rs;

namespace {

// Turns a literal's view into an owned string so that std::string concatenation can follow it.
std::string mz(std::string_view s) { return std::string(s); }
// The column separator between the fields of a list row.
const std::string kKreska("│"_mz);

console::Console& con() { return console::console(); }
void put(int row, int col, std::string_view text, std::string_view colour = "W+/B") {
    con().screen().put(row, col, text, console::parse_colour(colour));
}

// Gives an empty string when the field is missing or the table is at eof, so a missing field
// compares as empty.
std::string pole(const xbase::Table& t, std::string_view nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 || t.eof() ? std::string() : t.text(f);
}
// Gives zero at the asked scale when the field is missing or the table is at eof.
Decimal liczba(const xbase::Table& t, std::string_view nazwa, int skala) {
    const int f = t.field_index(nazwa);
    return f < 0 || t.eof() ? Decimal(0, skala) : Decimal::from_field(t, f);
}
// Unknown field names are skipped silently, so writing a field the table lacks does nothing.
void ustaw(xbase::Table& t, std::string_view nazwa, std::string_view wartosc) {
    if (const int f = t.field_index(nazwa); f >= 0) t.set_text(f, wartosc);
}
void ustaw(xbase::Table& t, std::string_view nazwa, Decimal wartosc) {
    if (const int f = t.field_index(nazwa); f >= 0) wartosc.to_field(t, f);
}

// The unit price after the receipt's discount percent: the discount per
// unit is rounded to grosze first.
Decimal po_rabacie(Decimal cena, std::int64_t procent) {
    // Example: 20.00 at 15 percent gives 20.00 × 15 / 100 = 3.00 off, so 17.00.
    if (procent == 0) return cena;
    return cena - Decimal::divide(cena * Decimal::whole(procent), Decimal::whole(100), 2);
}

// One entry of the receipt.
struct Wpis {
    int lp = 0;                  // position on the receipt; 0: marked for removal
    std::string kod;             // register code
    std::string nazwa;           // as shown: internal code with dots, a blank, SKROT_2
    Decimal cena{0, 2};          // unit price before the receipt's discount
    Decimal ilosc{0, 3};
    Decimal wartosc{0, 2};       // its part of the receipt's value
    std::string vat;
    std::uint32_t rekord = 0;    // history record; 0 for a new line
};

// The layout: the head box, the list box with its footer, the hint row.
constexpr int kWartosci = 45;                  // column of the head values
constexpr int kListaGora = 13, kListaDol = 17;  // the five list rows
constexpr int kLewa = 11, kSzer = 58;           // the list's columns
// Row 19 is both the list footer and the row on which dopisz takes a new line's fields.
constexpr int kStopka = 19;
// The hint row, shared by all forms of the entry.
constexpr int kWiadomosc = 22;

// One receipt being edited. h_ is the history table and ma_ is the goods card table named by
// rs().KARTOTEKA, which may be absent. The lines, their total and the header values live here
// between loading and saving.
class Paragon {
public:
    // HISTORIA must already be open, because its pointer is dereferenced here. ma_ is checked for
    // null wherever it is used.
    Paragon()
        : h_(*core::obszary().table("HISTORIA")), ma_(core::obszary().table(rs().KARTOTEKA)) {}

    void DOPISZ2_PARAGON();

private:
    // --- the screen ---------------------------------------------------------
    void maluj();
    void wiadomosc(std::string_view tekst);
    void stopka();
    std::string wiersz(const Wpis& w) const;

    // --- the head --------------------------------------------------------------
    bool naglowek();
    void wczytaj();
    bool nowy_paragon();

    // --- the lines -------------------------------------------------------------
    int DOPIS2(int tryb, int wpis, int wiersz);
    bool dopisz();
    bool POPRAW_LP(std::int64_t lp);
    bool ZNAJDZ_KARTOTEKE(std::string& kod, std::string& nazwa, std::int64_t& cena, bool maluj);
    bool PO_SKROCIE(std::string& kod, const std::string& skrot, std::int64_t& cena);
    int DD_PP(int tryb);
    void z_karty(std::string& nazwa, std::int64_t& cena);
    bool zapisz();

    // Register 10 is stored as "0" and 1 to 9 as their digit, so the key part is one character: 3
    // gives "3" and 10 gives "0".
    std::string kasa_tekst() const { return kasa_ == 10 ? "0" : std::to_string(kasa_ % 10); }
    // Only the last four digits are kept, padded on the left to 4: 123456 gives "3456".
    std::string paragon_tekst() const { return core::pad_left(std::to_string(paragon_ % 10000), 4); }

    xbase::Table& h_;
    xbase::Table* ma_;
    sys::Date data_;
    // Bound to the form fields, so they must be plain integers.
    std::int64_t paragon_ = 0, kasa_ = 0, procent_ = 0, fiskalny_ = 0;
    std::string godzina_ = "    ";
    // The first VAT rate of the date's table, given to lines whose code found no card.
    std::string pierwsza_stawka_;
    std::vector<Wpis> wpisy_;
    // The sum of the line values, kept up to date on every load, add and removal.
    Decimal wartosc_{0, 2};
    // The card the last code or short name found: its VAT label.
    std::optional<std::string> vat_karty_;
    // Set by DOPIS2 from the key that ended the list chooser and read by the loop afterwards.
    enum class Dalej { Nic, Dopisz, Usun, Zapisz, Wyjdz } dalej_ = Dalej::Nic;
    // The 1-based list row last highlighted, kept so the chooser reopens on the same line.
    int kursor_ = 1;
};

// Clears the work area, then draws the head box with its six labels, the list box with its column
// header and two rules, and the footer.
void Paragon::maluj() {
    auto& s = con().screen();
    const console::Attr a = console::parse_colour("W+/B");
    s.fill({1, 5, 24, 74}, ' ', console::parse_colour("W/N"));
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(2, 5, 9, 74, o);
    s.fill({3, 6, 8, 73}, ' ', a);
    const std::string_view etykiety[] = {"DATA PARAGONU", "NR PARAGONU (NR WYDRUKU)", "NR KASY FISKALNEJ",
                                         "GODZINA WYSTAWIENIA PARAGONU", "RABAT PROCENTOWY NA CAŁY PARAGON"_mz,
                                         "NUMER PARAGONU (NR FISKALNY)"};
    for (int i = 0; i < 6; ++i) put(3 + i, 8, etykiety[i]);
    // The list box runs from row 10 to row 20, one row below the footer.
    core::RAMKA(10, kLewa - 1, kStopka + 1, kLewa + kSzer, o);
    s.fill({11, kLewa, kStopka, kLewa + kSzer - 1}, ' ', a);
    put(11, kLewa, "LP.      KOD            NAZWA           CENA      ILOŚĆ   "_mz);
    std::string kreska;
    for (int i = 0; i < kSzer; ++i) kreska += "─"_mz;
    put(12, kLewa, kreska);
    put(kStopka - 1, kLewa, kreska);
    stopka();
}

// Pads to 80 columns so that a longer earlier hint is fully overwritten; an empty text clears the
// row.
void Paragon::wiadomosc(std::string_view tekst) {
    put(kWiadomosc, 0, core::pad_right(std::string(tekst), 80), "W+/N");
}

// Counts only lines with a position above 0, so removed lines are left out of the count; the value
// is right-aligned to the box width.
void Paragon::stopka() {
    int ile = 0;
    for (const Wpis& w : wpisy_)
        if (w.lp > 0) ++ile;
    std::string t = mz("ILOŚĆ POZ. "_mz);
    t += core::pad_left(std::to_string(ile), 3);
    std::string v = mz("WARTOŚĆ "_mz);
    v += wartosc_.str(10, 2);
    put(kStopka, kLewa, core::pad_right(t, kSzer - static_cast<int>(v.size())) + v);
}

// A removed line (position 0) shows a blank position. The code is cut or padded to 13 characters
// and the name to 18.
std::string Paragon::wiersz(const Wpis& w) const {
    std::string nazwa = w.nazwa;
    nazwa.resize(18, ' ');
    std::string kod = w.kod;
    kod.resize(13, ' ');
    return (w.lp > 0 ? core::pad_left(std::to_string(w.lp), 3) : std::string(3, ' ')) + kKreska + kod + kKreska +
           nazwa + kKreska + w.cena.str(10, 2) + kKreska + w.ilosc.str(10, 3);
}

// Date, receipt number and register; false when the operator leaves.
bool Paragon::naglowek() {
    // The date defaults to today only on the first pass, so later receipts keep the last date
    // typed.
    if (data_.empty()) data_ = sys::today();
    std::vector<console::Field> f{
        console::Field::day(3, kWartosci, data_),
        console::Field::numeric(4, kWartosci, paragon_, 0, "999999"),
        console::Field::numeric(5, kWartosci, kasa_, 0, "99"),
    };
    f[0].when = [&] {
        wiadomosc("Podaj datę  paragonu"_mz);
        return true;
    };
    f[0].valid = [&] { return !data_.empty(); };
    f[1].when = [&] {
        wiadomosc("Wpisz Nr wydruku przypisany do danego paragonu");
        return true;
    };
    f[1].valid = [&] { return paragon_ > 0; };
    f[2].when = [&] {
        wiadomosc("Podaj Nr kasy fiskalnej");
        return true;
    };
    // Registers 1 to 10 only, matching the one character that kasa_tekst produces.
    f[2].valid = [&] { return kasa_ >= 1 && kasa_ <= 10; };
    const console::FormResult r = console::read_form(f);
    wiadomosc("");
    return r.saved;
}

// The receipt's lines of the history (those of zero value left out).
void Paragon::wczytaj() {
    // Header values are reset so that a key with no stored lines does not inherit the previous
    // receipt's values.
    wpisy_.clear();
    wartosc_ = Decimal(0, 2);
    procent_ = 0;
    fiskalny_ = 0;
    godzina_ = "    ";
    const std::string data = data_.text(), kasa = kasa_tekst(), paragon = paragon_tekst();
    h_.set_order("HISTORIA");
    // Soft seek on date, register and number, reading on while all three fields still match.
    for (h_.seek(data + kasa + paragon, true); !h_.eof(); h_.skip()) {
        if (pole(h_, "DATA") != data || pole(h_, "KASA") != kasa || pole(h_, "PARAGON") != paragon) break;
        const Decimal wartosc = liczba(h_, "WARTOSC", 2);
        // Zeroed lines are how zapisz stores removals, so skipping them keeps removed lines from
        // reappearing.
        if (wartosc.is_zero()) continue;
        const Decimal cena = liczba(h_, "CENA", 2), bez = liczba(h_, "BEZ_RABATU", 2);
        // The header values come from the first line that has a value.
        if (wpisy_.empty()) {
            godzina_ = core::pad_right(pole(h_, "GODZINA"), 4);
            fiskalny_ = std::atoll(core::ALLTRIM(pole(h_, "FISKALNY")).c_str());
            // The percent is recovered from the stored prices when KARTA is set, as zapisz does
            // for a discount. Example: BEZ_RABATU 20.00 and CENA 17.00 give 3.00 × 100 / 20.00 =
            // 15.
            if (!core::ALLTRIM(pole(h_, "KARTA")).empty() && !bez.is_zero())
                procent_ = Decimal::divide((bez - cena) * Decimal::whole(100), bez, 0).units();
        }
        Wpis w;
        w.lp = static_cast<int>(liczba(h_, "POZYCJA", 0).units());
        w.kod = core::ALLTRIM(pole(h_, "KOD"));
        // The price before the discount: BEZ_RABATU when nonzero, else CENA.
        w.cena = bez.is_zero() ? cena : bez;
        w.ilosc = liczba(h_, "ILOSC", 3);
        w.wartosc = wartosc;
        w.vat = pole(h_, "VAT");
        w.rekord = h_.recno();
        // The name as the line entry shows it, from the card of the code.
        if (ma_ && ma_->seek(core::pad_right(w.kod, 13))) {
            std::string kod_z = core::ALLTRIM(pole(*ma_, "KOD"));
            // The internal code is padded on the left with dots to 5, so "12" gives "...12"
            // followed by a blank and SKROT_2.
            w.nazwa = core::pad_left(kod_z, 5, '.') + " " + pole(*ma_, "SKROT_2");
        }
        wartosc_ += wartosc;
        wpisy_.push_back(std::move(w));
    }
    // A stable sort keeps history order among lines with equal positions.
    std::stable_sort(wpisy_.begin(), wpisy_.end(), [](const Wpis& a, const Wpis& b) { return a.lp < b.lp; });
}

// The time, the discount and the fiscal number of a new receipt.
bool Paragon::nowy_paragon() {
    std::vector<console::Field> f{
        console::Field::character(6, kWartosci, godzina_, "99:99"),
        console::Field::numeric(7, kWartosci, procent_, 0, "99"),
        console::Field::numeric(8, kWartosci, fiskalny_, 0, "9999"),
    };
    f[0].when = [&] {
        wiadomosc("Wpisz godzinę wystawienia paragonu"_mz);
        return true;
    };
    // Exactly four digits, hour below 24 and minute below 60: "0930" passes, "2460" fails.
    f[0].valid = [&] {
        const std::string g = core::ALLTRIM(godzina_);
        return g.size() == 4 && std::all_of(g.begin(), g.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               std::stoi(g.substr(0, 2)) < 24 && std::stoi(g.substr(2)) < 60;
    };
    f[1].when = [&] {
        wiadomosc("Wpisz procentowy rabat dla danego paragonu");
        return true;
    };
    f[1].valid = [&] { return procent_ >= 0 && procent_ <= 99; };
    f[2].when = [&] {
        wiadomosc("Wpisz FISKALNY numer paragonu");
        return true;
    };
    f[2].valid = [&] { return fiskalny_ > 0; };
    const console::FormResult r = console::read_form(f);
    wiadomosc("");
    return r.saved;
}

// A position of 0 or below is refused silently and a duplicate with a message. Removed lines hold
// 0, so their old numbers can be used again.
bool Paragon::POPRAW_LP(std::int64_t lp) {
    if (lp <= 0) return false;
    for (const Wpis& w : wpisy_)
        if (w.lp == lp) {
            core::KOMUNIK({mz("TAKI NUMER POZYCJI JUŻ ISTNIEJE"_mz)});
            return false;
        }
    return true;
}

// The name shown and the retail price of the card the goods cards stand on.
void Paragon::z_karty(std::string& nazwa, std::int64_t& cena) {
    nazwa = core::pad_left(core::ALLTRIM(pole(*ma_, "KOD")), 5, '.') + " " + pole(*ma_, "SKROT_2");
    nazwa.resize(18, ' ');
    cena = liczba(*ma_, "CENA_D", 2).in(2);
    vat_karty_ = pole(*ma_, "VAT");
}

// The card of a code: above 5 characters a register code, up to 5 an
// internal code, which then becomes the card's register code. False (the
// name need not be typed) when a card was found.
bool Paragon::ZNAJDZ_KARTOTEKE(std::string& kod, std::string& nazwa, std::int64_t& cena, bool maluj) {
    // Reset so that a card found for an earlier code does not give its VAT to a line whose code
    // finds nothing.
    vat_karty_.reset();
    const std::string k = core::ALLTRIM(kod);
    // An empty code or no card table means the name must be typed.
    if (k.empty() || !ma_) return true;
    bool jest = false;
    if (k.size() > 5) {
        ma_->set_order(rs().KODY_KASA);
        jest = ma_->seek(core::pad_right(k, 13));
    } else {
        ma_->set_order(rs().KODY);
        // An internal code is replaced by the card's register code, and the table returns to
        // KODY_KASA on that code, so z_karty and later seeks read in register-code order.
        jest = ma_->seek(core::klucz_numeru(k));
        if (jest) kod = core::pad_right(core::ALLTRIM(pole(*ma_, "KOD_KASA")), 13);
        ma_->set_order(rs().KODY_KASA);
        if (jest) ma_->seek(kod);
    }
    if (!jest) return true;
    z_karty(nazwa, cena);
    // The found name is shown in place of the name field, which is then skipped.
    if (maluj) put(kStopka, kLewa + 18, nazwa, "N/W");
    return false;
}

// The card picker of PO_SKROCIE: a tone at either end.
int Paragon::DD_PP(int tryb) {
    // A high tone at the top of the list and a low tone at the bottom.
    if (tryb == ch::HitTop || tryb == ch::HitBottom) core::SOUND(tryb == ch::HitTop ? 2000 : 300, 1);
    if (tryb != ch::Exception) return ch::GoOn;
    const int k = con().last_key();
    // Enter selects; Esc or F10 make the chooser return 0, which PO_SKROCIE treats as a refusal.
    if (k == key::Enter) return ch::Select;
    if (k == key::Esc || k == key::F10) return ch::Leave;
    return ch::GoOn;
}

// A short name typed with an empty code: the cards whose SKROT begins with
// it. One card gives its register code and retail price; several are
// offered in a picker; none is refused.
bool Paragon::PO_SKROCIE(std::string& kod, const std::string& skrot, std::int64_t& cena) {
    // With a code already typed, the name is accepted as typed.
    if (!core::ALLTRIM(kod).empty()) return true;
    const std::string s = core::ALLTRIM(skrot);
    std::vector<std::uint32_t> karty;
    if (ma_ && !s.empty()) {
        ma_->set_order(rs().WG_SKROTU);
        // Soft seek on the prefix, collecting cards while SKROT still begins with it.
        for (ma_->seek(s, true); !ma_->eof(); ma_->skip()) {
            if (pole(*ma_, "SKROT").compare(0, s.size(), s) != 0) break;
            karty.push_back(ma_->recno());
        }
        // The order goes back to KODY_KASA, which the other lookups expect.
        ma_->set_order(rs().KODY_KASA);
    }
    if (karty.empty()) {
        core::KOMUNIK({mz("Skrócona nazwa towaru"_mz), mz("nie jest prawidłowa"_mz)});
        return false;
    }
    std::uint32_t wybrana = karty.front();
    if (karty.size() > 1) {
        core::SavedArea e = core::SAVE_EK(12, 2, 18, 77);
        core::RamkaOptions o;
        o.colour = "W+/R";
        o.shadow = true;
        core::RAMKA(12, 2, 18, 77, o);
        con().screen().fill({13, 3, 17, 76}, ' ', console::parse_colour("W+/R"));
        put(13, 3, " KOD " + kKreska + core::pad_right(mz("SKRÓT"_mz), 18) + kKreska + core::pad_right("NAZWA", 30) +
                       kKreska + "V." + kKreska + "    CENA",
            "W+/R");
        std::vector<std::string> wiersze;
        for (std::uint32_t r : karty) {
            ma_->go(r);
            wiersze.push_back(core::pad_right(core::ALLTRIM(pole(*ma_, "KOD")), 5) + kKreska +
                              core::pad_right(pole(*ma_, "SKROT"), 18) + kKreska + core::pad_right(pole(*ma_, "NAZWA"), 30) +
                              kKreska + core::pad_right(pole(*ma_, "VAT"), 2) + kKreska +
                              liczba(*ma_, "CENA_D", 2).str(8, 2));
        }
        core::SavedArea p = core::PODPO("Wybierz kartotekę naciśnij ENTER"_mz, true, true);
        core::SOUND(1000, 1);
        console::ListChooserOptions lo;
        lo.colours = "W+/R,N/W";
        lo.handler_fn = [&](int tryb, int, int) { return DD_PP(tryb); };
        // Returns the 1-based index of the chosen row, or 0 when the picker is left.
        const int n = console::list_chooser({14, 3, 16, 76}, wiersze, lo);
        core::REST_EK(p);
        core::REST_EK(e);
        // Leaving the picker refuses the name field, so the operator stays on it.
        if (n == 0) return false;
        wybrana = karty[n - 1];
    }
    ma_->go(wybrana);
    // The code becomes the card's register code. z_karty fills a local name, so the typed short
    // name stays on the line; price and VAT come from the card.
    kod = core::pad_right(core::ALLTRIM(pole(*ma_, "KOD_KASA")), 13);
    std::string nazwa;
    z_karty(nazwa, cena);
    return true;
}

// One line typed on the footer row; false when the operator abandoned it.
bool Paragon::dopisz() {
    std::int64_t lp = 0, cena = 0, ilosc = 0;
    std::string kod(13, ' '), nazwa(18, ' ');
    int lp_max = 0;
    for (const Wpis& w : wpisy_) lp_max = std::max(lp_max, w.lp);
    lp = lp_max + 1;
    bool znaleziona = false;
    // Clears the footer row for the input fields.
    put(kStopka, kLewa, std::string(kSzer, ' '));
    std::vector<console::Field> f{
        console::Field::numeric(kStopka, kLewa, lp, 0, "999"),
        console::Field::character(kStopka, kLewa + 4, kod, "@!"),
        console::Field::character(kStopka, kLewa + 18, nazwa, "@!"),
        console::Field::numeric(kStopka, kLewa + 37, cena, 2, "999999.99"),
        console::Field::numeric(kStopka, kLewa + 48, ilosc, 3, "99999.999"),
    };
    f[0].when = [&] {
        wiadomosc("Wpisz numer pozycji na paragonie");
        return true;
    };
    f[0].valid = [&] { return POPRAW_LP(lp); };
    f[1].when = [&] {
        wiadomosc("Wpisz Nr PLU z paragonu kasowego");
        return true;
    };
    // Always passes; it only records whether a card was found, and a found card makes the name
    // field skip itself.
    f[1].valid = [&] {
        znaleziona = !ZNAJDZ_KARTOTEKE(kod, nazwa, cena, true);
        return true;
    };
    f[2].when = [&] {
        if (znaleziona) return false;
        wiadomosc("Wpisz nazwę towaru z paragonu"_mz);
        return true;
    };
    f[2].valid = [&] { return PO_SKROCIE(kod, nazwa, cena); };
    f[3].when = [&] {
        wiadomosc("Zarejestruj cenę jednostkową"_mz);
        return true;
    };
    f[4].when = [&] {
        wiadomosc("Podaj ilość towaru"_mz);
        return true;
    };
    // Price and quantity have no check, so zero is accepted.
    const console::FormResult r = console::read_form(f);
    wiadomosc("");
    if (!r.saved) return false;
    Wpis w;
    w.lp = static_cast<int>(lp);
    w.kod = core::ALLTRIM(kod);
    w.nazwa = nazwa;
    w.cena = Decimal(cena, 2);
    w.ilosc = Decimal(ilosc, 3);
    // The same rule that zapisz uses for WARTOSC, so the list total matches the saved values.
    // Example: 2.000 × 17.00 = 34.00.
    w.wartosc = (w.ilosc * po_rabacie(w.cena, procent_)).rounded(2);
    w.vat = vat_karty_.value_or(pierwsza_stawka_);
    wartosc_ += w.wartosc;
    wpisy_.push_back(std::move(w));
    // Removed lines (position 0) sort after all others, because 1000 lies beyond the three-digit
    // position limit.
    std::stable_sort(wpisy_.begin(), wpisy_.end(), [](const Wpis& a, const Wpis& b) {
        return (a.lp == 0 ? 1000 : a.lp) < (b.lp == 0 ? 1000 : b.lp);
    });
    return true;
}

// The list chooser's key handler.
int Paragon::DOPIS2(int tryb, int wpis, int) {
    // Recorded on every call, so the loop knows the highlighted line after the chooser returns.
    kursor_ = wpis;
    if (tryb == ch::HitTop || tryb == ch::HitBottom) core::SOUND(tryb == ch::HitTop ? 2000 : 300, 1);
    if (tryb != ch::Exception) return ch::GoOn;
    switch (con().last_key()) {
        // Each handled key ends the chooser and leaves its meaning in dalej_ for the edit loop.
        case key::F5: dalej_ = Dalej::Dopisz; return ch::Leave;
        case key::F8: dalej_ = Dalej::Usun; return ch::Leave;
        case key::F2: dalej_ = Dalej::Zapisz; return ch::Leave;
        case key::F10:
        case key::Esc: dalej_ = Dalej::Wyjdz; return ch::Leave;
        default: return ch::GoOn;
    }
}

// The receipt into the history, whole or not at all: the history is held as
// a whole table while its lines are written, so that nothing of the receipt
// is left out while another program (an import) holds the history.
bool Paragon::zapisz() {
    // HISTORIA is selected so that CHRON_DBF locks that table.
    auto& wa = core::obszary();
    wa.select("HISTORIA");
    if (!core::CHRON_DBF(5)) {
        core::KOMUNIK({mz("Paragon nie został zapisany"_mz), mz("historia sprzedaży jest zajęta"_mz),
                       "przez inne stanowisko lub program"});
        return false;
    }
    const std::string data = data_.text(), kasa = kasa_tekst(), paragon = paragon_tekst();
    // The fiscal number's last four digits, or the receipt number's text when none is set, as may
    // happen on a loaded receipt.
    const std::string fiskalny = fiskalny_ > 0 ? core::pad_left(std::to_string(fiskalny_ % 10000), 4) : paragon;
    try {
        for (const Wpis& w : wpisy_) {
            // A line both new and removed was never stored, so nothing is written for it.
            if (w.rekord == 0 && w.lp == 0) continue;
            if (w.rekord == 0) {
                // Under the table lock an append is not expected to fail; if it does, the throw
                // reaches the unlock below and is rethrown.
                if (h_.append_blank() != xbase::LockStatus::Ok) throw std::runtime_error("append refused under the lock");
            } else {
                h_.go(w.rekord);
            }
            // A removed stored line keeps its record but has its quantity, prices and values
            // zeroed, which wczytaj then skips.
            if (w.lp == 0) {
                for (const char* p : {"ILOSC", "CENA", "WARTOSC", "BEZ_RABATU", "PUNKTY"}) ustaw(h_, p, Decimal(0, 0));
                continue;
            }
            // Existing lines are rewritten in full, so they take the current header's time and
            // fiscal number.
            ustaw(h_, "KOD", w.kod);
            ustaw(h_, "DATA", data);
            ustaw(h_, "PARAGON", paragon);
            ustaw(h_, "FISKALNY", fiskalny);
            ustaw(h_, "KASA", kasa);
            ustaw(h_, "CENA", w.cena);
            ustaw(h_, "ILOSC", w.ilosc);
            ustaw(h_, "GODZINA", godzina_);
            // The undiscounted price, from which wczytaj recovers the discount percent.
            ustaw(h_, "BEZ_RABATU", w.cena);
            ustaw(h_, "POZYCJA", Decimal::whole(w.lp));
            ustaw(h_, "VAT", w.vat);
            Decimal cena = w.cena;
            // With a discount: CENA is the discounted price, KARTA is "R", and RABAT is the
            // quantity times the cut: 2 × 3.00 = 6.00.
            if (procent_ > 0) {
                cena = po_rabacie(w.cena, procent_);
                ustaw(h_, "CENA", cena);
                ustaw(h_, "KARTA", "R");
                ustaw(h_, "RABAT", (w.ilosc * (w.cena - cena)).rounded(2));
            }
            ustaw(h_, "WARTOSC", (w.ilosc * cena).rounded(2));
        }
    } catch (...) {
        // The lock is released before the exception propagates, so the history is not left held.
        core::ODBLOK("HISTORIA");
        throw;
    }
    core::ODBLOK("HISTORIA");
    return true;
}

// Each pass of the outer loop is one receipt; leaving the head form ends the entry.
void Paragon::DOPISZ2_PARAGON() {
    while (true) {
        maluj();
        core::PODPO("Esc:Rezygnacja i powrót"_mz);
        if (!naglowek()) return;
        // The first VAT rate in force on the receipt's date, used for lines without a card.
        pierwsza_stawka_ = core::U_TAB_VATU(data_.text()).stawki[0];
        wczytaj();
        // A key with no stored line of nonzero value counts as a new receipt.
        const bool nowy = wpisy_.empty();
        if (nowy) {
            // Abandoning the new header or its first line starts again from the head.
            if (!nowy_paragon()) continue;
            if (!dopisz()) continue;
        } else {
            // For a stored receipt the header values are only shown, not edited.
            put(6, kWartosci, godzina_.substr(0, 2) + ":" + godzina_.substr(2, 2));
            put(7, kWartosci, core::pad_left(std::to_string(procent_), 2));
            put(8, kWartosci, core::pad_left(std::to_string(fiskalny_), 4));
        }
        kursor_ = 1;
        while (true) {
            stopka();
            core::PODPO("F2:Rejestracja paragonu :F5:Dopisanie pozycji :F8:Usunięcie pozycji:F10:Rezygnacja"_mz);
            std::vector<std::string> wiersze;
            for (const Wpis& w : wpisy_) wiersze.push_back(wiersz(w));
            // An empty list gets one blank row, so the chooser has a row to show.
            if (wiersze.empty()) wiersze.push_back(std::string(kSzer, ' '));
            // The area is cleared because the new list may have fewer rows than the old one.
            con().screen().fill({kListaGora, kLewa, kListaDol, kLewa + kSzer - 1}, ' ',
                                console::parse_colour("W+/B"));
            dalej_ = Dalej::Nic;
            console::ListChooserOptions lo;
            lo.colours = "W+/B,N/W";
            // The start is clamped to the rows present, and the highlighted line is placed at most
            // on the last of the five visible rows: a cursor of 8 gives a start of 8 and a window
            // row of 4.
            lo.start = std::clamp(kursor_, 1, static_cast<int>(wiersze.size()));
            lo.window_row = std::min(lo.start - 1, kListaDol - kListaGora);
            lo.handler_fn = [this](int tryb, int wpis, int w) { return DOPIS2(tryb, wpis, w); };
            console::list_chooser({kListaGora, kLewa, kListaDol, kLewa + kSzer - 1}, wiersze, lo);
            if (dalej_ == Dalej::Dopisz) {
                dopisz();
            } else if (dalej_ == Dalej::Usun) {
                // F8 marks the line instead of erasing it: its value leaves the total and its
                // position and quantity become 0. It stays in the list so that zapisz can zero its
                // stored record.
                if (kursor_ >= 1 && kursor_ <= static_cast<int>(wpisy_.size())) {
                    Wpis& w = wpisy_[kursor_ - 1];
                    wartosc_ -= w.wartosc;
                    w.wartosc = Decimal(0, 2);
                    w.lp = 0;
                    w.ilosc = Decimal(0, 3);
                }
            } else if (dalej_ == Dalej::Zapisz) {
                // After a save the entry returns to the head for the next receipt; if the lock
                // fails, the lines stay in the list.
                if (zapisz()) break;
            } else {
                // Leaving, or the chooser ending on another key, returns to the head and drops
                // unsaved changes.
                break;
            }
        }
    }
}

}  // namespace

// Saves the whole screen and restores it after the entry.
void DOPISZ_PARAGON() {
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    // Keeps F8, '+' and '-' under SkrotyBez for the whole entry.
    core::SkrotyBez bez(con(), {key::F8, '+', '-'});
    Paragon p;
    p.DOPISZ2_PARAGON();
    core::REST_EK(ekran);
}

}  // namespace torva::sales
