/*
 * Checks one day of one register's readout file against the stored receipt history and rewrites
 * each receipt whose totals differ. WER_PARAGONY() asks for the shop, register and date, and
 * WER_PARAGONY(data, kasa) prepares a Przebieg pass. That pass then calls WER_PARAGONY_POSNET for
 * registers whose sigma is 'P' and weryfikuj for all others. Both readers walk the file forward,
 * gather one receipt's lines and pass them to wymien_paragon. When the stored total differs from
 * the file's, wymien_paragon undoes the stored lines through cofnij_linie and cofnij_karte and
 * writes the file's lines. przygotuj must succeed before reading, and zakoncz ends the pass.
 */
#include "sales/receipt_check.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/readout_run.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <optional>
#include <set>

namespace torva::sales {

using namespace text::literals;
using core::Decimal;

namespace detail {

// A stored line undone: the goods card's register sales and the day's
// shop-sales turnover row of its price give its quantity back, a discount
// record goes, and the line keeps its record with nothing in it.
void Przebieg::cofnij_linie(std::uint32_t rekord) {
    // Every seek below moves the history cursor, so the function goes back to `rekord` before each
    // read or write of the line.
    xbase::Table& h = *historia_.t;
    h.go(rekord);
    const Decimal ilosc = historia_.liczba("ILOSC");
    // A zero-quantity line has already been undone or never sold, so stock and turnover are left
    // alone and only its fields are zeroed again.
    if (!ilosc.is_zero()) {
        if (historia_.tekst("KARTA") == "R") cofnij_rabat(rekord);
        // Goes back to the line after cofnij_rabat, so PLU, DATA and CENA are read from this line.
        h.go(rekord);
        const std::string plu = core::ALLTRIM(historia_.tekst("PLU")), data = historia_.tekst("DATA");
        const Decimal cena = historia_.liczba("CENA");
        xbase::Table& ma = *ma_.t;
        // The turnover code comes from the goods card, so a line without a PLU or a card changes
        // neither stock nor turnover.
        if (!plu.empty() && ma.seek(core::klucz_numeru(plu), false, true)) {
            const std::string kod = ma_.tekst("KOD");
            if (zablokuj(ma)) {
                // A failed lock leaves ILOSCK2 as it was, but the turnover row below is still
                // corrected. For a line of 3, ILOSCK2 goes from 10 to 13 and the row's ILOSC drops
                // by 3.
                ma_.ustaw("ILOSCK2", ma_.liczba("ILOSCK2") + ilosc);
                zwolnij_rekord(ma);
            }
            xbase::Table& ob = *obrot_.t;
            // The price, formatted by str(8, 2), must match the row key exactly. If no row has the
            // line's price, nothing is subtracted.
            if (ob.seek(kod + data + "r" + "VEDUV" + cena.str(8, 2), false, true) && zablokuj(ob)) {
                obrot_.ustaw("ILOSC", obrot_.liczba("ILOSC") - ilosc);
                zapisz_rekord(ob);
                do_przeliczenia(kod, data, ob.recno());
                zwolnij_rekord(ob);
            }
        }
    }
    h.go(rekord);
    // The record stays with all four amounts at zero, so a later wymien_paragon adds 0 for it,
    // because its ILOSC*CENA fallback is also 0.
    for (const char* p : {"ILOSC", "CENA", "WARTOSC", "PUNKTY"}) historia_.ustaw(p, Decimal(0, 0));
    zapisz_rekord(h);
}

// A card receipt's card lines and card record emptied, its points taken
// back from the card, its value out of the day's card sales.
void Przebieg::cofnij_karte(const std::string& klucz) {
    // Holds the value of the zeroed card lines, so the day's KARTY total can drop by that amount
    // afterwards.
    Decimal suma(0, 2);
    xbase::Table& k = *karty_.t;
    for (bool b = k.seek(klucz); b && !k.eof(); k.skip()) {
        if (karty_.tekst("DATA") + karty_.tekst("GODZINA") + karty_.tekst("KASA") + karty_.tekst("PARAGON") != klucz) break;
        // A card line that cannot be locked keeps its amounts, and its value stays in the day's
        // KARTY.
        if (!zablokuj(k)) continue;
        suma += karty_.liczba("WARTOSC");
        for (const char* p : {"ILOSC", "WARTOSC", "RABAT_KW", "PUNKTY"}) karty_.ustaw(p, Decimal(0, 0));
        zwolnij_rekord(k);
    }
    xbase::Table& kn = *karty_nr_.t;
    if (kn.seek(klucz) && zablokuj(kn)) {
        // The points are summed before they are zeroed. PUNKTY_W 12 and PUNKTY_S 3 give
        // punkty_karty(numer, -15).
        const Decimal przed = karty_nr_.liczba("PUNKTY_W") + karty_nr_.liczba("PUNKTY_S");
        for (const char* p : {"WARTOSC", "RABAT_KW", "PUNKTY_W", "PUNKTY_S"}) karty_nr_.ustaw(p, Decimal(0, 0));
        const std::string numer = karty_nr_.tekst("NUMER");
        zwolnij_rekord(kn);
        kn.seek(klucz);
        punkty_karty(numer, -przed);
    }
    xbase::Table& g = *godziny_.t;
    // The key's first 8 characters are the date. The hourly row is touched only when some card
    // value was removed.
    if (!suma.is_zero() && g.seek(klucz.substr(0, 8), false, true)) {
        godziny_.ustaw("KARTY", godziny_.liczba("KARTY") - suma);
        zapisz_rekord(g);
    }
}

// Returns the file's total for the receipt whether or not anything is rewritten. `linie` must not
// be empty, because front() is read first.
Decimal Przebieg::wymien_paragon(const Kasa& k, const std::vector<LiniaParagonu>& linie, bool karta,
                                 const std::string& numer_karty, int rabat_pr, bool rabat) {
    const LiniaParagonu& p0 = linie.front();
    Decimal w_pliku(0, 2);
    for (const LiniaParagonu& l : linie) w_pliku += l.wartosc;
    // The stored lines of the same date, register, receipt, time and fiscal number.
    const std::string klucz = p0.data + p0.kasa + p0.paragon + p0.godzina;
    xbase::Table& h = *historia_.t;
    std::vector<std::uint32_t> stare;
    Decimal zapisane(0, 2);
    bool byla_karta = false;
    // Scans the stored lines sharing the key and stops at the first different one. Lines with a
    // different fiscal number are skipped, not counted.
    for (bool b = h.seek(klucz); b && !h.eof(); h.skip()) {
        if (historia_.tekst("DATA") + historia_.tekst("KASA") + historia_.tekst("PARAGON") + historia_.tekst("GODZINA") !=
            klucz)
            break;
        if (historia_.tekst("FISKALNY") != p0.fiskalny) continue;
        stare.push_back(h.recno());
        Decimal w = historia_.liczba("WARTOSC");
        // A line without a stored value counts as quantity times price rounded to 2 places: 2 ×
        // 1.25 gives 2.50.
        if (w.is_zero()) w = (historia_.liczba("ILOSC") * historia_.liczba("CENA")).rounded(2);
        zapisane += w;
        // A "*" line with quantity marks a stored card receipt, so its card records are undone
        // even when the file's receipt has no card.
        if (historia_.tekst("KARTA") == "*" && !historia_.liczba("ILOSC").is_zero()) byla_karta = true;
    }
    // Only the totals are compared. Lines that differ but sum the same are left as stored.
    if (zapisane == w_pliku) return w_pliku;

    // The date is recorded in daty_ only when the receipt is actually rewritten.
    daty_.insert(p0.data);
    for (std::uint32_t r : stare) cofnij_linie(r);
    // The card key orders date, time, register and receipt, unlike the history key.
    const std::string klucz_karty = p0.data + p0.godzina + p0.kasa + p0.paragon;
    // Checked before cofnij_karte, which zeroes the card record but keeps it. When the record
    // exists, no new one is created for the first line.
    const bool rekord_karty = karty_nr_.t->seek(klucz_karty);
    if (byla_karta || (karta && rekord_karty)) cofnij_karte(klucz_karty);
    bool pierwsza = true;
    for (const LiniaParagonu& l : linie) {
        // Zero-quantity file lines are not stored, and pierwsza stays true until zapisz_linie
        // actually returns a record.
        if (l.ilosc.is_zero()) continue;
        const auto rekord = zapisz_linie(l, pierwsza, k.numer);
        if (!rekord) continue;
        // Card receipts get card handling. Other receipts get discount handling only when the
        // rabat flag is set.
        if (karta)
            karta_linii(*rekord, pierwsza && !rekord_karty, numer_karty, rabat_pr);
        else if (rabat)
            rabat_linii(*rekord);
        pierwsza = false;
    }
    return w_pliku;
}

namespace {

// The verification's frame: the receipt under verification and a bar of
// 23 positions by the position in the file.
class RamkaWeryfikacji {
public:
    // Without a console nothing is drawn and pod_ stays empty, so every other method returns at
    // once.
    explicit RamkaWeryfikacji(std::uint64_t rozmiar) : rozmiar_(rozmiar) {
        if (!console::has_console()) return;
        auto& con = console::console();
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        pod_ = core::RAMKA(8, 27, 12, 53, o);
        con.screen().fill({9, 28, 11, 52}, ' ', a_);
        con.screen().put(9, 28, std::string(" Weryfikacja paragonów"_mz), a_);
        con.screen().put(10, 28, " Nr paragonu", a_);
        con.refresh();
    }
    ~RamkaWeryfikacji() {
        // Puts back the screen saved under the frame when the frame goes out of scope.
        if (pod_) core::REST_EK(*pod_);
    }
    RamkaWeryfikacji(const RamkaWeryfikacji&) = delete;
    RamkaWeryfikacji& operator=(const RamkaWeryfikacji&) = delete;

    void pozycja(std::uint64_t po) {
        if (!pod_) return;
        // The bar length is po*23/rozmiar: at byte 500 of 1000 it is 11 blocks. An empty file
        // shows the full 23 blocks.
        const int p = rozmiar_ == 0 ? 23 : static_cast<int>(po * 23 / rozmiar_);
        // The bar is redrawn only when its length changes, not on every line.
        if (p == pasek_) return;
        pasek_ = p;
        console::console().screen().put(11, 29, std::string(static_cast<std::size_t>(p), static_cast<char>(0xDB)),
                                        console::parse_colour("GR+/B"));
    }
    void paragon(const std::string& numer) {
        if (!pod_) return;
        // Shows the trimmed receipt number right-aligned in 6 columns.
        console::console().screen().put(10, 41, core::pad_left(core::ALLTRIM(numer), 6), a_);
        console::console().refresh();
    }

private:
    std::uint64_t rozmiar_;
    std::optional<core::SavedArea> pod_;
    console::Attr a_ = console::parse_colour("W+/B");
    int pasek_ = -1;
};

}  // namespace

Decimal Przebieg::weryfikuj(const Kasa& k) {
    const std::string& data = data_weryfikacji_;
    Decimal suma(0, 2);
    // A missing file, or one that cannot be opened for reading, returns 0 and changes nothing.
    const std::filesystem::path plik = katalog_sklepu() / "ODCZYTY" / ("Z_KASY." + std::to_string(k.numer));
    if (!sys::file_exists(plik)) return suma;
    auto otwarty = sys::open_file(plik, sys::Access::Read, sys::Share::DenyWrite);
    if (otwarty.status != sys::OpenStatus::Ok) return suma;
    const sys::File& f = otwarty.file;
    // The register character is the last digit of its number, so register 12 gives '2'.
    const char kasa = static_cast<char>('0' + k.numer % 10);
    okno_.clear();

    const std::uint64_t koniec = f.size();
    RamkaWeryfikacji ramka(koniec);

    struct Karta {
        std::string paragon, numer;
        int rabat = 0;
    };
    // nastepna holds a card record read before its receipt's lines. karta holds the card of the
    // receipt being gathered.
    std::optional<Karta> nastepna;
    std::vector<LiniaParagonu> linie;
    std::optional<Karta> karta;
    // Hands the gathered receipt to wymien_paragon, then clears both the lines and the card. The
    // discount flag is set only for a non-card receipt with a non-zero line discount.
    auto zamknij = [&] {
        bool rabat = false;
        if (!karta)
            for (const LiniaParagonu& l : linie) rabat = rabat || !l.rabat.is_zero();
        if (!linie.empty())
            suma += wymien_paragon(k, linie, karta.has_value(), karta ? karta->numer : std::string(),
                                   karta ? karta->rabat : 0, rabat);
        linie.clear();
        karta.reset();
    };
    bool zaczety = false;
    CzytnikNaprzod czytnik(f, 0, koniec);
    std::string_view linia;
    std::uint64_t po = 0;
    while (czytnik.nastepna(linia, po)) {
        ramka.pozycja(po);
        if (linia.empty() || linia[0] != '$') continue;
        if (!CZY2_POPRAWNE(linia)) continue;
        if (blad_linii_elzab(linia)) continue;  // the import refused it (and said so): not a sale
        // Type 3 is a card record, types 0 and 1 are sale lines, and every other type is skipped.
        const std::int64_t rodzaj = calkowita(ELEMENT(linia, 1));
        if (rodzaj == 3) {
            Karta c{paragon_tekst(calkowita(ELEMENT(linia, 2))), core::ALLTRIM(ELEMENT(linia, 5)),
                    static_cast<int>(calkowita(ELEMENT(linia, 4)))};
            // A "+" register writes the card record after the receipt's lines: it closes the receipt.
            if (k.sigma == '+' && !linie.empty() && linie.front().paragon == c.paragon) {
                karta = c;
                zamknij();
            } else {
                nastepna = c;
            }
            continue;
        }
        if (rodzaj != 0 && rodzaj != 1) continue;
        LiniaParagonu l = linia_elzab(linia, kasa);
        // Lines before the first line of the chosen date are skipped. After that, a later date
        // ends the read and an earlier one is skipped.
        if (!zaczety && l.data != data) continue;
        zaczety = true;
        if (l.data > data) break;
        if (l.data != data) continue;
        // A new receipt number or fiscal number closes the previous receipt.
        if (!linie.empty() && (l.paragon != linie.front().paragon || l.fiskalny != linie.front().fiskalny)) zamknij();
        if (linie.empty()) {
            // A waiting card applies only to the receipt with its number. Otherwise it is dropped
            // when the next receipt starts.
            if (nastepna && nastepna->paragon == l.paragon) karta = nastepna;
            nastepna.reset();
            ramka.paragon(l.paragon);
        } else {
            l.godzina = linie.front().godzina;  // one time for all lines of a receipt
        }
        linie.push_back(std::move(l));
    }
    // Flushes the last receipt at the end of the file or after a later date.
    zamknij();
    return suma;
}

Decimal Przebieg::WER_PARAGONY_POSNET(const Kasa& k) {
    const std::string& data = data_weryfikacji_;
    Decimal suma(0, 2);
    const std::filesystem::path plik = katalog_sklepu() / "ODCZYTY" / ("Z_KASYP." + std::to_string(k.numer));
    if (!sys::file_exists(plik)) return suma;
    auto otwarty = sys::open_file(plik, sys::Access::Read, sys::Share::DenyWrite);
    if (otwarty.status != sys::OpenStatus::Ok) return suma;
    const sys::File& f = otwarty.file;
    const std::uint64_t koniec = f.size();
    RamkaWeryfikacji ramka(koniec);

    // The collector gathers lines until an end record of type 17 or 19.
    ZbieraczPosnet zbieracz;
    // The register hands its whole sales buffer over at every read, so the
    // file may hold a receipt more than once: it is verified and counted once.
    std::set<std::string> zrobione;
    CzytnikNaprzod czytnik(f, 0, koniec);
    std::string_view linia;
    std::uint64_t po = 0;
    while (czytnik.nastepna(linia, po)) {
        ramka.pozycja(po);
        if (linia.empty() || linia[0] != '$') continue;
        const int t = typ_posnet(linia);
        if (blad_linii_posnet(linia)) {
            // The import refused it (a bad end record with its receipt): not a sale.
            if (t == 17 || t == 19) zbieracz.wyczysc();
            continue;
        }
        if (t != 17 && t != 19) {
            zbieracz.dodaj(linia, t);
            continue;
        }
        ParagonPosnet p;
        // The header counts only when lines were gathered and naglowek_posnet fills p. An invalid
        // one is dropped with its lines.
        const bool wazny = !zbieracz.lista.empty() && naglowek_posnet(k, linia, p);
        if (wazny && p.data > data) break;
        // A repeated receipt, with the same number, time and fiscal number, fails the insert and
        // is skipped.
        if (wazny && p.data == data && zrobione.insert(p.paragon + p.godzina + p.fiskalny).second) {
            ramka.paragon(p.paragon);
            // On failure, each code without a goods card is reported and the whole read stops. The
            // sum gathered so far is returned.
            if (!linie_posnet(k, zbieracz.lista, zbieracz.suma_rabatow, p, true)) {
                // Reported; the receipt and the rest stay as stored.
                for (const auto& [numer, l] : p.bez_karty)
                    core::KOMUNIK({std::string("BRAK KARTOTEKI DLA KODU.QL:") + core::ALLTRIM(numer)});
                break;
            }
            // A receipt is a card receipt when the collector has a card number, and its rabat_pr
            // is always 0. Discount handling applies only to non-card receipts with a non-zero
            // p.rabat.
            if (!p.linie.empty())
                suma += wymien_paragon(k, p.linie, !zbieracz.numer_karty.empty(), zbieracz.numer_karty, 0,
                                       zbieracz.numer_karty.empty() && !p.rabat.is_zero());
        }
        // The collector is cleared after every end record, whether that record was used or not.
        zbieracz.wyczysc();
    }
    return suma;
}

}  // namespace detail

Decimal WER_PARAGONY(const std::string& data, int kasa) {
    // Works on the current NRMAG. When przygotuj fails, the result is shown and 0 is returned.
    detail::Przebieg p(std::to_string(core::rs().NRMAG), false, 0);
    p.data_weryfikacji_ = data;
    if (!p.przygotuj()) {
        POKAZ_WYNIK_ODCZYTU(p.wynik_);
        return Decimal(0, 2);
    }
    // A register missing from kasy_ gets sigma ' ', so the non-'P' reader handles it.
    detail::Kasa k{kasa, ' '};
    for (const detail::Kasa& x : p.kasy_)
        if (x.numer == kasa) k = x;
    Decimal suma(0, 2);
    if (k.sigma == 'P')
        suma = p.WER_PARAGONY_POSNET(k);
    else
        suma = p.weryfikuj(k);
    p.zakoncz();
    return suma;
}

Decimal WER_PARAGONY() {
    core::RunState& r = core::rs();
    // Offers the last shop, or 1, as the default. A cancelled or out-of-range choice returns 0.
    const int n = core::WYBIERZ_SKLEP(false, false, 2, r.NR_SKLEPU > 0 ? r.NR_SKLEPU : 1);
    if (n <= 0 || n > static_cast<int>(r.TAB_S.size())) return Decimal(0, 2);
    r.NR_SKLEPU = n;
    core::ZMIENNE(r.TAB_S[n - 1].numer);
    // The shop's registers.
    std::vector<int> kasy;
    {
        auto& wa = core::obszary();
        wa.select(0);
        if (!core::OTWORZ_DBF(r.SCIEZKA + "KONFIG", true, 5)) return Decimal(0, 2);
        xbase::Table* t = wa.table();
        t->go_top();
        // Only the top KONFIG record is read, and each non-empty field from K_1 to K_5 names one
        // register.
        for (int i = 1; i <= 5 && !t->eof(); ++i) {
            const int f = t->field_index("K_" + std::to_string(i));
            if (f >= 0 && !core::ALLTRIM(t->text(f)).empty()) kasy.push_back(i);
        }
        // The work area is closed before any dialog is shown.
        wa.close();
    }
    if (kasy.empty()) {
        core::KOMUNIK({std::string("Brak kas fiskalnych"), std::string("w konfiguracji sklepu")});
        return Decimal(0, 2);
    }
    auto& con = console::console();
    // The whole screen is saved here and restored on every exit below.
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    int kasa = kasy.front();
    if (kasy.size() > 1) {
        core::PODPO("Wskaż kasę do weryfikacji paragonów, F10 - Rezygnacja i powrót"_mz);
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        // The frame grows with the register count: 3 registers give bottom row 9 and chooser rows
        // 6 to 8.
        const int dol = 6 + static_cast<int>(kasy.size());
        core::RAMKA(5, 33, dol, 45, o);
        std::vector<std::string> wiersze;
        for (int k : kasy) wiersze.push_back("  KASA  " + std::to_string(k) + " ");
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        const int w = console::list_chooser({6, 34, dol - 1, 44}, wiersze, lo);
        // 0 means cancel. Any other value is a 1-based index into kasy.
        if (w == 0) {
            core::REST_EK(ekran);
            return Decimal(0, 2);
        }
        kasa = kasy[w - 1];
    }
    // The date: at most 5 days back, not in the future.
    sys::Date d = sys::today();
    {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(10, 22, 12, 57, o);
        con.screen().fill({11, 23, 11, 56}, ' ', console::parse_colour("W+/B"));
        con.screen().put(11, 24, std::string("PODAJ DATĘ PARAGONÓW "_mz), console::parse_colour("W+/B"));
        std::vector<console::Field> f{console::Field::day(11, 46, d)};
        const sys::Date dzis = sys::today();
        // Accepts a non-empty date from 5 days back up to today, so on the 10th the 5th through
        // the 10th pass.
        f[0].valid = [&] { return !d.empty() && d <= dzis && d >= dzis.plus_days(-5); };
        if (!console::read_form(f).saved) {
            core::REST_EK(ekran);
            return Decimal(0, 2);
        }
    }
    const Decimal suma = WER_PARAGONY(d.text(), kasa);
    core::REST_EK(ekran);
    return suma;
}

}  // namespace torva::sales
