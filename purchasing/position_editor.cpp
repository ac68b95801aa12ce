/*
 * Edits the positions of a document held in a work table, in a full-screen console list, and on
 * leaving registers the document and starts the documents that follow from it. EDYTOR_POZYCJI
 * builds an Edytor over a DokumentEdytora whose `dok.rekordy` holds the work-table record numbers
 * of the positions; in press mode these come in pairs, a delivery followed by its return. Each
 * pass of uruchom recomputes the totals, rebuilds the row texts, redraws the frame and runs a list
 * chooser whose handler turns a key into an action. Most actions lock a record with zablokuj, edit
 * it in a form, write through ustaw_pole and release it with odblokuj; new positions are appended
 * and their record numbers pushed onto `rekordy`. F2, or F10/Esc on a new or corrected document,
 * calls REJESTRACJA and then, depending on the document, an issue to a receiver, a
 * purchase-register entry or a receipt on another shop.
 */
#include "purchasing/position_editor.h"

#include "catalogue/card_picker.h"
#include "catalogue/prices.h"
#include "catalogue/promotions.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/barcodes.h"
#include "core/date_dialog.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "purchasing/delivery_writer.h"
#include "purchasing/document_kit.h"
#include "purchasing/document_screen.h"
#include "purchasing/purchase_register.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::purchasing {

namespace key = console::key;
using namespace text::literals;
using core::ALLTRIM;
using core::Decimal;
using catalogue::liczba;
using catalogue::pole;
using catalogue::ustaw_pole;
using okno::klawisz;
using okno::kolor;
using okno::ramka;
using okno::sklep_o_skrocie;
using okno::wartosc;

namespace {

// Passed as the wait argument to every CHRON_REK, APPEND_B and OTWORZ_DBF call in this file.
constexpr double kCzekaj = 5;
constexpr char kKreska = '\xB3';  // "│"
// The list shows 13 rows (3 to 15). A position's screen row is kGora + (nr - 1) % 13, so position
// 15 lands on row 3 + 14 % 13 = 4.
constexpr int kGora = 3, kDol = 15;  // rows of the position list

// Builds a picture of nines whose total width `calosc` includes the point and the decimals: (8, 2)
// gives "99999.99", (9, 3) gives "99999.999" and (5, 0) gives "99999". When decimals are used,
// `calosc` must exceed dziesietne + 1.
std::string obraz_liczby(int calosc, int dziesietne) {
    std::string o(static_cast<std::size_t>(calosc - dziesietne - (dziesietne ? 1 : 0)), '9');
    if (dziesietne) o += "." + std::string(static_cast<std::size_t>(dziesietne), '9');
    return o;
}

// One number field at (wiersz, kolumna) under a hint; nothing on Esc or F10.
// `pierwszy`: the key that started the edit (it begins the field).
std::optional<Decimal> wpisz_liczbe(int wiersz, int kolumna, Decimal v, int calosc, int dziesietne,
                                    std::string_view podpowiedz, int pierwszy = 0) {
    // The hint line is saved here and restored after the form, so the caller's hint comes back.
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    // The value makes a round trip through an integer scaled to `dziesietne` decimals, the form's
    // numeric field type, and Decimal(x, dziesietne) rebuilds it.
    std::int64_t x = v.in(dziesietne);
    std::vector<console::Field> f{console::Field::numeric(wiersz, kolumna, x, dziesietne, "@K " + obraz_liczby(calosc, dziesietne))};
    // Queuing the starting key makes a typed digit the first character of the field rather than a
    // lost keystroke.
    if (pierwszy) console::console().push_key(pierwszy);
    auto w = console::read_form(f);
    core::REST_EK(pod);
    // Only Esc or F10 without saving counts as a cancel. Any other exit, Enter included, returns
    // the value even when it is unchanged.
    if (!w.saved && (w.last_key == key::Esc || w.last_key == key::F10)) return std::nullopt;
    return Decimal(x, dziesietne);
}

// An empty kind, "T", "t" or a single space counts as goods, and anything else (such as "O") as
// packaging. This split drives the separate totals and the T/O letter sent with issues.
bool towar(const std::string& rodzaj) { return rodzaj.empty() || rodzaj == "T" || rodzaj == "t" || rodzaj == " "; }

// Each field of a form shows its own hint while it is edited (an empty one
// leaves the line as it is); a field's own condition still decides whether
// it is edited.
void podpowiedzi(std::vector<console::Field>& f, const std::vector<std::string_view>& teksty) {
    // Stops at the shorter of the two lists, so fields past the last text keep their own
    // conditions untouched.
    for (std::size_t i = 0; i < f.size() && i < teksty.size(); ++i) {
        if (teksty[i].empty()) continue;
        // The hint is copied into a std::string because the views may point at temporaries that
        // are gone by the time read_form calls the condition.
        f[i].when = [warunek = f[i].when, t = std::string(teksty[i])] {
            // The field's original condition runs first; when it refuses the field, its hint is
            // not shown.
            if (warunek && !warunek()) return false;
            core::PODPO(t);
            return true;
        };
    }
}

// A copy of one work-table row. Prices carry 2 decimals and the quantity 3, though press-mode rows
// are built with whole-number quantities.
struct Pozycja {
    std::string kod, nazwa, vat, rodzaj;
    Decimal cena_z{0, 2}, cena_d{0, 2}, ilosc{0, 3};
};

// The margin is derived by USTAL_MARZE from the retail price, the purchase price and the VAT code,
// starting from zero with 2 decimals.
Decimal marza(const Pozycja& p) {
    Decimal m(0, 2);
    catalogue::USTAL_MARZE(p.cena_d, p.cena_z, m, p.vat, false);
    return m;
}

// The screen editor of one document. It holds references to the document and the options, which
// must outlive it, and caches the row texts and four totals that are rebuilt on every pass of the
// main loop.
class Edytor {
public:
    Edytor(DokumentEdytora& d, const OpcjeEdytora& o) : d_(d), o_(o) {}
    bool uruchom();

private:
    // The work table is looked up by the document's area on each call rather than cached.
    xbase::Table& poz() const { return *core::obszary().table(d_.dok.pozycje); }
    Pozycja czytaj(std::uint32_t rek) const;
    // In press mode each row is a delivery record plus its return record, so 6 record numbers give
    // 3 rows.
    std::size_t wiersze_count() const { return d_.dok.prasa ? d_.dok.rekordy.size() / 2 : d_.dok.rekordy.size(); }
    // Maps a 1-based row to its first record: in press mode row 3 reads index 4 (its return sits
    // at index 5), otherwise index 2.
    std::uint32_t rekord(int nr) const {
        return d_.dok.rekordy[static_cast<std::size_t>(d_.dok.prasa ? (nr - 1) * 2 : nr - 1)];
    }
    // A linear scan of the price-change entries; a hit puts the "*" after the purchase price in
    // the row text.
    bool ma_zmiane(std::uint32_t rek) const {
        for (const auto& z : d_.zmiany)
            if (z.rekord == rek) return true;
        return false;
    }
    std::string wiersz(int nr) const;
    void odswiez_wiersze();
    void sumy();
    void rysuj_okno();
    void pokaz_sumy();
    void pokaz_bez_kodu();
    bool zablokuj(std::uint32_t rek);
    void odblokuj();

    // keys
    void okno_zmian(bool samo);
    void drukuj_zmiany();
    void auto_detal();
    void cena(int nr, int pierwszy);
    void marza_edycja(int nr);
    void zwrot(int nr);
    void korekta(int nr);
    void kod_kreskowy(int nr);
    void ceny_na_sklepach(const Pozycja& p);
    bool dopisz(const Pozycja& p, const std::string& pkwiu);
    bool dodaj();
    void do_odbiorcy(const std::vector<Pozycja>& lista);
    void przyjecie(const core::SklepTab& odbiorca, const std::vector<Pozycja>& lista);
    void zapis_i_dalej(bool klawisz_konca);

    // cards
    bool karta_bazy(const std::string& kod);
    Decimal cena_sklepu() const;

    // Both references are borrowed from EDYTOR_POZYCJI's caller.
    DokumentEdytora& d_;
    const OpcjeEdytora& o_;
    // wiersze_[nr - 1] is the text of row nr, refilled by odswiez_wiersze.
    std::vector<std::string> wiersze_;
    // Purchase and retail totals for goods (zt_, dt_) and for packaging (zo_, do_), all with 2
    // decimals.
    Decimal zt_{0, 2}, dt_{0, 2}, zo_{0, 2}, do_{0, 2};
    // Makes the price-change window open by itself only once per edit session.
    bool zmiany_pokazane_ = false;
    // Set only after REJESTRACJA succeeds; uruchom returns it.
    bool rejestrowany_ = false;
};

// Leaves the work table positioned on `rek`. The code and VAT are trimmed, while the name and kind
// keep their stored padding.
Pozycja Edytor::czytaj(std::uint32_t rek) const {
    xbase::Table& t = poz();
    t.go(rek);
    Pozycja p;
    p.kod = ALLTRIM(pole(t, "KOD"));
    p.nazwa = pole(t, "NAZWA");
    p.vat = ALLTRIM(pole(t, "VAT"));
    p.rodzaj = pole(t, "RTOWAR");
    p.cena_z = liczba(t, "CENA_Z");
    p.cena_d = liczba(t, "CENA_D");
    p.ilosc = liczba(t, "ILOSC");
    return p;
}

// Builds the fixed-width list text of one row, with columns separated by kKreska.
std::string Edytor::wiersz(int nr) const {
    const std::uint32_t rek = rekord(nr);
    const Pozycja p = czytaj(rek);
    // A press row shows the delivery and its return side by side; the return is the record at
    // index (nr - 1) * 2 + 1.
    if (d_.dok.prasa) {
        const Pozycja z = czytaj(d_.dok.rekordy[static_cast<std::size_t>((nr - 1) * 2 + 1)]);
        return core::pad_right(p.nazwa, 25).substr(0, 25) + kKreska + p.cena_z.str(6, 2) + kKreska + p.cena_d.str(6, 2) +
               kKreska + p.ilosc.str(5, 0) + kKreska + z.cena_z.str(6, 2) + kKreska + z.cena_d.str(6, 2) + kKreska +
               z.ilosc.str(5, 0);
    }
    // In a normal row, a "*" after the kind letter marks a missing barcode and a "*" after the
    // purchase price marks a price-change entry. The value column is quantity times purchase
    // price.
    return core::pad_left(std::to_string(nr), 3) + kKreska + core::pad_right(p.nazwa, 15).substr(0, 15) + kKreska +
           core::pad_right(p.vat, 2) + kKreska + core::pad_right(p.rodzaj, 1).substr(0, 1) + (p.kod.empty() ? "*" : " ") +
           kKreska + p.ilosc.str(9, 3) + kKreska + p.cena_z.str(8, 2) + (ma_zmiane(rek) ? "*" : " ") + kKreska +
           wartosc(p.ilosc, p.cena_z).str(9, 2) + kKreska + p.cena_d.str(8, 2) + kKreska + marza(p).str(7, 2);
}

void Edytor::odswiez_wiersze() {
    wiersze_.clear();
    // Rows are numbered from 1, matching rekord() and the chooser's item numbers.
    for (std::size_t i = 1; i <= wiersze_count(); ++i) wiersze_.push_back(wiersz(static_cast<int>(i)));
}

// Runs over every record, both halves of press pairs included, adding quantity times price into
// the goods or packaging totals according to towar().
void Edytor::sumy() {
    zt_ = dt_ = zo_ = do_ = Decimal(0, 2);
    for (std::uint32_t rek : d_.dok.rekordy) {
        const Pozycja p = czytaj(rek);
        (towar(p.rodzaj) ? zt_ : zo_) += wartosc(p.ilosc, p.cena_z);
        (towar(p.rodzaj) ? dt_ : do_) += wartosc(p.ilosc, p.cena_d);
    }
}

// Rows 18 to 20 of the frame; RAZEM adds goods and packaging.
void Edytor::pokaz_sumy() {
    auto& s = console::console().screen();
    const auto k = kolor("W+/B");
    s.put(18, 2, "TOWARY  " + zt_.str(11, 2) + "   T.DETAL " + dt_.str(11, 2), k);
    s.put(19, 2, "OPAKOW. " + zo_.str(11, 2) + "   O.DETAL " + do_.str(11, 2), k);
    s.put(20, 2, "RAZEM   " + (zt_ + zo_).str(11, 2) + "   RAZEM   " + (dt_ + do_).str(11, 2), k);
}

// Counts positions with no barcode. The line is padded to 40 so that a previous longer message is
// overwritten, and a count of zero blanks it.
void Edytor::pokaz_bez_kodu() {
    int n = 0;
    for (std::uint32_t rek : d_.dok.rekordy)
        if (ALLTRIM(czytaj(rek).kod).empty()) ++n;
    auto& s = console::console().screen();
    std::string t = n ? std::string("BRAKUJĄCYCH KODÓW KRESKOWYCH "_mz) + std::to_string(n) : std::string();
    s.put(21, 2, core::pad_right(t, 40), kolor("GR+/B"));
}

// Redraws the whole frame. The column header depends on press mode, and the date falls back to its
// raw text when STOD cannot parse it.
void Edytor::rysuj_okno() {
    auto& s = console::console().screen();
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(1, 0, 22, 79, o);
    const auto k = kolor("GR+/B");
    if (d_.dok.prasa)
        s.put(2, 1, std::string("L.p            NAZWA               CENA_Z CENA_D ILOŚĆ  CENA_Z CENA_D ILOŚĆ"_mz), k);
    else
        s.put(2, 1, std::string("L.p      NAZWA      V. T/O   ILOŚĆ    C.ZAKUP   WARTOŚĆ   C.DETAL    MARŻA"_mz), k);
    s.put(16, 2, "KOD KRESKOWY TOWARU", k);
    auto data = core::STOD(d_.dok.data);
    s.put(18, 48, "Nr " + d_.dok.numer + "  " + (data ? core::data_tekst(*data) : d_.dok.data), kolor("W+/B"));
    s.put(19, 48, "DOSTAWCA", k);
    s.put(19, 57, core::pad_right(d_.nazwa_dostawcy, 21).substr(0, 21), kolor("W+/B"));
    s.put(20, 48, "ODBIORCA", k);
    // The receiver shown is the running shop's name from rs().VEDUV.
    s.put(20, 57, core::pad_right(core::rs().VEDUV, 21).substr(0, 21), kolor("W+/B"));
    pokaz_sumy();
    pokaz_bez_kodu();
}

// The positions area is selected first because CHRON_REK is given no table. The call fails on eof,
// and on success the table stays on `rek`, which the callers' ustaw_pole writes rely on.
bool Edytor::zablokuj(std::uint32_t rek) {
    core::obszary().select(d_.dok.pozycje);
    poz().go(rek);
    return !poz().eof() && core::CHRON_REK(kCzekaj);
}
// Releases the positions area's locks by area name, covering both a record lock and an append.
void Edytor::odblokuj() { core::ODBLOK(d_.dok.pozycje); }

// The card of a code in the goods base "MA": an internal code (up to 5
// characters) by code, a barcode through KODY to its card, else by the
// base's own barcode.
bool Edytor::karta_bazy(const std::string& kod) {
    // On success, leaves MA positioned on the found card; cena_sklepu and dodaj read from that
    // position. The call also changes MA's active order as a side effect.
    xbase::Table* b = core::obszary().table("MA");
    if (!b || kod.empty()) return false;
    const bool inny = core::rs().INNY_SKLEP;
    // A base taken over from another system (INNY_SKLEP) uses the tag names given in rs() instead
    // of the fixed ones.
    const std::string tag_kodu = inny ? core::rs().KODY : std::string("KOD");
    const std::string tag_kasy = inny ? core::rs().KODY_KASA : std::string("KOD_KASA");
    // Codes shorter than 6 characters are treated as internal numbers: "123" is looked up through
    // klucz_numeru, while "5901234567890" goes the barcode way.
    if (kod.size() < 6) {
        b->set_order(tag_kodu);
        return b->seek(core::klucz_numeru(kod), false, true);
    }
    xbase::Table* k = core::obszary().table("KODY");
    // When KODY is missing, its order cannot be set or the barcode is not listed, the search falls
    // through to the base's own cash barcode.
    if (k && k->set_order("KOD_K") && k->seek(core::pad_right(kod, 13), false, true)) {
        b->set_order(tag_kodu);
        if (b->seek(core::klucz_numeru(pole(*k, "KOD_Z")), false, true)) return true;
    }
    b->set_order(tag_kasy);
    return b->seek(core::pad_right(kod, 13), false, true);
}

// The shop's current retail price of the base's current card.
Decimal Edytor::cena_sklepu() const {
    // Reads from wherever MA currently stands, so it is only meaningful right after karta_bazy or
    // the card picker. Zero means no price, and callers treat it that way.
    xbase::Table* b = core::obszary().table("MA");
    if (!b || b->eof()) return Decimal(0, 2);
    const auto& r = core::rs();
    if (r.INNY_SKLEP) return liczba(*b, "CENA_D");
    // Each shop has its own retail column, so NRMAG 3 reads "CENA_D3"; a taken-over base has the
    // single CENA_D.
    return liczba(*b, "CENA_D" + std::to_string(r.NRMAG));
}

// --- F6: the price-change window ----------------------------------------------------

void Edytor::okno_zmian(bool samo) {
    // With no price changes nothing is drawn.
    if (d_.zmiany.empty()) return;
    // `samo` is true when the window opens by itself on the first pass, and the tone draws
    // attention to it.
    if (samo) core::TON();
    auto& s = console::console().screen();
    core::SavedArea pod = ramka(4, 1, 20, 78, "N/W");
    s.put(4, 28, std::string(" ROŻNICE CEN ZAKUPU "_mz), kolor("W+/R"));
    s.put(5, 3, std::string("KOD            NAZWA                    CENA    DOSTAWA  R.CENY    WARTOŚĆ"_mz), kolor("N/W"));
    Decimal razem(0, 2);
    std::vector<std::string> w;
    for (const auto& z : d_.zmiany) {
        // The difference is old minus new, times quantity, rounded to 2 places: old 10.00, new
        // 9.50, quantity 4 gives 0.50 × 4 = 2.00.
        const Decimal roznica = z.stara - z.nowa, wart = (roznica * z.ilosc).rounded(2);
        razem += wart;
        w.push_back(core::pad_right(z.kod, 13) + kKreska + core::pad_right(z.nazwa, 20).substr(0, 20) + kKreska +
                    z.stara.str(8, 2) + kKreska + z.nowa.str(8, 2) + kKreska + roznica.str(8, 2) + kKreska + wart.str(10, 2));
    }
    s.put(19, 50, "RAZEM " + razem.str(12, 2), kolor("N/W"));
    core::SavedArea hint = core::PODPO(std::string("\x18\x19") +
                                           std::string(":Zmiana wskazywanej pozycji :F5:Wydruk zestawienia różnic:F10:Rezygnacja i powrót"_mz),
                                       true, true);
    console::ListChooserOptions lo;
    lo.colours = "N/W,W+/B";
    // Every call rewrites the quantity line for the highlighted entry. F5 prints and stays in the
    // list; Esc or F10 leaves.
    lo.handler_fn = [&](int tryb, int nr, int) {
        s.put(19, 3, std::string("ILOŚĆ "_mz) + d_.zmiany[static_cast<std::size_t>(nr - 1)].ilosc.str(10, 3), kolor("N/W"));
        if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
        if (k == key::F5) drukuj_zmiany();
        return int(console::chooser::GoOn);
    };
    console::list_chooser({6, 2, 18, 77}, w, lo);
    // The hint and the frame are restored in reverse order of saving, so the screen under both
    // comes back.
    core::REST_EK(hint);
    core::REST_EK(pod);
}

// Prints the same differences as the window, headed by the supplier, tax id and date. Nothing is
// printed when DRUKARKA refuses.
void Edytor::drukuj_zmiany() {
    if (!core::DRUKARKA()) return;
    std::string rodzaj = std::string("DOWÓD"_mz);
    // "V" and "F" documents print as VAT invoices, "R" as the simplified kind, and anything else
    // keeps the default label.
    if (d_.dok.rodzaj == "V" || d_.dok.rodzaj == "F") rodzaj = "F-RA VAT";
    else if (d_.dok.rodzaj == "R") rodzaj = "R-K UPR.";
    core::druk_at(0, 0, "DOSTAWCA : " + d_.nazwa_dostawcy);
    core::druk_at(0, 50, rodzaj + " " + d_.dok.numer);
    core::druk_at(1, 0, d_.nip);
    auto data = core::STOD(d_.dok.data);
    core::druk_at(2, 0, data ? core::data_tekst(*data) : d_.dok.data);
    core::druk_at(4, 30, std::string("RÓŻNICE CEN"_mz));
    core::druk_at(6, 0, std::string("     KOD               NAZWA            ILOŚĆ   C.DOTYCH.  C.NOWA   RÓŻN.C.   WARTOŚĆ "_mz));
    int w = 7;
    Decimal razem(0, 2);
    for (const auto& z : d_.zmiany) {
        const Decimal roznica = z.stara - z.nowa, wart = (roznica * z.ilosc).rounded(2);
        razem += wart;
        core::druk_at(w++, 0, core::pad_right(z.kod, 13) + " " + core::pad_right(z.nazwa, 24).substr(0, 24) + z.ilosc.str(9, 3) +
                                  z.stara.str(10, 2) + z.nowa.str(10, 2) + roznica.str(10, 2) + wart.str(10, 2));
    }
    core::druk_at(w + 1, 60, "RAZEM" + razem.str(12, 2));
    core::KDRUK();
}


// --- F3: retail prices filled in ---------------------------------------------------------

void Edytor::auto_detal() {
    // Fills only rows that have a code and a zero retail price. The price is taken from the shop's
    // card, or else computed from the purchase price and the document margin d_.marza.
    for (std::uint32_t rek : d_.dok.rekordy) {
        Pozycja p = czytaj(rek);
        if (p.kod.empty() || !p.cena_d.is_zero()) continue;
        // A row whose card cannot be found is left as it is.
        if (!karta_bazy(p.kod)) continue;
        Decimal detal = cena_sklepu();
        if (detal.is_zero()) catalogue::CENA_DETALICZNA(p.cena_z, d_.marza, detal, p.vat);
        // A result that is not positive leaves the row untouched.
        if (!(detal > Decimal(0, 2))) continue;
        // A row whose lock fails is skipped silently. zablokuj also positions the table, so the
        // write below lands on `rek`.
        if (!zablokuj(rek)) continue;
        ustaw_pole(poz(), "CENA_D", detal);
        odblokuj();
    }
}

// --- ENTER or a digit: the price of a row ---------------------------------------------

void Edytor::cena(int nr, int pierwszy) {
    // For receipts the retail price is edited at column 57; otherwise the purchase price is edited
    // at column 37.
    const std::uint32_t rek = rekord(nr);
    if (!zablokuj(rek)) return;
    Pozycja p = czytaj(rek);
    // The same row arithmetic as in the list: with kGora 3 and 13 rows, row 14 edits on screen row
    // 3.
    const int wiersz_ekranu = kGora + (nr - 1) % (kDol - kGora + 1);
    if (d_.dok.przychod) {
        // An empty retail price is prefilled from DOSTAWY, keyed by the supplier padded to 5 plus
        // the code padded to 13. The lookup runs only when DOSTAWY has an active order.
        if (p.cena_d.is_zero() && !p.kod.empty()) {
            xbase::Table* t = core::obszary().table("DOSTAWY");
            if (t && t->order() != 0 &&
                t->seek(core::pad_right(d_.dok.dostawca, 5) + core::pad_right(p.kod, 13), false, true))
                p.cena_d = liczba(*t, "CENA_D");
        }
        // The result is handed to REST_EK afterwards when it is not empty.
        const std::string promocja = catalogue::TOWAR_W_PROMOCJI(p.kod);
        auto& con = console::console();
        // The hot keys are saved and restored around the field, so F2 opens the shop prices only
        // while this price is being typed.
        auto stary = con.hot_keys();
        con.set_hot_key(key::F2, [&] { ceny_na_sklepach(p); });
        auto nowa = wpisz_liczbe(wiersz_ekranu, 57, p.cena_d, 8, 2, std::string("Zapisz / skoryguj cenę detaliczną, F2 - Ceny na sklepach"_mz),
                                 pierwszy);
        con.set_hot_keys(stary);
        if (!promocja.empty()) core::REST_EK(promocja);
        if (nowa) {
            // The work table is positioned on `rek` again before writing, so the write does not
            // depend on where the calls in between left it.
            poz().go(rek);
            ustaw_pole(poz(), "CENA_D", *nowa);
        }
    } else {
        auto nowa = wpisz_liczbe(wiersz_ekranu, 37, p.cena_z, 8, 2, std::string("Zapisz / skoryguj cenę zakupu"_mz), pierwszy);
        if (nowa) {
            poz().go(rek);
            ustaw_pole(poz(), "CENA_Z", *nowa);
        }
    }
    odblokuj();
}

// --- F9: the margin -----------------------------------------------------------------------

void Edytor::marza_edycja(int nr) {
    // Starts from the document's margin when one is set, otherwise from the row's current margin.
    const std::uint32_t rek = rekord(nr);
    if (!zablokuj(rek)) return;
    Pozycja p = czytaj(rek);
    const Decimal start = d_.marza.is_zero() ? marza(p) : d_.marza;
    const int wiersz_ekranu = kGora + (nr - 1) % (kDol - kGora + 1);
    auto m = wpisz_liczbe(wiersz_ekranu, 66, start, 7, 2, std::string("Zapisz / skoryguj marżę"_mz));
    if (m) {
        Decimal detal(0, 2);
        // The new retail price is derived from the purchase price, the chosen margin and the row's
        // VAT code, then stored rounded to 2 places.
        catalogue::CENA_DETALICZNA(p.cena_z, *m, detal, p.vat);
        poz().go(rek);
        ustaw_pole(poz(), "CENA_D", detal.rounded(2));
    }
    odblokuj();
}

// --- F4: a return of the current position -------------------------------------------------

void Edytor::zwrot(int nr) {
    // Appends a return of the current position as a new record with a negative quantity: 3
    // returned gives ILOSC −3.000.
    const Pozycja p = czytaj(rekord(nr));
    auto& s = console::console().screen();
    std::optional<Decimal> ile;
    {
        core::SavedArea pod = ramka(10, 15, 13, 64);
        s.put(11, 17, ALLTRIM(p.nazwa), kolor("W+/B"));
        s.put(12, 17, " ZWROT", kolor("GR+/B"));
        // A negative entry beeps and asks again. Esc/F10, or any zero or positive number, ends the
        // loop.
        for (;;) {
            ile = wpisz_liczbe(12, 30, Decimal(0, 3), 9, 3, std::string("Wpisz ilość zwróconą"_mz));
            if (!ile || !(*ile < Decimal(0, 3))) break;
            core::SOUND(1000, 1);
        }
        core::REST_EK(pod);
    }
    // A cancel or a zero quantity appends nothing.
    if (!ile || ile->is_zero()) return;
    xbase::Table& t = poz();
    t.go(rekord(nr));
    std::map<std::string, std::string> kopia;
    // The listed fields are copied before APPEND_B because the append moves the table onto the
    // new, empty record.
    for (const char* f : {"NAZWA", "RTOWAR", "RO", "CENA_Z", "CENA_D", "VAT", "DOSTAWCA", "VEDUV", "DATA", "DOWOD", "KOD",
                          "CZY_V", "PKWIU"})
        kopia[f] = pole(t, f);
    core::obszary().select(d_.dok.pozycje);
    if (!core::APPEND_B(kCzekaj)) return;
    for (const auto& [f, v] : kopia) ustaw_pole(t, f, v);
    ustaw_pole(t, "ILOSC", -*ile);
    // Correction documents stamp the new record with the workstation, as dopisz does.
    if (d_.dok.korekta) ustaw_pole(t, "STACJA", core::rs().XSTACJA);
    // The new record number is pushed onto the document, so it shows as the last row on the next
    // pass.
    d_.dok.rekordy.push_back(t.recno());
    odblokuj();
}

// --- F8: correction of a row ---------------------------------------------------------------

bool stawka_dobra(const std::string& v) {
    // A VAT code is accepted when, trimmed and upper-cased, it is "0", "ZW", one of the first
    // three rates of the table, or the fourth rate when the table's flag allows it.
    const auto& tab = core::rs().TAB_VATU;
    const std::string x = core::mz_upper(ALLTRIM(v));
    if (x == "0" || x == "ZW") return true;
    for (int i = 0; i < 3; ++i)
        if (x == ALLTRIM(tab.stawki[static_cast<std::size_t>(i)])) return true;
    return tab.flaga && x == ALLTRIM(tab.stawki[3]);
}

// The row being corrected is repainted in the highlight colour while its form is open.
void Edytor::korekta(int nr) {
    const std::uint32_t rek = rekord(nr);
    if (!zablokuj(rek)) return;
    const int w = kGora + (nr - 1) % (kDol - kGora + 1);
    auto& s = console::console().screen();
    s.put(w, 1, core::pad_right(wiersze_[static_cast<std::size_t>(nr - 1)], 78), kolor("W+/R"));
    // In press mode all six numbers of the pair are edited, but only the delivery record is locked
    // at first.
    if (d_.dok.prasa) {
        const std::uint32_t rz = d_.dok.rekordy[static_cast<std::size_t>((nr - 1) * 2 + 1)];
        Pozycja p = czytaj(rek), z = czytaj(rz);
        std::string nazwa = core::pad_right(p.nazwa, 25).substr(0, 25);
        std::int64_t pz = p.cena_z.in(2), pd = p.cena_d.in(2), pi = p.ilosc.in(0), zz = z.cena_z.in(2), zd = z.cena_d.in(2),
                     zi = z.ilosc.in(0);
        std::vector<console::Field> f{console::Field::character(w, 1, nazwa),
                                      console::Field::numeric(w, 27, pz, 2, "999.99"),
                                      console::Field::numeric(w, 34, pd, 2, "999.99"),
                                      console::Field::numeric(w, 41, pi, 0, "99999"),
                                      console::Field::numeric(w, 47, zz, 2, "999.99"),
                                      console::Field::numeric(w, 54, zd, 2, "999.99"),
                                      console::Field::numeric(w, 61, zi, 0, "99999")};
        core::SavedArea pod = core::PODPO(std::string("Możliwość skorygowania ceny zakupu pisma"_mz), true, true);
        podpowiedzi(f, {"", "Możliwość skorygowania ceny zakupu pisma"_mz, "Możliwość skorygowania ceny detalicznej pisma"_mz,
                        "Możliwość skorygowania ilości dostarczonego pisma"_mz,
                        "Możliwość skorygowania ceny zakupu dla zwrotu pisma"_mz,
                        "Możliwość skorygowania ceny detalicznej dla zwrotu pisma"_mz,
                        "Możliwość skorygowania ilości zwracanego pisma"_mz});
        auto r = console::read_form(f);
        core::REST_EK(pod);
        if (r.saved || (r.last_key != key::Esc && r.last_key != key::F10)) {
            // A zero return quantity clears the return prices, and a positive one is stored
            // negative: 5 becomes −5.
            if (zi == 0) zz = zd = 0;
            if (zi > 0) zi = -zi;
            const Pozycja np{p.kod, nazwa, p.vat, p.rodzaj, Decimal(pz, 2), Decimal(pd, 2), Decimal(pi, 0)};
            // The delivery record is rewritten only when a field differs; the name is compared on
            // its first 25 characters only.
            if (np.nazwa != core::pad_right(p.nazwa, 25).substr(0, 25) || np.cena_z != p.cena_z || np.cena_d != p.cena_d ||
                np.ilosc != p.ilosc) {
                poz().go(rek);
                ustaw_pole(poz(), "NAZWA", ALLTRIM(nazwa));
                ustaw_pole(poz(), "CENA_Z", np.cena_z);
                ustaw_pole(poz(), "CENA_D", np.cena_d);
                ustaw_pole(poz(), "ILOSC", np.ilosc);
            }
            if (Decimal(zz, 2) != z.cena_z || Decimal(zd, 2) != z.cena_d || Decimal(zi, 0) != z.ilosc) {
                // The delivery lock is released before the return record is locked, so only one
                // lock is held at a time. If the return record cannot be locked, its changes are
                // dropped.
                odblokuj();
                if (zablokuj(rz)) {
                    ustaw_pole(poz(), "CENA_Z", Decimal(zz, 2));
                    ustaw_pole(poz(), "CENA_D", Decimal(zd, 2));
                    ustaw_pole(poz(), "ILOSC", Decimal(zi, 0));
                }
            }
        }
        // Releases whichever lock is still held, and is a no-op path for a cancelled form.
        odblokuj();
        return;
    }
    Pozycja p = czytaj(rek);
    // A normal row edits the name's first 15 characters, the VAT code, the kind letter, the
    // quantity and the purchase price, plus the retail price for receipts.
    std::string nazwa = core::pad_right(p.nazwa, 15).substr(0, 15);
    std::string vat = core::pad_right(p.vat, 2);
    std::string rodzaj = core::pad_right(p.rodzaj, 1).substr(0, 1);
    std::int64_t il = p.ilosc.in(3), cz = p.cena_z.in(2), cd = p.cena_d.in(2);
    std::vector<console::Field> f{console::Field::character(w, 5, nazwa, "@!"), console::Field::character(w, 21, vat, "@!"),
                                  console::Field::character(w, 24, rodzaj), console::Field::numeric(w, 27, il, 3, "@K 99999.999"),
                                  console::Field::numeric(w, 37, cz, 2, "@K 99999.99")};
    // The checks capture the locals by reference and only run inside read_form below, while those
    // locals are alive.
    f[1].valid = [&] { return stawka_dobra(vat); };
    // The kind field accepts only T or O in either case. An empty kind, which towar() counts as
    // goods, cannot be confirmed here unchanged.
    f[2].valid = [&] { return rodzaj == "T" || rodzaj == "t" || rodzaj == "O" || rodzaj == "o"; };
    // The purchase price is skipped while the quantity is zero.
    f[4].when = [&] { return il != 0; };
    if (d_.dok.przychod) f.push_back(console::Field::numeric(w, 57, cd, 2, "@K 99999.99"));
    core::SavedArea pod = core::PODPO(std::string("Skoryguj lub potwierdź nazwę"_mz), true, true);
    // Outside receipts there is no retail field, so the sixth hint is ignored because podpowiedzi
    // stops at the field count.
    podpowiedzi(f, {"Skoryguj lub potwierdź nazwę"_mz, "Skoryguj lub potwierdź stawkę podatku VAT"_mz,
                    "Litera \"T\" oznacza towar, litera \"O\" oznacza opakowania", "Możliwość skorygowania ilości"_mz,
                    "Skoryguj lub potwierdź cenę zakupu netto"_mz, "Wpisz prawidłową cenę detaliczną ( brutto )"_mz});
    auto r = console::read_form(f);
    core::REST_EK(pod);
    if (r.saved || (r.last_key != key::Esc && r.last_key != key::F10)) {
        xbase::Table& t = poz();
        t.go(rek);
        // The first 15 characters typed replace the stored name's.
        std::string stara = core::pad_right(p.nazwa, 30);
        // Characters 16 to 30 of the stored name survive, so shortening the visible part never
        // cuts its tail.
        ustaw_pole(t, "NAZWA", core::pad_right(nazwa, 15) + stara.substr(15));
        ustaw_pole(t, "VAT", core::mz_upper(ALLTRIM(vat)));
        ustaw_pole(t, "RTOWAR", rodzaj);
        ustaw_pole(t, "ILOSC", Decimal(il, 3));
        ustaw_pole(t, "CENA_Z", Decimal(cz, 2));
        if (d_.dok.przychod) ustaw_pole(t, "CENA_D", Decimal(cd, 2));
    }
    odblokuj();
}

// --- F7: the barcode --------------------------------------------------------------------------

void Edytor::kod_kreskowy(int nr) {
    const std::uint32_t rek = rekord(nr);
    if (!zablokuj(rek)) return;
    std::string kod = core::pad_right(czytaj(rek).kod, 13);
    core::SavedArea pod = core::PODPO(std::string("Wpisz prawidłowy kod kreskowy towaru"_mz), true, true);
    std::vector<console::Field> f{console::Field::character(16, 23, kod)};
    // An empty code is allowed through the field check; a non-empty one must pass KOD_KRESKOWY
    // with its second argument set.
    f[0].valid = [&] { return ALLTRIM(kod).empty() || core::KOD_KRESKOWY(ALLTRIM(kod), true); };
    auto r = console::read_form(f);
    core::REST_EK(pod);
    if (r.saved || (r.last_key != key::Esc && r.last_key != key::F10)) {
        // The code is written only when it passes KOD_KRESKOWY in its plain form; otherwise the
        // stored code is left unchanged.
        if (core::KOD_KRESKOWY(ALLTRIM(kod))) {
            poz().go(rek);
            ustaw_pole(poz(), "KOD", ALLTRIM(kod));
        }
    }
    odblokuj();
}

// --- F2 inside the retail price: the prices on the other shops -------------------------

void Edytor::ceny_na_sklepach(const Pozycja& p) {
    auto& r = core::rs();
    // Internal codes cannot be matched across shops when the base was taken over from another
    // system.
    if (r.INNY_SKLEP && p.kod.size() < 6) {
        core::KOMUNIK({std::string("BAZY PRZEJĘTE Z SYSTEMU \"VEDUV\"!"_mz), std::string("BRAK MOŻLIWOŚCI PODGLĄDU CEN"_mz), std::string("DLA KODÓW ZAKŁADOWYCH."_mz)});
        return;
    }
    // One shop's card of this position. `sklep` points into rs().TAB_S, and `rekord` lets a later
    // change go straight back to the card without searching again.
    struct Cena {
        const core::SklepTab* sklep;
        std::uint32_t rekord;
        Decimal cena_z, cena_d, stan;
        std::string vat;
        bool zmieniona = false;
    };
    std::vector<Cena> ceny;
    // Opens a shop's MA<number> and KODY under the given aliases. When KODY fails, the card table
    // is closed again, so no half-open pair is left.
    auto otworz_sklep = [](const core::SklepTab& s, const char* karty, const char* kody) {
        core::OpcjeOtwarcia o;
        o.alias = karty;
        core::obszary().select(0);
        if (!core::OTWORZ_DBF(s.katalog + "MA" + s.numer, true, kCzekaj, o)) return false;
        o.alias = kody;
        core::obszary().select(0);
        if (!core::OTWORZ_DBF(s.katalog + "KODY", true, kCzekaj, o)) {
            core::obszary().select(karty);
            core::obszary().close();
            return false;
        }
        return true;
    };
    // Closes both aliases when open. It runs after every shop, so the same alias names are reused
    // for the next one.
    auto zamknij_sklep = [] {
        for (const char* a : {"MA_CEN", "KO_CEN"})
            if (core::obszary().select(a)) core::obszary().close();
    };
    // The card of the position on a shop (areas MA_CEN, KO_CEN).
    auto znajdz = [&](const core::SklepTab& s) {
        xbase::Table* k = core::obszary().table("MA_CEN");
        if (p.kod.size() < 6) {
            if (s.inny && !s.skomputeryzowany) return false;
            k->set_order("KO" + s.numer);
            return k->seek(core::klucz_numeru(p.kod), false, true);
        }
        xbase::Table* ko = core::obszary().table("KO_CEN");
        if (!ko->set_order("KOD_K") || !ko->seek(core::pad_right(p.kod, 13), false, true)) return false;
        k->set_order("KO" + s.numer);
        return k->seek(core::klucz_numeru(pole(*ko, "KOD_Z")), false, true);
    };
    {
        core::SavedArea pudlo = ramka(10, 30, 12, 49);
        console::console().screen().put(11, 32, "Sprawdzanie cen", kolor("W+/B"));
        console::console().refresh();
        for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
            // Only shops flagged in CZYNNE[2] are asked; a shop past the end of the flags is
            // skipped.
            if (i >= r.CZYNNE[2].size() || !r.CZYNNE[2][i]) continue;
            const core::SklepTab& s = r.TAB_S[i];
            if (!otworz_sklep(s, "MA_CEN", "KO_CEN")) continue;
            if (znajdz(s)) {
                xbase::Table* k = core::obszary().table("MA_CEN");
                // The stock column is ILOSCK2 minus DZISIAJ, taken as the card stands.
                ceny.push_back({&s, k->recno(), liczba(*k, "CENA_Z"), liczba(*k, "CENA_D"),
                                liczba(*k, "ILOSCK2") - liczba(*k, "DZISIAJ"), ALLTRIM(pole(*k, "VAT"))});
            }
            zamknij_sklep();
        }
        core::REST_EK(pudlo);
    }
    auto wiersz_ceny = [](const Cena& c) {
        Decimal m(0, 2);
        catalogue::USTAL_MARZE(c.cena_d, c.cena_z, m, c.vat, false);
        return core::pad_right(c.sklep->nazwa, 20).substr(0, 20) + kKreska + c.cena_z.str(9, 2) + kKreska +
               c.cena_d.str(9, 2) + (c.zmieniona ? "*" : " ") + kKreska + m.str(7, 2) + kKreska + c.stan.str(10, 3);
    };
    std::vector<std::string> w;
    for (const auto& c : ceny) w.push_back(wiersz_ceny(c));
    auto& s = console::console().screen();
    core::SavedArea pod = ramka(5, 10, 19, 73, "N/W");
    s.put(6, 12, std::string("VEDUV                CENA Z.   CENA D.   MARŻA    STAN"_mz), kolor("N/W"));
    core::SavedArea hint =
        core::PODPO(std::string("Enter:Zmiana ceny detalicznej na sklepie  :F10:Rezygnacja z przeglądu i powrót"_mz), true, true);
    console::ListChooserOptions lo;
    lo.colours = "N/W,W+/B";
    // Enter on a shop changes its retail price. Computerised shops, taken-over bases and the
    // receiving shop itself are refused with a message, and shops not allowed for the operator are
    // refused silently.
    lo.handler_fn = [&](int tryb, int nr, int wo) {
        if (tryb == console::chooser::NoItem) return int(console::chooser::Leave);
        if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
        if (k != key::Enter) return int(console::chooser::GoOn);
        Cena& c = ceny[static_cast<std::size_t>(nr - 1)];
        if (c.sklep->skomputeryzowany) {
            core::KOMUNIK({"TO JEST VEDUV SKOMPUTERYZOWANY !", std::string("BRAK MOŻLIWOŚCI ZMIANY CENY."_mz)});
            return int(console::chooser::GoOn);
        }
        if (r.INNY_SKLEP) {
            core::KOMUNIK({std::string("BAZY PRZEJĘTE Z SYSTEMU \"VEDUV\"!"_mz), std::string("BRAK MOŻLIWOŚCI ZMIANY CEN"_mz), "NA INNYCH SKLEPACH."});
            return int(console::chooser::GoOn);
        }
        if (core::mz_upper(ALLTRIM(c.sklep->skrot)) == core::mz_upper(ALLTRIM(d_.odbiorca))) {
            core::KOMUNIK({std::string("DLA TEGO SKLEPU ZMIEŃ CENĘ DETALICZNĄ"_mz), "NA REJESTROWANYM PRZYCHODZIE."});
            return int(console::chooser::GoOn);
        }
        // Another shop's prices only for a shop whose deliveries the operator may register.
        if (!core::DOBRY_SKLEP_OPERATORA(c.sklep->numer)) return int(console::chooser::GoOn);
        // The entry sits at row 7 + wo, the list's first row plus the handler's third argument,
        // over the retail column.
        auto nowa = wpisz_liczbe(7 + wo, 43, c.cena_d, 9, 2, std::string("Wpisz poprawną cenę detaliczną dla sklepu, F10 - Rezygnacja"_mz));
        // A cancel, a non-positive price or an unchanged price does nothing.
        if (!nowa || !(*nowa > Decimal(0, 2)) || *nowa == c.cena_d) return int(console::chooser::GoOn);
        if (!otworz_sklep(*c.sklep, "MA_CEN", "KO_CEN")) return int(console::chooser::GoOn);
        // The guard closes the shop's areas on every return below, the refusals included.
        struct Zamknij {
            std::function<void()> f;
            ~Zamknij() { f(); }
        } zamknij{zamknij_sklep};
        xbase::Table* karta = core::obszary().table("MA_CEN");
        karta->go(c.rekord);
        // A card whose K_1 is set is refused unless it was already changed from this window, so
        // one shop may be corrected more than once in a row.
        if (!ALLTRIM(pole(*karta, "K_1")).empty() && !c.zmieniona) {
            core::KOMUNIK({"TOWAR OCZEKUJE OBECNIE", std::string("NA TRANSMISJĘ DO KAS !"_mz), std::string("BRAK MOŻLIWOŚCI ZMIANY CENY."_mz)});
            return int(console::chooser::GoOn);
        }
        core::obszary().select("MA_CEN");
        if (!core::CHRON_REK(kCzekaj)) return int(console::chooser::GoOn);
        ustaw_pole(*karta, "CENA_D", *nowa);
        // After the new price is written, every empty flag K_1 to K_10 is set to "3"; flags
        // already set are kept.
        for (int i = 1; i <= 10; ++i) {
            const std::string f = "K_" + std::to_string(i);
            if (ALLTRIM(pole(*karta, f)).empty()) ustaw_pole(*karta, f, "3");
        }
        core::ODBLOK("MA_CEN");
        // Shops of this system also get the price in the shop's column of the common MA, for
        // example "CENA_D" + "2", found by the card's KOD.
        if (!c.sklep->inny) {
            // the shop's price column of the common base
            core::OpcjeOtwarcia o;
            o.alias = "MA_WSP";
            core::obszary().select(0);
            if (core::OTWORZ_DBF("MA", true, kCzekaj, o)) {
                xbase::Table* m = core::obszary().table("MA_WSP");
                m->set_order("KOD");
                if (m->seek(core::klucz_numeru(pole(*karta, "KOD")), false, true) && core::CHRON_REK(kCzekaj)) {
                    ustaw_pole(*m, "CENA_D" + c.sklep->numer, *nowa);
                    core::ODBLOK("MA_WSP");
                }
                core::obszary().close();
            }
        }
        // The cached entry is updated and its row redrawn with a "*", which also lifts the K_1
        // refusal for it.
        c.cena_d = *nowa;
        c.zmieniona = true;
        w[static_cast<std::size_t>(nr - 1)] = wiersz_ceny(c);
        return int(console::chooser::GoOn);
    };
    console::list_chooser({7, 11, 18, 72}, w, lo);
    core::REST_EK(hint);
    core::REST_EK(pod);
}

// --- F5: a position from a card ------------------------------------------------------------

// A new position of the document at the end of the work table.
bool Edytor::dopisz(const Pozycja& p, const std::string& pkwiu) {
    // Appends one record stamped with the document's date, number, supplier (the exchange code
    // when set) and receiver. RO is "+" for receipts and "-" otherwise. If APPEND_B fails, nothing
    // is appended and false is returned.
    xbase::Table& t = poz();
    core::obszary().select(d_.dok.pozycje);
    if (!core::APPEND_B(kCzekaj)) return false;
    ustaw_pole(t, "DATA", d_.dok.data);
    ustaw_pole(t, "DOWOD", d_.dok.numer);
    ustaw_pole(t, "DOSTAWCA", d_.dok.wymiana.empty() ? d_.dok.dostawca : d_.dok.wymiana);
    ustaw_pole(t, "VEDUV", d_.odbiorca);
    ustaw_pole(t, "KOD", p.kod);
    ustaw_pole(t, "NAZWA", p.nazwa);
    ustaw_pole(t, "RTOWAR", p.rodzaj);
    ustaw_pole(t, "CENA_Z", p.cena_z);
    ustaw_pole(t, "CENA_D", p.cena_d);
    ustaw_pole(t, "ILOSC", p.ilosc);
    ustaw_pole(t, "RO", d_.dok.przychod ? "+" : "-");
    ustaw_pole(t, "VAT", p.vat);
    ustaw_pole(t, "CZY_V", d_.dok.rodzaj);
    ustaw_pole(t, "PKWIU", pkwiu);
    if (d_.dok.korekta) ustaw_pole(t, "STACJA", core::rs().XSTACJA);
    // The record number is pushed so the position becomes the document's last row.
    d_.dok.rekordy.push_back(t.recno());
    odblokuj();
    return true;
}

// Picks a card, asks for the quantities and prices, and appends one position, or a delivery/return
// pair in press mode. It returns false on cancel, on a failed card choice or when the entries are
// incomplete.
bool Edytor::dodaj() {
    catalogue::DokumentWyboru wybor;
    wybor.dostawca = d_.dok.dostawca;
    wybor.data = d_.dok.data;
    if (!catalogue::PRZEG_KARTOTEK(wybor)) return false;
    xbase::Table* b = core::obszary().table("MA");
    if (!b || b->eof()) return false;
    Pozycja p;
    p.kod = ALLTRIM(pole(*b, "KOD_KASA"));
    // The cash barcode is preferred, and the internal code is used when there is none.
    if (p.kod.empty()) p.kod = ALLTRIM(pole(*b, "KOD"));
    p.nazwa = pole(*b, "NAZWA");
    p.rodzaj = ALLTRIM(pole(*b, "RODZAJT"));
    if (p.rodzaj.empty()) p.rodzaj = "T";
    const std::string pole_vat = core::U_TAB_VATU(d_.dok.data).pole;
    // The VAT column is the one U_TAB_VATU names for the document date, falling back to VAT when
    // the base lacks that field or holds an empty value there.
    p.vat = ALLTRIM(pole(*b, b->field_index(pole_vat) >= 0 ? pole_vat : std::string("VAT")));
    if (p.vat.empty()) p.vat = ALLTRIM(pole(*b, "VAT"));
    const std::string pkwiu = pole(*b, "PKWIU");
    const Decimal cena_z = liczba(*b, "CENA_Z");
    Decimal cena_d = cena_sklepu();
    // The shop's own retail price comes first; the base's general CENA_D is used when that is
    // zero.
    if (cena_d.is_zero()) cena_d = liczba(*b, "CENA_D");
    auto& s = console::console().screen();
    const auto k = kolor("W+/B");
    std::string promocja = d_.dok.przychod ? catalogue::TOWAR_W_PROMOCJI(p.kod) : std::string();
    // Restores the promotion display on every return path of this method.
    struct Promocja {
        std::string& p;
        ~Promocja() {
            if (!p.empty()) core::REST_EK(p);
        }
    } promocja_zdejmij{promocja};
    if (!d_.dok.prasa) {
        std::int64_t il = 0, cz = cena_z.in(2), cd = cena_d.in(2);
        core::SavedArea pod = ramka(9, 20, d_.dok.przychod ? 14 : 13, 59);
        s.put(10, 22, towar(p.rodzaj) ? "TOWAR" : "OPAKOW.", kolor("GR+/B"));
        s.put(10, 30, ALLTRIM(p.nazwa), k);
        s.put(11, 22, "\xB3" + std::string(" ILOŚĆ"_mz), k);
        s.put(12, 22, "\xB3 CENA ZAKUPU NETTO", k);
        std::vector<console::Field> f{console::Field::numeric(11, 44, il, 3, "99999.999"),
                                      console::Field::numeric(12, 44, cz, 2, "99999.99")};
        if (d_.dok.przychod) {
            s.put(13, 22, "\xB3 CENA DETAL.BRUTTO", k);
            f.push_back(console::Field::numeric(13, 44, cd, 2, "99999.99"));
        }
        core::SavedArea hint = core::PODPO(std::string("Wpisz ilość"_mz), true, true);
        podpowiedzi(f, {"Wpisz ilość"_mz, "Wpisz cenę zakupu netto"_mz, "Wpisz cenę detaliczną brutto"_mz});
        auto r = console::read_form(f);
        core::REST_EK(hint);
        core::REST_EK(pod);
        if (!r.saved && (r.last_key == key::Esc || r.last_key == key::F10)) return false;
        // Outside receipts the retail field is not shown, so the card's retail price is used.
        if (!d_.dok.przychod) cd = cena_d.in(2);
        // A zero quantity, a zero purchase price, or a zero retail price on a receipt beeps and
        // adds nothing.
        if (il == 0 || cz == 0 || (d_.dok.przychod && cd == 0)) {
            core::SOUND(1000, 1);
            return false;
        }
        p.ilosc = Decimal(il, 3);
        p.cena_z = Decimal(cz, 2);
        p.cena_d = Decimal(cd, 2);
        return dopisz(p, pkwiu);
    }
    // Press mode: the delivery and the return of unsold copies.
    std::int64_t il = 0, cz = cena_z.in(2), cd = cena_d.in(2), zi = 0, zz = cena_z.in(2), zd = cena_d.in(2);
    core::SavedArea pod = ramka(8, 18, 17, 61);
    s.put(9, 20, std::string("PRZYCHÓD "_mz) + ALLTRIM(p.nazwa).substr(0, 30), kolor("GR+/B"));
    s.put(13, 20, "ZWROT PISMA", kolor("GR+/B"));
    std::vector<console::Field> f{console::Field::numeric(10, 44, il, 0, "99999"), console::Field::numeric(11, 44, cz, 2, "999.99"),
                                  console::Field::numeric(12, 44, cd, 2, "999.99"), console::Field::numeric(14, 44, zi, 0, "99999"),
                                  console::Field::numeric(15, 44, zz, 2, "999.99"), console::Field::numeric(16, 44, zd, 2, "999.99")};
    core::SavedArea hint = core::PODPO(std::string("Wpisz ilość dostarczonej pozycji"_mz), true, true);
    podpowiedzi(f, {"Wpisz ilość dostarczonej pozycji"_mz, "Wpisz cenę zakupu tej pozycji przychodu ( dostawy )"_mz,
                    "Wpisz cenę dataliczną tej pozycji przychodu ( dostawy )"_mz,
                    "Zarejestruj ilość zwróconych pozycji"_mz,
                    "Jeśli występuje zwrot to wpisz cenę zakupu tej pozycji"_mz,
                    "Jeśli występuje zwrot to wpisz cenę detaliczną tej pozycji"_mz});
    auto r = console::read_form(f);
    core::REST_EK(hint);
    core::REST_EK(pod);
    if (!r.saved && (r.last_key == key::Esc || r.last_key == key::F10)) return false;
    // A half left at zero quantity gets zero prices. At least one complete half is needed:
    // quantity 0 with return 4 at 2.50 and 3.00 still passes.
    if (il == 0) cz = cd = 0;
    if (zi == 0) zz = zd = 0;
    const bool dostawa = il != 0 && cz != 0 && cd != 0, zwrot = zi != 0 && zz != 0 && zd != 0;
    if (!dostawa && !zwrot) {
        core::SOUND(1000, 1);
        return false;
    }
    // A return is stored as a negative quantity, as in zwrot.
    if (zi > 0) zi = -zi;
    Pozycja z = p;
    p.ilosc = Decimal(il, 0);
    p.cena_z = Decimal(cz, 2);
    p.cena_d = Decimal(cd, 2);
    z.ilosc = Decimal(zi, 0);
    z.cena_z = Decimal(zz, 2);
    z.cena_d = Decimal(zd, 2);
    // Both records are appended even when one half is all zeros, which keeps rekordy in
    // delivery/return pairs.
    return dopisz(p, pkwiu) && dopisz(z, pkwiu);
}

// --- F2 (and F10/Esc of a correction or a new document): registration and follow-ups -----

void Edytor::do_odbiorcy(const std::vector<Pozycja>& lista) {
    // Sends the written positions to a receiver that is not one of the shops. Zero-quantity
    // positions are skipped, and nothing is sent when none remain.
    const core::SklepTab* nadawca = sklep_o_skrocie(d_.odbiorca);
    DowodWydania w;
    w.skrot_sklepu = nadawca ? nadawca->skrot : d_.odbiorca;
    w.data = d_.dok.data;
    w.numer = d_.dok.numer;
    w.rodzaj = d_.dok.rodzaj;
    w.odbiorca = d_.dok.wymiana;
    for (const auto& p : lista) {
        if (p.ilosc.is_zero()) continue;
        PozycjaWydania x;
        x.kod = p.kod;
        x.nazwa = p.nazwa;
        x.rodzaj = towar(p.rodzaj) ? "T" : "O";
        x.cena_z = p.cena_z;
        x.cena_d = p.cena_d;
        // The quantity travels as trimmed text with 3 decimals, for example "12.500".
        x.ilosc = ALLTRIM(p.ilosc.str(12, 3));
        x.vat = p.vat;
        w.pozycje.push_back(std::move(x));
    }
    if (!w.pozycje.empty()) DOWODY_DLA_ODBIORCY(w);
}

// Step 4: the issue taken in as a receipt of the receiving shop.
void Edytor::przyjecie(const core::SklepTab& odbiorca, const std::vector<Pozycja>& lista) {
    // Turns the written issue into a receipt on the receiving shop. It needs the sending shop
    // among the suppliers and a 'T' from the operator, and it switches the running shop until it
    // returns.
    auto& r = core::rs();
    const core::SklepTab* nadawca = sklep_o_skrocie(d_.odbiorca);
    if (!nadawca) return;
    const std::string skrot_nadawcy = core::mz_upper(ALLTRIM(nadawca->skrot));
    // The sending shop must be a supplier (its short code the exchange code).
    std::string dostawca;
    if (xbase::Table* ds = core::obszary().table("DOSTAWCA")) {
        for (ds->go_top(); !ds->eof(); ds->skip())
            if (!ds->deleted() && core::mz_upper(ALLTRIM(pole(*ds, "SKROT_2"))) == skrot_nadawcy) {
                dostawca = ALLTRIM(pole(*ds, "SKROT"));
                break;
            }
    }
    if (dostawca.empty()) return;
    // Only what the sending shop wrote is taken in.
    std::vector<std::size_t> wydane;
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (!lista[i].ilosc.is_zero()) wydane.push_back(i);
    if (wydane.empty()) return;
    {
        core::SavedArea pod = ramka(10, 14, 12, 65, "W+/R");
        console::console().screen().put(11, 16, std::string("WYKONAĆ PRZYJĘCIE NA SKLEPIE NR "_mz) + odbiorca.numer + " [T/N]",
                                        kolor("W+/R"));
        // Only 'T' goes on; 'N', Esc and F10 stop.
        const int k = klawisz({'T', 'N', key::Esc, key::F10});
        core::REST_EK(pod);
        if (k != 'T') return;
    }
    const std::string sklep_przed = nadawca->numer;
    const std::string nazwa_przed = r.VEDUV;
    struct Powrot {
        std::string numer, nazwa, wymiana;
        ~Powrot() {
            core::ZMIENNE(numer);
            core::rs().VEDUV = nazwa;
            OTWORZ_SKLEP_DOWODU(wymiana, false);
        }
    } powrot{sklep_przed, nazwa_przed, d_.dok.wymiana};
    if (!core::ZMIENNE(odbiorca.numer)) return;
    r.VEDUV = odbiorca.nazwa;
    if (!OTWORZ_SKLEP_DOWODU(skrot_nadawcy, true)) return;
    // The positions become a receipt from the sending shop, with the quantities of the list.
    xbase::Table& t = poz();
    // The copy shares the work-table records but lists only the rows rewritten below.
    Dokument dp = d_.dok;
    dp.rekordy.clear();
    for (std::size_t i : wydane) {
        // A row whose lock fails is left out of the receipt.
        if (!zablokuj(d_.dok.rekordy[i])) continue;
        ustaw_pole(t, "RO", "+");
        ustaw_pole(t, "DOSTAWCA", skrot_nadawcy);
        ustaw_pole(t, "VEDUV", odbiorca.skrot);
        // The quantity written is the one snapshotted before registration, since the registration
        // zeroes it in the work table.
        ustaw_pole(t, "ILOSC", lista[i].ilosc);
        odblokuj();
        dp.rekordy.push_back(d_.dok.rekordy[i]);
    }
    if (dp.rekordy.empty()) return;
    dp.przychod = true;
    dp.korekta = false;
    dp.dostawca = dostawca;
    dp.wymiana = skrot_nadawcy;
    Rejestracja w;
    REJESTRACJA(dp, w);
}

// Registers the document and starts the follow-ups. The list is snapshotted first because
// REJESTRACJA changes the work table.
void Edytor::zapis_i_dalej(bool klawisz_konca) {
    std::vector<Pozycja> lista;
    for (std::uint32_t rek : d_.dok.rekordy) lista.push_back(czytaj(rek));
    d_.dok.z_faktury = d_.lacze.aktywne();
    Rejestracja w;
    if (!REJESTRACJA(d_.dok, w)) return;
    rejestrowany_ = true;
    // The follow-ups carry what was written: the registration zeroes a written
    // position's quantity in the work table; one it left out (its locks not
    // had, no card) keeps it and goes nowhere else.
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (!czytaj(d_.dok.rekordy[i]).ilosc.is_zero()) lista[i].ilosc = Decimal(0, 3);
    // F2 always runs the follow-ups. F10/Esc runs them only for a new document, although a
    // corrected one is still registered.
    const bool dalej = !klawisz_konca || d_.dok.nowy;
    const core::SklepTab* sklep_kontrahenta = sklep_o_skrocie(d_.dok.wymiana);
    // An issue to a partner that is not a shop goes out as an issue document whether or not
    // `dalej` is set.
    if (!d_.dok.przychod && !ALLTRIM(d_.dok.wymiana).empty() && !sklep_kontrahenta) do_odbiorcy(lista);
    if (d_.dok.przychod && dalej) {
        // The option's callback takes precedence over the invoice link's own purchase register.
        if (o_.rejestr_zakupow) o_.rejestr_zakupow(d_, w);
        else if (d_.lacze.aktywne()) REJESTRUJ_ZAKUP(d_.lacze, d_.dok, w);
    }
    // An issue, other than a correction, to another shop becomes a receipt on that shop.
    if (!d_.dok.przychod && !d_.dok.korekta && dalej && sklep_kontrahenta) przyjecie(*sklep_kontrahenta, lista);
}

bool Edytor::uruchom() {
    // The whole screen is saved and restored on both exits.
    core::SavedArea cale = core::SAVE_EK(0, 0, 24, 79);
    auto& s = console::console().screen();
    // PRASA/PRASB exchanges disable F4 returns even when not in press mode.
    const bool prasowy = d_.dok.wymiana == "PRASA" || d_.dok.wymiana == "PRASB";
    int start = 1;
    // When a first position is required, the add form opens at once; a cancel leaves without
    // registering and returns false.
    if (o_.pierwsza_pozycja) {
        sumy();
        odswiez_wiersze();
        rysuj_okno();
        core::PODPO(o_.podpowiedz);
        if (!dodaj()) {
            core::REST_EK(cale);
            return false;
        }
        start = static_cast<int>(wiersze_count());
    }
    for (bool dalej = true; dalej;) {
        sumy();
        odswiez_wiersze();
        rysuj_okno();
        core::PODPO(o_.podpowiedz);
        int akcja = 0, nr_akcji = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // The remembered row is clamped into the list, so a row deleted elsewhere or a ++start
        // past the end stays valid; an empty list starts at 1.
        lo.start = std::clamp(start, 1, std::max(1, static_cast<int>(wiersze_.size())));
        lo.handler_fn = [&](int tryb, int nr, int) {
            const int k = console::console().last_key();
            // On an empty list only F2, F10, Esc and F5 leave the chooser.
            if (tryb == console::chooser::NoItem) {
                if (k == key::F2 || k == key::F10 || k == key::Esc || k == key::F5) {
                    akcja = k;
                    return int(console::chooser::Leave);
                }
                return int(console::chooser::GoOn);
            }
            s.put(16, 23, core::pad_right(czytaj(rekord(nr)).kod, 13), kolor("W+/B"));
            // The first call with price changes opens their window by itself, once per session.
            if (!zmiany_pokazane_ && !d_.zmiany.empty()) {
                zmiany_pokazane_ = true;
                okno_zmian(true);
            }
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            const bool przychod = d_.dok.przychod, prasa = d_.dok.prasa;
            // A digit, point or comma starts a price entry with that character, except in press
            // mode.
            const bool cyfra = (k >= '0' && k <= '9') || k == '.' || k == ',';
            bool bierze = false;
            switch (k) {
                case key::F2: case key::F10: case key::Esc: case key::F5: case key::F8: case key::Enter: bierze = true; break;
                case key::F6: bierze = !d_.zmiany.empty(); break;
                case key::F3: case key::F7: case key::F9: bierze = przychod && !prasa; break;
                case key::F4: bierze = przychod && !prasa && !prasowy; break;
                default: bierze = cyfra && !prasa; break;
            }
            if (!bierze) return int(console::chooser::GoOn);
            akcja = k;
            nr_akcji = nr;
            return int(console::chooser::Leave);
        };
        console::list_chooser({kGora, 1, kDol, 78}, wiersze_, lo);
        // Cancelling the chooser keeps the previous row; an action remembers its row.
        start = nr_akcji ? nr_akcji : start;
        switch (akcja) {
            case 0: break;
            case key::F2: zapis_i_dalej(false); dalej = false; break;
            case key::F10: case key::Esc:
                if (d_.dok.korekta || d_.dok.nowy) zapis_i_dalej(true);
                dalej = false;
                break;
            case key::F6: okno_zmian(false); break;
            case key::F3: auto_detal(); break;
            // After a margin or price edit the next row is highlighted on the next pass.
            case key::F9: marza_edycja(nr_akcji); ++start; break;
            case key::F4: zwrot(nr_akcji); break;
            case key::F5:
                if (dodaj()) start = static_cast<int>(wiersze_count());
                break;
            case key::F7: kod_kreskowy(nr_akcji); break;
            case key::F8: korekta(nr_akcji); break;
            default:
                // Reached by Enter and by the digit keys: Enter passes 0, and a digit is passed on
                // so it starts the field.
                cena(nr_akcji, akcja == key::Enter ? 0 : akcja);
                ++start;
                break;
        }
    }
    core::REST_EK(cale);
    // True only when REJESTRACJA succeeded during this session.
    return rejestrowany_;
}

}  // namespace

// Runs one editing session over the document and returns whether it was registered.
bool EDYTOR_POZYCJI(DokumentEdytora& d, const OpcjeEdytora& o) {
    Edytor e(d, o);
    return e.uruchom();
}

}  // namespace torva::purchasing
