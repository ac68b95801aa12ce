/*
 * Prints the day's shortened sales summary and writes the day's totals. WYDRUK_SKROCONY sums the
 * date's DOBY_VAT rows per register and rate, reads the date's invoices from FAKTURY, and takes
 * the individual sales as the registers' gross minus the listed invoices. It writes these totals
 * into the DOBY row the caller left current, then writes or updates the date's "U" record in
 * FAKTURY. With a printer, it prints the registers, the invoices, the day's values beside the
 * services from A111, the corrections, and finally the returns from ZWROTY. The page counter is
 * passed by reference so nowa_strona can number continuation pages.
 */
#include "sales/day_summary.h"

#include "core/print_job.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sales/day_end_tables.h"
#include "sales/goods_lookup.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <array>

namespace torva::sales {

using namespace torva::text::literals;
using core::Decimal;
using detail::Tabela;
using detail::tabela;

namespace {

// Copies the view into a string; every `_mz` literal goes through it unchanged.
std::string mz(std::string_view s) { return std::string(s); }

// The six rate columns of DOBY_VAT, in the printout's order: first,
// second, third, fourth rate, "0", "ZW".
constexpr std::array<const char*, 6> kKwotyKasy{"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_12", "KWOTA_0", "KWOTA_ZW"};
// VAT fields for the first four amount columns only; the "0" and "ZW" columns carry no VAT.
constexpr std::array<const char*, 4> kVatyKasy{"VAT_22", "VAT_7", "VAT_3", "VAT_12"};
// The same rates in DOBY: the fourth rate sits in the _17 fields.
constexpr std::array<const char*, 6> kKwotyDnia{"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_17", "KWOTA_0", "KWOTA_ZW"};
constexpr std::array<const char*, 4> kVatyDnia{"VAT_22", "VAT_7", "VAT_3", "VAT_17"};
// The invoices' net and VAT fields of the same rates.
constexpr std::array<const char*, 6> kKwotyFaktur{"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_12", "KWOTA_0", "KWOTA_ZW"};
constexpr std::array<const char*, 4> kVatyFaktur{"VAT_22", "VAT_7", "VAT_3", "VAT_12"};

// One register's DOBY_VAT row of the date; raporty is filled later from RAP_FISK as " nr nr ...".
struct Kasa {
    std::string kasa;  // " 1"
    std::array<Decimal, 6> brutto{};
    std::array<Decimal, 4> vat{};
    std::string raporty;
};

// One printed invoice line: the kind's label with the number, and RAZEM.
struct Faktura {
    std::string opis;
    Decimal razem{0, 2};
};

// Totals of the run: dzien is the sum of all six gross columns; faktury_razem and the invoice nets
// and VATs cover only non-correction, non-FP invoices.
struct Zestaw {
    std::vector<Kasa> kasy;
    std::array<Decimal, 6> brutto{};
    std::array<Decimal, 4> vat{};
    Decimal dzien{0, 2};
    std::vector<Faktura> faktury, korekty;
    Decimal faktury_razem{0, 2};
    std::array<Decimal, 6> faktury_netto{};
    std::array<Decimal, 4> faktury_vat{};
};

// Default width 11, two decimals: the printout's column width.
std::string kwota(Decimal d, int w = 11) { return d.str(w, 2); }

// Page break with the head again past the page's end.
void nowa_strona(const std::string& data, int& strona) {
    // A break happens only once the print row reaches 60, so calling this before each line bounds
    // the page.
    if (core::PROW() < 60) return;
    core::druk_eject();
    DZIENNE_GORA(data, ++strona);
}

// The returns of the date, printed; the sums by rate after the list.
void zwroty(const std::string& data, int& strona) {
    core::RunState& r = core::rs();
    Tabela z = tabela("ZWROTY", r.SCIEZKA + "ZWROTY");
    // Without ZWROTY or its ZWROT_ZW order the returns part prints nothing, not even its header.
    if (!z || !z->set_order("ZWROT_ZW")) return;
    core::TabVatu v = core::U_TAB_VATU(data);
    // This order differs from DOBY_VAT's: index 1 is the fourth rate, and index 5 takes any
    // unmatched label, "0" included.
    std::array<Decimal, 6> sumy{};  // first, fourth, second, third, "ZW", 0 %
    Decimal razem(0, 2), rabaty(0, 2), narzuty(0, 2);
    bool glowa = false;
    // The loop stops at the first row of another DATA_ZW, so it relies on ZWROT_ZW being keyed by
    // return date.
    for (bool b = z->seek(data, false); b && !z->eof() && z.tekst("DATA_ZW") == data; z->skip()) {
        const Decimal ilosc_zw = z.liczba("ILOSC_ZW");
        // Rows with nothing returned neither print nor bring up the header.
        if (ilosc_zw.is_zero()) continue;
        // The header waits for the first real return, so a day without returns prints no returns
        // section.
        if (!glowa) {
            nowa_strona(data, strona);
            core::druk_at(core::PROW() + 2, 0, mz("ZWROTY / REKLAMACJE TOWARÓW / POMYŁKI NA KASIE"_mz));
            core::druk_at(core::PROW() + 1, 0,
                          mz("│ KOD          NAZWA          CENA    ILOŚĆ    WARTOŚĆ VAT  PAR.   Z DNIA   K   NR FA      RABAT   NARZUT  BEZ R/N  POM│"_mz));
            glowa = true;
        }
        const Decimal cena = z.liczba("CENA"), ilosc = z.liczba("ILOSC"), rabat = z.liczba("RABAT");
        // Returned quantity × price, rounded to grosze.
        const Decimal wartosc = (ilosc_zw * cena).rounded(2);
        Decimal bez = wartosc, roznica(0, 2);
        if (!rabat.is_zero()) {
            // The per-unit discount is RABAT over the originally sold quantity, added back to the
            // price. E.g. price 9.00, RABAT 2.00 on 2 sold, 3 returned: bez = 3 × 10.00 = 30.00,
            // wartosc 27.00, roznica 3.00.
            bez = (ilosc_zw * (cena + Decimal::divide(rabat, ilosc, 2))).rounded(2);
            roznica = bez - wartosc;
        }
        std::string vat = core::ALLTRIM(z.tekst("VAT"));
        std::string nazwa;
        // When the goods file knows the code, its name and VAT rate replace the row's; otherwise
        // the name stays empty.
        if (SZUKAJ_W_MA(z.tekst("KOD"))) {
            Tabela ma = tabela(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
            nazwa = ma.tekst("NAZWA");
            vat = ma.obciete("VAT");
        }
        int s = 5;
        if (vat == core::ALLTRIM(v.stawki[0])) s = 0;
        else if (vat == core::ALLTRIM(v.stawki[3])) s = 1;
        else if (vat == core::ALLTRIM(v.stawki[1])) s = 2;
        else if (vat == core::ALLTRIM(v.stawki[2])) s = 3;
        else if (vat == "ZW") s = 4;
        sumy[s] += wartosc;
        razem += wartosc;
        // A positive RABAT counts as discount; otherwise the (negative) difference of a surcharge
        // becomes a positive narzut. Zero RABAT leaves roznica 0 and changes nothing.
        if (rabat.sign() > 0) rabaty += roznica;
        else narzuty -= roznica;
        nowa_strona(data, strona);
        core::druk_at(core::PROW() + 1, 0,
                      mz("│"_mz) + core::pad_right(core::ALLTRIM(z.tekst("KOD")), 13) + core::pad_right(nazwa.substr(0, 16), 17) +
                          cena.str(8, 2) + ilosc_zw.str(9, 3) + wartosc.str(10, 2) + " " + core::pad_right(vat, 3) +
                          z.tekst("PARAGON") + " " + z.tekst("DATA") + " " + z.tekst("KASA") + " " +
                          core::pad_right(z.tekst("NUMER_FA"), 10) +
                          (rabat.sign() > 0 ? roznica.str(8, 2) + std::string(9, ' ') : std::string(9, ' ') + (-roznica).str(8, 2)) +
                          bez.str(9, 2) + "  " + z.tekst("POMYLKA") + mz("│"_mz));
    }
    // No return printed, so no sums either.
    if (!glowa) return;
    // The labels follow the order of sumy.
    const std::array<std::string, 6> stawki{core::ALLTRIM(v.stawki[0]), core::ALLTRIM(v.stawki[3]),
                                            core::ALLTRIM(v.stawki[1]), core::ALLTRIM(v.stawki[2]), "ZW", "0"};
    Decimal vat_razem(0, 2);
    for (int i = 0; i < 6; ++i) {
        if (sumy[i].is_zero()) continue;
        // The "ZW" and unmatched sums have no VAT.
        const Decimal vv = i >= 4 ? Decimal(0, 2) : detail::vat_z_brutto(sumy[i], stawki[i]);
        vat_razem += vv;
        core::druk_at(core::PROW() + 1, 0, core::pad_left(stawki[i], 4) + " % " + kwota(sumy[i]) + "  VAT " + kwota(vv));
    }
    core::druk_at(core::PROW() + 1, 0, "RAZEM " + kwota(razem));
    // The last figure adds the discounts back and takes the surcharges off the returns' total.
    core::druk_at(core::PROW() + 1, 0, "  VAT    " + kwota(vat_razem) + "  RABAT " + kwota(rabaty) + "  NARZUT " +
                                           kwota(narzuty) + "  " + kwota(razem + rabaty - narzuty));
}

}  // namespace

void DZIENNE_GORA(const std::string& data, int strona) {
    core::RunState& r = core::rs();
    // yyyymmdd becomes "yyyy.mm.dd".
    const std::string d = data.substr(0, 4) + "." + data.substr(4, 2) + "." + data.substr(6, 2);
    core::druk_at(0, 0, d + mz(" - ZESTAWIENIE SPRZEDAŻY"_mz));
    core::druk_at(1, 0, core::ALLTRIM(r.FIRMA) + " / " + core::ALLTRIM(r.VEDUV));
    core::druk_at(1, 70, "STRONA " + std::to_string(strona));
    core::druk_at(2, 0, std::string(79, '-'));
}

// True only when DOD_JPK reaches position kZnakFp and holds 'X' there; a shorter field is false.
bool faktura_fp(std::string_view dod_jpk) { return dod_jpk.size() > kZnakFp && dod_jpk[kZnakFp] == 'X'; }

namespace {

// The date's individual-sales record ("U") is in FAKTURY: that day has been
// ended. By F_DATA, where a "U" row sorts after every kind, else a walk.
bool sprzedaz_indywidualna_zapisana(xbase::Table& t, const sys::Date& d) {
    const int f_rodzaj = t.field_index("CZY_V"), f_data = t.field_index("DATA");
    // A table without either field never counts as having the record.
    if (f_rodzaj < 0 || f_data < 0) return false;
    auto jest_u = [&] { return !t.deleted() && core::ALLTRIM(t.raw(f_rodzaj)) == "U" && t.raw(f_data) == d.text(); };
    if (t.set_order("F_DATA")) {
        // A soft seek to the first key at or after the date plus this byte; the loop then scans
        // while keys still begin with it.
        const std::string klucz = d.text() + "\xA0";
        for (t.seek(klucz, true); !t.eof() && t.current_key().compare(0, klucz.size(), klucz) == 0; t.skip())
            if (jest_u()) return true;
        return false;
    }
    // Without F_DATA every record is checked by number; jest_u skips deleted ones.
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        if (jest_u()) return true;
    }
    return false;
}

}  // namespace

// True when any non-empty receipt date lies before the invoice's date, or when that date's "U"
// record already exists; an empty list gives false. The table's order and record are restored, so
// the caller's position is kept.
bool nowa_faktura_fp(xbase::Table& faktury, const sys::Date& data, const std::vector<sys::Date>& daty_paragonow) {
    const int porzadek = faktury.order();
    const std::uint32_t rekord = faktury.recno();
    bool fp = false;
    for (const sys::Date& d : daty_paragonow) {
        if (d.empty()) continue;
        // An earlier date decides without looking into FAKTURY.
        fp = d < data || sprzedaz_indywidualna_zapisana(faktury, d);
        if (fp) break;
    }
    faktury.set_order(porzadek);
    faktury.go(rekord);
    return fp;
}

// NieZapisane when a table cannot be had, FAKTURY cannot be held, or the "U" record cannot be
// locked or appended; BezWydruku when DOBY and FAKTURY were written but no printer is there;
// Wydrukowane after the printout.
Podsumowanie WYDRUK_SKROCONY(const std::string& data, const WartosciDnia& w) {
    core::RunState& r = core::rs();
    Tabela doby = tabela("DOBY", r.SCIEZKA + "DOBY");
    Tabela dv = tabela("DOBY_VAT", r.SCIEZKA + "DOBY_VAT");
    if (!doby || !dv) return Podsumowanie::NieZapisane;
    // The individual-sales record is one of the end of day's records: a
    // shop's FAKTURY that does not open (held exclusively elsewhere) or
    // stays locked fails the summary before it writes anything. A shop
    // without the table has no invoices and no such record.
    Tabela fa = tabela("FAKTURY", r.SCIEZKA + "FAKTURY", false);
    if (!fa && sys::file_exists(sys::resolve_path(r.SCIEZKA) / "FAKTURY.DBF")) return Podsumowanie::NieZapisane;
    // The DOBY row the caller made current; the writing below returns to it after other work may
    // have moved the table.
    const std::uint32_t rek_doby = doby->recno();
    Zestaw z;

    // The registers' sales of the date per rate.
    for (bool b = dv->seek(data, false); b && !dv->eof() && dv.tekst("DATA") == data; dv->skip()) {
        Kasa k;
        k.kasa = dv.tekst("KASA");
        for (int i = 0; i < 6; ++i) k.brutto[i] = dv.liczba(kKwotyKasy[i]);
        for (int i = 0; i < 4; ++i) k.vat[i] = dv.liczba(kVatyKasy[i]);
        for (int i = 0; i < 6; ++i) z.brutto[i] += k.brutto[i];
        for (int i = 0; i < 4; ++i) z.vat[i] += k.vat[i];
        z.kasy.push_back(std::move(k));
    }
    for (const Decimal& b : z.brutto) z.dzien += b;

    // The day's invoices; the "U" record is the individual sales, not listed.
    // FAKTURY is held whole from here until the "U" record is written: an
    // invoice saved in between would be in neither (faktura_fp).
    std::optional<std::uint32_t> rek_u;
    if (fa) {
        auto& wa = core::obszary();
        const int przed = wa.selected();
        wa.select(fa.alias);
        // The selected area is switched only for the lock call and then restored.
        const bool trzymane = core::CHRON_DBF(5);
        wa.select(przed);
        if (!trzymane) return Podsumowanie::NieZapisane;
        // Natural order and a full walk: invoices are picked by DATA, not by a key.
        fa->set_order(0);
        for (fa->go_top(); !fa->eof(); fa->skip()) {
            if (fa.tekst("DATA") != data) continue;
            const std::string rodzaj = fa.tekst("CZY_V");
            if (rodzaj == "U") {
                // Only the first "U" record of the date is kept and later rewritten; any further
                // one is ignored.
                if (!rek_u) rek_u = fa->recno();
                continue;
            }
            const Decimal razem = fa.liczba("RAZEM");
            // Zero invoices are dropped, but corrections are listed even at zero.
            if (razem.is_zero() && rodzaj != "K") continue;
            // Its receipts are in their day's individual sales (FP).
            if (faktura_fp(fa.tekst("DOD_JPK"))) continue;
            const std::string numer = core::ALLTRIM(fa.tekst("NUMER"));
            // Corrections are printed apart and enter neither faktury_razem nor the nets
            // subtracted from the "U" record.
            if (rodzaj == "K") {
                z.korekty.push_back({mz("F-RA KOR.NR "_mz) + numer, razem});
                continue;
            }
            const char* opis = rodzaj == "R" ? "R-K UPR. NR " : rodzaj == "P" ? "F-RA UPR.NR " : "F-RA VAT NR ";
            z.faktury.push_back({std::string(opis) + numer, razem});
            z.faktury_razem += razem;
            for (int i = 0; i < 6; ++i) z.faktury_netto[i] += fa.liczba(kKwotyFaktur[i]);
            for (int i = 0; i < 4; ++i) z.faktury_vat[i] += fa.liczba(kVatyFaktur[i]);
        }
    }
    // E.g. registers 1000.00 and listed invoices 300.00 give individual sales of 700.00.
    const Decimal indywid = z.dzien - z.faktury_razem;
    if (fa) sys::fault_point("koniec_dnia:faktury", fa->path());

    // DOBY: the day totals, whatever becomes of the printout.
    doby->go(rek_doby);
    // A value that does not fit leaves its field unchanged and is noted for the end; the write
    // goes on.
    for (int i = 0; i < 6; ++i) doby.ustaw(kKwotyDnia[i], z.brutto[i]);
    for (int i = 0; i < 4; ++i) doby.ustaw(kVatyDnia[i], z.vat[i]);
    doby.ustaw("TOWARY", w.towary);
    doby.ustaw("USLUGI", w.uslugi);
    doby.ustaw("INDYWID", indywid);
    doby.ustaw("FAKTURY", z.faktury_razem);
    // A lowercase "k" in PODSTAWA is stored as "K".
    if (doby.tekst("PODSTAWA") == "k") doby.ustaw("PODSTAWA", "K");
    doby->commit();

    // The individual-sales record "U" of the date, under the lock taken
    // before the invoices were read (the record's own lock and the append
    // come with it).
    if (fa) {
        auto& wa = core::obszary();
        wa.select(fa.alias);
        bool ok = true;
        // An existing "U" record is locked and overwritten; otherwise a new one is appended.
        if (rek_u) {
            fa->go(*rek_u);
            ok = core::CHRON_REK(5);
        } else {
            ok = core::APPEND_B(5);
        }
        if (ok) {
            fa.ustaw("CZY_V", "U");
            fa.ustaw("DATA", data);
            fa.ustaw("RAZEM", indywid);
            // Per rate: registers' gross minus invoice nets, and for the four taxed rates minus
            // the registers' VAT. E.g. gross 1230.00, VAT 230.00, invoice nets 100.00 give 900.00.
            for (int i = 0; i < 6; ++i) {
                Decimal netto = z.brutto[i] - z.faktury_netto[i];
                if (i < 4) netto -= z.vat[i];
                fa.ustaw(kKwotyFaktur[i], netto);
            }
            for (int i = 0; i < 4; ++i) fa.ustaw(kVatyFaktur[i], z.vat[i] - z.faktury_vat[i]);
        }
        // The lock is released whether or not the record was written, before any failure return.
        core::ODBLOK(fa.alias);
        if (!ok) return Podsumowanie::NieZapisane;
    }

    // The printout.
    if (!core::DRUKARKA()) return Podsumowanie::BezWydruku;
    int strona = 1;
    DZIENNE_GORA(data, strona);
    const core::TabVatu v = core::U_TAB_VATU(data);
    std::string glowa = core::pad_right("KASA", 9);
    // The rate labels valid on the date head the four taxed columns.
    for (int i = 0; i < 4; ++i) glowa += core::pad_left(core::ALLTRIM(v.stawki[i]) + " %", 11);
    glowa += core::pad_left("0 %", 11) + core::pad_left("ZW", 11) + "  RAPORTY";
    core::druk_at(3, 0, glowa);
    Tabela rf = tabela("RAP_FISK", r.SCIEZKA + "RAP_FISK");
    for (Kasa& k : z.kasy) {
        // RAP_FISK is read only when it has an index; order 1 is sought by date plus the register
        // padded to two characters.
        if (rf && !rf->orders().empty()) {
            rf->set_order(1);
            const std::string kasa = core::pad_right(core::ALLTRIM(k.kasa), 2);
            for (bool b = rf->seek(data + kasa, false); b && !rf->eof() && rf.tekst("DATA") == data && rf.tekst("KASA") == kasa;
                 rf->skip())
                k.raporty += " " + core::ALLTRIM(rf.tekst("NR_RAP"));
        }
        std::string l = core::pad_right("K-" + core::ALLTRIM(k.kasa), 9);
        for (const Decimal& b : k.brutto) l += kwota(b);
        core::druk_at(core::PROW() + 1, 0, l + k.raporty);
    }
    std::string l = core::pad_right("R.BRUTTO", 9);
    for (const Decimal& b : z.brutto) l += kwota(b);
    core::druk_at(core::PROW() + 1, 0, l);
    for (const Kasa& k : z.kasy) {
        std::string lv = core::pad_right("VAT K-" + core::ALLTRIM(k.kasa), 9);
        for (const Decimal& x : k.vat) lv += kwota(x);
        core::druk_at(core::PROW() + 1, 0, lv);
    }
    std::string rv = core::pad_right("R-M VAT", 9), rn = core::pad_right("RM NETTO", 9);
    for (const Decimal& x : z.vat) rv += kwota(x);
    // The net row subtracts VAT only for the four taxed rates.
    for (int i = 0; i < 6; ++i) rn += kwota(i < 4 ? z.brutto[i] - z.vat[i] : z.brutto[i]);
    core::druk_at(core::PROW() + 1, 0, rv);
    core::druk_at(core::PROW() + 1, 0, rn);

    // ZESTAW_FAKTURY: the invoices, the individual sales, the day's values.
    core::druk_at(core::PROW() + 2, 0, std::string(79, '-'));
    int nr = 0;
    for (const Faktura& f : z.faktury) {
        nowa_strona(data, strona);
        core::druk_at(core::PROW() + 1, 0, core::pad_left(std::to_string(++nr), 3) + ". " + core::pad_right(f.opis, 30) + kwota(f.razem));
    }
    std::vector<std::string> linie;
    // The individual sales take the next number only when invoices were listed; otherwise they
    // stay unnumbered.
    linie.push_back((nr ? core::pad_left(std::to_string(nr + 1), 3) + ". " : std::string()) +
                    core::pad_right(mz("SPRZEDAŻ INDYWIDUALNA "_mz), 30) + kwota(indywid));
    linie.push_back(core::pad_right(" RAZEM", 30) + kwota(z.dzien));
    linie.push_back(core::pad_right("W TYM TOWARY", 30) + kwota(w.towary));
    // Lines with a zero value are left out.
    auto jesli = [&](const std::string& opis, Decimal x) {
        if (!x.is_zero()) linie.push_back(core::pad_right(opis, 30) + kwota(x));
    };
    jesli(mz("USŁUGI"_mz), w.uslugi);
    jesli(" KAUCJE ZA OPAKOWANIA", w.kaucje);
    jesli(mz(" SKUP OPAKOWAŃ"_mz), w.skup);
    jesli(mz(" KWOTA UDZIELONYCH RABATÓW"_mz), w.rabat);
    jesli(mz(" VAT Z UDZIELONYCH RABATÓW"_mz), w.vat_rabatu);
    jesli(mz(" KWOTA UDZIELONYCH NARZUTÓW"_mz), w.narzut);
    jesli(mz(" VAT Z UDZIELONYCH NARZUTÓW"_mz), w.vat_narzutu);
    // The day's services in a box beside them.
    std::vector<std::string> uslugi;
    Tabela a = tabela("A111", r.SCIEZKA + "A111", false);
    if (a) {
        for (a->go_top(); !a->eof(); a->skip()) {
            // Only service codes with a non-zero quantity enter the box.
            if (!detail::usluga(a.tekst("KOD")) || a.liczba("ILOSC").is_zero()) continue;
            uslugi.push_back(mz("│"_mz) + core::pad_right(a.obciete("NAZWA").substr(0, 12), 13) +
                             a.liczba("ILOSC").str(8, 0) + kwota(a.liczba("WARTOSC"), 10) + mz("│"_mz));
        }
    }
    // The values and the services print side by side, the left column padded to 46; the shorter
    // column runs out blank.
    for (std::size_t i = 0; i < std::max(linie.size(), uslugi.size()); ++i)
        core::druk_at(core::PROW() + 1, 0,
                      core::pad_right(i < linie.size() ? linie[i] : std::string(), 46) + (i < uslugi.size() ? uslugi[i] : ""));
    // Corrections follow unnumbered and do not enter any total.
    for (const Faktura& f : z.korekty) core::druk_at(core::PROW() + 1, 0, core::pad_right(f.opis, 35) + kwota(f.razem));
    // The returns come last, before the page is ejected and the print job closed.
    zwroty(data, strona);
    core::druk_eject();
    core::KDRUK();
    return Podsumowanie::Wydrukowane;
}

}  // namespace torva::sales
