/*
 * Builds and prints either the VAT sales register or the register of correcting invoices for a
 * period the user chooses. VAT reads the period and opens the FAKTURY table for the start date's
 * year. It then copies the matching documents and the ODBIORCA buyers into memory, closes every
 * work area, and passes a Rejestr built by rejestr_sprzedazy to drukuj_rejestr. The column
 * headers, the row cells and the totals all follow the slot order from sloty, so the three stay
 * aligned.
 */
#include "invoicing/sales_register.h"

#include "console/console.h"
#include "core/choosers.h"
#include "core/error_handler.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/jpk_markings.h"
#include "purchasing/chain_screens.h"
#include "sales/day_summary.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::invoicing {

using namespace text::literals;
using core::Decimal;

// The file's own helpers (the folder's sources are compiled in batches).
namespace rejestr_sprzedazy_ {
namespace {

constexpr int kKwota = 11;  // an amount column

// A zero amount becomes an empty string, so a rate a document does not use stays blank rather than
// showing 0.00.
std::string kwota(const Decimal& d) { return d.is_zero() ? std::string() : d.str(kKwota, 2); }

// Looks for the shop whose number equals the run state's NRMAG and returns its trimmed name, or an
// empty string if no shop matches.
std::string nazwa_sklepu() {
    const auto& r = core::rs();
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.numer == r.NRMAG) return core::ALLTRIM(s.nazwa);
    return {};
}

// Left half: document data.
std::vector<KolumnaRejestru> LEWA() {
    // The widths here must fit the text SPECYFIKACJA builds: the amount is formatted to 12
    // characters, the buyer's name is padded to 29 and the identifier is cut to 13.
    return {{"Lp", "", 5, true},
            {"Data", "", 10},
            {"Nr faktury", "", 18},
            {"Kwota", std::string("należności"_mz), 12, true},
            {std::string("Kupujący (odbiorca)"_mz), "", 65, false, 35},
            {"Nr identyf.", "", 13}};
}

// Right half: the amounts, the rate columns labelled by the VAT table; the
// slot order of the printout: third, second, fourth (when enabled), first.
std::vector<int> sloty(const core::TabVatu& tab) {
    // With the flag off the order is {2, 1, 0}; with it on it is {2, 1, 3, 0}. PRAWA, SPEC_PRAWA
    // and the totals in rejestr_sprzedazy all loop over this list, so changing it moves all three
    // together.
    std::vector<int> s{2, 1};
    if (tab.flaga) s.push_back(3);
    s.push_back(0);
    return s;
}

std::vector<KolumnaRejestru> PRAWA(const core::TabVatu& tab) {
    std::vector<KolumnaRejestru> k{{"Lp", "", 5, true},
                                   {"Poza fakt.", "VAT", kKwota, true, 10},
                                   {"Zwolniona", "z VAT", kKwota, true, 10},
                                   {"Stawka", "0%", kKwota, true, 10}};
    for (int s : sloty(tab)) {
        // The slot indexes the VAT table's rates directly, so both the base and the VAT headers
        // show that slot's trimmed rate followed by "%".
        const std::string st = core::ALLTRIM(tab.stawki[static_cast<std::size_t>(s)]) + "%";
        k.push_back({"Podstawa", st, kKwota, true, 10});
        k.push_back({"VAT", st, kKwota, true, 10});
    }
    // The JPK markings column is 15 wide, the same width SPEC_PRAWA passes to
    // DANE_DLA_JPK_SPRZEDAZ.
    k.push_back({"Dodatkowe ozn.", "dla JPK", 15});
    return k;
}

// The amount part of a row.
std::vector<std::string> SPEC_PRAWA(const DokumentSprzedazy& d, const core::TabVatu& tab) {
    // The first three cells must stay in the order of PRAWA's fixed headers: outside VAT, exempt,
    // then 0%.
    std::vector<std::string> c{kwota(d.poza_vat), kwota(d.kwota_zw), kwota(d.kwota_0)};
    for (int s : sloty(tab)) {
        c.push_back(kwota(d.netto[s]));
        c.push_back(kwota(d.vat[s]));
    }
    c.push_back(DANE_DLA_JPK_SPRZEDAZ(d.dod_jpk, 15, d.data.text()));
    return c;
}

// 'U' rows show a fixed label for individual customers instead of a number, 'P' rows get the "F-RA
// UP." prefix, and every other kind gets "F-RA ".
std::string numer_dokumentu(const DokumentSprzedazy& d) {
    if (d.rodzaj == 'U') return "KLIENCI INDYWID.";
    if (d.rodzaj == 'P') return "F-RA UP." + d.numer;
    return "F-RA " + d.numer;
}

// The document rows.
std::vector<WierszRejestru> SPECYFIKACJA(const std::vector<DokumentSprzedazy>& dok,
                                         const std::map<long, OdbiorcaRejestru>& odbiorcy, const core::TabVatu& tab) {
    std::vector<WierszRejestru> w;
    int lp = 0;
    for (const auto& d : dok) {
        ++lp;
        OdbiorcaRejestru o;
        // 'U' documents have no buyer, and a buyer code missing from the map also leaves the
        // default-constructed OdbiorcaRejestru, which prints as blank columns.
        if (d.rodzaj != 'U')
            if (auto it = odbiorcy.find(d.odbiorca); it != odbiorcy.end()) o = it->second;
        WierszRejestru r;
        // The buyer cell spans two lines: the name cut or padded to 29 characters, a newline, then
        // at most 35 characters of the address.
        r.lewe = {std::to_string(lp) + ".",
                  data_rejestru(d.data_rejestru()),
                  numer_dokumentu(d),
                  d.brutto().rounded(2).str(12, 2),
                  core::pad_right(o.nazwa.substr(0, std::min<std::size_t>(o.nazwa.size(), 29)), 29) + "\n" +
                      o.adres.substr(0, std::min<std::size_t>(o.adres.size(), 35)),
                  o.numer.substr(0, std::min<std::size_t>(o.numer.size(), 13))};
        r.prawe = {std::to_string(lp) + "."};
        for (auto& c : SPEC_PRAWA(d, tab)) r.prawe.push_back(std::move(c));
        w.push_back(std::move(r));
    }
    return w;
}

}  // namespace
}  // namespace rejestr_sprzedazy_

namespace rs_ = rejestr_sprzedazy_;

// dokumenty_rejestru uses this to drop documents in which every amount is zero.
bool DokumentSprzedazy::ma_kwoty() const {
    if (!razem.is_zero() || !poza_vat.is_zero() || !kwota_0.is_zero() || !kwota_zw.is_zero()) return true;
    for (int i = 0; i < 4; ++i)
        if (!netto[i].is_zero() || !vat[i].is_zero()) return true;
    return false;
}

// Sums the outside-VAT, 0% and exempt amounts with every slot's net and VAT, and rounds the result
// to 2 places.
Decimal DokumentSprzedazy::brutto() const {
    Decimal b = poza_vat + kwota_0 + kwota_zw;
    for (int i = 0; i < 4; ++i) b = b + netto[i] + vat[i];
    return b.rounded(2);
}

// A correction ('K') with a DATA_POT date is registered under that date; every other document, and
// a correction without DATA_POT, uses DATA. This matches the index key that dokumenty_rejestru
// builds for corrections.
sys::Date DokumentSprzedazy::data_rejestru() const {
    return rodzaj == 'K' && !data_pot.empty() ? data_pot : data;
}

std::string data_rejestru(const sys::Date& d) {
    // An empty date prints as 10 spaces, the width of the yyyy.mm.dd form, so the columns stay
    // aligned.
    if (d.empty()) return std::string(10, ' ');
    char b[16];
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", d.year, d.month, d.day);
    return b;
}

DokumentSprzedazy czytaj_dokument(const xbase::Table& t) {
    DokumentSprzedazy d;
    d.rekord = t.recno();
    const std::string v = core::ALLTRIM(core::pole(t, "CZY_V"));
    // An empty CZY_V, or an empty KASA below, is stored as a space character.
    d.rodzaj = v.empty() ? ' ' : v[0];
    d.numer = core::ALLTRIM(core::pole(t, "NUMER"));
    d.data = sys::Date::parse(core::pole(t, "DATA")).value_or(sys::Date{});
    d.data_pot = sys::Date::parse(core::pole(t, "DATA_POT")).value_or(sys::Date{});
    d.odbiorca = static_cast<long>(core::liczba(t, "ODBIORCA").in(0));
    const std::string k = core::ALLTRIM(core::pole(t, "KASA"));
    d.kasa = k.empty() ? ' ' : k[0];
    d.dod_jpk = core::pole(t, "DOD_JPK");
    // Set only for 'V' and 'P' documents whose DOD_JPK markings pass sales::faktura_fp.
    d.do_paragonow = (d.rodzaj == 'V' || d.rodzaj == 'P') && sales::faktura_fp(d.dod_jpk);
    d.razem = core::liczba(t, "RAZEM");
    d.poza_vat = core::liczba(t, "POZA_VAT");
    // Index i of netto and vat reads the field pair at the same position, so slot 0 is
    // KWOTA_22/VAT_22 and slot 3 is KWOTA_12/VAT_12.
    const char* netto[4] = {"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_12"};
    const char* vat[4] = {"VAT_22", "VAT_7", "VAT_3", "VAT_12"};
    for (int i = 0; i < 4; ++i) {
        d.netto[i] = core::liczba(t, netto[i]);
        d.vat[i] = core::liczba(t, vat[i]);
    }
    d.kwota_0 = core::liczba(t, "KWOTA_0");
    d.kwota_zw = core::liczba(t, "KWOTA_ZW");
    return d;
}

// Uses the year copy ROK_<rok>/FAKTURY only when both its .DBF and its .CDX exist; otherwise it
// falls back to the current FAKTURY.
std::string zrodlo_faktur(int rok) {
    const std::string kopia = core::rs().SCIEZKA + "ROK_" + std::to_string(rok) + "/FAKTURY";
    if (sys::file_exists(kopia + ".DBF") && sys::file_exists(kopia + ".CDX")) return kopia;
    return core::rs().SCIEZKA + "FAKTURY";
}

bool okres_sprzedazy(sys::Date& od, sys::Date& do_) {
    purchasing::ZasadyOkresu z;
    z.wiersz = 5;
    z.lewa = 18;
    z.tekst = std::string(" UWZGLĘDNIĆ OKRES OD "_mz) + std::string(10, ' ') + " DO " + std::string(10, ' ') + " ";
    z.pole_od = 21;
    z.pole_do = 35;
    z.ten_sam_rok = true;
    std::string od_t, do_t;
    // purchasing::okres must return parseable text on success, because both parse results are
    // dereferenced without a check.
    if (!purchasing::okres(z, od_t, do_t)) return false;
    od = *sys::Date::parse(od_t);
    do_ = *sys::Date::parse(do_t);
    return true;
}

// Closes every work area and opens the table in area 0. On any failure it returns null, with no
// area left open after the DATA_POT check fails.
xbase::Table* faktury_roku(int rok, bool z_data_pot) {
    auto& wa = core::obszary();
    wa.close_all();
    wa.select(0);
    if (!core::OTWORZ_DBF(zrodlo_faktur(rok), true, 5)) return nullptr;
    xbase::Table* fa = wa.table();
    // The correction register's key reads DATA_POT, so a table without that field is refused with
    // a message.
    if (z_data_pot && fa->field_index("DATA_POT") < 0) {
        core::KOMUNIK({"KONIECZNE INDEKSOWANIE !"});
        wa.close_all();
        return nullptr;
    }
    return fa;
}

std::vector<DokumentSprzedazy> dokumenty_rejestru(xbase::Table& t, RejestrSprzedazy rodzaj, const sys::Date& od,
                                                 const sys::Date& do_) {
    const bool korekty = rodzaj == RejestrSprzedazy::Korekty;
    // Corrections are keyed on DATA_POT when it is set and on DATA otherwise, the same choice
    // data_rejestru() makes. The date bounds are compared as text against this key.
    const std::string klucz = korekty ? "DTOS(IIF(EMPTY(DATA_POT), DATA, DATA_POT))" : "DTOS(DATA)";
    xbase::TagOptions o;
    o.condition = (korekty ? std::string("CZY_V = \"K\"") : std::string("(CZY_V = \"V\" .OR. CZY_V = \"U\" .OR. CZY_V = \"P\")")) +
                  " .AND. " + klucz + " >= \"" + od.text() + "\" .AND. " + klucz + " <= \"" + do_.text() + "\"";
    // The previous order is saved so it can be restored after the temporary order is dropped.
    const int przed = t.order();
    t.create_temporary_order(klucz, o);
    std::vector<DokumentSprzedazy> out;
    for (t.go_top(); !t.eof(); t.skip()) {
        DokumentSprzedazy d = czytaj_dokument(t);
        if (d.ma_kwoty()) out.push_back(std::move(d));
    }
    t.drop_temporary_order();
    t.set_order(przed);
    return out;
}

Rejestr rejestr_sprzedazy(const std::vector<DokumentSprzedazy>& dok, const std::map<long, OdbiorcaRejestru>& odbiorcy,
                          RejestrSprzedazy rodzaj, const sys::Date& od, const sys::Date& do_, const core::TabVatu& tab,
                          const std::string& podatnik) {
    Rejestr r;
    r.podatnik = podatnik;
    r.tytul = std::string(rodzaj == RejestrSprzedazy::Korekty ? "REJESTR FAKTUR KORYGUJĄCYCH  ("_mz : "REJESTR SPRZEDAŻY  ("_mz) +
              data_rejestru(od) + " - " + data_rejestru(do_) + ")";
    r.lewe = rs_::LEWA();
    r.prawe = rs_::PRAWA(tab);
    r.wiersze = rs_::SPECYFIKACJA(dok, odbiorcy, tab);
    // KONC_LEWA and KONC_PRAWA: the totals.
    Decimal brutto(0, 2), poza(0, 2), zw(0, 2), zero(0, 2), netto[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}},
        vat[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}};
    Decimal poza_sumami(0, 2);
    for (const auto& d : dok) {
        // A document for which w_sumach() is false adds only its gross amount to poza_sumami and
        // stays out of every column total.
        if (!d.w_sumach()) {
            poza_sumami = poza_sumami + d.brutto();
            continue;
        }
        brutto = brutto + d.brutto();
        poza = poza + d.poza_vat;
        zw = zw + d.kwota_zw;
        zero = zero + d.kwota_0;
        for (int i = 0; i < 4; ++i) {
            netto[i] = netto[i] + d.netto[i];
            vat[i] = vat[i] + d.vat[i];
        }
    }
    r.zamkniecie = std::string("O  G  Ó  Ł  E  M"_mz);
    r.od_lewej = 3;
    r.suma_lewa = {brutto.str(12, 2)};
    auto s = [](const Decimal& d) { return d.str(rs_::kKwota, 2); };
    r.suma_prawa = {s(poza), s(zw), s(zero)};
    // Net total = exempt + 0% + each slot's net, leaving out the outside-VAT amount. For example,
    // exempt 10, 0% 5 and slot nets 100 and 50 give 165.
    Decimal razem_netto = zw + zero, razem_vat(0, 2);
    for (int i : rs_::sloty(tab)) {
        r.suma_prawa.push_back(s(netto[i]));
        r.suma_prawa.push_back(s(vat[i]));
        razem_netto = razem_netto + netto[i];
        razem_vat = razem_vat + vat[i];
    }
    r.dopiski = {"RAZEM NETTO : " + razem_netto.str(14, 2), "RAZEM VAT   : " + razem_vat.str(14, 2)};
    if (!poza_sumami.is_zero())
        // Their receipts' sale is in their days' individual sales or on
        // the receipts' first invoice.
        r.dopiski.push_back(std::string("FAKTURY DO PARAGONÓW UJĘTYCH JUŻ W REJESTRZE (FP), POZA SUMAMI: "_mz) +
                            core::ALLTRIM(poza_sumami.str(14, 2)));
    return r;
}

void VAT() {
    core::Wykonywana wyk("VAT", __LINE__);
    auto& r = core::rs();
    const int co = core::maly_wybor(std::string("Co drukować ?"_mz),
                                    {" Rejestr faktur Vat       ", std::string(" Rejestr f-r korygujących "_mz)});
    // A choice of 0 means the menu was left without choosing.
    if (co == 0) return;
    const auto rodzaj = co == 1 ? RejestrSprzedazy::Faktury : RejestrSprzedazy::Korekty;
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    core::SROD(2, co == 1 ? std::string(" WYDRUK REJESTRU SPRZEDAŻY "_mz) : std::string(" WYDRUK REJESTRU FAKTUR KORYGUJĄCYCH "_mz),
               core::SrodStyle::Shadowed);
    sys::Date od, do_;
    if (!okres_sprzedazy(od, do_)) return;

    // One VAT table, the one for the period's start date, labels and orders the whole register.
    const core::TabVatu tab = core::U_TAB_VATU(od.text());
    // The table is chosen by the start date's year; the period form requires both dates to fall in
    // the same year.
    xbase::Table* fa = faktury_roku(od.year, rodzaj == RejestrSprzedazy::Korekty);
    if (!fa) return;
    auto& wa = core::obszary();
    std::vector<DokumentSprzedazy> dok = dokumenty_rejestru(*fa, rodzaj, od, do_);
    if (dok.empty()) {
        core::KOMUNIK({"Brak danych"});
        wa.close_all();
        return;
    }
    // The buyers of the documents (where the shop keeps them).
    std::map<long, OdbiorcaRejestru> odbiorcy;
    wa.select(0);
    // If the buyer table cannot be opened, nothing is printed. Rows with buyer code 0 are skipped,
    // and a later row with the same code replaces an earlier one.
    if (core::OTWORZ_DBF(core::ROZNICE() + "ODBIORCA", true, 5)) {
        xbase::Table* o = wa.table();
        for (o->go_top(); !o->eof(); o->skip()) {
            const long kod = static_cast<long>(core::liczba(*o, "KOD").in(0));
            if (kod == 0) continue;
            odbiorcy[kod] = {core::ALLTRIM(core::pole(*o, "NAZWA")), core::ALLTRIM(core::pole(*o, "ADRES")),
                             core::ALLTRIM(core::pole(*o, "NUMER"))};
        }
    } else {
        wa.close_all();
        return;
    }
    // Every area is closed before printing, since the register is built only from the in-memory
    // documents and buyers.
    wa.close_all();
    const std::string podatnik = "PODATNIK : " + core::ALLTRIM(r.FIRMA) + " " + rs_::nazwa_sklepu();
    const Rejestr rej = rejestr_sprzedazy(dok, odbiorcy, rodzaj, od, do_, tab, podatnik);
    drukuj_rejestr(rej, std::string("REJESTR SPRZEDAŻY"_mz), data_rejestru(od), data_rejestru(do_));
}

}  // namespace torva::invoicing
