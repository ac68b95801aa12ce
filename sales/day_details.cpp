/*
 * Shows one day's sales from the HISTORIA table. DZIENNE_ZESTAWIENIE collects the register letters
 * and runs an Ekran. Ekran's LiczenieDnia counts the day into hourly slots per register and for
 * the shop (index 24 holding the day total), into receipts ordered by time, into twelve value
 * brackets and into whole-zloty amounts. The main screen shows the registers, the latest receipts
 * and the hour table, polls the keyboard once a second and counts again when HISTORIA grows. Its
 * keys open views (goods sold, hour table, receipt lists, value brackets, per-register figures).
 * Each view saves the whole screen, restores it on leaving, and resets HISTORIA's record pointer
 * after walking the receipt lines.
 */
#include "sales/day_details.h"
#include "sales/statistics_hooks.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/dates.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unavailable.h"
#include "sales/goods_lookup.h"
#include "sales/goods_sold.h"
#include "sales/receipt_lists.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <functional>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view s) { return std::string(s); }
std::string kw(Decimal d, int w) { return d.str(w, 2); }
std::string il(long n, int w) { return pad_left(std::to_string(n), static_cast<std::size_t>(w)); }
// The average receipt to two places, for example 123.45 over 4 receipts gives 30.86. With zero
// receipts it is 0.00 and no division happens.
Decimal koszyk(Decimal sprzedaz, int paragony) {
    return paragony ? Decimal::divide(sprzedaz, Decimal(paragony, 0), 2) : Decimal(0, 2);
}
// The share of a part in percent (0 with a zero whole).
Decimal procent(Decimal czesc, Decimal calosc) {
    // For example, 25 out of 200 gives 12.50.
    return Decimal::divide(czesc * Decimal(100, 0), calosc, 2);
}
// Turns the first four characters "HHMM" into "HH:MM", for example "1432" into "14:32".
std::string czas(const std::string& godzina) { return godzina.substr(0, 2) + ":" + godzina.substr(2, 2); }
// The hour band of hour g, for example 7 gives " 7- 8".
std::string etykieta(int g) { return il(g, 2) + "-" + il(g + 1, 2); }
std::string nazwa_kasy(char k) { return std::string(1, k); }
console::Attr A(std::string_view c) { return console::parse_colour(c); }

// The weekday titles and the plurals of the key line, from Sunday.
const std::array<std::string_view, 7> kDni{" Niedziela ", " Poniedz.  ", " Wtorek  ",  " Środa "_mz,
                                           " Czwartek  ", " Piątek  "_mz, " Sobota  "};
const std::array<std::string_view, 7> kDniMnogie{"Niedziele ", "Poniedz. ", "Wtorki    ", "Środy     "_mz,
                                                 "Czwartki  ", "Piątki    "_mz, "Soboty    "};

// c_encoding counts from Sunday as 0, which matches the order of kDni and kDniMnogie.
int dzien_tygodnia(core::Date d) { return static_cast<int>(std::chrono::weekday(std::chrono::sys_days(d)).c_encoding()); }

// Takes an eight-character YYYYMMDD text and puts dots after the year and the month.
std::string data_pokaz(const std::string& d) { return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2); }

// A frame with optional heads, its inside cleared; returns the first free row.
int ramka(int gora, int lewa, int dol, int prawa, std::string_view naglowek, std::string_view kolor = "W+/B") {
    // With a header, the head text goes on the first inner row and the rule under it, so the first
    // free row is gora+3. Without a header it is gora+1.
    core::RamkaOptions ro;
    ro.colour = std::string(kolor);
    ro.header_rule = naglowek.empty() ? 0 : 2;
    auto& s = console::console().screen();
    s.fill({gora + 1, lewa + 1, dol - 1, prawa - 1}, ' ', A(kolor));
    core::RAMKA(gora, lewa, dol, prawa, ro);
    if (naglowek.empty()) return gora + 1;
    s.put(gora + 1, lewa + 1, pad_right(naglowek, static_cast<std::size_t>(prawa - lewa - 1)), A("GR+/B"));
    return gora + 3;
}

// ---- the receipt lines ----------------------------------------------------------------

struct LiniaRamki {
    std::string kod, skrot, nazwa;
    // na_paragonie is only set when przed_rabatem is true.
    Decimal ilosc{0, 3}, cena{0, 2}, wartosc{0, 2}, na_paragonie{0, 2};
    bool przed_rabatem = false;
};

std::vector<LiniaRamki> linie_ramki(xbase::Table& h, const ParagonDnia& p) {
    std::vector<LiniaRamki> out;
    const std::uint32_t byl = h.recno();
    // Goods names come from the open KARTOTEKA area. If that area is not open, the lines carry
    // codes only.
    xbase::Table* ma = core::obszary().table(core::rs().KARTOTEKA);
    for (std::uint32_t n : p.rekordy) {
        h.go(n);
        LiniaRamki l;
        l.kod = core::ALLTRIM(h.text(h.field_or_throw("KOD")));
        l.ilosc = Decimal::from_field(h, h.field_or_throw("ILOSC"));
        // Lines with zero quantity are left out of the frame.
        if (l.ilosc.is_zero()) continue;
        l.cena = Decimal::from_field(h, h.field_or_throw("CENA"));
        const Decimal wartosc = Decimal::from_field(h, h.field_or_throw("WARTOSC"));
        const Decimal rabat = Decimal::from_field(h, h.field_or_throw("RABAT"));
        // The line value is worked out again as quantity times price. For example, 2 x 3.50 gives
        // 7.00. A stored WARTOSC of 6.30 with a RABAT of 0.70 matches. A stored 6.00 with 0.50
        // adds up to 6.50, so the line is flagged and 6.50 is shown under "NA PARAG".
        l.wartosc = (l.ilosc * l.cena).rounded(2);
        if (wartosc.rounded(2) != (l.wartosc + rabat).rounded(2)) {
            l.przed_rabatem = true;
            l.na_paragonie = wartosc + rabat;
        }
        // A removed card (deleted, not yet packed away) names nothing.
        if (ma && SZUKAJ_W_MA(l.kod) && !ma->deleted()) {
            if (int f = ma->field_index("SKROT"); f >= 0) l.skrot = core::ALLTRIM(ma->text(f));
            if (int f = ma->field_index("NAZWA"); f >= 0) l.nazwa = core::ALLTRIM(ma->text(f));
        }
        out.push_back(std::move(l));
    }
    // Record 0 means there was no current record, so the pointer is only put back when there was
    // one.
    if (byl) h.go(byl);
    return out;
}

// The receipt's lines in a frame above a list (rows gora..dol); `wejdz` lets
// the operator move through them until F10 or Esc.
void ramka_linii(xbase::Table& h, const ParagonDnia& p, int gora, int dol, bool wejdz, std::string_view podpowiedz) {
    auto& s = console::console().screen();
    const std::vector<LiniaRamki> l = linie_ramki(h, p);
    const std::string naglowek = S(" NR KODU       NAZWA            ILOŚĆ     CENA   WARTOŚĆ NA PARAG"_mz);
    // Register '0' is shown as 10. The title is centred on column 40.
    std::string tytul = S(" PARAGON NR ") + core::ALLTRIM(p.paragon) + " / " + (p.kasa == '0' ? "10" : nazwa_kasy(p.kasa)) + " ";
    const int pierwszy = ramka(gora, 2, dol, 77, naglowek);
    s.put(gora, 40 - static_cast<int>(tytul.size()) / 2, tytul, A("GR+/B"));
    std::vector<std::string> wiersze;
    for (const LiniaRamki& x : l)
        wiersze.push_back(pad_right(x.kod, 13) + " " + pad_right(x.skrot.empty() ? x.nazwa.substr(0, 12) : x.skrot, 12) +
                          x.ilosc.str(10, 3) + kw(x.cena, 9) + kw(x.wartosc, 10) +
                          (x.przed_rabatem ? kw(x.na_paragonie, 9) : std::string(9, ' ')));
    s.put(dol, 4, S("Sprzedaż o "_mz) + czas(p.godzina) + " ", A("W+/B"));
    const std::string razem = S(" Kwota paragonu") + kw(p.suma, 10) + " ";
    s.put(dol, 75 - static_cast<int>(razem.size()), razem, A("W+/B"));
    const console::Region okno{pierwszy, 3, dol - 1, 76};
    // Only as many lines as fit in the frame are painted here. Further lines can only be reached
    // by moving through them with `wejdz`.
    for (int i = 0; i < okno.height(); ++i)
        s.put(okno.top + i, 3, pad_right(i < static_cast<int>(wiersze.size()) ? wiersze[static_cast<std::size_t>(i)] : "", 74),
              A("W+/B"));
    // Without `wejdz`, or with no lines, the frame is only painted. This lets O_PARAGONY redraw it
    // as the highlight moves.
    if (!wejdz || wiersze.empty()) return;
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    console::list_chooser(okno, wiersze, o);
    core::REST_EK(pod);
}

// ---- the screen ------------------------------------------------------------------------

struct WierszDoby {
    // One row of the time-of-day table. The nar_ columns are running totals in the table's current
    // order, and znak marks an hour picked with r.
    int godz = 0;
    Decimal sprzedaz{0, 2}, kaucje{0, 2}, skup{0, 2};
    int paragony = 0;
    Decimal nar_sprzedaz{0, 2};
    int nar_paragony = 0;
    bool znak = false;
};

class Ekran {
public:
    Ekran(const std::string& data, xbase::Table& h, std::vector<char> kasy)
        : data_(data), h_(h), d_(data, kasy), kasy_(std::move(kasy)) {
        // A date that cannot be read leaves the default Date, which the weekday and free-day
        // checks then use.
        dzien_ = core::STOD(data).value_or(core::Date{});
    }
    void pracuj();

private:
    // drawing
    void rysuj();
    void rysuj_kasy(int wybrana);
    void rysuj_godziny(int slot);
    void rysuj_ostatnie(int slot);
    void podpowiedz();
    bool dzis() const { return data_ == sys::today().text(); }
    // The whole day counted, each register with its bar while it is read.
    void licz_wszystko();
    // Counts and repaints only when HISTORIA's record count differs from the one at the last
    // count. This is what the once-a-second poll calls.
    void licz_nowe() {
        if (h_.record_count() != d_.rekordy_przy_liczeniu()) {
            d_.licz(h_);
            rysuj();
        }
    }
    // the views
    bool klawisz(int k);
    void D_ZEST();
    void JAKA_SPRZEDAZ(int slot);
    void W_GODZINACH(int godz, int slot);
    void drukuj_godziny(const std::vector<WierszDoby>& w, int slot);
    void STRU_PAR();
    void L_PARAGON(int przedzial);
    void A122();
    void JJJJ();
    void WG_KAS_FISKALNYCH();
    void O_PARAGONY(int slot);
    void towary(bool kasa_tylko, int slot);
    void towary_godzin(const std::vector<std::uint32_t>& linie);

    std::string data_;
    xbase::Table& h_;
    LiczenieDnia d_;
    std::vector<char> kasy_;
    core::Date dzien_;
    // Set by rysuj_kasy and used by the progress bars in licz_wszystko, so rysuj must run before
    // counting.
    int wiersz_kas_ = 0;  // the screen row of the first register
};

// The register frame's top row. With its header, the first register sits on row 6, where
// WG_KAS_FISKALNYCH puts its list.
int gora_kas() { return 3; }

void Ekran::rysuj_kasy(int wybrana) {
    auto& s = console::console().screen();
    const int n = static_cast<int>(kasy_.size());
    const int pierwszy = ramka(gora_kas(), 0, gora_kas() + 4 + n, 23, "K.Sprzedaż Il.p Koszyk"_mz);
    wiersz_kas_ = pierwszy;
    int w = pierwszy;
    for (char k : kasy_) {
        // Index 24 of a slot's hours holds that slot's day total.
        const SlotGodziny& g = d_.godziny(slot_kasy(k))[24];
        s.put(w, 1, nazwa_kasy(k) + kw(g.sprzedaz, 9) + il(g.paragony, 5) + kw(koszyk(g.sprzedaz, g.paragony), 7),
              A(slot_kasy(k) == wybrana ? "N/W" : "W+/B"));
        ++w;
    }
    const SlotGodziny& g = d_.godziny(kSlotSklepu)[24];
    // The shop's total line ("RM") goes directly under the last register.
    s.put(w, 1, "RM" + kw(g.sprzedaz, 8) + il(g.paragony, 5) + kw(koszyk(g.sprzedaz, g.paragony), 7), A("GR+/B"));
}

void Ekran::rysuj_ostatnie(int slot) {
    auto& s = console::console().screen();
    const int n = static_cast<int>(kasy_.size());
    const int gora = gora_kas() + 5 + n;
    // With more than seven registers, the frame for the latest receipts is smaller and has no
    // header, so it still fits above row 24.
    const bool male = n > 7;
    const int pierwszy = male ? ramka(gora, 0, gora + 4, 23, "") : ramka(gora, 0, gora + 6, 23, "K PAR. GODZ.     KWOTA");
    int w = pierwszy;
    for (const ParagonDnia* p : d_.ostatnie(3, slot)) {
        s.put(w++, 1, nazwa_kasy(p->kasa) + " " + p->paragon + " " + czas(p->godzina) + kw(p->suma, 10), A("W+/B"));
    }
}

void Ekran::rysuj_godziny(int slot) {
    auto& s = console::console().screen();
    const int pierwszy = ramka(2, 26, 23, 78, "Godz.  Sprzedaż  Kaucje  Skup op. Il.p.  Razem"_mz);
    const GodzinyKasy& g = d_.godziny(slot);
    Decimal narastajaco(0, 2);
    int w = pierwszy;
    // The running total starts at midnight, so the first row shown (hour 6) already includes
    // anything sold before 6.
    for (int h = 0; h < 24; ++h) {
        const SlotGodziny& x = g[static_cast<std::size_t>(h)];
        narastajaco += x.sprzedaz + x.kaucje - x.skup;
        if (h < 6 || h > 21) continue;
        std::string l = etykieta(h);
        // Hours with no activity show only their band. The running total is only shown in hours
        // with sales.
        if (x.paragony || !x.sprzedaz.is_zero() || !x.kaucje.is_zero() || !x.skup.is_zero())
            l += kw(x.sprzedaz, 10) + kw(x.kaucje, 8) + kw(x.skup, 10) + il(x.paragony, 6) +
                 (x.sprzedaz.is_zero() ? std::string() : kw(narastajaco, 10));
        s.put(w++, 27, pad_right(l, 51), A("W+/B"));
    }
    const SlotGodziny& x = g[24];
    // The total row nets sales plus deposits minus buy-backs, just like the running column.
    s.put(22, 27,
          pad_right("RAZEM" + kw(x.sprzedaz, 10) + kw(x.kaucje, 8) + kw(x.skup, 10) + il(x.paragony, 6) +
                        kw(x.sprzedaz + x.kaucje - x.skup, 10),
                    51),
          A("GR+/B"));
}

void Ekran::podpowiedz() {
    // The F8 label names the plural of the date's weekday, which is what F8 compares.
    core::PODPO(S("F2:Sprzedane tow.:F3:Inne zestaw.:F5:Grafika :F8:") +
                S(kDniMnogie[static_cast<std::size_t>(dzien_tygodnia(dzien_))]) + S(":F9:Narastająco:F10:Koniec"_mz));
}

void Ekran::rysuj() {
    auto& s = console::console().screen();
    s.begin_update();
    s.fill({1, 0, 23, 79}, ' ', A("W/N"));
    core::SROD(0, " (1011) SZCZEGÓŁY SPRZEDAŻY  "_mz, core::SrodStyle::Shadowed);
    const std::string tytul = S(kDni[static_cast<std::size_t>(dzien_tygodnia(dzien_))]) + data_pokaz(data_) + " ";
    // The weekday and date are shown in red when core::dzien_wolny holds for the date.
    s.put(1, 1, tytul, A(core::dzien_wolny(dzien_) ? "W+/R" : "W+/B"));
    rysuj_kasy(0);
    rysuj_ostatnie(kSlotSklepu);
    rysuj_godziny(kSlotSklepu);
    podpowiedz();
    s.end_update();
    console::console().refresh();
}

void Ekran::licz_wszystko() {
    rysuj();
    // Each register's row turns into a bar of 20 cells, `pozycje` of them solid, while that
    // register is read. This expects `pozycje` between 0 and 20.
    d_.licz(h_, [this](std::size_t kasa, int pozycje) {
        auto& s = console::console().screen();
        s.put(wiersz_kas_ + static_cast<int>(kasa), 3,
              std::string(static_cast<std::size_t>(pozycje), '\xdb') + std::string(static_cast<std::size_t>(20 - pozycje), '\xb0'),
              A("W+/B"));
        console::console().refresh();
    });
    rysuj();
}

void Ekran::pracuj() {
    licz_wszystko();
    while (true) {
        // A timeout returns 0. This gives the once-a-second check for new HISTORIA lines.
        const int k = core::INKEY_TRAP(1.0);
        if (k == 0) {
            licz_nowe();
            continue;
        }
        if (k == key::Esc || k == key::F10) return;
        if (k == key::Enter) {
            // Only today's figures change: they are counted again whole, so
            // that lines changed in place (a verified receipt) count once.
            if (dzis()) {
                // Past days are never counted again, so Enter does nothing for them.
                d_.od_nowa();
                licz_wszystko();
            }
            continue;
        }
        if (klawisz(k)) rysuj();
    }
}

// The keys of the main screen; true when the screen is to be drawn again.
bool Ekran::klawisz(int k) {
    // Every key handled here returns true, including 'k' with a single register, so the main
    // screen is always repainted after it. An optional view whose hook is not set shows the
    // unavailable-function message instead.
    switch (k) {
        case key::F2:
            towary(false, kSlotSklepu);
            return true;
        case key::F3:
            D_ZEST();
            return true;
        case key::F5:
            if (const auto& wykres = widoki_statystyk().wykres_godzinami) wykres(data_);
            else core::FUNKCJA_NIEDOSTEPNA();
            return true;
        case key::F8:
        case '+':
        case '-':
            // The days against the hours of trading: the date's weekday (F8) or every day.
            if (const auto& uklad = widoki_statystyk().uklad_dniami)
                uklad(data_, k == key::F8 ? 7 : 1, d_.godziny(kSlotSklepu)[24].sprzedaz);
            else
                core::FUNKCJA_NIEDOSTEPNA();
            return true;
        case key::F9:
            // The months compared, with the day's figures not yet in the hourly table.
            if (const auto& porownaj = widoki_statystyk().porownaj_narastajaco)
                porownaj(data_, d_.godziny(kSlotSklepu)[24].sprzedaz, Decimal::whole(d_.godziny(kSlotSklepu)[24].paragony));
            else
                core::FUNKCJA_NIEDOSTEPNA();
            return true;
        case 'p':
        case 'P':
            O_PARAGONY(kSlotSklepu);
            return true;
        case 'k':
        case 'K':
            if (kasy_.size() > 1) WG_KAS_FISKALNYCH();
            return true;
        case 's':
        case 'S':
            STRU_PAR();
            return true;
        default:
            return false;
    }
}

// The goods sold (of one register with `kasa_tylko`).
void Ekran::towary(bool kasa_tylko, int slot) {
    // An empty register text asks DZIENNE_ZESTAWIENIE's goods view for the whole shop.
    const std::string kasa = kasa_tylko ? std::string(1, kasa_slotu(slot)) : std::string();
    if (!DZIENNE_TOWARY(data_, "T", kasa)) core::KOMUNIK({"Brak danych"});
}

// D_ZEST: the menu of the other views with the help line of each entry.
void Ekran::D_ZEST() {
    static const std::array<std::string_view, 5> pozycje{" Tabela paragonów"_mz, " Dane z innych dni",
                                                         " Podgląd całej doby"_mz, " Dane z poszczególnych kas fisk."_mz,
                                                         " Zestawienie wg wartości koszyka"_mz};
    static const std::array<std::string_view, 5> pomoc{"Podgląd poszczególnych paragonów"_mz,
                                                       "Dane z innych dni, +- zmiana dnia"_mz, "Podgląd danych z całej doby"_mz,
                                                       "Szczegóły z każdej kasy fiskalnej"_mz, "Układ wg wartości koszyka"_mz};
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    ramka(6, 22, 14, 57, "");
    auto& s = console::console().screen();
    s.put(6, 23, S("            Możliwości"_mz), A("GR+/B"));
    std::vector<std::string> w(pozycje.begin(), pozycje.end());
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    // Items are 1-based, so item-1 picks the help line of the highlighted entry before the usual
    // choose-or-leave answer.
    o.handler_fn = [&](int tryb, int item, int row) {
        core::PODPO(S(pomoc[static_cast<std::size_t>(item - 1)]) + ", F10 - Rezygnacja");
        return core::wybor_albo_wyjscie(tryb, item, row);
    };
    const int wybor = console::list_chooser({8, 23, 12, 56}, w, o);
    core::REST_EK(e);
    switch (wybor) {
        case 1: O_PARAGONY(kSlotSklepu); break;
        // "Dane z innych dni" runs the every-day layout, the same as the '-' key.
        case 2: klawisz('-'); break;
        case 3: JAKA_SPRZEDAZ(kSlotSklepu); break;
        // With one register the per-register view is skipped silently.
        case 4: if (kasy_.size() > 1) WG_KAS_FISKALNYCH(); break;
        case 5: STRU_PAR(); break;
        default: break;
    }
}

// ---- the time-of-day table ------------------------------------------------------------

std::vector<WierszDoby> wiersze_doby(const GodzinyKasy& g) {
    // Only hours 0 to 23 become rows. The day total at index 24 is left out.
    std::vector<WierszDoby> w(24);
    for (int h = 0; h < 24; ++h) {
        const SlotGodziny& x = g[static_cast<std::size_t>(h)];
        w[static_cast<std::size_t>(h)] = {h, x.sprzedaz, x.kaucje, x.skup, x.paragony, {0, 2}, 0, false};
    }
    return w;
}

// The running columns in the table's order.
void narastajaco(std::vector<WierszDoby>& w) {
    // Adds up in the rows' current order. After a sort by value, the totals build up from the best
    // hour.
    Decimal s(0, 2);
    int p = 0;
    for (WierszDoby& x : w) {
        s += x.sprzedaz;
        p += x.paragony;
        x.nar_sprzedaz = s;
        x.nar_paragony = p;
    }
}

std::string wiersz_doby(const WierszDoby& x) {
    return etykieta(x.godz) + kw(x.sprzedaz, 10) + il(x.paragony, 6) + kw(koszyk(x.sprzedaz, x.paragony), 9) +
           kw(x.nar_sprzedaz, 10) + il(x.nar_paragony, 6) + (x.znak ? "*" : " ");
}

}  // namespace

// Lines of receipts whose hour is among `godziny`, or whose full time equals `pelna`. Only lines
// with a blank STER are kept, in time order, and the record pointer is put back afterwards.
std::vector<std::uint32_t> linie_godzin(const LiczenieDnia& d, const std::vector<int>& godziny, const std::string& pelna,
                                        xbase::Table& h) {
    std::vector<std::uint32_t> out;
    const int ster = h.field_or_throw("STER");
    const std::uint32_t byl = h.recno();
    for (const ParagonDnia* p : d.wg_czasu()) {
        const bool moja = std::find(godziny.begin(), godziny.end(), p->godz()) != godziny.end() ||
                          (!pelna.empty() && p->godzina == pelna);
        if (!moja) continue;
        for (std::uint32_t n : p->rekordy) {
            h.go(n);
            // Lines with anything in STER are left out of the goods count.
            if (core::ALLTRIM(h.raw(ster)).empty()) out.push_back(n);
        }
    }
    if (byl) h.go(byl);
    return out;
}

namespace {

// ---- the free brackets ------------------------------------------------------------------

}  // namespace

std::vector<WierszWartosci> POKAZ_WARTOSCI(const std::map<long, KwotaZlotych>& kwoty, const std::vector<long>& granice,
                                           bool otwarty) {
    std::vector<WierszWartosci> w;
    for (long g : granice) w.push_back({g, 0, {0, 2}});
    // One row per bound, plus an open last row when asked for or when there are no bounds at all.
    if (otwarty || granice.empty()) w.push_back({std::nullopt, 0, {0, 2}});
    // The keys are whole-zloty amounts. Each amount goes to the first bound it does not exceed.
    // With bounds 10 and 50: 10 goes to row 0, 11 to row 1, and 51 to the open row, or is dropped
    // when there is none.
    for (const auto& [kwota, x] : kwoty) {
        std::size_t i = 0;
        while (i < granice.size() && kwota > granice[i]) ++i;
        if (i >= w.size()) continue;
        w[i].paragony += x.paragony;
        w[i].sprzedaz += x.wartosc;
    }
    return w;
}

void WG_WARTOSCI(const std::map<long, KwotaZlotych>& kwoty, const OknoWartosci& okno) {
    auto& con = console::console();
    auto& s = con.screen();
    // The window's colour is taken from the first entry of okno.kolory, with "W+/B" as the
    // fallback.
    const console::Attr a = console::colour_pair(okno.kolory, 0, A("W+/B"));
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    const int lewa = okno.lewa, prawa = okno.lewa + 49, gora = okno.gora, dol = okno.gora + 15;
    core::RamkaOptions ro;
    ro.colour = console::colour_name(a);
    ro.header_rule = 2;
    s.fill({gora + 1, lewa + 1, dol - 1, prawa - 1}, ' ', a);
    core::RAMKA(gora, lewa, dol, prawa, ro);
    s.put(gora + 1, lewa + 1, S("            DO KWOTY PARAG   SPRZEDAŻ     KOSZYK"_mz), a);
    std::vector<long> granice;
    auto pokaz = [&](bool otwarty) {
        const std::vector<WierszWartosci> w = POKAZ_WARTOSCI(kwoty, granice, otwarty);
        s.fill({gora + 3, lewa + 1, dol - 1, prawa - 1}, ' ', a);
        long poprzednia = -1;
        int r = gora + 3;
        for (const WierszWartosci& x : w) {
            // The first row has no lower limit. Every later row starts one grosz above the
            // previous bound, so after bound 10 the next row starts at 10.01.
            std::string od = poprzednia < 0 ? std::string(9, ' ') : Decimal(poprzednia * 100 + 1, 2).str(9, 2);
            std::string do_ = x.granica ? Decimal(*x.granica, 0).str(9, 2) : S(" i więcej"_mz);
            s.put(r++, lewa + 1,
                  pad_right(od + " -" + do_ + il(x.paragony, 6) + kw(x.sprzedaz, 11) + kw(koszyk(x.sprzedaz, x.paragony), 11),
                            static_cast<std::size_t>(prawa - lewa - 1)),
                  a);
            if (x.granica) poprzednia = *x.granica;
        }
    };
    bool otwarty = false;
    // At most ten bounds. Each entry is typed on the row under the rows shown so far.
    while (granice.size() < 10) {
        core::PODPO(granice.empty() ? S("Wpisz pierwszą granicę wartości paragonów, F10 - Rezygnacja i powrót"_mz)
                                    : S("Wpisz kolejną granicę wartości paragonów, ENTER - Koniec rozgraniczania"_mz));
        const int r = gora + 3 + static_cast<int>(granice.size());
        // A bound in whole zloty, typed as every number is; left empty it
        // ends the bounds.
        std::int64_t wpis = 0;
        std::vector<console::Field> pole{console::Field::numeric(r, lewa + 12, wpis, 0, "@Z 9999999")};
        pole[0].sign = false;
        const console::FormResult w = console::read_form(pole, {"", "N/W", "N/W"});
        const int k = w.last_key;
        // Esc, or F10 before any bound, leaves with the screen restored and nothing shown.
        if (k == key::Esc || (k == key::F10 && granice.empty())) {
            core::REST_EK(e);
            return;
        }
        // F10 after some bounds ends them without an open row.
        if (k == key::F10) break;
        // An empty entry beeps when it would be the first bound. Later it closes the bounds and
        // adds an open "i więcej" row.
        if (wpis == 0) {
            if (granice.empty()) {
                core::TON();
                continue;
            }
            otwarty = true;
            break;
        }
        const long g = static_cast<long>(wpis);
        // A bound below the previous one beeps and is asked for again. An equal bound is accepted.
        if (!granice.empty() && g < granice.back()) {
            core::TON();
            continue;
        }
        granice.push_back(g);
        pokaz(false);
    }
    pokaz(otwarty);
    core::PODPO("F10 - Koniec i powrót"_mz);
    // The finished brackets stay up until Esc or F10.
    while (true) {
        const int k = core::INKEY_TRAP(0.0);
        if (k == key::Esc || k == key::F10) break;
    }
    core::REST_EK(e);
}

namespace {

// A list handler's answer to the keys every list here knows: Enter selects,
// Esc and F10 leave; `klawisze` select too (the key is left in `wybrany`).
console::ChooserHandler obsluga(int& wybrany, std::vector<int> klawisze, std::function<void(int)> biezacy = {},
                                bool ton_na_koncach = false) {
    // `wybrany` is captured by reference and holds the last key of the Exception call. The caller
    // reads it after list_chooser returns. `biezacy` repaints panels for each highlighted item.
    // Keys that are not listed keep the list going.
    return [&wybrany, klawisze = std::move(klawisze), biezacy = std::move(biezacy), ton_na_koncach](int tryb, int item,
                                                                                                   int) {
        if (biezacy && item > 0) biezacy(item);
        if ((tryb == ch::HitTop || tryb == ch::HitBottom) && ton_na_koncach) core::TON();
        if (tryb != ch::Exception) return int(ch::GoOn);
        const int k = console::console().last_key();
        wybrany = k;
        if (k == key::Esc || k == key::F10) return int(ch::Leave);
        if (k == key::Enter || std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) return int(ch::Select);
        return int(ch::GoOn);
    };
}

}  // namespace

// JAKA_SPRZEDAZ: the time-of-day table of the shop (of one register's slot).
void Ekran::JAKA_SPRZEDAZ(int slot) {
    auto& s = console::console().screen();
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    // Built from the chosen slot, but the percentage panel below always compares against the
    // shop's figures.
    std::vector<WierszDoby> w = wiersze_doby(d_.godziny(slot));
    narastajaco(w);
    // The 1-based row of the first hour with receipts in the current order, or row 1 when the day
    // has none.
    auto pierwsza_ze_sprzedaza = [&] {
        for (std::size_t i = 0; i < w.size(); ++i)
            if (w[i].paragony) return static_cast<int>(i) + 1;
        return 1;
    };
    const GodzinyKasy& sklep = d_.godziny(kSlotSklepu);
    bool od_do = false;
    int start = pierwsza_ze_sprzedaza();
    auto panele = [&](int item) {
        const WierszDoby& x = w[static_cast<std::size_t>(item - 1)];
        const SlotGodziny& g = sklep[static_cast<std::size_t>(x.godz)];
        s.put(3, 53, "wartości sprzed"_mz, A("W+/B"));
        s.put(3, 68, kw(procent(g.sprzedaz, sklep[24].sprzedaz), 9) + " ", A("GR+/B"));
        s.put(4, 53, "ilości klientów"_mz, A("W+/B"));
        s.put(4, 68, kw(procent(Decimal(g.paragony, 0), Decimal(sklep[24].paragony, 0)), 9) + " ", A("GR+/B"));
        int r = 9;
        Decimal suma(0, 2);
        int paragony = 0;
        for (char k : kasy_) {
            const SlotGodziny& kg = d_.godziny(slot_kasy(k))[static_cast<std::size_t>(x.godz)];
            suma += kg.sprzedaz;
            paragony += kg.paragony;
            // Left and Right switch each register's line between its figures and its first and
            // last receipt times for the hour.
            const std::string l = od_do ? nazwa_kasy(k) + "  od " + kg.pierwszy + " - " + kg.ostatni
                                        : nazwa_kasy(k) + kw(kg.sprzedaz, 10) + il(kg.paragony, 5) + kw(koszyk(kg.sprzedaz, kg.paragony), 8);
            s.put(r++, 53, pad_right(l, 25), A("W+/B"));
        }
        s.put(r, 53, pad_right("R" + kw(suma, 10) + il(paragony, 5) + kw(koszyk(suma, paragony), 8), 25), A("GR+/B"));
    };
    while (true) {
        s.fill({1, 0, 23, 79}, ' ', A("W/N"));
        const int pierwszy = ramka(1, 0, 23, 50, "GODZ.  SPRZEDAŻ  IL.P   KOSZYK     RAZEM  IL.P"_mz);
        ramka(1, 51, 6, 79, "");
        s.put(1, 54, " % udziału w ogółem "_mz, A("GR+/B"));
        ramka(7, 51, 9 + static_cast<int>(kasy_.size()) + 1, 79, "");
        core::PODPO("ENTER:Towary :F2:Paragony :F5:Wydruk  :gG:Godziny :iI:Klienci :wW:Sprzedaż :F10:Koniec"_mz);
        std::vector<std::string> wiersze;
        for (const WierszDoby& x : w) wiersze.push_back(wiersz_doby(x));
        std::vector<bool> oznaczone;
        for (const WierszDoby& x : w) oznaczone.push_back(x.znak);
        int klawisz = 0;
        console::ListChooserOptions o;
        o.colours = "W+/B,N/W,,,GR+/B";
        o.marked = oznaczone;
        o.start = start;
        // Selecting keys are listed so that the list returns and the switch below can act on them.
        auto zwykla = obsluga(klawisz, {key::F2, key::F5, 'g', 'G', 'i', 'I', 'w', 'W', 'r', 'R'}, panele);
        o.handler_fn = [&](int tryb, int item, int row) {
            if (tryb == ch::Exception) {
                const int k = console::console().last_key();
                if (k == key::Left || k == key::Right) {
                    od_do = !od_do;
                    panele(item);
                    return int(ch::GoOn);
                }
            }
            return zwykla(tryb, item, row);
        };
        const int item = console::list_chooser({pierwszy, 1, 22, 49}, wiersze, o);
        if (item == 0) break;
        start = item;
        switch (klawisz) {
            case 'g':
            case 'G':
                // The sorts are stable, so equal rows keep their previous order. Running totals
                // are counted again after each sort. Marks stay with their hours through a sort.
                std::stable_sort(w.begin(), w.end(), [](const WierszDoby& a, const WierszDoby& b) { return a.godz < b.godz; });
                narastajaco(w);
                start = pierwsza_ze_sprzedaza();
                break;
            case 'i':
            case 'I':
                std::stable_sort(w.begin(), w.end(),
                                 [](const WierszDoby& a, const WierszDoby& b) { return a.paragony > b.paragony; });
                narastajaco(w);
                start = 1;
                break;
            case 'w':
            case 'W':
                std::stable_sort(w.begin(), w.end(),
                                 [](const WierszDoby& a, const WierszDoby& b) { return a.sprzedaz > b.sprzedaz; });
                narastajaco(w);
                start = 1;
                break;
            case 'r':
            case 'R':
                w[static_cast<std::size_t>(item - 1)].znak = !w[static_cast<std::size_t>(item - 1)].znak;
                // r toggles the mark and moves the highlight one row down, no further than row 24.
                start = std::min(item + 1, 24);
                break;
            case key::F2:
                W_GODZINACH(w[static_cast<std::size_t>(item - 1)].godz, slot);
                break;
            case key::F5:
                drukuj_godziny(w, slot);
                break;
            case key::Enter: {
                std::vector<int> godziny;
                for (const WierszDoby& x : w)
                    if (x.znak) godziny.push_back(x.godz);
                std::string pelna;
                // With no hour marked, the highlighted hour is used, plus receipts timed exactly
                // at the next full hour. For hour 9, receipts at "1000" are included.
                if (godziny.empty()) {
                    const int g = w[static_cast<std::size_t>(item - 1)].godz;
                    godziny.push_back(g);
                    pelna = core::pad_left(std::to_string(g + 1), 2, '0') + "00";
                }
                towary_godzin(linie_godzin(d_, godziny, pelna, h_));
                break;
            }
            default:
                break;
        }
    }
    core::REST_EK(e);
}

// The goods sold on the history lines chosen from the time-of-day table.
void Ekran::towary_godzin(const std::vector<std::uint32_t>& linie) {
    if (linie.empty()) return;
    TowaryStacji t(data_);
    const std::uint32_t byl = h_.recno();
    auto& s = console::console().screen();
    const console::Attr a = A("GR+/N");
    s.put(24, 0, std::string(80, ' '), a);
    for (std::size_t i = 0; i < linie.size(); ++i) {
        h_.go(linie[i]);
        t.ZLICZAJ_TOWARY(h_);
        // A bar on row 24 grows with the lines counted, (i+1)*80/n cells wide. With 40 lines it is
        // 20 cells after the tenth.
        s.put(24, 0, std::string(static_cast<std::size_t>((i + 1) * 80 / linie.size()), S("▒"_mz)[0]), a);
    }
    if (byl) h_.go(byl);
    // The goods view opens only when the chosen lines counted anything.
    if (!t.puste()) t.SPRZEDAZ_BIEZACA();
}

// W_GODZINACH: the receipts of one hour, sortable by column.
void Ekran::W_GODZINACH(int godz, int slot) {
    (void)slot;
    auto& s = console::console().screen();
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    std::vector<const ParagonDnia*> p;
    Decimal suma(0, 2);
    for (const ParagonDnia* x : d_.wg_czasu())
        if (x->godz() == godz) {
            p.push_back(x);
            suma += x->sprzedaz;
        }
    int kolumna = 0;  // time, register, receipt number, value
    // Columns 0 to 3 sort by time, register, receipt number and value. Value sorts from the
    // largest. The sorts are stable, so a new column keeps the previous order among ties.
    auto sortuj = [&] {
        std::stable_sort(p.begin(), p.end(), [&](const ParagonDnia* a, const ParagonDnia* b) {
            switch (kolumna) {
                case 1: return a->kasa < b->kasa;
                case 2: return a->paragon < b->paragon;
                case 3: return a->sprzedaz > b->sprzedaz;
                default: return a->godzina < b->godzina;
            }
        });
    };
    sortuj();
    int start = 1;
    while (true) {
        const int pierwszy = ramka(3, 20, 21, 55, "Godz. K. Nr p.  Kwota  Poz");
        s.put(20, 21, pad_right(S("RAZEM") + kw(suma, 17), 34), A("GR+/B"));
        core::PODPO(S("ENTER:Szczegóły paragonu :"_mz) + core::XCHR(26) + S(":Przesuń w prawo :"_mz) + core::XCHR(27) +
                    S(":Przesuń w lewo  :F10:Koniec i powrót"_mz));
        std::vector<std::string> wiersze;
        for (const ParagonDnia* x : p)
            wiersze.push_back(czas(x->godzina) + "  " + nazwa_kasy(x->kasa) + "  " + x->paragon + kw(x->sprzedaz, 10) +
                              il(x->pozycje, 5));
        // With no receipts in the hour, one blank row keeps the list usable. Enter is ignored then
        // because `p` is empty.
        if (wiersze.empty()) wiersze.push_back("");
        int klawisz = 0;
        console::ListChooserOptions o;
        o.colours = "W+/B,N/W";
        o.start = start;
        o.handler_fn = obsluga(klawisz, {key::Left, key::Right});
        const int item = console::list_chooser({pierwszy, 21, 18, 54}, wiersze, o);
        if (item == 0) break;
        start = item;
        if (klawisz == key::Left || klawisz == key::Right) {
            const int nowa = kolumna + (klawisz == key::Right ? 1 : -1);
            // Moving left of time or right of value beeps and keeps the order.
            if (nowa < 0 || nowa > 3) core::TON();
            else {
                kolumna = nowa;
                sortuj();
            }
        } else if (klawisz == key::Enter && !p.empty()) {
            // Goes to the receipt's first history line before opening the receipt's elements.
            h_.go(p[static_cast<std::size_t>(item - 1)]->rekordy.front());
            ELEMENTY_PARAGONU();
        }
    }
    core::REST_EK(e);
}

// The printout of the time-of-day table in its current order.
void Ekran::drukuj_godziny(const std::vector<WierszDoby>& w, int slot) {
    const core::RunState& r = core::rs();
    if (!core::DRUKARKA()) return;
    std::string sklep;
    // The shop name is taken from the TAB_S entry whose number matches NRMAG. If none matches,
    // that line is left blank.
    for (const auto& t : r.TAB_S)
        if (t.numer == std::to_string(r.NRMAG)) sklep = t.nazwa;
    core::druk_at(0, 0, r.FIRMA);
    core::druk_at(1, 0, sklep);
    core::druk_kod(core::EMUL("GRUBO"));
    core::druk_at(3, 0,
                  S("Sprzedaż dnia "_mz) + data_pokaz(data_) + " ( " +
                      core::ALLTRIM(kDni[static_cast<std::size_t>(dzien_tygodnia(dzien_))]) + " )");
    core::druk_kod(core::EMUL("PICA"));
    const std::string glowa = S("Godz.  Sprzedaż  Il.p   Koszyk    Razem    Il.p   Kaucje   Skup "_mz);
    // The box rules are as wide as the header text, so the header and the box always match.
    const std::size_t szer = glowa.size();
    auto linia = [&](std::string_view l, std::string_view r_) {
        return S(l) + std::string(szer, S("─"_mz)[0]) + S(r_);
    };
    core::druk_at(5, 0, linia("┌"_mz, "┐"_mz));
    core::druk_at(6, 0, S("│"_mz) + glowa + S("│"_mz));
    core::druk_at(7, 0, linia("├"_mz, "┤"_mz));
    Decimal kaucje(0, 2), skup(0, 2);
    for (const WierszDoby& x : w) {
        kaucje += x.kaucje;
        skup += x.skup;
        // Rows are printed in the table's current order with its running columns, so a sorted
        // table prints sorted.
        core::druk_at(core::PROW() + 1, 0,
                      S("│"_mz) + etykieta(x.godz) + kw(x.sprzedaz, 10) + il(x.paragony, 6) +
                          kw(koszyk(x.sprzedaz, x.paragony), 9) + kw(x.nar_sprzedaz, 9) + il(x.nar_paragony, 8) +
                          kw(x.kaucje, 9) + kw(x.skup, 7) + " " + S("│"_mz));
    }
    core::druk_at(core::PROW() + 1, 0, linia("└"_mz, "┘"_mz));
    // Sales and receipts in the total come from the slot's day record. Deposits and buy-backs are
    // summed from the printed rows.
    const SlotGodziny& dzien = d_.godziny(slot)[24];
    core::druk_at(core::PROW() + 1, 0,
                  "RAZEM " + kw(dzien.sprzedaz, 9) + il(dzien.paragony, 6) + kw(koszyk(dzien.sprzedaz, dzien.paragony), 9) +
                      std::string(17, ' ') + kw(kaucje, 9) + kw(skup, 7));
    core::druk_eject();
    core::KDRUK();
}

namespace {

std::string etykieta_przedzialu(int b) {
    if (b == 0) return S("        do 2 zł"_mz).substr(S("        do 2 zł"_mz).size() - 12);
    if (b == 11) return S("       powyżej 50"_mz);
    // The bounds are in grosze: a bracket runs from one grosz above the previous bound to this
    // bound shown in whole zloty.
    const Decimal od(kGranicePrzedzialow[static_cast<std::size_t>(b - 1)] + 1, 2);
    return od.str(6, 2) + " do " + std::to_string(kGranicePrzedzialow[static_cast<std::size_t>(b)] / 100);
}

}  // namespace

// STRU_PAR: the receipts in the 12 value brackets.
void Ekran::STRU_PAR() {
    auto& s = console::console().screen();
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    const auto& p = d_.przedzialy();
    // Index 12 holds the totals of all twelve brackets.
    const PrzedzialWartosci& razem = p[12];
    const bool kilka = kasy_.size() > 1;
    auto wiersz = [&](std::string etykieta, int ilosc, Decimal wartosc) {
        return pad_right(etykieta, 17) + il(ilosc, 6) + kw(procent(Decimal(ilosc, 0), Decimal(razem.paragony, 0)), 8) +
               kw(wartosc, 13) + kw(procent(wartosc, razem.wartosc), 8) + kw(koszyk(wartosc, ilosc), 10);
    };
    int start = 1;
    while (true) {
        s.fill({1, 0, 23, 79}, ' ', A("W/N"));
        const int pierwszy = ramka(1, 0, 21, 64, "Wart.paragonu   Ilość      %      Wartość       %     Koszyk"_mz);
        s.put(1, 12, " Paragony w przedziałach wartościowych "_mz, A("GR+/B"));
        std::vector<std::string> wiersze;
        for (int b = 0; b < 12; ++b)
            wiersze.push_back(wiersz(etykieta_przedzialu(b), p[static_cast<std::size_t>(b)].paragony,
                                     p[static_cast<std::size_t>(b)].wartosc));
        auto biezacy = [&](int item) {
            int il_do = 0;
            Decimal w_do(0, 2);
            // Item is 1-based, so "Do tej poz." includes the highlighted bracket, and "Pozostałe
            // poz" holds everything above it.
            for (int b = 0; b < item; ++b) {
                il_do += p[static_cast<std::size_t>(b)].paragony;
                w_do += p[static_cast<std::size_t>(b)].wartosc;
            }
            s.put(17, 1, wiersz(" Do tej poz.", il_do, w_do), A("W+/B"));
            s.put(18, 1, wiersz(S(" Pozostałe poz"_mz), razem.paragony - il_do, razem.wartosc - w_do), A("W+/B"));
            s.put(20, 1, wiersz(" RAZEM", razem.paragony, razem.wartosc), A("GR+/B"));
            if (kilka) {
                int r = 4;
                for (char k : kasy_)
                    s.put(r++, 67, nazwa_kasy(k) + il(p[static_cast<std::size_t>(item - 1)].kasy_ilosc[static_cast<std::size_t>(slot_kasy(k))], 7),
                          A("W+/B"));
            }
        };
        if (kilka) ramka(1, 65, 4 + static_cast<int>(kasy_.size()), 79, "K. PARAG");
        core::PODPO(kilka ? "ENTER:Paragony   :F2:Zest.asort. :F5:Wg kas fisk. :F7:Układ dowolny :F10:Koniec"_mz
                          : "ENTER:Paragony w tej wart.:F2:Asortyment w tej wart.:F7:Układ dowolny :F10:Koniec i powrót"_mz);
        int klawisz = 0;
        console::ListChooserOptions o;
        o.colours = "W+/B,N/W";
        o.start = start;
        o.handler_fn = obsluga(klawisz, {key::F2, key::F5, key::F7, key::F9}, biezacy);
        const int item = console::list_chooser({pierwszy, 1, pierwszy + 11, 63}, wiersze, o);
        if (item == 0) break;
        start = item;
        switch (klawisz) {
            case key::Enter:
                // Enter on an empty bracket beeps instead of opening its list.
                if (p[static_cast<std::size_t>(item - 1)].lista.empty()) core::TON();
                else L_PARAGON(item - 1);
                break;
            case key::F2: {
                std::vector<std::uint32_t> pierwsze;
                // The goods view for a bracket gets the first history line of each receipt in it.
                for (const ParagonDnia* x : p[static_cast<std::size_t>(item - 1)].lista) pierwsze.push_back(x->pierwszy);
                if (!TOWARY_W_PRZEDZIALACH(data_, pierwsze)) core::TON();
                break;
            }
            case key::F5:
                if (kilka) A122();
                break;
            case key::F7: WG_WARTOSCI(d_.kwoty()); break;
            // F9 is not in the help line but still opens the list of whole-zloty amounts.
            case key::F9: JJJJ(); break;
            default: break;
        }
    }
    core::REST_EK(e);
}

// L_PARAGON: the receipts of one bracket, four at a time, with the lines of
// the highlighted one above them.
void Ekran::L_PARAGON(int przedzial) {
    auto& s = console::console().screen();
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    const std::vector<const ParagonDnia*>& lista = d_.przedzialy()[static_cast<std::size_t>(przedzial)].lista;
    std::vector<std::string> wiersze;
    for (const ParagonDnia* p : lista)
        wiersze.push_back(nazwa_kasy(p->kasa) + " " + p->paragon + " " + czas(p->godzina) + kw(p->sprzedaz, 10));
    int start = 1;
    while (true) {
        const int pierwszy = ramka(16, 25, 23, 54, "K  Par  Godz    Wartość"_mz);
        auto biezacy = [&](int item) {
            const ParagonDnia& p = *lista[static_cast<std::size_t>(item - 1)];
            const std::vector<LiniaRamki> l = linie_ramki(h_, p);
            const int g = ramka(1, 2, 15, 77, "KOD           NAZWA TOWARU             ILOŚĆ      CENA    WARTOŚĆ"_mz);
            int r = g;
            for (const LiniaRamki& x : l) {
                // Only lines up to row 14 fit. The "Poz." count still gives the full number of
                // lines.
                if (r > 14) break;
                s.put(r++, 3, pad_right(x.kod, 14) + pad_right(x.nazwa.substr(0, 22), 23) + x.ilosc.str(9, 3) + kw(x.cena, 10) +
                                  kw(x.wartosc, 11), A("W+/B"));
            }
            s.put(15, 60, " Poz." + il(static_cast<long>(l.size()), 4) + " ", A("W+/B"));
            s.put(23, 27, " " + il(item, 4) + " /" + il(static_cast<long>(lista.size()), 5) + " ", A("W+/B"));
        };
        core::PODPO(S("ENTER - Elementy paragonu, F10 - Koniec i powrót"_mz));
        int klawisz = 0;
        console::ListChooserOptions o;
        o.colours = "W+/B,N/W";
        o.start = start;
        o.handler_fn = obsluga(klawisz, {}, biezacy);
        // The list is four rows tall, so four receipts show at a time.
        const int item = console::list_chooser({pierwszy, 26, pierwszy + 3, 53}, wiersze, o);
        if (item == 0) break;
        start = item;
        // The receipt's lines get their own saved screen, so the list comes back unchanged after
        // F10.
        core::SavedArea e2 = core::SAVE_EK(0, 0, 24, 79);
        ramka_linii(h_, *lista[static_cast<std::size_t>(item - 1)], 1, 15, true, "F10 - Powrót na listę paragonów"_mz);
        core::REST_EK(e2);
    }
    core::REST_EK(e);
}

// A122: each register's twelve brackets.
void Ekran::A122() {
    auto& s = console::console().screen();
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    const auto& p = d_.przedzialy();
    std::vector<std::string> wiersze;
    for (char k : kasy_) wiersze.push_back(nazwa_kasy(k) + il(p[12].kasy_ilosc[static_cast<std::size_t>(slot_kasy(k))], 7));
    s.fill({1, 0, 23, 79}, ' ', A("W/N"));
    const int g = ramka(1, 0, 4 + static_cast<int>(kasy_.size()) + 1, 12, "K. PARAG");
    auto biezacy = [&](int item) {
        const std::size_t sl = static_cast<std::size_t>(slot_kasy(kasy_[static_cast<std::size_t>(item - 1)]));
        // The percentages in this view compare against the highlighted register's own totals, so
        // each register's rows add up to 100.
        const int ilosc = p[12].kasy_ilosc[sl];
        const Decimal wartosc = p[12].kasy_wartosc[sl];
        const int pierwszy = ramka(1, 14, 19, 79, "Wart.paragonu   Ilość      %      Wartość       %"_mz);
        int r = pierwszy;
        for (int b = 0; b < 12; ++b) {
            const PrzedzialWartosci& x = p[static_cast<std::size_t>(b)];
            s.put(r++, 15, pad_right(etykieta_przedzialu(b), 17) + il(x.kasy_ilosc[sl], 6) +
                               kw(procent(Decimal(x.kasy_ilosc[sl], 0), Decimal(ilosc, 0)), 8) + kw(x.kasy_wartosc[sl], 13) +
                               kw(procent(x.kasy_wartosc[sl], wartosc), 8),
                  A("W+/B"));
        }
        s.put(18, 15, pad_right(" RAZEM", 17) + il(ilosc, 6) + kw(Decimal(100, 0), 8) + kw(wartosc, 13) + kw(Decimal(100, 0), 8),
              A("GR+/B"));
    };
    core::PODPO(S("F10 - Powrót do zestawienia wg wartości paragonów"_mz));
    int klawisz = 0;
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    o.handler_fn = obsluga(klawisz, {}, biezacy);
    // Enter returns a non-zero item and just shows the list again. Only Esc or F10 end the view.
    while (console::list_chooser({g, 1, g + static_cast<int>(kasy_.size()) - 1, 11}, wiersze, o) != 0) {
    }
    core::REST_EK(e);
}

// JJJJ: the whole-zloty amounts of the day.
void Ekran::JJJJ() {
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> wiersze;
    for (const auto& [kwota, x] : d_.kwoty())
        wiersze.push_back(Decimal(kwota * 100 - 99, 2).str(9, 2) + " - " + Decimal(kwota, 0).str(9, 2) + il(x.paragony, 7) +
                          kw(x.wartosc, 12));
    const int pierwszy = ramka(2, 17, 22, 62, "");
    console::console().screen().put(22, 20, " " + il(static_cast<long>(wiersze.size()), 5) + " ", A("GR+/B"));
    // The count at the bottom is painted before the blank row is added, so an empty day shows 0.
    if (wiersze.empty()) wiersze.push_back("");
    core::PODPO("F10 - Koniec i powrót"_mz);
    int klawisz = 0;
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    o.handler_fn = obsluga(klawisz, {});
    while (console::list_chooser({pierwszy, 18, 21, 61}, wiersze, o) != 0) {
    }
    core::REST_EK(e);
}

// WG_KAS_FISKALNYCH with WKS: the figures of one register at a time.
void Ekran::WG_KAS_FISKALNYCH() {
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> wiersze;
    auto& s = console::console().screen();
    int start = 1;
    while (true) {
        // The main screen is repainted on every pass, so the list lines up over the register rows
        // again after each view returns.
        rysuj();
        wiersze.clear();
        for (char k : kasy_) {
            const SlotGodziny& g = d_.godziny(slot_kasy(k))[24];
            wiersze.push_back(nazwa_kasy(k) + kw(g.sprzedaz, 9) + il(g.paragony, 5) + kw(koszyk(g.sprzedaz, g.paragony), 7));
        }
        // The hour table and the latest receipts follow the highlighted register.
        auto WKS = [&](int item) {
            const int slot = slot_kasy(kasy_[static_cast<std::size_t>(item - 1)]);
            s.begin_update();
            rysuj_godziny(slot);
            rysuj_ostatnie(slot);
            s.end_update();
        };
        core::PODPO("pP:Tabela paragonów :F2:Asortyment sprzedaży :F5:Tabela godz.sprzed.:F10:Powrót"_mz);
        int klawisz = 0;
        console::ListChooserOptions o;
        o.colours = "W+/B,N/W";
        o.start = start;
        o.handler_fn = obsluga(klawisz, {'p', 'P', key::F2, key::F5}, WKS);
        const int item = console::list_chooser({gora_kas() + 3, 1, gora_kas() + 2 + static_cast<int>(kasy_.size()), 22},
                                               wiersze, o);
        if (item == 0) break;
        start = item;
        const int slot = slot_kasy(kasy_[static_cast<std::size_t>(item - 1)]);
        if (klawisz == 'p' || klawisz == 'P') O_PARAGONY(slot);
        else if (klawisz == key::F2) towary(true, slot);
        else if (klawisz == key::F5) JAKA_SPRZEDAZ(slot);
    }
    core::REST_EK(e);
}

// O_PARAGONY: the day's receipts (of one register) from the latest, with the
// highlighted receipt's lines above them.
void Ekran::O_PARAGONY(int slot) {
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    const std::vector<const ParagonDnia*> p = d_.wg_czasu(slot);
    if (p.empty()) {
        core::TON();
        return;
    }
    std::vector<std::string> wiersze;
    for (const ParagonDnia* x : p)
        wiersze.push_back(nazwa_kasy(x->kasa) + " " + x->paragon + " " + czas(x->godzina) + kw(x->suma, 10));
    // Starts on the latest receipt, which is the last row in time order.
    int start = static_cast<int>(p.size());
    int okno = 2;
    while (true) {
        const int pierwszy = ramka(18, 0, 23, 23, "K PAR. GODZ.     KWOTA");
        auto biezacy = [&](int item) { ramka_linii(h_, *p[static_cast<std::size_t>(item - 1)], 1, 16, false, ""); };
        core::PODPO(slot == kSlotSklepu ? S("ENTER - Szczegóły tego paragonu, F10 - Rezygnacja i powrót"_mz)
                                        : S("ENTER - Szczegóły tego paragonu, F10 - Koniec i powrót na tabelę kas fisk."_mz));
        int klawisz = 0;
        console::ListChooserOptions o;
        o.colours = "W+/B,N/W";
        o.start = start;
        o.window_row = okno;
        // Beeps when the highlight tries to move past either end of the list.
        o.handler_fn = obsluga(klawisz, {}, biezacy, true);
        const int item = console::list_chooser({pierwszy, 1, 22, 22}, wiersze, o);
        if (item == 0) break;
        start = item;
        core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
        ramka_linii(h_, *p[static_cast<std::size_t>(item - 1)], 1, 16, true, "F10 - Powrót na tablicę paragonów"_mz);
        core::REST_EK(pod);
        // Only the first showing places the highlight at window row 2. Later showings use 0.
        okno = 0;
    }
    core::REST_EK(e);
}

void DZIENNE_ZESTAWIENIE(const std::string& data) {
    const core::RunState& r = core::rs();
    if (core::ALLTRIM(data).empty()) {
        core::KOMUNIK({"BRAK WPISANEJ DATY"});
        return;
    }
    // Without register reads there are no registers to show.
    if (r.KASA_PLIKI.empty()) {
        core::KOMUNIK({S("Brak odczytów z kas fiskalnych"_mz)});
        return;
    }
    xbase::Table* h = core::obszary().table("HISTORIA");
    // If HISTORIA is not open, the function leaves without a message.
    if (!h) return;
    std::vector<char> kasy;
    for (const auto& k : r.KASA_PLIKI)
        if (!k.kasa.empty()) kasy.push_back(k.kasa[0]);
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    Ekran(data, *h, kasy).pracuj();
    core::REST_EK(e);
}

}  // namespace torva::sales
