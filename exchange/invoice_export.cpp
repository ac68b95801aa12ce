/*
 * Exports the purchase invoices of a period from the shop's DOWODY.DBF. KOPIUJ_FAKTURY gathers the
 * qualifying records and sorts them by receipt date. It writes one row per invoice into a
 * temporary F_ table and one row per new supplier into a D_ table, filled from DOSTAWCA.DBF. The
 * tables are then renamed to _FAKTURY.DBF and _DOST.DBF and packed into TORVA/FAKTURY.QL with the
 * password from haslo_faktur. The period is written to FAKTURY.TXT, and both files may then be
 * moved to a carrier. DO_FAKTUR asks for the period on screen and runs the export without the
 * carrier step.
 */
#include "exchange/invoice_export.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/archives.h"
#include "core/carrier.h"
#include "core/date_dialog.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace torva::exchange {

namespace fs = std::filesystem;
using namespace torva::text::literals;

namespace eksport_faktur {

const std::vector<xbase::FieldSpec>& struktura_dost() {
    static const std::vector<xbase::FieldSpec> s{
        {"NAZWA", 'C', 64, 0}, {"ADRES", 'C', 64, 0}, {"NUMER", 'C', 13, 0}, {"SKROT", 'C', 5, 0}, {"STER", 'N', 1, 0}};
    return s;
}

const std::vector<xbase::FieldSpec>& struktura_faktur() {
    static const std::vector<xbase::FieldSpec> s{
        {"NUMER", 'C', 10, 0},   {"SKROT", 'C', 5, 0},    {"DATA", 'C', 8, 0},     {"WPLYW", 'C', 8, 0},
        {"BRUTTO", 'N', 10, 2},  {"VAT_22", 'N', 10, 2},  {"VAT_17", 'N', 10, 2},  {"VAT_12", 'N', 10, 2},
        {"VAT_7", 'N', 10, 2},   {"VAT_3", 'N', 10, 2},   {"VAT_0", 'N', 10, 2},   {"VAT_ZW", 'N', 10, 2},
        {"V_22", 'N', 10, 2},    {"V_17", 'N', 10, 2},    {"V_12", 'N', 10, 2},    {"V_7", 'N', 10, 2},
        {"V_3", 'N', 10, 2},     {"POZA_VAT", 'N', 10, 2}, {"CZY_V", 'C', 1, 0},   {"TERMIN", 'C', 8, 0},
        {"DATA_DOS", 'C', 8, 0}, {"PELNY_NR", 'C', 30, 0}};
    return s;
}

// A missing field reads as an empty string, so the text filters treat it as not matching; kwota
// likewise gives a zero Decimal. ustaw throws through field_or_throw instead, since it only writes
// to tables created here.
std::string pole(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f >= 0 ? t.text(f) : std::string();
}

core::Decimal kwota(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f >= 0 ? core::Decimal::from_field(t, f) : core::Decimal{};
}

void ustaw(xbase::Table& t, const char* nazwa, const std::string& v) { t.set_text(t.field_or_throw(nazwa), v); }
void ustaw(xbase::Table& t, const char* nazwa, core::Decimal v) { v.to_field(t, t.field_or_throw(nazwa)); }

struct Dokument {
    std::string wplyw;  // the receipt date (DATA_FA, else DATA): the order and the period
    // The record number, used to return to the document after sorting.
    std::uint32_t rekord = 0;
};

std::string okres_tekst(const std::string& od, const std::string& do_) {
    auto d = [](const std::string& s) {
        const auto x = core::STOD(s);
        // Text that STOD cannot parse is shown as it stands.
        return x ? core::data_tekst(*x) : s;
    };
    return d(od) + " - " + d(do_);
}

void usun(const fs::path& p) {
    std::error_code ec;
    // Errors are ignored, so removing an absent file is harmless.
    sys::remove_file(p, ec);
}

bool skopiuj_na_nosnik(const fs::path& torva) {
    const std::string dysk = core::WSKAZ_NOSNIK();
    if (dysk.empty()) return false;
    // Only the first character of the chosen carrier is used, as its drive letter.
    const char litera = dysk[0];
    if (core::KOMUNIK({std::string("WŁÓŻ NOŚNIK DO STACJI "_mz) + litera + ":", " ENTER  KOPIOWANIE,  F10  REZYGNACJA"}) !=
        console::key::Enter)
        return false;
    // Polls every half second until the carrier is ready; Esc or F10 abandons the copy.
    while (!core::nosnik_gotowy(litera)) {
        const int k = core::INKEY_TRAP(0.5);
        if (k == console::key::Esc || k == console::key::F10) return false;
    }
    const auto kat = core::katalog_nosnika(litera);
    if (!kat) return false;
    for (const char* n : {"FAKTURY.QL", "FAKTURY.TXT"}) {
        // Each file is copied and then deleted, so it moves. If the copy throws, the source stays
        // in place.
        sys::copy_replace(torva / n, *kat / n);
        usun(torva / n);
    }
    return true;
}

}  // namespace eksport_faktur

using eksport_faktur::Dokument;

std::string haslo_faktur() {
    const char* p = std::getenv("TORVA_HASLO_FAKTUR");
    // An empty value counts as unset.
    return p && *p ? std::string(p) : std::string("Fk23");
}

WynikFaktur KOPIUJ_FAKTURY(const std::string& od, const std::string& do_, bool na_nosnik) {
    core::RunState& r = core::rs();
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    const fs::path torva = sklep / "TORVA";
    sys::make_directories(torva);
    // The supplier table of the shop's kind: a computerised shop's own.
    bool komputer = false;
    // The last TAB_S entry whose numer equals NRMAG decides. With no such entry the shop counts as
    // not computerised and the root DOSTAWCA.DBF is used.
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) komputer = s.skomputeryzowany;
    const fs::path dostawcy = komputer ? sklep / "DOSTAWCA.DBF" : sys::resolve_path("DOSTAWCA.DBF");

    // Seconds of the day make the temporary names differ between runs started at different
    // seconds.
    const int sek = sys::now().hour * 3600 + sys::now().minute * 60 + sys::now().second;
    const fs::path plik_d = sklep / ("D_" + std::to_string(sek) + ".DBF");
    const fs::path plik_f = sklep / ("F_" + std::to_string(sek) + ".DBF");
    auto d = xbase::Table::create(plik_d, eksport_faktur::struktura_dost());
    if (!d.table) return WynikFaktur::Blad;
    auto f = xbase::Table::create(plik_f, eksport_faktur::struktura_faktur());
    // When the F_ table cannot be created, the D_ table already made is closed and deleted, so no
    // temporary file remains.
    if (!f.table) {
        d.table->close();
        eksport_faktur::usun(plik_d);
        return WynikFaktur::Blad;
    }
    auto dow = xbase::Table::open(sklep / "DOWODY.DBF", {.shared = true, .read_only = true});
    auto dos = xbase::Table::open(dostawcy, {.shared = true, .read_only = true});
    std::size_t wierszy = 0;
    // If DOWODY.DBF does not open, no rows are written and the run ends as BrakDanych.
    if (dow.table) {
        xbase::Table& t = *dow.table;
        std::vector<Dokument> lista;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            const std::string ro = eksport_faktur::pole(t, "RO"), czy_v = eksport_faktur::pole(t, "CZY_V");
            // A record is kept only if RO is "P" or "p", CZY_V is "V" or "R", and STER is not "*".
            if ((ro != "P" && ro != "p") || (czy_v != "V" && czy_v != "R") || eksport_faktur::pole(t, "STER") == "*") continue;
            std::string wplyw = core::ALLTRIM(eksport_faktur::pole(t, "DATA_FA"));
            if (wplyw.empty()) wplyw = eksport_faktur::pole(t, "DATA");
            // Dates are compared as text, which orders correctly only for same-width yyyymmdd
            // strings such as DTOS gives.
            if (wplyw < od || wplyw > do_) continue;
            lista.push_back({wplyw, t.recno()});
        }
        // The stable sort keeps the table order among documents with the same receipt date.
        std::stable_sort(lista.begin(), lista.end(), [](const Dokument& a, const Dokument& b) { return a.wplyw < b.wplyw; });
        std::set<std::string> znani;
        // Computerised shops keep amounts in FAKTURA_* fields, others in KWOTA_*. z_slotu("22")
        // reads, for example, KWOTA_22.
        const char* slot = komputer ? "FAKTURA_" : "KWOTA_";
        auto z_slotu = [&](const char* s) { return eksport_faktur::kwota(t, (std::string(slot) + s).c_str()); };
        for (const Dokument& dk : lista) {
            t.go(dk.rekord);
            const std::string skrot = eksport_faktur::pole(t, "KONTRAHENT");
            // One supplier row is written per distinct untrimmed KONTRAHENT value. It takes the
            // first undeleted DOSTAWCA record whose trimmed SKROT matches; with no match, NAZWA,
            // ADRES and NUMER stay blank.
            if (!znani.count(skrot)) {
                znani.insert(skrot);
                d.table->append_blank();
                eksport_faktur::ustaw(*d.table, "SKROT", skrot);
                d.table->set_text(d.table->field_or_throw("STER"), std::to_string(r.POLSKA_TYP));
                if (dos.table) {
                    xbase::Table& s = *dos.table;
                    for (s.go_top(); !s.eof(); s.skip()) {
                        if (s.deleted() || core::ALLTRIM(eksport_faktur::pole(s, "SKROT")) != core::ALLTRIM(skrot)) continue;
                        eksport_faktur::ustaw(*d.table, "NAZWA", eksport_faktur::pole(s, "NAZWAODB"));
                        eksport_faktur::ustaw(*d.table, "ADRES", eksport_faktur::pole(s, "ADRES"));
                        eksport_faktur::ustaw(*d.table, "NUMER", eksport_faktur::pole(s, "NUMER"));
                        break;
                    }
                }
                d.table->commit();
            }
            xbase::Table& w = *f.table;
            w.append_blank();
            const std::string data = eksport_faktur::pole(t, "DATA");
            std::string data_fak = core::ALLTRIM(eksport_faktur::pole(t, "DATA_FAK"));
            // An empty DATA_FAK falls back to DATA.
            if (data_fak.empty()) data_fak = data;
            eksport_faktur::ustaw(w, "SKROT", skrot);
            eksport_faktur::ustaw(w, "NUMER", eksport_faktur::pole(t, "NUMER"));
            eksport_faktur::ustaw(w, "DATA", data_fak);
            eksport_faktur::ustaw(w, "WPLYW", dk.wplyw);
            eksport_faktur::ustaw(w, "DATA_DOS", data);
            std::string termin = data_fak;
            // TERMIN is the invoice date plus DNI days. A non-numeric DNI gives 0 days, and an
            // unparseable date is copied as text.
            if (const auto p = sys::Date::parse(data_fak))
                termin = p->plus_days(std::atoi(core::ALLTRIM(eksport_faktur::pole(t, "DNI")).c_str())).text();
            eksport_faktur::ustaw(w, "TERMIN", termin);
            eksport_faktur::ustaw(w, "CZY_V", eksport_faktur::pole(t, "CZY_V"));
            eksport_faktur::ustaw(w, "PELNY_NR", eksport_faktur::pole(t, "PELNY_NR"));
            eksport_faktur::ustaw(w, "POZA_VAT", eksport_faktur::kwota(t, "ZAKUP_O"));
            // BRUTTO is ZAKUP_T plus ZAKUP_O plus the VAT_22, VAT_17, VAT_7 and VAT_3 amounts.
            eksport_faktur::ustaw(w, "BRUTTO", eksport_faktur::kwota(t, "ZAKUP_T") + eksport_faktur::kwota(t, "ZAKUP_O") + eksport_faktur::kwota(t, "VAT_22") + eksport_faktur::kwota(t, "VAT_17") +
                                   eksport_faktur::kwota(t, "VAT_7") + eksport_faktur::kwota(t, "VAT_3"));
            // The slots as the invoicing system reads them: its 17 and 3
            // columns both take the 3 slot, its 12 column the 17 slot.
            eksport_faktur::ustaw(w, "VAT_22", z_slotu("22"));
            eksport_faktur::ustaw(w, "VAT_17", z_slotu("3"));
            eksport_faktur::ustaw(w, "VAT_12", z_slotu("17"));
            eksport_faktur::ustaw(w, "VAT_7", z_slotu("7"));
            eksport_faktur::ustaw(w, "VAT_3", z_slotu("3"));
            eksport_faktur::ustaw(w, "VAT_0", z_slotu("0"));
            eksport_faktur::ustaw(w, "VAT_ZW", z_slotu("ZW"));
            // The tax amounts follow the same layout: VAT_17 goes into V_12, and VAT_3 into both
            // V_17 and V_3.
            eksport_faktur::ustaw(w, "V_22", eksport_faktur::kwota(t, "VAT_22"));
            eksport_faktur::ustaw(w, "V_12", eksport_faktur::kwota(t, "VAT_17"));
            eksport_faktur::ustaw(w, "V_17", eksport_faktur::kwota(t, "VAT_3"));
            eksport_faktur::ustaw(w, "V_7", eksport_faktur::kwota(t, "VAT_7"));
            eksport_faktur::ustaw(w, "V_3", eksport_faktur::kwota(t, "VAT_3"));
            w.commit();
            ++wierszy;
        }
    }
    // All tables are closed before the temporary files are renamed or deleted.
    if (dow.table) dow.table->close();
    if (dos.table) dos.table->close();
    d.table->close();
    f.table->close();
    // With no rows, both temporary tables are deleted and the run returns BrakDanych after the
    // message.
    if (wierszy == 0) {
        eksport_faktur::usun(plik_d);
        eksport_faktur::usun(plik_f);
        core::KOMUNIK({"Brak danych do SYSTEMU", "\"FAKTURY\""});
        return WynikFaktur::BrakDanych;
    }
    const fs::path faktury = sklep / "_FAKTURY.DBF", dost = sklep / "_DOST.DBF";
    // Renaming replaces any _FAKTURY.DBF or _DOST.DBF left in the shop directory.
    sys::rename_replace(plik_f, faktury);
    sys::rename_replace(plik_d, dost);
    const int w = core::spakuj_pliki({{"_FAKTURY.DBF", faktury}, {"_DOST.DBF", dost}}, (torva / "FAKTURY.QL").string(),
                                     {}, haslo_faktur());
    // The unpacked tables are deleted whether or not packing succeeded.
    eksport_faktur::usun(faktury);
    eksport_faktur::usun(dost);
    if (w != 0) return WynikFaktur::Blad;
    // FAKTURY.TXT is written only after a successful pack.
    sys::write_whole(torva / "FAKTURY.TXT", eksport_faktur::okres_tekst(od, do_));
    if (na_nosnik && !eksport_faktur::skopiuj_na_nosnik(torva)) return WynikFaktur::Blad;
    return WynikFaktur::Gotowe;
}

void DO_FAKTUR() {
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    if (console::has_console()) {
        auto& s = console::console().screen();
        // Below the date box of the questions, which covers rows 0-4.
        s.put(7, 23, " KOPIOWANIE DO SYSTEMU \"FAKTURY\" ", console::parse_colour("W+/R"));
        s.put(9, 23, " OKRES OD            DO            ", console::parse_colour("W+/B"));
    }
    // Today is the default start of the period. The dereference assumes STOD parses today's text.
    auto dzis = core::STOD(sys::today().text());
    core::Date od = *dzis;
    if (!core::USTAL_DATE(od, std::string("Wpisz początek okresu kopiowania faktur do centralnego rejestru zakupu"_mz)))
        return;
    // An end before the start is refused: the question comes again.
    core::Date do_ = od;
    do {
        // The end question starts from the start date, and giving up on either question leaves
        // without exporting.
        if (!core::USTAL_DATE(do_, "Wpisz koniec okresu do kopiowania faktur")) return;
    } while (do_ < od);
    // The result is not used here: KOPIUJ_FAKTURY shows a message itself only when there is no
    // data.
    KOPIUJ_FAKTURY(core::DTOS(od), core::DTOS(do_), false);
}

}  // namespace torva::exchange
