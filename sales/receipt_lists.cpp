/*
 * Reads sales receipts back from the HISTORIA table and shows them on list screens. linia_historii
 * copies one history record into a LiniaParagonu, and linie_paragonu collects one receipt's lines
 * through the HISTORIA index. wybierz_z_listy is the chooser every screen here uses; it returns a
 * 1-based position and the key that closed it. LISTA_PARAGONOW lists one register's day with its
 * missing fiscal numbers, and TOWAR_PARAGON lists the receipts holding one goods item. Both lead
 * to ELEMENTY_PARAGONU, which shows the receipt at the history table's current record, so callers
 * must position the record pointer first.
 */
#include "sales/receipt_lists.h"
#include "core/unavailable.h"
#include "sales/statistics_hooks.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "sales/goods_lookup.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <set>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// A missing field gives zero at the requested scale instead of failing.
Decimal liczba(const xbase::Table& t, std::string_view pole, int skala = 2) {
    const int f = t.field_index(pole);
    return f < 0 ? Decimal(0, skala) : Decimal::from_field(t, f);
}

xbase::Table& historia() {
    xbase::Table* h = core::obszary().table("HISTORIA");
    // Every view here needs HISTORIA open; without it a logic_error is thrown.
    if (!h) throw std::logic_error("the receipt views need the history open");
    return *h;
}

void czysc(int gora = 0, int dol = 23) {
    console::console().screen().fill({gora, 0, dol, 79}, ' ', console::parse_colour("W/N"));
}

// naglowek and stopka pass through as the frame's header and footer rules.
void ramka(int gora, int lewa, int dol, int prawa, int naglowek = 0, int stopka = 0) {
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = naglowek;
    ro.footer_rule = stopka;
    core::RAMKA(gora, lewa, dol, prawa, ro);
}

void pisz(int w, int k, std::string_view t, std::string_view kolor = "W+/B") {
    console::console().screen().put(w, k, std::string(t), console::parse_colour(kolor));
}

// The goods card of a register code: its name cut to `szer`, or the code.
std::string nazwa_towaru(const std::string& kod, std::size_t szer) {
    const auto& r = core::rs();
    xbase::Table* ma = core::obszary().table(r.KARTOTEKA);
    // Falls back to the trimmed code when the card table, KODY or the card is missing.
    if (ma && core::obszary().table("KODY") && SZUKAJ_W_MA(kod)) return pad_right(ALLTRIM(core::pole(*ma, "NAZWA")), szer);
    return pad_right(ALLTRIM(kod), szer);
}

// One receipt of a register's day: consecutive lines of one receipt number
// and fiscal number.
struct ParagonDnia {
    // The receipt's first history record, used to jump to it for details.
    std::uint32_t pierwszy = 0;
    std::string paragon, fiskalny, numer_fa;
    // zwroty is the returned quantity times price. roznica adds value minus quantity times price
    // over the lines whose value is not zero.
    Decimal wartosc{0, 2}, zwroty{0, 2}, roznica{0, 2};
};

std::vector<ParagonDnia> paragony_kasy(xbase::Table& h, const std::string& data, const std::string& kasa) {
    std::vector<ParagonDnia> out;
    h.set_order("HISTORIA");
    const std::string klucz = data + kasa;
    // A soft seek lands on the first record at or after date + register, and the loop stops at the
    // first record with another date or register.
    h.seek(klucz, true);
    for (; !h.eof(); h.skip()) {
        if (core::pole(h, "DATA") != data || core::pole(h, "KASA") != kasa) break;
        if (h.deleted()) continue;
        const LiniaParagonu l = linia_historii(h);
        // Groups rely on index order: a new group starts whenever the receipt or fiscal number
        // changes from the previous line.
        if (out.empty() || out.back().paragon != l.paragon || out.back().fiskalny != l.fiskalny) {
            out.push_back({});
            out.back().pierwszy = l.rekord;
            out.back().paragon = l.paragon;
            out.back().fiskalny = l.fiskalny;
        }
        ParagonDnia& p = out.back();
        p.wartosc += l.wartosc;
        p.zwroty += (l.ilosc_zw * l.cena).rounded(2);
        // Takes the first non-blank invoice number among the receipt's lines.
        if (p.numer_fa.empty()) p.numer_fa = ALLTRIM(l.numer_fa);
        // Example: value 9.90 for 2 at 5.00 adds -0.10.
        if (!l.wartosc.is_zero()) p.roznica += l.wartosc - (l.ilosc * l.cena).rounded(2);
    }
    return out;
}

// The fiscal numbers from 1 to the day's highest that no receipt carries.
constexpr std::size_t kNajwiecejBrakow = 4000;
// Example: fiscal numbers 1, 2 and 5 give max 5 and the missing numbers 3 and 4. Non-numeric or
// non-positive numbers are ignored, and the list stops at kNajwiecejBrakow entries.
std::vector<long> brakujace(const std::vector<ParagonDnia>& p) {
    std::set<long> sa;
    long max = 0;
    for (const auto& x : p) {
        const long n = std::atol(ALLTRIM(x.fiskalny).c_str());
        if (n <= 0) continue;
        sa.insert(n);
        max = std::max(max, n);
    }
    std::vector<long> out;
    for (long n = 1; n < max && out.size() < kNajwiecejBrakow; ++n)
        if (!sa.count(n)) out.push_back(n);
    return out;
}

std::string wiersz_paragonu(const ParagonDnia& p) {
    return pad_left(ALLTRIM(p.paragon), 4) + " " + pad_left(ALLTRIM(p.fiskalny), 4) + p.wartosc.str(10, 2) +
           p.zwroty.str(10, 2) + "   " + pad_right(p.numer_fa, 10) + p.roznica.str(9, 2);
}

// The register of the list: asked when the shop has more than one.
bool kasa_listy(const std::string& data, std::string& kasa) {
    const auto& porty = core::rs().KASA_PORT;
    // Same default as the invoicing screen: the first register, with "0" meaning 10.
    std::int64_t nr = porty.empty() ? 1 : std::atol(porty.front().kasa.c_str());
    if (nr == 0) nr = 10;
    czysc();
    ramka(1, 20, 4, 59);
    pisz(2, 22, "DNIA " + data_pokaz(data));
    pisz(3, 22, "KASA NR");
    // With a single register nothing is asked and the default is used.
    if (porty.size() > 1) {
        core::PODPO("Wpisz Nr kasy do wykonania zestawienia paragonów, F5 - Zestawienie wg wartości"_mz);
        std::vector<console::Field> f{console::Field::numeric(3, 30, nr, 0, "99")};
        f[0].valid = [&] { return nr >= 1 && nr <= 10; };
        // F5 in the register's field: the day's receipts by value.
        auto& con = console::console();
        const console::HotKeys bylo = con.hot_keys();
        // F5 is active only while the register field is edited; the previous hot keys are restored
        // after the form.
        con.set_hot_key(console::key::F5, [&] {
            if (const auto& widok = widoki_statystyk().wg_kwot_paragony) widok(data);
            else core::FUNKCJA_NIEDOSTEPNA();
        });
        const bool ok = console::read_form(f).saved;
        con.set_hot_keys(bylo);
        if (!ok) return false;
    }
    pisz(3, 30, pad_left(std::to_string(nr), 2));
    // Returned as its last digit, so 10 becomes "0", matching the KASA field.
    kasa = std::to_string(nr % 10);
    return true;
}

// ELEMENTY_PARAGONU's frame over the screen.
void RAMKA_PARAGONOW(const std::string& tytul) {
    ramka(4, 3, 21, 76, 2, 2);
    // The title is centred on column 40.
    pisz(4, 40 - static_cast<int>(tytul.size()) / 2, tytul, "GR+/B");
    pisz(5, 4, "NR KODU       NAZWA                 ILOŚĆ     CENA   WARTOŚĆ NA PARAG "_mz, "GR+/B");
}

// LISTA_PAR: the list of one register's day.
void LISTA_PAR(const std::string& data, const std::string& kasa) {
    xbase::Table& h = historia();
    const std::vector<ParagonDnia> p = paragony_kasy(h, data, kasa);
    if (p.empty()) {
        core::KOMUNIK({S("BRAK PARAGONÓW"_mz)});
        return;
    }
    std::vector<std::string> wiersze;
    Decimal wartosc(0, 2), zwroty(0, 2), roznica(0, 2);
    for (const auto& x : p) {
        wiersze.push_back(wiersz_paragonu(x));
        wartosc += x.wartosc;
        zwroty += x.zwroty;
        roznica += x.roznica;
    }
    const std::vector<long> braki = brakujace(p);
    // The cursor position survives F7 and the detail view, so the list reopens on the same
    // receipt.
    int start = 1;
    while (true) {
        czysc(5);
        ramka(5, 1, 22, 54, 2, 2);
        pisz(6, 2, " NR  FISK  SPRZEDAŻ    ZWROTY   NR FAKTURY  RÓŻNICA"_mz, "GR+/B");
        // The footer row carries the day's totals of value, returns and difference.
        pisz(21, 2, pad_right("R-M:     " + wartosc.str(10, 2) + zwroty.str(10, 2) + std::string(13, ' ') +
                                  roznica.str(9, 2), 52),
             "GR+/B");
        ramka(5, 57, 22, 78, 3);
        pisz(6, 58, "  BRAKUJĄCE PARAG."_mz, "GR+/B");
        pisz(7, 58, "  ( nr  paragonu )", "GR+/B");
        // Four numbers a row; what does not fit ends in "...".
        constexpr int kWierszy = 12;
        // Twelve rows of four give 48 numbers. With more, the last row is replaced by "...": 50
        // missing numbers show 44 and then "...".
        for (int w = 0; w < kWierszy; ++w) {
            std::string t;
            for (std::size_t i = w * 4u; i < w * 4u + 4 && i < braki.size(); ++i) t += pad_left(std::to_string(braki[i]), 5);
            if (w == kWierszy - 1 && braki.size() > kWierszy * 4u) t = "  ...";
            pisz(10 + w, 58, pad_right(t, 20));
        }
        core::PODPO("ENTER:Szczegóły wskazywanego paragonu :F7:Do \"zera\" :F10:Rezygnacja i powrót do MENU"_mz);
        const WyborListy w = wybierz_z_listy(8, 2, 19, 53, wiersze, start, {key::F7});
        start = w.pozycja;
        // F7: the goods that today's sales have sold out.
        if (w.klawisz == key::F7) {
            if (const auto& widok = widoki_statystyk().do_zera) widok();
            else core::FUNKCJA_NIEDOSTEPNA();
            continue;
        }
        // Only Enter opens details; Esc and F10 leave the list.
        if (w.klawisz != key::Enter) return;
        // The pointer goes to the receipt's first record, which ELEMENTY_PARAGONU reads.
        h.go(p[static_cast<std::size_t>(w.pozycja - 1)].pierwszy);
        ELEMENTY_PARAGONU();
    }
}

// One receipt holding the goods item.
struct ParagonTowaru {
    std::uint32_t linia = 0;  // the item's first line
    std::string kasa, paragon, fiskalny, godzina;
    Decimal ilosc{0, 3}, wartosc{0, 2};
};

// "N": the item's sales by hour of the day.
void natezenie(const std::vector<ParagonTowaru>& p) {
    // Keyed by the two-digit hour, so the std::map keeps the hours in order. The count is the
    // number of receipts in that hour.
    std::map<std::string, std::pair<Decimal, int>> godziny;
    for (const auto& x : p) {
        auto& g = godziny[x.godzina.substr(0, 2)];
        g.first += x.ilosc;
        ++g.second;
    }
    std::vector<std::string> wiersze;
    Decimal razem(0, 3);
    int klienci = 0;
    for (const auto& [g, v] : godziny) {
        razem += v.first;
        klienci += v.second;
        // Example: hour "09" prints as "  9-10".
        const int h = std::atoi(g.c_str());
        wiersze.push_back(" " + pad_left(std::to_string(h), 2) + "-" + pad_left(std::to_string(h + 1), 2) +
                          v.first.str(9, 3) + razem.str(10, 3) + pad_left(std::to_string(v.second), 6) +
                          pad_left(std::to_string(klienci), 6));
    }
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    ramka(5, 20, 21, 61, 2);
    pisz(6, 21, " Czas   Ilość     Razem   Il kl  R-m "_mz, "GR+/B");
    core::PODPO("F10 - Powrót"_mz);
    wybierz_z_listy(8, 21, 20, 60, wiersze, 1);
    core::REST_EK(e);
}

// EL_PA: the receipts of the day holding the goods card's register code.
void EL_PA(const std::string& data, const std::string& kod) {
    xbase::Table& h = historia();
    std::vector<ParagonTowaru> p;
    // A soft seek on date + code in the H_10 order; the loop ends at the first other date or code.
    h.set_order("H_10");
    h.seek(data + kod, true);
    for (; !h.eof(); h.skip()) {
        if (core::pole(h, "DATA") != data || core::pole(h, "KOD") != kod) break;
        if (h.deleted()) continue;
        const LiniaParagonu l = linia_historii(h);
        // Lines of the same register, receipt and fiscal number merge into one entry, and their
        // quantities are summed.
        auto it = std::find_if(p.begin(), p.end(), [&](const ParagonTowaru& x) {
            return x.kasa == l.kasa && x.paragon == l.paragon && x.fiskalny == l.fiskalny;
        });
        if (it == p.end()) {
            p.push_back({l.rekord, l.kasa, l.paragon, l.fiskalny, l.godzina});
            it = p.end() - 1;
        }
        it->ilosc += l.ilosc;
    }
    if (p.empty()) {
        core::KOMUNIK({"Brak danych z dnia " + data_pokaz(data)});
        return;
    }
    // Ordered by time, then register, then receipt number.
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) {
        return std::tie(a.godzina, a.kasa, a.paragon) < std::tie(b.godzina, b.kasa, b.paragon);
    });
    Decimal ilosc(0, 3), wartosc(0, 2);
    std::vector<std::string> wiersze;
    for (auto& x : p) {
        // The receipt value sums every line of that receipt with the same fiscal number, not only
        // this item's lines.
        for (const LiniaParagonu& l : linie_paragonu(h, data, x.kasa, x.paragon, &x.fiskalny)) x.wartosc += l.wartosc;
        ilosc += x.ilosc;
        wartosc += x.wartosc;
        wiersze.push_back(" " + pad_left(kasa_pokaz(x.kasa), 2) + " " + pad_left(ALLTRIM(x.paragon), 4) + " " +
                          x.godzina.substr(0, 2) + ":" + x.godzina.substr(2, 2) + x.ilosc.str(10, 3) +
                          x.wartosc.str(11, 2) + " ");
    }
    // lewa moves the window in steps of 10 between columns 0 and 40.
    int lewa = 20, start = 1;
    const std::string podpowiedz = S("ENTER:Szczegóły par.:\x1a:Przesuń w prawo :\x1b:Przesuń w lewo :Nn:Natężenie :F10:Powrót"_mz);
    while (true) {
        czysc(3);
        ramka(3, lewa, 21, lewa + 38, 2, 2);
        pisz(4, lewa + 1, " K  Par. Godz.   Ilość    Wart.par "_mz, "GR+/B");
        pisz(20, lewa + 1,
             pad_right("Razem :" + ilosc.str(15, 3) + wartosc.str(11, 2), 37), "GR+/B");
        pisz(22, lewa, "Il.p " + std::to_string(p.size()), "W/N");
        core::PODPO(podpowiedz);
        const WyborListy w = wybierz_z_listy(6, lewa + 1, 18, lewa + 37, wiersze, start,
                                             {key::Right, key::Left, 'N', 'n'});
        start = w.pozycja;
        if (w.klawisz == key::Right) lewa = std::min(lewa + 10, 40);
        else if (w.klawisz == key::Left) lewa = std::max(lewa - 10, 0);
        else if (w.klawisz == 'N' || w.klawisz == 'n') natezenie(p);
        else if (w.klawisz == key::Enter) {
            // The detail view reads the receipt in HISTORIA order, so that order is set before
            // jumping to the item's first line.
            h.set_order("HISTORIA");
            h.go(p[static_cast<std::size_t>(w.pozycja - 1)].linia);
            ELEMENTY_PARAGONU();
        } else return;
    }
}

}  // namespace

LiniaParagonu linia_historii(const xbase::Table& h) {
    LiniaParagonu l;
    // recno is kept so callers can go back to this exact record.
    l.rekord = h.recno();
    l.data = core::pole(h, "DATA");
    l.kasa = core::pole(h, "KASA");
    l.paragon = core::pole(h, "PARAGON");
    l.fiskalny = core::pole(h, "FISKALNY");
    l.godzina = core::pole(h, "GODZINA");
    l.kod = core::pole(h, "KOD");
    l.plu = core::pole(h, "PLU");
    l.ster = core::pole(h, "STER");
    l.numer_fa = core::pole(h, "NUMER_FA");
    l.data_fa = core::pole(h, "DATA_FA");
    l.data_zw = core::pole(h, "DATA_ZW");
    l.vat = core::pole(h, "VAT");
    // POZYCJA is read at scale 0 and converted to a plain integer.
    l.pozycja = static_cast<int>(liczba(h, "POZYCJA", 0).rounded(0).units());
    l.ilosc = liczba(h, "ILOSC", 3);
    l.cena = liczba(h, "CENA");
    l.wartosc = liczba(h, "WARTOSC");
    l.rabat = liczba(h, "RABAT");
    l.bez_rabatu = liczba(h, "BEZ_RABATU");
    l.ilosc_zw = liczba(h, "ILOSC_ZW", 3);
    return l;
}

std::vector<LiniaParagonu> linie_paragonu(xbase::Table& h, const std::string& data, const std::string& kasa,
                                          const std::string& paragon, const std::string* fiskalny) {
    std::vector<LiniaParagonu> out;
    // The caller's index order is restored on return. The record pointer is not restored and ends
    // past the receipt.
    const int porzadek = h.order();
    h.set_order("HISTORIA");
    // A soft seek on date + register + receipt; the loop breaks at the first record of another
    // receipt.
    h.seek(data + kasa + paragon, true);
    for (; !h.eof(); h.skip()) {
        if (core::pole(h, "DATA") != data || core::pole(h, "KASA") != kasa || core::pole(h, "PARAGON") != paragon) break;
        // A null fiskalny takes every fiscal number. Deleted records are skipped.
        if (h.deleted() || (fiskalny && core::pole(h, "FISKALNY") != *fiskalny)) continue;
        out.push_back(linia_historii(h));
    }
    h.set_order(porzadek);
    return out;
}

std::string kasa_pokaz(const std::string& kasa) {
    const std::string k = ALLTRIM(kasa);
    // The stored digit "0" stands for register 10.
    return k == "0" ? "10" : k;
}

std::string data_pokaz(const std::string& data) {
    auto d = core::STOD(data);
    // A date that does not parse is shown as stored.
    return d ? core::data_tekst(*d) : data;
}

WyborListy wybierz_z_listy(int gora, int lewa, int dol, int prawa, const std::vector<std::string>& wiersze, int start,
                           const std::vector<int>& klawisze) {
    auto& con = console::console();
    const int szer = prawa - lewa + 1;
    std::vector<std::string> w;
    // Rows are padded to the window width. An empty list gets one blank row so the chooser always
    // has an item.
    for (const auto& x : wiersze) w.push_back(pad_right(x, static_cast<std::size_t>(szer)));
    if (w.empty()) w.push_back(std::string(static_cast<std::size_t>(szer), ' '));
    con.screen().fill({gora, lewa, dol, prawa}, ' ', console::parse_colour("W+/B"));
    WyborListy out;
    // The start position is clamped to the rows, and window_row keeps the cursor inside the
    // window. Example: start 20 in a 12-row window gives row 11.
    out.pozycja = std::clamp(start, 1, static_cast<int>(w.size()));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.start = out.pozycja;
    lo.window_row = std::min(out.pozycja - 1, dol - gora);
    lo.handler_fn = [&](int tryb, int poz, int) {
        out.pozycja = poz;
        // Keys are examined only in exception mode; every other call just records the position and
        // continues.
        if (tryb != ch::Exception) return int(ch::GoOn);
        const int k = con.last_key();
        if (k == key::Enter || k == key::Esc || k == key::F10 ||
            std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) {
            out.klawisz = k;
            // Enter selects, and the other accepted keys leave. Any key not listed lets the
            // chooser go on.
            return int(k == key::Enter ? ch::Select : ch::Leave);
        }
        return int(ch::GoOn);
    };
    const int wybor = console::list_chooser({gora, lewa, dol, prawa}, w, lo);
    if (wybor > 0) out.pozycja = wybor;
    // When no key was recorded, the result is reported as Esc.
    if (out.klawisz == 0) out.klawisz = key::Esc;
    return out;
}

void LISTA_PARAGONOW(const std::string& data) {
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    // With several registers the question repeats until cancelled; with one, the list runs once.
    const bool wiele = core::rs().KASA_PORT.size() > 1;
    do {
        std::string kasa;
        if (!kasa_listy(data, kasa)) break;
        LISTA_PAR(data, kasa);
    } while (wiele);
    core::REST_EK(e);
}

void ELEMENTY_PARAGONU() {
    xbase::Table& h = historia();
    // At end of file there is no current record, so nothing is shown.
    if (h.eof()) return;
    const LiniaParagonu biezaca = linia_historii(h);
    const std::vector<LiniaParagonu> linie = linie_paragonu(h, biezaca.data, biezaca.kasa, biezaca.paragon);
    std::vector<std::string> wiersze;
    Decimal kwota(0, 2);
    int start = 1;
    for (const LiniaParagonu& l : linie) {
        // The discount of every line is added, including zero-quantity lines, which are not
        // listed.
        kwota += l.rabat;
        if (l.ilosc.is_zero()) continue;
        const Decimal wartosc = (l.ilosc * l.cena).rounded(2);
        kwota += wartosc;
        wiersze.push_back(pad_right(ALLTRIM(l.kod), 13) + " " + nazwa_towaru(l.kod, 18) + l.ilosc.str(10, 3) +
                          l.cena.str(9, 2) + wartosc.str(10, 2) + l.wartosc.str(10, 2));
        // The cursor starts on the line the record pointer was on.
        if (l.rekord == biezaca.rekord) start = static_cast<int>(wiersze.size());
    }
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    RAMKA_PARAGONOW(" PARAGON NR " + ALLTRIM(biezaca.paragon) + " / " + kasa_pokaz(biezaca.kasa) + " ");
    pisz(20, 4, pad_right("Kwota paragonu " + kwota.str(10, 2), 36) +
                    pad_left(S("Sprzedaż o "_mz) + biezaca.godzina.substr(0, 2) + ":" + biezaca.godzina.substr(2, 2), 36),
         "GR+/B");
    core::PODPO("F10 - Powrót"_mz);
    wybierz_z_listy(7, 4, 18, 75, wiersze, start);
    // linie_paragonu leaves the pointer past the receipt, so it is put back on the starting
    // record.
    h.go(biezaca.rekord);
    core::REST_EK(e);
}

void TOWAR_PARAGON(const std::string& data) {
    const auto& r = core::rs();
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    // The code stays in the field between lookups.
    std::string kod(13, ' ');
    while (true) {
        czysc();
        ramka(1, 20, 3, 59);
        pisz(2, 22, "KOD TOWARU");
        core::PODPO("Wpisz ( odczytaj ) kod towaru, F10 - Rezygnacja i powrót"_mz);
        std::vector<console::Field> f{console::Field::character(2, 34, kod, "@!")};
        if (!console::read_form(f).saved) break;
        if (ALLTRIM(kod).empty()) continue;
        xbase::Table* ma = core::obszary().table(r.KARTOTEKA);
        if (!ma || !SZUKAJ_W_MA(ALLTRIM(kod))) {
            core::KOMUNIK({"BRAK KARTOTEKI"});
            continue;
        }
        // The card is found by the entered code, and its KOD_KASA register code is what EL_PA
        // looks up in HISTORIA.
        EL_PA(data, core::pole(*ma, "KOD_KASA"));
    }
    core::REST_EK(e);
}

void TOWAR_PARAGON(const std::string& data, const std::string& kod_kasy) {
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    // Padded to 13 characters because EL_PA compares it with the KOD field text exactly.
    EL_PA(data, core::pad_right(ALLTRIM(kod_kasy), 13));
    core::REST_EK(e);
}

}  // namespace torva::sales
