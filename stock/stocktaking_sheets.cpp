/*
 * Runs the register of stocktaking sheets for the current shop's stocktaking date. REJ_RUX reads
 * that date, the lock date and the counting crews, then loops over a list of the date's sheet
 * pages: Enter continues a page, F2 starts a new one. For the open page, wpisuj reads goods codes,
 * finds a card or makes one with DOPISZ_KOD, asks for a quantity (and, with crews, a price and a
 * strip position), and zapisz_linie appends one OBROT row per line and adds the quantity to the
 * card. All of this shares the single static Stan, which REJ_RUX resets on entry. Ending a page
 * goes through koniec_strony and ZAPISZ_OPERACJE, which number the lines and write the document's
 * sums as one unit of work.
 */
#include "stock/stocktaking_sheets.h"

#include "catalogue/card_creation.h"
#include "catalogue/card_picker.h"
#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/barcodes.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "sales/goods_lookup.h"
#include "stock/card_producers.h"
#include "stock/repricing_kit.h"
#include "stock/running_stock.h"
#include "stock/table_place.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace torva::stock {

using namespace text::literals;
using core::ALLTRIM;
using core::Decimal;
namespace key = console::key;

namespace {

// The same value goes to every lock, append and open call in this file, so changing it changes all
// of them together.
constexpr double kBlokada = 5;
// The unit of work of a page's numbers and values, journalled in the shop.
constexpr const char* kJednostkaStrony = "STRONA";
const std::string kSpis = "SPIS ";

// Turns the _mz literals into std::string so they can be joined with +.
std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
// Throws instead of returning null, so every caller may use the table without a check.
xbase::Table& tab(const std::string& alias) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t) throw std::logic_error("sheet register: table " + alias + " is not open");
    return *t;
}
std::string pole(const xbase::Table& t, const char* nazwa) { return catalogue::pole(t, nazwa); }
Decimal liczba(const xbase::Table& t, const char* nazwa) { return core::liczba(t, nazwa); }
// A field the table lacks is skipped without any error; the same holds for the text overload
// below.
void ustaw(xbase::Table& t, const char* nazwa, Decimal v) {
    int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}
void ustaw(xbase::Table& t, const char* nazwa, std::string_view v) {
    int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, v);
}
// The column separator of the page-list rows built by linia_strony.
std::string kreska() { return T("│"_mz); }

// What the register holds while it runs.
struct Stan {
    // Copied from r.DT by REJ_RUX. It dates every new document and row, and it is the key of the
    // page lookups.
    std::string datar;        // the stocktaking date (rs().DT)
    // Computed by data_blokady. Pages dated on or before it cannot be opened, and no new page is
    // started while the stocktaking date itself is on or before it.
    std::string blokada;      // the lock date
    // Together with pasek, this makes wpisuj ask for a retail price on each line.
    bool pierwsza = false;    // the first stocktaking of the shop
    // Set when KOMISJE has crews for the date. It switches lines to strip positions 1-25, "K"
    // numbering and position order.
    bool pasek = false;       // control strip
    // The first character of each crew's STER field, paired with the label shown in
    // wybierz_zespol.
    std::vector<std::pair<char, std::string>> zespoly;  // crew character, its line
    // The open page.
    std::uint32_t dokument = 0;  // its DOWODY record, 0 before the first line
    // A typed number, or "KOLEJNA"; dopisz_dokument replaces "KOLEJNA" with the resolved number.
    std::string numer;           // typed number or "KOLEJNA"
    // '\0' means no crew; a blank KOSZTY field is also turned into '\0' in REJ_RUX.
    char zespol = '\0';
    // True when the page was opened from the list with Enter. koniec_strony zeroes the sums of
    // such a page if it ends with no lines.
    bool kontynuacja = false;
    // In strip mode kept sorted by pozycja; otherwise kept in entry order, which becomes the LP
    // order when the page ends.
    std::vector<LiniaSpisu> linie;
};
// One instance for the whole register; REJ_RUX resets it with s = {} each time it starts.
Stan& stan() {
    static Stan s;
    return s;
}

// Both cases count as a sheet; new pages and rows are written with lower-case 's'.
bool spis(char ro) { return ro == 'S' || ro == 's'; }
// Empty text gives ' ', so callers test for a blank with ' ' rather than '\0'.
char pierwszy_znak(std::string_view s) { return s.empty() ? ' ' : s[0]; }

// The card of an internal code becomes current (cards in their KO order).
bool karta_kodu(int kod) {
    auto& r = core::rs();
    // Returns whatever catalogue::szukaj_kodu reports; on success the card it found is the current
    // record of the card table.
    return catalogue::szukaj_kodu(tab(r.KARTOTEKA), r.KODY, kod);
}

// The card of a barcode: the shop's barcodes, then the cards' own field.
bool karta_kreskowa(std::string_view kod) {
    auto& r = core::rs();
    xbase::Table& k = tab("KODY_S");
    {
        Polozenie p(k);
        k.set_order("KOD_K");
        // Keys are padded to 13 characters to match the KOD_K tag.
        if (k.seek(core::pad_right(kod, 13)) && karta_kodu(catalogue::wartosc_kodu(pole(k, "KOD_Z")))) return true;
    }
    xbase::Table& ma = tab(r.KARTOTEKA);
    // Falls back to the card's own barcode tag. The order is set back to r.KODY afterwards because
    // REJ_RUX sets that order before entry starts.
    ma.set_order(r.KODY_KASA);
    bool jest = ma.seek(core::pad_right(kod, 13));
    ma.set_order(r.KODY);
    return jest;
}

// The sheet documents of the date in D_KONTRA order (their records).
std::vector<std::uint32_t> strony_daty(const std::string& data) {
    xbase::Table& d = tab("DOWODY");
    Polozenie p(d);
    d.set_order("D_KONTRA");
    std::vector<std::uint32_t> w;
    std::string k = kSpis + data;
    d.set_scope(xbase::Value::of_text(k), xbase::Value::of_text(k));
    for (d.go_top(); !d.eof(); d.skip())
        if (spis(pierwszy_znak(pole(d, "RO"))) && pole(d, "STER") != "*") w.push_back(d.recno());
    return w;
}

// One row of the page list: RO, date, "Spis", the number padded to 10, the purchase sum
// (TOWARY_Z+OPAKOW_Z), then the retail sum of all three D fields, each in 11 columns with 2
// decimals.
std::string linia_strony(xbase::Table& d) {
    return " " + pole(d, "RO") + " " + kreska() + data_ekranu(pole(d, "DATA")) + kreska() + "Spis " + kreska() +
           core::pad_right(ALLTRIM(pole(d, "NUMER")), 10) + kreska() +
           (liczba(d, "TOWARY_Z") + liczba(d, "OPAKOW_Z")).str(11, 2) + kreska() +
           (liczba(d, "TOWARY_D") + liczba(d, "OPAKOW_D") + liczba(d, "USLUGI_D")).str(11, 2);
}

// The register screen.
void FORMATKA() {
    // The heading follows the same column layout as pokaz_linie: price, quantity and position in
    // strip mode, or quantity and value otherwise.
    auto& s = stan();
    ekran().fill({1, 0, 23, 79}, ' ', kol("W+/B"));
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(1, 0, 23, 79, o);
    ekran().put(2, 31, "SPIS REMANENTOWY", kol("GR+/B"));
    ekran().put(3, 2, data_ekranu(s.datar), kol("W+/B"));
    ekran().put(3, 60, "Strona", kol("W+/B"));
    ekran().put(4, 2, "ZAKUP", kol("W+/B"));
    ekran().put(4, 40, "DETAL", kol("W+/B"));
    ekran().put(6, 1,
                s.pasek ? T("  KOD W KASIE           NAZWA TOWARU             CENA      ILOŚĆ    L.p"_mz)
                        : T("  KOD W KASIE           NAZWA TOWARU             ILOŚĆ       WARTOŚĆ"_mz),
                kol("GR+/B"));
}

// The card panel of the current card (rows 19-22).
void KARTOTEKA_() {
    // Rows 19-22 show the card that is current in the card table. The shown value is ILOSCK2 times
    // CENA_D, and the purchase price is hidden when UKRYJ_ZAKUP is set.
    auto& r = core::rs();
    xbase::Table& ma = tab(r.KARTOTEKA);
    ekran().fill({19, 1, 22, 78}, ' ', kol("W/B"));
    ekran().put(19, 2, pole(ma, "KOD_KASA") + " " + ALLTRIM(pole(ma, "KOD")) + " " + pole(ma, "NAZWA"), kol("W+/B"));
    ekran().put(20, 2,
                "Stoisko " + pole(ma, "STOISKO") + "  j.m. " + pole(ma, "JEDNOSTKA") + "  VAT " + pole(ma, "VAT") +
                    "  PKWiU " + ALLTRIM(pole(ma, "PKWIU")),
                kol("W/B"));
    Decimal stan_ = liczba(ma, "ILOSCK2");
    ekran().put(21, 2,
                T("Cena det. "_mz) + liczba(ma, "CENA_D").str(10, 2) + "  Stan " + stan_.str(11, 3) + T("  Wartość "_mz) +
                    (stan_ * liczba(ma, "CENA_D")).str(12, 2),
                kol("W/B"));
    std::string zakup = r.UKRYJ_ZAKUP ? std::string() : "  Cena zak. " + liczba(ma, "CENA_Z").str(10, 2);
    ekran().put(22, 2, "Ostatnia operacja " + data_ekranu(pole(ma, "OST_OPER")) + zakup, kol("W/B"));
}

// The lines of the page on rows 7-17 and the running sums on row 4
// (OZNACZ_KOLOR: the line just written highlighted).
void pokaz_linie(int podswietlona = -1) {
    // The sums run over every line, not only the 11 shown. The purchase price is read from each
    // line's OBROT row and the retail price from the line itself, and each product is rounded to 2
    // places before it is added.
    auto& s = stan();
    auto& r = core::rs();
    ekran().fill({7, 1, 17, 78}, ' ', kol("W+/B"));
    int n = static_cast<int>(s.linie.size());
    int od = std::max(0, n - 11);
    if (podswietlona >= 0 && podswietlona < od) od = podswietlona;
    Decimal zakup(0, 2), detal(0, 2);
    xbase::Table& ob = tab(r.OBROT);
    for (const auto& l : s.linie) {
        // Lines without a row are left out of the sums.
        if (!l.rekord) continue;
        ob.go(l.rekord);
        zakup += (l.ilosc * liczba(ob, "CENA_Z")).rounded(2);
        detal += (l.ilosc * l.cena).rounded(2);
    }
    for (int i = od; i < n && i - od < 11; ++i) {
        const auto& l = s.linie[static_cast<std::size_t>(i)];
        std::string w = " " + core::pad_right(l.kod_k, 13) + " " + core::pad_right(l.nazwa, 26) + " ";
        if (s.pasek)
            w += l.cena.str(9, 2) + " " + l.ilosc.str(11, 3) + "  " + std::to_string(l.pozycja);
        else
            w += l.ilosc.str(11, 3) + " " + (l.ilosc * l.cena).str(12, 2);
        ekran().put(7 + i - od, 1, w, kol(i == podswietlona ? "N/W" : "W+/B"));
    }
    ekran().put(4, 8, zakup.str(12, 2), kol("GR+/B"));
    ekran().put(4, 46, detal.str(12, 2), kol("GR+/B"));
}

// POBI: a number typed at (wiersz, kolumna) through `obraz`; F7 opens the
// extra barcodes of the current card. Nothing when left with Esc or F10.
std::optional<Decimal> POBI(int wiersz, int kolumna, const std::string& obraz, Decimal wartosc, bool znak,
                            std::string_view kolor) {
    // The picture decides the scale: "99999.999" gives dec = 3, so 1.5 is edited as 1500 and
    // returned as Decimal(1500, 3).
    auto& con = console::console();
    int dec = 0;
    auto kropka = obraz.find('.');
    if (kropka != std::string::npos) dec = static_cast<int>(obraz.size() - kropka - 1);
    std::int64_t v = wartosc.in(dec);
    std::vector<console::Field> f{console::Field::numeric(wiersz, kolumna, v, dec, obraz)};
    // Without znak, the field refuses negative values.
    if (!znak) f[0].valid = [&] { return v >= 0; };
    // The caller's hot keys are saved here and put back after the form, so F7 exists only while
    // this field is being read.
    console::HotKeys stare = con.hot_keys();
    con.set_hot_key(key::F7, [] {
        auto& r = core::rs();
        // F7 opens KODY from the shop path, runs INNE_KODY with the card table selected, and
        // closes KODY again. Nothing happens if the open fails.
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.alias = "KODY";
        o.indeks = true;
        if (!core::OTWORZ_DBF(r.SCIEZKA + "KODY", true, kBlokada, o)) return;
        core::obszary().select(r.KARTOTEKA);
        INNE_KODY();
        core::obszary().close(core::obszary().area_of("KODY"));
    });
    console::FormColours c;
    c.active = std::string(kolor);
    auto w = console::read_form(f, c);
    con.set_hot_keys(stare);
    if (!w.saved) return std::nullopt;
    return Decimal(v, dec);
}

// The next internal number of the date's sheets ("  1" for the first).
std::string nastepny_dowod() {
    // Takes the highest DOWOD over the date's sheets, then again over every document of the "SPIS
    // "+date key, including those with STER "*" or another RO, and returns that value plus one
    // padded to 3 places. For example, a highest value of 7 gives "  8".
    int n = 0;
    xbase::Table& d = tab("DOWODY");
    for (auto rek : strony_daty(stan().datar)) {
        d.go(rek);
        n = std::max(n, catalogue::wartosc_kodu(pole(d, "DOWOD")));
    }
    // Documents moved to another date keep their numbers too.
    Polozenie p(d);
    d.set_order("D_KONTRA");
    std::string k = kSpis + stan().datar;
    d.set_scope(xbase::Value::of_text(k), xbase::Value::of_text(k));
    for (d.go_top(); !d.eof(); d.skip()) n = std::max(n, catalogue::wartosc_kodu(pole(d, "DOWOD")));
    return core::pad_left(std::to_string(n + 1), 3);
}

// "KOLEJNA": one more than the highest typed page number of the date.
std::string kolejny_numer() {
    // Only numbers made entirely of digits count; "7A" is ignored. For example, 3, 7 and "7A" give
    // "8", and no digit-only number gives "1".
    long n = 0;
    xbase::Table& d = tab("DOWODY");
    for (auto rek : strony_daty(stan().datar)) {
        d.go(rek);
        std::string v = ALLTRIM(pole(d, "NUMER"));
        if (!v.empty() && std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); }))
            n = std::max(n, std::stol(v));
    }
    return std::to_string(n + 1);
}

// The document of a new page, appended with its first line.
bool dopisz_dokument() {
    // "KOLEJNA" is resolved here, when the first line is written, rather than when it is typed.
    auto& s = stan();
    xbase::Table& d = tab("DOWODY");
    std::string numer = s.numer == "KOLEJNA" ? kolejny_numer() : s.numer;
    std::string dowod = nastepny_dowod();
    core::obszary().select("DOWODY");
    if (!core::APPEND_B(kBlokada)) return false;
    // DATA is the stocktaking date; DATA_R is the day the page is written.
    ustaw(d, "DATA", s.datar);
    ustaw(d, "DATA_R", sys::today().text());
    ustaw(d, "KONTRAHENT", kSpis);
    ustaw(d, "NUMER", numer);
    ustaw(d, "RO", "s");
    ustaw(d, "DOWOD", dowod);
    if (s.zespol) ustaw(d, "KOSZTY", std::string(1, s.zespol));
    // From now on s.dokument is not 0, so later lines of the page skip this step.
    s.dokument = d.recno();
    s.numer = numer;
    core::ODBLOK("DOWODY");
    // The resolved number replaces "KOLEJNA" in the page-number field of the header.
    ekran().put(3, 67, core::pad_right(numer, 10), kol("GR+/B"));
    return true;
}

// Shown whenever a lock or an append fails for a line or a correction.
void nie_zapisano() {
    core::KOMUNIK({T("POZYCJA NIE ZOSTAŁA ZAPISANA"_mz), T("kartoteka lub zapisy są zablokowane"_mz)});
}

// One counted line: the card locked first, then the page's document (the
// first line of a new page) and the row; the card's counted quantity and
// book stock, and the running stock from the row. Nothing of the line is
// written unless all of it can be.
bool zapisz_linie(Decimal ilosc, std::optional<Decimal> nowa_cena, int pozycja) {
    auto& r = core::rs();
    auto& s = stan();
    xbase::Table& ma = tab(r.KARTOTEKA);
    xbase::Table& ob = tab(r.OBROT);
    // The record is remembered because the document and row steps move to other areas;
    // ma.go(karta) returns to it before the fields are written.
    const std::uint32_t karta = ma.recno();
    core::obszary().select(r.KARTOTEKA);
    if (!core::CHRON_REK(kBlokada, true)) {
        nie_zapisano();
        return false;
    }
    // On failure only the card is unlocked. A document appended here stays, with its number
    // already taken.
    if (!s.dokument && !dopisz_dokument()) {
        core::ODBLOK(r.KARTOTEKA);
        nie_zapisano();
        return false;
    }
    xbase::Table& d = tab("DOWODY");
    d.go(s.dokument);
    core::obszary().select(r.OBROT);
    if (!core::APPEND_B(kBlokada)) {
        core::ODBLOK(r.KARTOTEKA);
        nie_zapisano();
        return false;
    }
    ma.go(karta);
    // A changed price is written to the card, and K_1..K_10 and I_1..I_5 are set to "1".
    if (nowa_cena) {
        ustaw(ma, "CENA_D", *nowa_cena);
        for (int i = 1; i <= 10; ++i) ustaw(ma, ("K_" + std::to_string(i)).c_str(), "1");
        for (int i = 1; i <= 5; ++i) ustaw(ma, ("I_" + std::to_string(i)).c_str(), "1");
    }
    LiniaSpisu l;
    l.kod_k = ALLTRIM(pole(ma, "KOD_KASA"));
    if (l.kod_k.empty()) l.kod_k = ALLTRIM(pole(ma, "KOD"));
    l.nazwa = pole(ma, "NAZWA");
    l.cena = liczba(ma, "CENA_D");
    l.ilosc = ilosc;
    l.pozycja = pozycja;
    // In strip mode LP comes from the position; otherwise it is the line's place in the list. For
    // example, the fourth line gets PODAJ_LP(4).
    l.lp = sales::PODAJ_LP(s.pasek ? pozycja : static_cast<long>(s.linie.size()) + 1);
    ustaw(ob, "KOD", pole(ma, "KOD"));
    // The VAT comes from the card field named by TAB_VATU.pole when that field is filled,
    // otherwise from VAT.
    ustaw(ob, "VAT", pole(ma, r.TAB_VATU.pole.c_str()).empty() ? pole(ma, "VAT") : pole(ma, r.TAB_VATU.pole.c_str()));
    ustaw(ob, "TRESC", kSpis);
    ustaw(ob, "DOWOD", pole(d, "DOWOD"));
    ustaw(ob, "DATA", s.datar);
    ustaw(ob, "RO", "s");
    ustaw(ob, "ILOSC", ilosc);
    ustaw(ob, "CENA_Z", liczba(ma, "CENA_Z"));
    ustaw(ob, "CENA_D", l.cena);
    ustaw(ob, "LP", l.lp);
    ustaw(ob, "KOD_K", pole(ma, "KOD_KASA"));
    l.rekord = ob.recno();
    // The counted quantity is added to both ILOSCP2 and ILOSCK2, the same movement ruch_karty
    // makes for a sheet row on the stocktaking date.
    ustaw(ma, "ILOSCP2", liczba(ma, "ILOSCP2") + ilosc);
    ustaw(ma, "ILOSCK2", liczba(ma, "ILOSCK2") + ilosc);
    ob.commit();
    ma.commit();
    core::OpcjeStanow o;
    o.obrot = r.OBROT;
    o.maga = r.MAGA;
    // Running stock is updated only after both commits. A failure is reported through ZGLOS_STANY,
    // but the line still counts as written.
    ZGLOS_STANY(ZMIENIAJ_STANY(o));
    core::ODBLOK(r.OBROT);
    core::ODBLOK(r.KARTOTEKA);
    // In strip mode the line goes before the first line with a higher position. For example, with
    // positions 2, 5 and 9, a new 6 goes between 5 and 9.
    if (s.pasek) {
        auto at = std::find_if(s.linie.begin(), s.linie.end(), [&](const LiniaSpisu& x) { return x.pozycja > pozycja; });
        s.linie.insert(at, l);
    } else {
        s.linie.push_back(l);
    }
    return true;
}

// The page's lines as the table holds them (non-zero quantities).
void wczytaj_strone() {
    auto& r = core::rs();
    auto& s = stan();
    s.linie.clear();
    xbase::Table& d = tab("DOWODY");
    d.go(s.dokument);
    xbase::Table& ob = tab(r.OBROT);
    xbase::Table& ma = tab(r.KARTOTEKA);
    Polozenie p(ob);
    ob.set_order(r.SS);
    // The key is "SPIS " + DATA + RO + DOWOD of the page's document under the SS order, so only
    // that page's rows are read.
    std::string k = kSpis + pole(d, "DATA") + pole(d, "RO") + pole(d, "DOWOD");
    ob.set_scope(xbase::Value::of_text(k), xbase::Value::of_text(k));
    for (ob.go_top(); !ob.eof(); ob.skip()) {
        Decimal q = liczba(ob, "ILOSC");
        // Rows whose quantity was corrected to zero are not shown, in line with popraw_linie
        // removing such lines.
        if (q.is_zero()) continue;
        LiniaSpisu l;
        l.ilosc = q;
        l.cena = liczba(ob, "CENA_D");
        l.lp = pole(ob, "LP");
        // The position is rebuilt from the stored LP, so a page reopened in strip mode keeps its
        // positions.
        l.pozycja = static_cast<int>(sales::PODAJ_LP(std::string_view(l.lp)));
        l.rekord = ob.recno();
        if (karta_kodu(catalogue::wartosc_kodu(pole(ob, "KOD")))) {
            l.kod_k = ALLTRIM(pole(ma, "KOD_KASA"));
            l.nazwa = pole(ma, "NAZWA");
        }
        // When the card is missing or has no barcode, the line shows the row's KOD.
        if (l.kod_k.empty()) l.kod_k = ALLTRIM(pole(ob, "KOD"));
        s.linie.push_back(l);
    }
    if (s.pasek)
        std::stable_sort(s.linie.begin(), s.linie.end(),
                         [](const LiniaSpisu& a, const LiniaSpisu& b) { return a.pozycja < b.pozycja; });
}

}  // namespace

// Returns the positions from 1 to 25 that no line uses; positions outside that range are ignored.
// For example, lines at 1, 2 and 4 give 3 and 5-25. A page with no valid position gives an empty
// result, so an empty strip reports nothing missing.
std::vector<int> brakujace_pozycje(const std::vector<LiniaSpisu>& linie) {
    std::vector<bool> jest(26, false);
    for (const auto& l : linie)
        if (l.pozycja >= 1 && l.pozycja <= 25) jest[static_cast<std::size_t>(l.pozycja)] = true;
    std::vector<int> braki;
    for (int i = 1; i <= 25; ++i)
        if (!jest[static_cast<std::size_t>(i)]) braki.push_back(i);
    if (braki.size() == 25) braki.clear();
    return braki;
}

// Any ASCII letter, or any byte at or above 0x80, counts as a letter. wpisuj beeps on such codes
// because codes are digits only.
bool LITERA(std::string_view tekst) {
    return std::any_of(tekst.begin(), tekst.end(), [](unsigned char c) { return std::isalpha(c) || c >= 0x80; });
}

// The position must be in 1-25 and unused by any other line. indeks is the line being corrected,
// whose own position is allowed; -1 for a new line means every line is checked.
bool NR_POZYCJI(int pozycja, int indeks, const std::vector<LiniaSpisu>& linie) {
    if (pozycja < 1 || pozycja > 25) {
        core::KOMUNIK({T("Numer pozycji na stronie"_mz), T("musi być w przedziale 1 - 25"_mz)});
        return false;
    }
    for (std::size_t i = 0; i < linie.size(); ++i)
        if (static_cast<int>(i) != indeks && linie[i].pozycja == pozycja) {
            core::KOMUNIK({T("Numer "_mz) + std::to_string(pozycja), T("JEST WYKORZYSTANY"_mz)});
            return false;
        }
    return true;
}

// A single shared slot. koniec_strony calls it, with "K" or "S", only when it holds a target and
// the page has a retail value.
std::function<void(std::string_view)>& drukuj_strone() {
    static std::function<void(std::string_view)> f;
    return f;
}

// Looks for a live document of this date with RO "s", kind "SPIS " and the same number. It returns
// false and shows a message when one is found.
bool numer_strony_wolny(std::string_view numer, std::string_view data) {
    xbase::Table& d = tab("DOWODY");
    Polozenie p(d);
    d.clear_scope();
    d.set_order("D_DATA");
    // The tag's right-aligned number finds the candidates; "05" is page 5,
    // while "5A" (whose key is that of 5 as well) is a page of its own.
    auto postac = [](std::string_view n) {
        // Leading zeros are dropped, and all-zero text becomes "0". For example, "005" becomes "5"
        // and "000" becomes "0".
        std::string t = ALLTRIM(std::string(n));
        const auto i = t.find_first_not_of('0');
        return i == std::string::npos ? std::string("0") : t.substr(i);
    };
    const std::string klucz = std::string(data) + "s" + core::JUSTRIGHT(ALLTRIM(std::string(numer)), 10) + kSpis;
    // The walk stops at the first record whose rebuilt key differs, so only exact key matches are
    // compared.
    for (d.seek(klucz); !d.eof() && d.found(); d.skip()) {
        if (pole(d, "DATA") + pole(d, "RO") + core::JUSTRIGHT(pole(d, "NUMER"), 10) + pole(d, "KONTRAHENT") != klucz)
            break;
        // Documents with STER "*" do not block a number.
        if (pole(d, "STER") == "*" || postac(pole(d, "NUMER")) != postac(numer)) continue;
        core::KOMUNIK({T("WPISANY NUMER STRONY"_mz), T("JEST JUŻ ZAREJESTROWANY"_mz)});
        return false;
    }
    return true;
}

// Takes the latest date among the "VEDUV" documents and steps back from it: 80 days when that date
// is before the cut-off in the code, 21 days otherwise. With no parseable date, the lock date is
// "20000101".
std::string data_blokady() {
    xbase::Table& d = tab("DOWODY");
    Polozenie p(d);
    d.set_order("D_KONTRA");
    d.set_scope(xbase::Value::of_text("VEDUV"), xbase::Value::of_text("VEDUV"));
    std::string najnowsza;
    for (d.go_top(); !d.eof(); d.skip()) najnowsza = std::max(najnowsza, pole(d, "DATA"));
    auto data = sys::Date::parse(najnowsza);
    if (!data) return "20000101";
    return data->plus_days(data->text() < "20080630" ? -80 : -21).text();
}

// Applies a quantity change of one row to the current card. The card table must already be
// positioned and locked by the caller.
void ruch_karty(std::string_view data, char ro, std::string_view datar, Decimal stara, Decimal nowa) {
    xbase::Table& ma = tab(core::rs().KARTOTEKA);
    const Decimal roznica = nowa - stara;
    // A row dated after the stocktaking changes ILOSCK2 only: by +difference for RO 'p' or 'P', by
    // -difference otherwise. For example, stara 10 and nowa 7 on a later 'w' row add 3 to ILOSCK2.
    if (data > datar) {
        ustaw(ma, "ILOSCK2", liczba(ma, "ILOSCK2") + (ro == 'p' || ro == 'P' ? roznica : -roznica));
    } else if (data == datar && spis(ro)) {
        ustaw(ma, "ILOSCP2", liczba(ma, "ILOSCP2") + roznica);
        ustaw(ma, "ILOSCK2", liczba(ma, "ILOSCK2") + roznica);
    } else {
        // Anything earlier changes ILOSCK1 only.
        ustaw(ma, "ILOSCK1", liczba(ma, "ILOSCK1") + roznica);
    }
}

// The document written is whatever record DOWODY is on when the call starts, so the caller must
// position it first; koniec_strony does so. An empty list writes nothing and returns false.
bool ZAPISZ_OPERACJE(std::vector<LiniaSpisu>& linie, std::string_view rodzaj, bool) {
    auto& r = core::rs();
    if (linie.empty()) return false;
    xbase::Table& ob = tab(r.OBROT);
    xbase::Table& ma = tab(r.KARTOTEKA);
    xbase::Table& d = tab("DOWODY");
    const std::uint32_t dokument = d.recno();
    // The numbers and the sums of every line first; nothing is written yet.
    std::vector<std::string> lp(linie.size());
    std::vector<std::size_t> do_zmiany;
    Decimal towary_z(0, 2), opakow_z(0, 2), towary_d(0, 2), opakow_d(0, 2), uslugi_d(0, 2);
    for (std::size_t i = 0; i < linie.size(); ++i) {
        const auto& l = linie[i];
        lp[i] = rodzaj != "K" ? sales::PODAJ_LP(static_cast<long>(i) + 1) : l.lp;
        if (!l.rekord) continue;
        ob.go(l.rekord);
        // Only rows whose stored LP differs are rewritten, and only then is OBROT locked as a
        // whole.
        if (pole(ob, "LP") != lp[i]) do_zmiany.push_back(i);
        const Decimal q = liczba(ob, "ILOSC");
        const Decimal z = (q * liczba(ob, "CENA_Z")).rounded(2), dt = (q * liczba(ob, "CENA_D")).rounded(2);
        const int kod = catalogue::wartosc_kodu(pole(ob, "KOD"));
        // Services add to USLUGI_D only and are not checked for packaging.
        if (catalogue::jest_usluga(kod)) {
            uslugi_d += dt;
            continue;
        }
        // A card whose RODZAJT is "O" or "o" puts its values into the packaging sums; a missing
        // card counts as goods.
        bool opakowanie = karta_kodu(kod) && (pole(ma, "RODZAJT") == "O" || pole(ma, "RODZAJT") == "o");
        (opakowanie ? opakow_z : towary_z) += z;
        (opakowanie ? opakow_d : towary_d) += dt;
    }
    // The page is written whole or not at all: its documents and, when lines
    // change their numbers, the stock operations are held whole first (with
    // the lock dialogue); then every number and the values go in as one unit
    // of work, which a process stopped part way leaves undone (the register
    // undoes it when it opens again, and the page is ended again).
    auto nie_zapisana = [] {
        core::KOMUNIK({T("STRONA NIE ZOSTAŁA ZAPISANA"_mz), T("kartoteka lub zapisy są zablokowane"_mz)});
        return false;
    };
    core::obszary().select("DOWODY");
    // Every failure path releases the locks already taken before the message is shown.
    if (!core::CHRON_DBF(kBlokada)) return nie_zapisana();
    if (!do_zmiany.empty()) {
        core::obszary().select(r.OBROT);
        if (!core::CHRON_DBF(kBlokada)) {
            core::ODBLOK("DOWODY");
            return nie_zapisana();
        }
    }
    auto jednostka = core::Jednostka::zacznij(sys::resolve_path(r.SCIEZKA), kJednostkaStrony);
    try {
        jednostka->obejmij(d);
        if (!do_zmiany.empty()) jednostka->obejmij(ob);
        for (std::size_t i : do_zmiany) {
            ob.go(linie[i].rekord);
            ustaw(ob, "LP", lp[i]);
            ob.commit();
            sys::fault_point("ZAPISZ_OPERACJE:lp", ob.path());
        }
        d.go(dokument);
        // DATA_R is moved to today only when the purchase total changes, not the retail one.
        const bool zmiana = liczba(d, "TOWARY_Z") + liczba(d, "OPAKOW_Z") != towary_z + opakow_z;
        ustaw(d, "TOWARY_Z", towary_z);
        ustaw(d, "OPAKOW_Z", opakow_z);
        ustaw(d, "TOWARY_D", towary_d);
        ustaw(d, "OPAKOW_D", opakow_d);
        ustaw(d, "USLUGI_D", uslugi_d);
        if (zmiana) ustaw(d, "DATA_R", sys::today().text());
        d.commit();
        jednostka->zakoncz();
    } catch (...) {
        // Undone first, its tables dropping what they held; then they close.
        jednostka.reset();
        for (const std::string& a : {std::string("DOWODY"), r.OBROT}) core::obszary().close_logged(a);
        throw;
    }
    if (!do_zmiany.empty()) core::ODBLOK(r.OBROT);
    core::ODBLOK("DOWODY");
    // The in-memory numbers change only after the write has succeeded.
    for (std::size_t i = 0; i < linie.size(); ++i) linie[i].lp = lp[i];
    return true;
}

// Passes its argument through unchanged, so it can wrap the ZMIENIAJ_STANY call.
bool ZGLOS_STANY(bool wynik) {
    if (!wynik)
        core::KOMUNIK({T("STAN BIEŻĄCY NIE ZOSTAŁ ZAPISANY"_mz), T("w zablokowanych zapisach"_mz), "(wykaz w STANY.LOG)"});
    return wynik;
}

// Makes a shop card for a code that no card of the shop holds, copying it from the goods base
// "MA". It returns true when a card is current afterwards. The current card table record is then
// the matching or new card.
bool DOPISZ_KOD(std::string_view wpisany) {
    auto& r = core::rs();
    const std::string kod = ALLTRIM(wpisany);
    // After a VAT conversion, no card can be made for a stocktaking dated before the change. The
    // message names the day before the change date.
    if (r.ZMIANA_VAT && r.DT < r.TAB_VATU.data_zmiany) {
        auto zm = sys::Date::parse(r.TAB_VATU.data_zmiany);
        core::KOMUNIK({T("Wykonano konwersję stawek VAT !"_mz), T("Nowe kartoteki można tworzyć"_mz),
                       T("tylko na dokumentach"_mz),
                       T("z datą większą od "_mz) + (zm ? data_ekranu(zm->plus_days(-1).text()) : std::string()) + "."});
        return false;
    }
    catalogue::UzycieTabeli baza("MA", "MA", true);
    if (!baza.ok()) return false;
    xbase::Table& b = baza.t();
    // Codes shorter than 6 characters are internal codes; longer ones are barcodes.
    const bool wewnetrzny = kod.size() < 6;
    if (wewnetrzny) {
        b.set_order(0);
        bool jest = false;
        // The loop steps once more after the match, so skip(-1) brings the base back to the
        // matching record.
        for (b.go_top(); !b.eof() && !jest; b.skip()) jest = catalogue::wartosc_kodu(pole(b, "KOD")) == std::stoi(kod);
        if (!jest) {
            core::TON();
            return false;
        }
        b.skip(-1);
        // A shop card already holding the code is used as it is.
        if (karta_kodu(std::stoi(kod))) return true;
    } else {
        catalogue::UzycieTabeli kody("KODY_W", "KODY", true);
        if (!kody.ok()) return false;
        xbase::Table& k = kody.t();
        k.set_order(0);
        std::string kod_z;
        for (k.go_top(); !k.eof(); k.skip())
            if (ALLTRIM(pole(k, "KOD_K")) == kod) kod_z = pole(k, "KOD_Z");
        if (kod_z.empty()) return false;
        bool jest = false;
        for (b.go_top(); !b.eof() && !jest; b.skip()) jest = pole(b, "KOD") == kod_z;
        if (!jest) return false;
        b.skip(-1);
        // Another barcode of the same goods in the shop: the barcode is added.
        for (k.go_top(); !k.eof(); k.skip()) {
            if (pole(k, "KOD_Z") != kod_z || !karta_kreskowa(ALLTRIM(pole(k, "KOD_K")))) continue;
            xbase::Table& ks = tab("KODY_S");
            core::obszary().select("KODY_S");
            if (!core::APPEND_B(kBlokada)) return false;
            ustaw(ks, "KOD_Z", pole(tab(r.KARTOTEKA), "KOD"));
            ustaw(ks, "KOD_K", kod);
            ustaw(ks, "W_KASIE", "d");
            core::ODBLOK("KODY_S");
            return true;
        }
    }
    core::SavedArea pod = core::SAVE_EK(8, 15, 16, 66);
    core::RamkaOptions o;
    o.colour = "W+/G";
    o.shadow = true;
    core::RAMKA(8, 15, 15, 65, o);
    ekran().fill({9, 16, 14, 64}, ' ', kol("W+/G"));
    ekran().put(9, 16, T("      ZNALEZIONA KARTOTEKA     "_mz), kol("GR+/G"));
    ekran().put(10, 17, pole(b, "NAZWA"), kol("W+/G"));
    ekran().put(11, 17, T("Kod zakładowy kartoteki  "_mz) + ALLTRIM(pole(b, "KOD")), kol("W+/G"));
    ekran().put(12, 17, T("Ostatnia cena zakupu "_mz) + liczba(b, "CENA_Z").str(10, 2), kol("W+/G"));
    ekran().put(13, 17, T(" Cena detaliczna: "_mz), kol("W+/G"));
    core::SavedArea hint = core::PODPO(T("Wpisz właściwa cene detaliczną na sklepie w dniu inwentaryzacji"_mz), true, true);
    // Leaving the price dialog without saving makes no card.
    auto cena = POBI(13, 36, "99999.99", liczba(b, "CENA_D"), false, "N/W");
    core::REST_EK(hint);
    core::REST_EK(pod);
    if (!cena) return false;

    int granica = catalogue::czytaj_granice().value_or(r.XZAKRES);
    int kod_bazy = catalogue::wartosc_kodu(pole(b, "KOD"));
    xbase::Table& ma = tab(r.KARTOTEKA);
    core::obszary().select(r.KARTOTEKA);
    // The whole card table is locked for the search and the append, so the chosen code cannot be
    // taken in between.
    if (!core::CHRON_DBF(kBlokada)) return false;
    int nowy = kod_bazy;
    // A base code above the limit is replaced by the next automatic code. That code is computed
    // from the highest shop code that is not above MAX_PLU, starting at the limit itself. Base
    // codes at or below the limit are kept as the shop code.
    if (kod_bazy > granica) {
        int najwyzszy = granica;
        Polozenie p(ma);
        ma.set_order(0);
        for (ma.go_top(); !ma.eof(); ma.skip()) {
            int k = catalogue::wartosc_kodu(pole(ma, "KOD"));
            if (k <= r.MAX_PLU) najwyzszy = std::max(najwyzszy, k);
        }
        nowy = catalogue::nastepny_kod_automatyczny(najwyzszy, granica);
    }
    ma.append_blank();
    ustaw(ma, "KOD", core::tekst_nowego_kodu(nowy));
    catalogue::STEMPEL_KIEDY(ma);
    for (const char* f : {"KOD_KASA", "RODZAJT", "STOISKO", "NAZWA", "VAT", "SWW", "PKWIU", "GRUPA", "JEDNOSTKA",
                          "NUMER", "JAK", "GRAM"})
        ustaw(ma, f, pole(b, f));
    ustaw(ma, "SKROT", pole(b, "SKROT"));
    // Both short-name fields get the base's SKROT.
    ustaw(ma, "SKROT_2", pole(b, "SKROT"));
    ustaw(ma, "CENA_Z", liczba(b, "CENA_Z"));
    ustaw(ma, "CENA_D", *cena);
    // A new card gets "2" in K_1..K_10, where a price change in zapisz_linie writes "1".
    for (int i = 1; i <= 10; ++i) ustaw(ma, ("K_" + std::to_string(i)).c_str(), "2");
    if (r.ZMIANA_VAT) ustaw(ma, "VAT_2010", pole(b, "VAT_2010"));
    const std::uint32_t karta = ma.recno();
    core::ODBLOK(r.KARTOTEKA);
    // The typed price into the base's price column of this shop.
    {
        const std::string kolumna = "CENA_D" + std::to_string(r.NRMAG);
        // The base column is named CENA_D plus the shop number; a base without that column is left
        // untouched, and a failed lock skips the write silently.
        if (b.field_index(kolumna) >= 0) {
            core::obszary().select("MA");
            if (core::CHRON_REK(kBlokada, true)) {
                ustaw(b, kolumna.c_str(), *cena);
                core::ODBLOK("MA");
            }
        }
    }
    // Every common barcode of the goods into the shop's barcodes.
    {
        catalogue::UzycieTabeli kody("KODY_W", "KODY", true);
        if (kody.ok()) {
            xbase::Table& k = kody.t();
            xbase::Table& ks = tab("KODY_S");
            const std::string wlasny = ALLTRIM(pole(b, "KOD_KASA"));
            for (k.go_top(); !k.eof(); k.skip()) {
                if (pole(k, "KOD_Z") != pole(b, "KOD")) continue;
                core::obszary().select("KODY_S");
                if (!core::APPEND_B(kBlokada)) break;
                ustaw(ks, "KOD_Z", core::pad_left(std::to_string(nowy), 5));
                ustaw(ks, "KOD_K", pole(k, "KOD_K"));
                // The base's own KOD_KASA barcode gets an empty W_KASIE; every other barcode gets
                // "d".
                ustaw(ks, "W_KASIE", ALLTRIM(pole(k, "KOD_K")) == wlasny ? "" : "d");
                core::ODBLOK("KODY_S");
            }
        }
    }
    // Ends with the card table in KODY order and positioned on the new card, so KARTOTEKA_ shows
    // it next.
    ma.set_order(r.KODY);
    ma.go(karta);
    return true;
}

namespace {

// POP_LINI's correction of one line (F8).
void popraw_linie(std::size_t i) {
    // Changes the quantity and, in strip mode, the position of line i. The change is written to
    // its OBROT row, and the card quantities are moved by the difference.
    auto& r = core::rs();
    auto& s = stan();
    auto& l = s.linie[i];
    xbase::Table& ob = tab(r.OBROT);
    xbase::Table& ma = tab(r.KARTOTEKA);
    ob.go(l.rekord);
    const Decimal stara = liczba(ob, "ILOSC");
    // A row already at zero can no longer be corrected.
    if (stara.is_zero()) {
        core::KOMUNIK({T("BRAK MOŻLIWOŚCI KOREKTY"_mz), T("POZYCJA ZLIKWIDOWANA Z DOKUMENTU"_mz)});
        return;
    }
    // The line's card becomes current so that ruch_karty and the card lock act on it.
    if (!karta_kodu(catalogue::wartosc_kodu(pole(ob, "KOD")))) return;
    const int wiersz = 18;
    core::SavedArea hint = core::PODPO(s.pasek ? T("Możliwość skorygowania poprzednio zarejestrowanej ilości"_mz)
                                               : T("Możliwość zmiany zarejestrowanej ilości"_mz),
                                       true, true);
    auto nowa = POBI(wiersz, 50, "99999.999", stara, false, "N/W");
    core::REST_EK(hint);
    if (!nowa) return;
    int pozycja = l.pozycja;
    if (s.pasek) {
        std::int64_t p = pozycja;
        core::SavedArea h2 = core::PODPO(
            T("Możliwość skorygowania numeru pozycji na stronie paska kontrolnego"_mz), true, true);
        std::vector<console::Field> f{console::Field::numeric(wiersz, 70, p, 0, "99")};
        // 0 is accepted here without the range check.
        f[0].valid = [&] { return p == 0 || NR_POZYCJI(static_cast<int>(p), static_cast<int>(i), s.linie); };
        bool ok = console::read_form(f).saved;
        core::REST_EK(h2);
        if (!ok) return;
        pozycja = static_cast<int>(p);
        if (pozycja == 0) nowa = Decimal(0, 3);  // an empty position takes the line off the page
    }
    // Nothing is locked or written when neither the quantity nor the position changed.
    if (*nowa == stara && pozycja == l.pozycja) return;
    core::obszary().select(r.KARTOTEKA);
    if (!core::CHRON_REK(kBlokada, true)) {
        nie_zapisano();
        return;
    }
    ob.go(l.rekord);
    core::obszary().select(r.OBROT);
    if (!core::CHRON_REK(kBlokada, true)) {
        core::ODBLOK(r.KARTOTEKA);
        nie_zapisano();
        return;
    }
    ustaw(ob, "ILOSC", *nowa);
    // A position of 0 keeps the stored LP, because that line is leaving the page.
    if (s.pasek && pozycja) ustaw(ob, "LP", sales::PODAJ_LP(pozycja));
    // The row's own date and RO decide which card quantities move, as ruch_karty sets out.
    ruch_karty(pole(ob, "DATA"), pierwszy_znak(pole(ob, "RO")), s.datar, stara, *nowa);
    ob.commit();
    ma.commit();
    core::OpcjeStanow o;
    o.obrot = r.OBROT;
    o.maga = r.MAGA;
    ZGLOS_STANY(ZMIENIAJ_STANY(o));
    core::ODBLOK(r.OBROT);
    core::ODBLOK(r.KARTOTEKA);
    l.ilosc = *nowa;
    if (s.pasek && pozycja) {
        l.pozycja = pozycja;
        l.lp = sales::PODAJ_LP(pozycja);
    }
    // A zero quantity removes the line from the page in memory, as wczytaj_strone would on a
    // reload.
    if (l.ilosc.is_zero()) s.linie.erase(s.linie.begin() + static_cast<std::ptrdiff_t>(i));
    if (s.pasek)
        std::stable_sort(s.linie.begin(), s.linie.end(),
                         [](const LiniaSpisu& a, const LiniaSpisu& b) { return a.pozycja < b.pozycja; });
}

// F5 of the correction: the page number, refused when the date has it already.
void popraw_numer() {
    auto& s = stan();
    // A page with no document yet has no number to correct.
    if (!s.dokument) return;
    xbase::Table& d = tab("DOWODY");
    d.go(s.dokument);
    std::string numer = pole(d, "NUMER");
    core::SavedArea h = core::PODPO(T("Skoryguj numer dokumentu"_mz), true, true);
    std::vector<console::Field> f{console::Field::character(3, 67, numer, "@!")};
    bool ok = console::read_form(f).saved;
    core::REST_EK(h);
    // An empty or unchanged entry is dropped without a message.
    if (!ok || ALLTRIM(numer).empty() || ALLTRIM(numer) == ALLTRIM(pole(d, "NUMER"))) return;
    if (!numer_strony_wolny(numer, s.datar)) return;
    core::obszary().select("DOWODY");
    if (!core::CHRON_REK(kBlokada, true)) return;
    ustaw(d, "NUMER", ALLTRIM(numer));
    core::ODBLOK("DOWODY");
    s.numer = ALLTRIM(numer);
}

// POP_LINI: the correction list's key handler.
int POP_LINI(int tryb, int pozycja, int) {
    auto& s = stan();
    // Positions outside the list are ignored.
    if (pozycja < 1 || pozycja > static_cast<int>(s.linie.size())) return console::chooser::GoOn;
    const std::size_t i = static_cast<std::size_t>(pozycja - 1);
    if (tryb == console::chooser::Idle) {
        // The comma expression first moves OBROT to the highlighted line's row, then reads its KOD
        // to show the card.
        if (karta_kodu(catalogue::wartosc_kodu(pole((tab(core::rs().OBROT).go(s.linie[i].rekord), tab(core::rs().OBROT)), "KOD"))))
            KARTOTEKA_();
        if (!s.pasek)
            ekran().put(18, 2, "Lp " + std::to_string(pozycja) + " / " + std::to_string(s.linie.size()) + "   ",
                        kol("GR+/B"));
        return console::chooser::GoOn;
    }
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    const int k = console::console().last_key();
    if (k == key::F10 || k == key::Esc) return console::chooser::Leave;
    // Leave makes POPRAW_LIN rebuild the list from the corrected lines.
    if (k == key::F8) {
        popraw_linie(i);
        return console::chooser::Leave;
    }
    if (k == key::F5) {
        popraw_numer();
        return console::chooser::GoOn;
    }
    if (k == key::F2 && !s.pasek) {
        std::int64_t lp = pozycja;
        std::vector<console::Field> f{console::Field::numeric(18, 10, lp, 0, "999")};
        core::SavedArea h = core::PODPO(T("Wpisz nr kolejny na fakturze"_mz), true, true);
        f[0].valid = [&] { return lp >= 1 && lp <= static_cast<std::int64_t>(s.linie.size()); };
        bool ok = console::read_form(f).saved;
        core::REST_EK(h);
        if (ok && lp != pozycja) {
            LiniaSpisu l = s.linie[i];
            s.linie.erase(s.linie.begin() + static_cast<std::ptrdiff_t>(i));
            s.linie.insert(s.linie.begin() + static_cast<std::ptrdiff_t>(lp - 1), l);
        }
        return console::chooser::Leave;
    }
    return console::chooser::GoOn;
}

}  // namespace

// POPRAW_LIN: the correction of the open page ("Korygowanie zapisów").
void POPRAW_LIN() {
    // The list is rebuilt after every F8 or F2 and reopened at the last position. The loop ends
    // when the list was left by another key and the number of lines did not change.
    auto& s = stan();
    if (s.linie.empty()) return;
    core::SavedArea h = core::PODPO(
        s.pasek ? T("F5:Numer strony paska     :F8:Korekta tej pozycji    :F10:Koniec korekt i powrót"_mz)
                : T("F2:Liczba porządkowa :F5:Numer dokumentu  :F8:Korekta zapisu   :F10:Koniec i powrót"_mz),
        true, true);
    ekran().put(2, 60, T("Korygowanie zapisów"_mz), kol("GR+/B"));
    int start = 1;
    while (!s.linie.empty()) {
        std::vector<std::string> w;
        for (const auto& l : s.linie) {
            std::string t = " " + core::pad_right(l.kod_k, 13) + " " + core::pad_right(l.nazwa, 26) + " ";
            t += s.pasek ? l.cena.str(9, 2) + " " + l.ilosc.str(11, 3) + "  " + std::to_string(l.pozycja)
                         : l.ilosc.str(11, 3) + " " + (l.ilosc * l.cena).str(12, 2);
            w.push_back(core::pad_right(t, 76));
        }
        const std::size_t przed = s.linie.size();
        bool zmiana = false;
        console::ListChooserOptions lo;
        // The start is clamped because a correction may have removed lines.
        lo.start = std::min<int>(start, static_cast<int>(w.size()));
        lo.colours = "W+/B,N/W";
        lo.handler_fn = [&](int t, int p, int r) {
            start = p;
            int o = POP_LINI(t, p, r);
            if (o == console::chooser::Leave) {
                int k = console::console().last_key();
                // Only F8 and F2 change what the list shows, so only they ask for another round.
                zmiana = k == key::F8 || k == key::F2;
            }
            return o;
        };
        console::list_chooser({7, 1, 17, 77}, w, lo);
        pokaz_linie();
        if (!zmiana && s.linie.size() == przed) break;
    }
    ekran().fill({2, 60, 2, 78}, ' ', kol("W+/B"));
    core::REST_EK(h);
}

namespace {

// The end of a page: the control sums, the control strip's crew and missing
// positions, and on "T" the page written. False: back to entering.
bool koniec_strony() {
    auto& s = stan();
    // The control sums add up all quantities and all unit prices without weighting them.
    for (int f : {400, 800, 1200}) core::SOUND(f, 1);
    Decimal ilosci(0, 3), ceny(0, 2);
    for (const auto& l : s.linie) {
        ilosci += l.ilosc;
        ceny += l.cena;
    }
    core::SavedArea pod = core::SAVE_EK(8, 20, 17, 61);
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(8, 20, 16, 60, o);
    ekran().fill({9, 21, 15, 59}, ' ', kol("W+/R"));
    ekran().put(9, 32, "SUMY KONTROLNE", kol("GR+/R"));
    ekran().put(10, 22, T("SUMA \"ILOŚCI\" "_mz) + ilosci.str(14, 3), kol("W+/R"));
    ekran().put(11, 22, T("SUMA \"CEN\"    "_mz) + ceny.str(14, 2), kol("W+/R"));
    // In strip mode the chosen crew is written to the document's KOSZTY again; a failed lock skips
    // it silently.
    if (s.pasek && s.dokument) {
        xbase::Table& d = tab("DOWODY");
        d.go(s.dokument);
        core::obszary().select("DOWODY");
        if (s.zespol && core::CHRON_REK(kBlokada, true)) {
            ustaw(d, "KOSZTY", std::string(1, s.zespol));
            core::ODBLOK("DOWODY");
        }
    }
    if (s.pasek) {
        auto braki = brakujace_pozycje(s.linie);
        if (!braki.empty()) {
            std::string t;
            for (int b : braki) {
                std::string n = std::to_string(b) + " ";
                // The list of missing positions is cut so that it fits the 36 columns of the box.
                if (t.size() + n.size() > 36) break;
                t += n;
            }
            ekran().put(12, 22, "Brak pozycji", kol("GR+/R"));
            ekran().put(13, 22, t, kol("W+/R"));
            core::SOUND(300, 9);
        }
    }
    ekran().put(15, 28, T(" KONIEC STRONY (T/N)? "_mz), kol("GR+/R"));
    int k = 0;
    // Only T or N, in either case, ends the question.
    while (true) {
        k = core::INKEY_TRAP(0);
        if (k == 'T' || k == 't' || k == 'N' || k == 'n') break;
    }
    core::REST_EK(pod);
    if (k == 'N' || k == 'n') return false;
    // A page with no document has nothing stored and simply closes.
    if (!s.dokument) return true;
    xbase::Table& d = tab("DOWODY");
    d.go(s.dokument);
    if (s.linie.empty()) {
        // A reopened page left with no lines has its sums set to zero. A new page never has a
        // document without a line.
        if (s.kontynuacja) {
            core::obszary().select("DOWODY");
            if (core::CHRON_REK(kBlokada, true)) {
                for (const char* f : {"TOWARY_Z", "OPAKOW_Z", "TOWARY_D", "OPAKOW_D", "USLUGI_D"}) ustaw(d, f, Decimal(0, 2));
                core::ODBLOK("DOWODY");
            }
        }
        return true;
    }
    // Strip pages keep their positions as LP ("K"); other pages are numbered in list order ("S").
    const std::string rodzaj = s.pasek ? "K" : "S";
    // A page that could not be written stays open, as it was.
    if (!ZAPISZ_OPERACJE(s.linie, rodzaj, s.kontynuacja)) return false;
    d.go(s.dokument);
    bool wartosc = !(liczba(d, "TOWARY_D") + liczba(d, "OPAKOW_D") + liczba(d, "USLUGI_D")).is_zero();
    if (wartosc && drukuj_strone()) drukuj_strone()(rodzaj);
    return true;
}

// N_KARTOTEKA: F5 and F8 in the code field; the key is kept for the loop.
int& znacznik_kodu() {
    static int z = 0;
    return z;
}

// F5 in the code field: the card picker over the chain's goods base (a shop
// with cards of its own: over the shop's cards), whose F5 makes a new card.
// The chosen card's barcode, or its internal code without one, then goes on
// as if typed; nothing when the picker is left.
std::optional<std::string> szukaj_karty() {
    auto& r = core::rs();
    // The goods base "MA" is used, or the shop's own cards and KODY when INNY_SKLEP is set.
    catalogue::UzycieTabeli ma("MA", r.INNY_SKLEP ? r.SCIEZKA + r.KARTOTEKA : std::string("MA"));
    catalogue::UzycieTabeli kody("KODY", r.INNY_SKLEP ? r.SCIEZKA + "KODY" : std::string("KODY"));
    if (!ma.ok() || !kody.ok()) return std::nullopt;
    catalogue::DokumentWyboru d;
    d.data = stan().datar;
    if (!catalogue::PRZEG_KARTOTEK(d) || ma.t().eof()) return std::nullopt;
    std::string kod = ALLTRIM(pole(ma.t(), "KOD_KASA"));
    // A card without a barcode supplies its internal code, which wpisuj then treats as an internal
    // code because it is shorter than 6 characters.
    if (kod.empty()) kod = ALLTRIM(pole(ma.t(), "KOD"));
    if (kod.empty()) return std::nullopt;
    return kod;
}

// The entry of the lines of the open page until Esc ends it.
void wpisuj() {
    // Reads lines until koniec_strony accepts the end of the page. Each code is turned into a
    // card, an optional price, a quantity and, in strip mode, a position before zapisz_linie
    // stores it.
    auto& r = core::rs();
    auto& s = stan();
    auto& con = console::console();
    xbase::Table& ma = tab(r.KARTOTEKA);
    pokaz_linie();
    while (true) {
        core::PODPO(T(" F5:Szukanie / zakładanie kartoteki  :F8:Korekta zapisów  :F10:Koniec rejestracji"_mz));
        std::string kod(13, ' ');
        ekran().put(18, 2, "Wpisz kod towaru", kol("W+/B"));
        std::vector<console::Field> f{console::Field::character(18, 20, kod, "@K")};
        znacznik_kodu() = 0;
        console::HotKeys stare = con.hot_keys();
        for (int kl : {key::F5, key::F8})
            con.set_hot_key(kl, [kl, &con] {
                znacznik_kodu() = kl;
                con.push_key(key::Enter);
            });
        auto w = console::read_form(f);
        con.set_hot_keys(stare);
        ekran().fill({18, 1, 18, 78}, ' ', kol("W+/B"));
        if (znacznik_kodu() == key::F8) {
            POPRAW_LIN();
            continue;
        }
        // Esc or F10 without a hot key asks whether the page is ended; an answer of N, or a failed
        // write, goes back to entry.
        if (znacznik_kodu() == 0 && !w.saved) {
            if (koniec_strony()) return;
            pokaz_linie();
            continue;
        }
        if (znacznik_kodu() == key::F5) {
            auto wybrany = szukaj_karty();
            pokaz_linie();
            if (!wybrany) continue;
            kod = *wybrany;
        }
        kod = ALLTRIM(kod);
        if (kod.empty()) continue;
        if (LITERA(kod)) {
            core::TON();
            continue;
        }
        bool jest;
        // Short codes are internal codes. A code with no shop card goes through DOPISZ_KOD.
        if (kod.size() < 6) {
            jest = karta_kodu(std::stoi(kod)) || DOPISZ_KOD(kod);
        } else if (!core::KOD_KRESKOWY(kod)) {
            core::KOMUNIK({T("Kod kreskowy nie został"_mz), T("poprawnie odczytany, lub"_mz), T("kod nie jest prawidłowy."_mz)});
            continue;
        } else {
            jest = karta_kreskowa(kod) || DOPISZ_KOD(kod);
            if (!jest) core::KOMUNIK({T("Brak kartoteki "_mz) + kod});
        }
        if (!jest) continue;
        KARTOTEKA_();
        std::optional<Decimal> nowa_cena;
        if (s.pasek && s.pierwsza) {
            core::SavedArea h = core::PODPO(T("Skoryguj lub zaakceptuj cenę detaliczną"_mz), true, true);
            auto c = POBI(18, 42, "99999.99", liczba(ma, "CENA_D"), false, "N/W");
            core::REST_EK(h);
            // Leaving the price field, or a price of zero or less, drops the line.
            if (!c || c->sign() <= 0) continue;
            // Only a changed price is passed on, so zapisz_linie writes the card price only when
            // it differs.
            if (*c != liczba(ma, "CENA_D")) nowa_cena = *c;
        }
        auto ilosc = POBI(18, 52, "99999.999", Decimal(0, 3), false, "N/W");
        // A zero quantity is not stored.
        if (!ilosc || ilosc->is_zero()) {
            ekran().fill({18, 1, 18, 78}, ' ', kol("W+/B"));
            continue;
        }
        int pozycja = 0;
        if (s.pasek) {
            std::int64_t p = 0;
            core::SavedArea h = core::PODPO(T("Wpisz numer pozycji na stronie paska kontrolnego"_mz), true, true);
            std::vector<console::Field> fp{console::Field::numeric(18, 70, p, 0, "99")};
            fp[0].valid = [&] { return NR_POZYCJI(static_cast<int>(p), -1, s.linie); };
            bool ok = console::read_form(fp).saved;
            core::REST_EK(h);
            if (!ok) continue;
            pozycja = static_cast<int>(p);
        }
        ekran().fill({18, 1, 18, 78}, ' ', kol("W+/B"));
        if (!zapisz_linie(*ilosc, nowa_cena, pozycja)) continue;
        // Finds the stored line by its position, so the line just written is highlighted in strip
        // mode.
        auto at = std::find_if(s.linie.begin(), s.linie.end(), [&](const LiniaSpisu& l) { return l.pozycja == pozycja; });
        pokaz_linie(s.pasek ? static_cast<int>(at - s.linie.begin()) : -1);
    }
}

// W_KOMISJE: the crew of a page from the crew list (members shown beside).
char wybierz_zespol(char obecny) {
    auto& s = stan();
    // With one crew there is no choice to make.
    if (s.zespoly.size() == 1) return s.zespoly[0].first;
    std::vector<std::string> w;
    int start = 1;
    for (std::size_t i = 0; i < s.zespoly.size(); ++i) {
        w.push_back(s.zespoly[i].second);
        if (s.zespoly[i].first == obecny) start = static_cast<int>(i) + 1;
    }
    console::ListChooserOptions lo;
    lo.start = start;
    lo.colours = "W+/B,N/W";
    // The list is at most 8 rows high. A chooser result of 0 gives '\0', which sends REJ_RUX back
    // to the page list.
    int n = console::list_chooser({9, 20, 9 + std::min<int>(8, static_cast<int>(w.size())) - 1, 40}, w, lo);
    return n ? s.zespoly[static_cast<std::size_t>(n - 1)].first : '\0';
}

}  // namespace

// Resets the state and derives the date, the first-stocktaking flag, the lock date and the crews.
// It then loops over the page list until it is left, and restores the whole screen at the end.
void REJ_RUX() {
    auto& r = core::rs();
    auto& s = stan();
    s = {};
    xbase::Table& h = tab(r.MAGA);
    h.go_top();
    // The stocktaking date is the DATAR of the first MAGA record. It is also stored in r.DT.
    r.DT = pole(h, "DATAR");
    s.datar = r.DT;
    {
        xbase::Table& d = tab("DOWODY");
        Polozenie p(d);
        d.set_order("D_KONTRA");
        d.set_scope(xbase::Value::of_text("VEDUV"), xbase::Value::of_text("VEDUV"));
        std::string najnowsza;
        for (d.go_top(); !d.eof(); d.skip()) najnowsza = std::max(najnowsza, pole(d, "DATA"));
        // It is the first stocktaking when POPRZEDNI is empty and no "VEDUV" document is dated
        // after this stocktaking.
        s.pierwsza = ALLTRIM(pole(h, "POPRZEDNI")).empty() && !(najnowsza > s.datar);
    }
    s.blokada = data_blokady();
    if (xbase::Table* k = core::obszary().table("KOMISJE")) {
        for (k->go_top(); !k->eof(); k->skip()) {
            // Only undeleted KOMISJE rows of this date are crews.
            if (k->deleted() || pole(*k, "DATA") != s.datar) continue;
            char c = pierwszy_znak(pole(*k, "STER"));
            s.zespoly.push_back({c, core::pad_right(T(" ZESPÓŁ NR "_mz) + std::to_string(static_cast<unsigned char>(c)), 20)});
        }
    }
    s.pasek = !s.zespoly.empty();
    // The freed codes of the shop, for the cards made here.
    const auto sklep = sys::resolve_path(r.SCIEZKA);
    // The shop's KODY_ZW table is created if it is missing.
    if (!sys::file_exists(sklep / "KODY_ZW.DBF"))
        store::create_table(sklep, *store::find_table(store::Home::Shop, "KODY_ZW"), {}, store::Shop{r.NRMAG});
    tab(r.KARTOTEKA).set_order(r.KODY);

    core::SavedArea ekran_przed = core::SAVE_EK(0, 0, 24, 79);
    while (true) {
        FORMATKA();
        // DOWODY_KONTRA: choosing the page among the sheets of the date.
        auto strony = strony_daty(s.datar);
        xbase::Table& d = tab("DOWODY");
        std::vector<std::string> w;
        for (auto rek : strony) {
            d.go(rek);
            w.push_back(linia_strony(d));
        }
        // An empty list still gets one blank row to choose on; Enter on it is then ignored.
        if (w.empty()) w.push_back(std::string(60, ' '));
        core::SavedArea pod = core::SAVE_EK(8, 5, 16, 75);
        core::RamkaOptions o;
        o.colour = "W+/BG";
        o.shadow = true;
        core::RAMKA(8, 5, 15, 74, o);
        ekran().put(8, 33, " Spis z natury ", kol("GR+/BG"));
        core::SavedArea hint = core::PODPO(
            T("ENTER:Dalszy ciąg tej strony :F2:Rejestracja nowej strony :F10:Rezygnacja i powrót"_mz), true, true);
        int klawisz = 0;
        console::ListChooserOptions lo;
        // The list opens on its last row.
        lo.start = static_cast<int>(w.size());
        lo.colours = "W+/BG,N/W";
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
            int k = console::console().last_key();
            if (k == key::Enter || k == key::F2 || k == key::F10 || k == key::Esc) {
                klawisz = k;
                return static_cast<int>(console::chooser::Leave);
            }
            return static_cast<int>(console::chooser::GoOn);
        };
        int wybor = 0;
        // The second handler wraps the first and records the highlighted position, which Enter
        // then uses to pick the page.
        lo.handler_fn = [&, f = lo.handler_fn](int tryb, int p, int wr) {
            wybor = p;
            return f(tryb, p, wr);
        };
        console::list_chooser({9, 6, 14, 73}, w, lo);
        core::REST_EK(hint);
        core::REST_EK(pod);
        // Leaving the list any other way (klawisz still 0) also ends the register.
        if (klawisz == key::Esc || klawisz == key::F10 || klawisz == 0) break;
        s.dokument = 0;
        s.linie.clear();
        s.zespol = '\0';
        s.kontynuacja = false;
        if (klawisz == key::Enter) {
            if (strony.empty()) continue;
            d.go(strony[static_cast<std::size_t>(wybor - 1)]);
            // The record is checked again as a sheet, in addition to the filter in strony_daty.
            if (pole(d, "KONTRAHENT") != kSpis || !spis(pierwszy_znak(pole(d, "RO")))) {
                core::KOMUNIK({T("To nie jest spis z natury"_mz)});
                continue;
            }
            // Pages dated on or before the lock date cannot be opened.
            if (pole(d, "DATA") <= s.blokada) {
                core::KOMUNIK({T("Dostęp do danych"_mz), "zablokowany"});
                continue;
            }
            s.dokument = d.recno();
            s.numer = ALLTRIM(pole(d, "NUMER"));
            s.zespol = pierwszy_znak(pole(d, "KOSZTY"));
            if (s.zespol == ' ') s.zespol = '\0';
            s.kontynuacja = true;
            wczytaj_strone();
        } else {
            // A new page is refused when the stocktaking date itself is locked.
            if (s.datar <= s.blokada) {
                core::KOMUNIK({T("Skoryguj datę"_mz)});
                continue;
            }
            // KOLEJNA_STRONA: F2 in the page-number field.
            std::string numer;
            bool dalej = false;
            while (true) {
                numer = std::string(10, ' ');
                auto& con = console::console();
                core::SavedArea h2 =
                    core::PODPO(T("Wpisz numer strony spisu inwentaryzacyjnego, F2 - Kolejna strona"_mz), true, true);
                bool kolejna = false;
                console::HotKeys stare = con.hot_keys();
                con.set_hot_key(key::F2, [&] {
                    kolejna = true;
                    con.push_key(key::Enter);
                });
                std::vector<console::Field> f{console::Field::character(3, 67, numer, "@!")};
                auto wynik = console::read_form(f);
                con.set_hot_keys(stare);
                core::REST_EK(h2);
                // F2 in the number field means the next number. It is resolved when the first line
                // is written and is not checked against existing pages here.
                if (kolejna) numer = "KOLEJNA";
                // Leaving the number field without F2 goes back to the page list.
                if (!wynik.saved && !kolejna) break;
                if (ALLTRIM(numer).empty()) {
                    core::TON();
                    continue;
                }
                // A typed number is refused when a live sheet of the date already has it.
                if (!kolejna && !numer_strony_wolny(numer, s.datar)) continue;
                dalej = true;
                break;
            }
            if (!dalej) continue;
            s.numer = ALLTRIM(numer);
        }
        ekran().put(3, 67, core::pad_right(s.numer, 10), kol("GR+/B"));
        if (s.pasek) {
            char z = wybierz_zespol(s.zespol);
            // In strip mode a page cannot start without a crew; with none chosen, the list is
            // shown again.
            if (!z) continue;
            s.zespol = z;
            for (const auto& [c, t] : s.zespoly)
                if (c == z) ekran().put(2, 2, T(" SPIS Z NATURY - "_mz) + ALLTRIM(t), kol("GR+/B"));
        }
        wpisuj();
    }
    core::REST_EK(ekran_przed);
}

}  // namespace torva::stock
