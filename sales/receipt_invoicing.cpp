/*
 * Builds the selection of receipts for an invoice. FAKTUROWANIE opens ZWROTY if needed and runs
 * Fakturowanie::U_PARAGON_PETLA, which asks for a first receipt through U_PARAGON and then loops
 * over a list of the chosen lines. U_PARAGON reads a receipt's lines from HISTORIA with
 * linie_paragonu and passes them to dodaj, which appends Wybrana lines to linie_ and a Wybrany
 * entry to paragony_. After every change przelicz rebuilds the run state's REKORDY, DBF, RAZEM and
 * XRABAT from linie_, and the list is drawn from DBF. F2 and F3 call whatever ustaw_faktury
 * installed.
 */
#include "sales/receipt_invoicing.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/unavailable.h"
#include "sales/goods_lookup.h"
#include "sales/receipt_lists.h"
#include "sales/receipt_returns.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// The function-local static holds the callbacks from ustaw_faktury. Until then both std::function
// members are empty, which is why F2 and F3 test them before calling.
Faktury& faktury() {
    static Faktury f;
    return f;
}

// The places of the layout.
constexpr int kLinieGora = 5, kLinieDol = 10, kLinieLewa = 6, kLiniePrawa = 73;
// Rows 16 to 19 give the receipts box four rows.
constexpr int kParagonyGora = 16, kParagonyDol = 19;
constexpr int kKolData = 3, kKolNumer = 18, kKolKasa = 28, kKolWartosc = 33;
// Column of the BRUTTO, -RABAT and RAZEM figures that maluj writes on rows 15, 16 and 18.
constexpr int kSumyKol = 62;

void pisz(int w, int k, std::string_view t, std::string_view kolor = "W+/B") {
    console::console().screen().put(w, k, std::string(t), console::parse_colour(kolor));
}

// One chosen line: what the display line is made of.
struct Wybrana {
    // The HISTORIA record number. przelicz copies it into REKORDY, U_PARAGON compares against it
    // to refuse duplicates, and NA_PARAGONIE goes back to it.
    std::uint32_t rekord = 0;
    std::string paragon, kod, skrot;
    // Quantities carry 3 decimals and money carries 2; wiersz prints them at those scales.
    Decimal ilosc{0, 3}, ilosc_zw{0, 3}, bez_rabatu{0, 2}, rabat{0, 2};
    // Toggled by F8. An excluded line stays in REKORDY and DBF (marked "*") but adds nothing to
    // RAZEM or XRABAT.
    bool wylaczona = false;

    // The quantity still to invoice is the quantity sold minus the quantity returned through
    // NA_PARAGONIE.
    Decimal pozostalo() const { return ilosc - ilosc_zw; }
    // Example: 2.500 remaining at 4.00 gives 10.00.
    Decimal wartosc() const { return (pozostalo() * bez_rabatu).rounded(2); }
    // The discount is shared in proportion to the remaining quantity. For example, rabat 3.00 on 3
    // sold with 1 returned gives 2 * 3.00 / 3 = 2.00. A zero quantity yields 0.00 and skips the
    // division.
    Decimal rabat_czesci() const {
        return ilosc.is_zero() ? Decimal(0, 2) : Decimal::divide(pozostalo() * rabat, ilosc, 2);
    }
    // The code whole (a barcode has 13 digits), the name in the 11 after it.
    std::string wiersz() const {
        // The receipt number is padded to 4 and followed by "*" when the line is excluded. The
        // code and the name are cut to their widths so the columns line up with the header that
        // MALUJ_FAKTUROWANIE paints.
        return pad_left(ALLTRIM(paragon), 4) + (wylaczona ? "*" : " ") + " " + pad_right(ALLTRIM(kod), 13).substr(0, 13) +
               " " + pad_right(skrot, 11).substr(0, 11) + " " + pozostalo().str(10, 3) + " " + bez_rabatu.str(10, 2) +
               " " + wartosc().str(10, 2) + rabat_czesci().str(9, 2);
    }
};

// One chosen receipt as its box shows it.
struct Wybrany {
    // numer is the number as the operator typed it, and kasa has already passed through
    // kasa_pokaz.
    std::string data, numer, kasa;
    Decimal wartosc{0, 2};
};

class Fakturowanie {
public:
    // Entry point: returns when the first receipt is cancelled or the operator presses Esc or F10
    // in the list.
    void U_PARAGON_PETLA();

private:
    bool U_PARAGON();
    bool dodaj(const std::vector<LiniaParagonu>& linie, long numer, const std::string& data);
    bool pkwiu(const std::string& kod);
    void NA_PARAGONIE(std::size_t i);
    void przelicz();
    void maluj();
    void maluj_paragony(int wiersz_wpisu);

    // Starts at today and persists across U_PARAGON calls, so each added receipt is asked on the
    // last date used.
    sys::Date data_ = sys::today();
    std::vector<Wybrana> linie_;
    std::vector<Wybrany> paragony_;
    // 1-based list cursor, kept so the list reopens on the same line.
    int kursor_ = 1;
};

// The run state's selection from the chosen lines.
void Fakturowanie::przelicz() {
    auto& r = core::rs();
    r.REKORDY.clear();
    r.DBF.clear();
    r.RAZEM = Decimal(0, 2);
    r.XRABAT = Decimal(0, 2);
    // REKORDY and DBF are rebuilt from scratch in linie_ order, so index i in the list, in linie_
    // and in both run-state vectors refers to the same line.
    for (const Wybrana& w : linie_) {
        r.REKORDY.push_back(w.rekord);
        r.DBF.push_back(w.wiersz());
        // Excluded lines are still listed but skip the totals.
        if (w.wylaczona) continue;
        r.RAZEM += w.wartosc();
        r.XRABAT += w.rabat_czesci();
    }
}

void Fakturowanie::maluj_paragony(int wiersz_wpisu) {
    // Four rows, less one when a row is reserved for input. Example: 4 receipts with an input row
    // gives 3 places, od = 1, and the last three are shown.
    const int miejsc = kParagonyDol - kParagonyGora + 1 - (wiersz_wpisu ? 1 : 0);
    const std::size_t od = paragony_.size() > static_cast<std::size_t>(miejsc) ? paragony_.size() - miejsc : 0;
    // Clears all four rows before redrawing, so a shorter list leaves no leftovers.
    for (int w = kParagonyGora; w <= kParagonyDol; ++w) pisz(w, 3, std::string(42, ' '));
    int w = kParagonyGora;
    for (std::size_t i = od; i < paragony_.size(); ++i, ++w) {
        const Wybrany& p = paragony_[i];
        pisz(w, kKolData, data_pokaz(p.data));
        pisz(w, kKolNumer, pad_left(p.numer, 7));
        pisz(w, kKolKasa, pad_left(p.kasa, 2));
        pisz(w, kKolWartosc, p.wartosc.str(10, 2));
    }
}

void Fakturowanie::maluj() {
    const auto& r = core::rs();
    // 0 means no input row is reserved, so up to four receipts show.
    maluj_paragony(0);
    pisz(15, kSumyKol, r.RAZEM.str(12, 2));
    pisz(16, kSumyKol, r.XRABAT.str(12, 2));
    // The payable total is gross minus the summed discount shares.
    pisz(18, kSumyKol, (r.RAZEM - r.XRABAT).str(12, 2));
}

// The PKWiU/CN code of an exempt card that has none: false when the
// operator gave less than 4 characters (the line is left out).
bool Fakturowanie::pkwiu(const std::string& kod) {
    // Returns true (keep the line) when the goods card or KODY is not open or the code is not
    // found. Only a found card can stop a line.
    xbase::Table* ma = core::obszary().table(core::rs().KARTOTEKA);
    if (!ma || !core::obszary().table("KODY") || !SZUKAJ_W_MA(kod)) return true;
    // The question is asked only for a card with VAT "ZW" and an empty PKWIU field.
    if (ALLTRIM(core::pole(*ma, "VAT")) != "ZW" || !ALLTRIM(core::pole(*ma, "PKWIU")).empty()) return true;
    // The whole screen is saved and then restored right after the form, before any check can
    // return.
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::RAMKA(7, 14, 11, 65, ro);
    pisz(8, 16, pad_right(ALLTRIM(core::pole(*ma, "NAZWA")), 40), "W+/R");
    pisz(9, 16, "PKWiU / CN  ", "W+/R");
    core::PODPO("Jeśli nie zarejestrujesz PKWiU/CN, pozycja zostanie pominięta"_mz);
    // An 18-character buffer that the field edits in place; "@!" uppercases the input.
    std::string kodp(18, ' ');
    std::vector<console::Field> f{console::Field::character(9, 28, kodp, "@!")};
    const bool ok = console::read_form(f).saved;
    core::REST_EK(e);
    // Escape or fewer than 4 non-blank characters returns false, and dodaj then skips the line.
    if (!ok || ALLTRIM(kodp).size() < 4) return false;
    core::obszary().select(core::rs().KARTOTEKA);
    // The card record is written only under the CHRON_REK(5) lock. If locking fails, false is
    // returned and the line is skipped as well.
    if (!core::CHRON_REK(5)) return false;
    ma->set_text(ma->field_or_throw("PKWIU"), ALLTRIM(kodp));
    core::ODBLOK(core::rs().KARTOTEKA);
    return true;
}

// The lines of one receipt into the selection.
bool Fakturowanie::dodaj(const std::vector<LiniaParagonu>& linie, long numer, const std::string& data) {
    auto& r = core::rs();
    auto& wa = core::obszary();
    // The same table whose record numbers fill Wybrana::rekord and REKORDY.
    xbase::Table& h = *wa.table("HISTORIA");
    xbase::Table* ma = wa.table(r.KARTOTEKA);
    // The vector is never empty here: U_PARAGON loops on an empty read, and its report filter
    // keeps at least the chosen fiscal number's lines.
    const LiniaParagonu& p = linie.front();
    // Blank-padded defaults. The last line carrying a non-blank invoice number supplies both the
    // number and its date.
    std::string numer_fa(10, ' '), data_fa(8, ' ');
    Decimal razem(0, 2);
    // Each line is taken by copy so bez_rabatu can be updated for this selection without touching
    // the caller's vector.
    for (LiniaParagonu l : linie) {
        // The receipt total adds every line, including zero-quantity lines that are not chosen.
        razem += l.wartosc;
        if (!ALLTRIM(l.numer_fa).empty()) {
            numer_fa = pad_right(l.numer_fa, 10);
            data_fa = pad_right(l.data_fa, 8);
        }
        if (l.ilosc.is_zero()) continue;
        // When BEZ_RABATU is zero but a price exists, the price is written into the history record
        // under lock. If the lock fails, the local value stays zero, and the fallback when
        // building the Wybrana still uses cena.
        if (l.bez_rabatu.is_zero() && !l.cena.is_zero()) {
            h.go(l.rekord);
            wa.select("HISTORIA");
            if (core::CHRON_REK(5)) {
                l.cena.to_field(h, h.field_or_throw("BEZ_RABATU"));
                core::ODBLOK("HISTORIA");
                l.bez_rabatu = l.cena;
            }
        }
        // The PKWiU question applies only to receipts whose date string compares greater than the
        // literal.
        if (data > "20021231" && !pkwiu(l.kod)) continue;
        Wybrana w;
        w.rekord = l.rekord;
        w.paragon = l.paragon;
        w.kod = l.kod;
        // The short name falls back to NAZWA when SKROT is blank, and is empty when the card is
        // not found.
        w.skrot = ma && wa.table("KODY") && SZUKAJ_W_MA(l.kod)
                      ? ALLTRIM(!ALLTRIM(core::pole(*ma, "SKROT")).empty() ? core::pole(*ma, "SKROT") : core::pole(*ma, "NAZWA"))
                      : std::string();
        w.ilosc = l.ilosc;
        w.ilosc_zw = l.ilosc_zw;
        w.bez_rabatu = l.bez_rabatu.is_zero() ? l.cena : l.bez_rabatu;
        w.rabat = l.rabat;
        linie_.push_back(w);
    }
    // A receipt number above 9999 stands whole in place of both numbers.
    const std::string fisk = numer > 9999 ? std::to_string(numer) : ALLTRIM(p.fiskalny);
    const std::string par = numer > 9999 ? std::to_string(numer) : ALLTRIM(p.paragon);
    // A colon-separated entry: fiscal number with the receipt number in brackets, then date,
    // register, invoice number and invoice date. Example: fiskalny "57", paragon " 123" gives ":57
    // (123):" followed by the rest.
    r.PARAGONY.push_back(":" + fisk + " (" + par + "):" + data + ":" + p.kasa + ":" + numer_fa + ":" + data_fa);
    // Holds only the last added receipt's total, not a running sum.
    r.RAZEM_PARAGON = razem;
    // kasa_pokaz turns the stored "0" into "10" for display.
    paragony_.push_back({data, std::to_string(numer), kasa_pokaz(p.kasa), razem});
    przelicz();
    return true;
}

// U_PARAGON: one receipt asked by number and register on the date that
// "+" and "-" change; false when the operator left.
bool Fakturowanie::U_PARAGON() {
    auto& con = console::console();
    auto& r = core::rs();
    // The input row sits under the last shown receipt, capped at row 19. Example: 0 receipts gives
    // 16; 5 receipts gives 16 + min(5, 3) = 19.
    const int wiersz = kParagonyGora + std::min<int>(static_cast<int>(paragony_.size()), kParagonyDol - kParagonyGora);
    std::int64_t numer = 0;
    // The shop's first register; its digit "0" is register 10.
    std::int64_t kasa = r.KASA_PORT.empty() ? 1 : std::atol(r.KASA_PORT.front().kasa.c_str());
    if (kasa == 0) kasa = 10;
    while (true) {
        maluj_paragony(wiersz);
        pisz(wiersz, kKolData, data_pokaz(data_.text()));
        // The hot keys are saved here and restored right after the form, so "+" and "-" change the
        // date only while this form is open.
        const console::HotKeys stare = con.hot_keys();
        auto zmien = [&](int o) {
            const sys::Date d = data_.plus_days(o);
            // A date after today is refused with a tone, and data_ stays unchanged.
            if (sys::today() < d) {
                core::TON();
                return;
            }
            data_ = d;
            pisz(wiersz, kKolData, data_pokaz(data_.text()));
        };
        // Re-registered on every pass, since each pass restores the saved keys after the form.
        con.set_hot_key('+', [&] { zmien(1); });
        con.set_hot_key('-', [&] { zmien(-1); });
        std::vector<console::Field> f{console::Field::numeric(wiersz, kKolNumer, numer, 0, "9999999"),
                                      console::Field::numeric(wiersz, kKolKasa, kasa, 0, "99")};
        // Each field's own hint, shown as the cursor enters it.
        f[0].when = [] {
            core::PODPO("Wpisz nr paragonu  ( \"+\" i \"-\" zmienia datę )"_mz);
            return true;
        };
        f[1].when = [] {
            core::PODPO("Wpisz nr kasy  ( \"+\" i \"-\" zmienia datę )"_mz);
            return true;
        };
        f[0].valid = [&] {
            // Only a positive receipt number is accepted; otherwise a tone sounds and the cursor
            // stays in the field.
            if (numer > 0) return true;
            core::TON();
            return false;
        };
        f[1].valid = [&] {
            if (kasa >= 1 && kasa <= 10) return true;
            core::TON();
            return false;
        };
        const bool ok = console::read_form(f).saved;
        con.set_hot_keys(stare);
        if (!ok) return false;
        // The register is stored as its last digit, so 10 becomes "0". The receipt number is taken
        // modulo 10000 and padded to 4: 12345 looks up "2345".
        const std::string data = data_.text(), k = std::to_string(kasa % 10);
        xbase::Table& h = *core::obszary().table("HISTORIA");
        std::vector<LiniaParagonu> linie = linie_paragonu(h, data, k, pad_left(std::to_string(numer % 10000), 4));
        if (linie.empty()) {
            core::KOMUNIK({"Brak paragonu"});
            continue;
        }
        // One receipt number under several fiscal numbers (reports) that day.
        std::vector<std::pair<std::string, Decimal>> raporty;
        for (const auto& l : linie) {
            auto it = std::find_if(raporty.begin(), raporty.end(), [&](const auto& x) { return x.first == l.fiskalny; });
            if (it == raporty.end()) raporty.push_back({l.fiskalny, l.wartosc});
            else it->second += l.wartosc;
        }
        // With more than one fiscal number, the operator chooses one from a box. Anything but
        // Enter returns to the input form, and the other fiscal numbers' lines are dropped.
        if (raporty.size() > 1) {
            core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
            core::RamkaOptions ro;
            ro.colour = "W+/B";
            ro.shadow = true;
            ro.header_rule = 2;
            const int dol = 10 + static_cast<int>(raporty.size());
            core::RAMKA(7, 28, dol, 51, ro);
            pisz(8, 29, "  RAPORT     WARTOŚĆ   "_mz, "GR+/B");
            std::vector<std::string> w;
            for (const auto& [f, v] : raporty) w.push_back(pad_left(ALLTRIM(f), 8) + v.str(14, 2));
            const WyborListy x = wybierz_z_listy(10, 29, dol - 1, 50, w, 1);
            core::REST_EK(e);
            if (x.klawisz != key::Enter) continue;
            // pozycja is 1-based, hence the minus one.
            const std::string wybrany = raporty[static_cast<std::size_t>(x.pozycja - 1)].first;
            std::erase_if(linie, [&](const LiniaParagonu& l) { return l.fiskalny != wybrany; });
        }
        // A receipt with any record already in REKORDY is refused whole, so no history line can be
        // chosen twice.
        if (std::any_of(linie.begin(), linie.end(), [&](const LiniaParagonu& l) {
                return std::find(r.REKORDY.begin(), r.REKORDY.end(), l.rekord) != r.REKORDY.end();
            })) {
            core::KOMUNIK({S("Ten paragon jest już"_mz), "wytypowany"});
            continue;
        }
        // The full typed number is passed, not the modulo value; dodaj shows it whole when it is
        // above 9999.
        return dodaj(linie, static_cast<long>(numer), data);
    }
}

// NA_PARAGONIE: a return, complaint or cashier error on the chosen line.
void Fakturowanie::NA_PARAGONIE(std::size_t i) {
    auto& wa = core::obszary();
    xbase::Table& h = *wa.table("HISTORIA");
    Wybrana& w = linie_[i];
    h.go(w.rekord);
    // Reads the line afresh from HISTORIA instead of from the Wybrana, so values that dodaj wrote
    // are included.
    const LiniaParagonu l = linia_historii(h);
    // Lines with STER "O" are refused with a message and open no form.
    if (ALLTRIM(l.ster) == "O") {
        core::KOMUNIK({S("Zwroty opakowań należy"_mz), S("rejestrować na kasie fiskalnej"_mz)});
        return;
    }
    xbase::Table& z = *wa.table("ZWROTY");
    z.set_order("ZWROTY");
    // The ZWROTY key is date + register + receipt + position padded to 3. An existing record with
    // POMYLKA "*" presets the answer to "T".
    const bool byl_blad = z.seek(l.data + l.kasa + l.paragon + pad_left(std::to_string(l.pozycja), 3), false) &&
                          !z.eof() && core::pole(z, "POMYLKA") == "*";
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(5, 18, 14, 61, ro);
    pisz(5, 22, "│  ZWROTY / REKLAMACJE / POMYŁKI  │"_mz, "GR+/B");
    pisz(7, 20, pad_right(ALLTRIM(l.kod), 13) + " " + pad_right(w.skrot, 18).substr(0, 18));
    pisz(8, 20, "Sprzedano     " + l.ilosc.str(10, 3));
    // Starts from the stored return date, or today when DATA_ZW does not parse.
    sys::Date data = sys::Date::parse(l.data_zw).value_or(sys::today());
    // The numeric field edits integer thousandths: 1.500 is 1500, and Decimal(ilosc, 3) below
    // turns it back.
    std::int64_t ilosc = l.ilosc_zw.rounded(3).units();
    const std::int64_t sprzedano = l.ilosc.rounded(3).units();
    std::string pomylka = byl_blad ? "T" : "N";
    std::vector<console::Field> f{console::Field::day(10, 42, data),
                                  console::Field::numeric(11, 42, ilosc, 3, "99999.999"),
                                  console::Field::character(12, 42, pomylka, "!")};
    pisz(10, 20, "Data zwrotu towaru");
    pisz(11, 20, "Ilość zwrócona"_mz);
    pisz(12, 20, "POMYŁKA NA KASIE [T/N]"_mz);
    f[0].valid = [&] { return !data.empty(); };
    // The quantity returned: none up to what the line sold.
    f[1].valid = [&] { return ilosc >= 0 && ilosc <= sprzedano; };
    f[2].when = [] {
        core::PODPO("Jeśli rejestrowany zwrot dotyczy pomyłki na kasie, naciśnij \"T\""_mz);
        return true;
    };
    f[2].valid = [&] { return pomylka == "T" || pomylka == "N"; };
    const bool ok = console::read_form(f).saved;
    core::REST_EK(e);
    if (!ok) return;
    const Decimal zwrot(ilosc, 3);
    // When zapisz_zwrot fails, the line and the totals stay as they were.
    if (!zapisz_zwrot(w.rekord, data.text(), zwrot, pomylka == "T")) return;
    // The returned quantity replaces the previous one rather than adding to it.
    w.ilosc_zw = zwrot;
    przelicz();
}

void Fakturowanie::U_PARAGON_PETLA() {
    auto& r = core::rs();
    // Clears the run state of any earlier selection. przelicz with an empty linie_ then zeroes
    // REKORDY, DBF and the totals.
    r.PARAGONY.clear();
    r.RAZEM_PARAGON = Decimal(0, 2);
    przelicz();
    // Cancelling the first receipt leaves without showing the list.
    if (!U_PARAGON()) return;
    while (true) {
        maluj();
        core::PODPO("+:Dodanie par.:F2:Wydruk f-ry:F3:F-ra uprosz.:F5:Reklamacje:F8:Wył.pozycji:F10:Rezygn."_mz);
        std::vector<std::string> wiersze;
        // Each DBF line is cut to the list width, 73 - 6 + 1 = 68 characters.
        for (const auto& d : r.DBF) wiersze.push_back(d.substr(0, static_cast<std::size_t>(kLiniePrawa - kLinieLewa + 1)));
        const WyborListy w = wybierz_z_listy(kLinieGora, kLinieLewa, kLinieDol, kLiniePrawa, wiersze, kursor_,
                                             {'+', key::F2, key::F3, key::F5, key::F8});
        kursor_ = w.pozycja;
        // pozycja is 1-based and at least 1, so i is a valid 0-based index whenever linie_ is not
        // empty.
        const std::size_t i = static_cast<std::size_t>(std::max(w.pozycja, 1) - 1);
        switch (w.klawisz) {
        // A cancelled addition just returns to the list.
        case '+': U_PARAGON(); break;
        case key::F8:
            if (i < linie_.size()) {
                linie_[i].wylaczona = !linie_[i].wylaczona;
                przelicz();
            }
            break;
        case key::F5:
            if (i < linie_.size()) NA_PARAGONIE(i);
            break;
        case key::F2:
            // Passes true when the chosen lines carry any discount.
            if (faktury().faktura) faktury().faktura(!r.XRABAT.is_zero());
            else core::FUNKCJA_NIEDOSTEPNA();
            break;
        case key::F3:
            if (faktury().uproszczona) faktury().uproszczona();
            else core::FUNKCJA_NIEDOSTEPNA();
            break;
        // Esc also stands for any other way the chooser ended, since wybierz_z_listy reports those
        // as Esc.
        case key::Esc:
        case key::F10: return;
        default: break;
        }
    }
}

}  // namespace

// Replaces both callbacks at once; an empty member makes its key report the function as
// unavailable.
void ustaw_faktury(Faktury f) { faktury() = std::move(f); }

void MALUJ_FAKTUROWANIE() {
    const auto& r = core::rs();
    // Clears rows 0 to 23 before painting the boxes.
    console::console().screen().fill({0, 0, 23, 79}, ' ', console::parse_colour("W/N"));
    core::SROD(0, " " + ALLTRIM(r.AUTOR) + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    // The frame starts three rows above the list to hold the header row and its rule.
    core::RAMKA(kLinieGora - 3, kLinieLewa - 1, kLinieDol + 1, kLiniePrawa + 1, ro);
    pisz(kLinieGora - 2, kLinieLewa, "Parag  Kod towaru     Nazwa       Ilość       Cena     Wartość  "_mz, "GR+/B");
    core::RAMKA(kParagonyGora - 3, 2, kParagonyDol + 1, 45, ro);
    pisz(kParagonyGora - 2, kKolData, "Data paragonu  Nr parag  Kasa    Wartość  "_mz, "GR+/B");
    ro.header_rule = 0;
    core::RAMKA(13, 50, 20, 77, ro);
    pisz(15, 52, "BRUTTO");
    pisz(16, 52, "-RABAT");
    pisz(17, 52, std::string(24, '-'));
    pisz(18, 52, "RAZEM");
}

void FAKTUROWANIE() {
    const auto& r = core::rs();
    auto& wa = core::obszary();
    // The selected work area is remembered and reselected on the normal exit.
    const int bylo = wa.selected();
    int otwarta = 0;
    // ZWROTY is opened only when not already open, and otwarta records that this function opened
    // it and must close it.
    if (!wa.table("ZWROTY")) {
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = "ZWROTY";
        if (!core::OTWORZ_DBF(r.SCIEZKA + "ZWROTY", true, 5, o)) return;
        otwarta = wa.selected();
    }
    Fakturowanie f;
    // On an exception, the table this function opened is closed and the exception is rethrown; the
    // normal path closes it too.
    try {
        f.U_PARAGON_PETLA();
    } catch (...) {
        if (otwarta) wa.close_logged(otwarta);
        throw;
    }
    if (otwarta) wa.close(otwarta);
    wa.select(bylo);
}

}  // namespace torva::sales
