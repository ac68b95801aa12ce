/*
 * Builds a text file with one supplier's stock in each shop, and can hand that file to the sibling
 * mail program. PLIK_DLA_DOSTAWCY first asks for the day (dzien_zestawienia), then opens the
 * common DOSTAWCA and lets the user pick a supplier (wybierz_dostawce). It then takes <date>.TXT
 * exclusively and walks a copy of r.TAB_S, making each shop current with ZMIENNE. For each shop it
 * opens MAGA, KODY_DOS where needed, the cards and OBROT, and appends what zapasy_sklepu returns.
 * The shop tables are opened in work area 0 by otworz and closed by a guard at the end of every
 * pass. Nothing is written until all shops are read; the file is then shared for reading, and it
 * is erased when empty or once the mail program reports success.
 */
#include "purchasing/supplier_stock_file.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "purchasing/chain_screens.h"
#include "purchasing/mail_settings.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/share.h"
#include "xbase/table.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;
using catalogue::pole;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// Selects area 0 before every open. An index is requested only when porzadek is given, and then
// the open counts as done only if that order can also be set on the alias.
bool otworz(const std::string& plik, const char* alias, const char* porzadek) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = porzadek != nullptr;
    if (!core::OTWORZ_DBF(plik, true, 5, op)) return false;
    return !porzadek || o.table(alias)->set_order(porzadek);
}

// The stock as the file writes it: no decimals for a whole number.
std::string ilosc_tekst(Decimal v) {
    // A value with nothing after the third decimal is written as a whole number: 12.000 gives
    // "12". Otherwise three decimals are printed with the trailing zeros cut, so 2.500 gives
    // "2.5". The loop never reaches the point, because a value whose three decimals are all zero
    // took the first branch.
    if (v.rounded(3) == v.rounded(0)) return std::to_string(v.in(0));
    std::string s = core::ALLTRIM(v.str(12, 3));
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

// The sibling mail program, from TORVA_MERSAL_D (default MERSAL_D.EXE on the PATH).
std::string program_poczty() {
    const char* p = std::getenv("TORVA_MERSAL_D");
    // An unset variable and an empty one both fall back to the default name.
    return p && *p ? std::string(p) : std::string("MERSAL_D.EXE");
}

// The supplier chosen from the common DOSTAWCA by name (F8 corrects its
// e-mail addresses); the record, or 0.
std::uint32_t wybierz_dostawce() {
    auto& o = core::obszary();
    xbase::Table& d = *o.table("DOSTAWCA");
    // Record numbers and display lines are filled in step, in the table's current order (NAZWADOS
    // as the caller opens it). Chooser position v therefore maps to rekordy[v-1].
    std::vector<std::uint32_t> rekordy;
    std::vector<std::string> linie;
    for (d.go_top(); !d.eof(); d.skip()) {
        rekordy.push_back(d.recno());
        linie.push_back(" " + core::pad_right(pole(d, "NAZWA"), 20) + " ");
    }
    if (rekordy.empty()) {
        core::KOMUNIK({"BRAK DANYCH"});
        return 0;
    }
    // The early return above comes before this save. Every exit below restores the area at the
    // end.
    core::SavedArea z = core::SAVE_EK(3, 5, 22, 75);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(3, 5, 21, 28, ro);
    ekran().put(4, 6, T(" WYBÓR DOSTAWCY       "_mz), kol("GR+/B"));
    core::RAMKA(3, 29, 9, 75, ro);
    int start = 1;
    std::uint32_t wynik = 0;
    for (;;) {
        core::PODPO(T("ENTER:Akceptacja dostawcy     :F8:Korekta adresów internetowych   :F10:Rezygnacja  "_mz));
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        // Runs on each move and redraws the two addresses of the highlighted supplier, cut to 20
        // characters. It decides only on keys the chooser leaves unhandled. Enter and F8 both
        // select, and klawisz records which one, so the loop can tell accepting from editing.
        lo.handler_fn = [&](int tryb, int poz, int) {
            if (poz >= 1 && poz <= static_cast<int>(rekordy.size())) {
                d.go(rekordy[static_cast<std::size_t>(poz - 1)]);
                ekran().put(4, 30, core::pad_right("ADRES INTERNETOWY 1", 45), kol("GR+/B"));
                ekran().put(5, 30, core::pad_right(pole(d, "EMAIL_1").substr(0, 20), 45), kol("W+/B"));
                ekran().put(6, 30, core::pad_right("ADRES INTERNETOWY 2", 45), kol("GR+/B"));
                ekran().put(7, 30, core::pad_right(pole(d, "EMAIL_2").substr(0, 20), 45), kol("W+/B"));
            }
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) return int(ch::Leave);
            if (k == key::Enter || k == key::F8) {
                klawisz = k;
                return int(ch::Select);
            }
            return int(ch::GoOn);
        };
        const int v = console::list_chooser({6, 6, 20, 27}, linie, lo);
        // 0 means the list was left with Esc or F10, so the result stays 0.
        if (v == 0) break;
        // Keeps the highlight on the same supplier when the list comes back after an F8 edit.
        start = v;
        d.go(rekordy[static_cast<std::size_t>(v - 1)]);
        if (klawisz == key::Enter) {
            wynik = d.recno();
            break;
        }
        // F8: both addresses under the record's lock.
        std::string e1 = core::pad_right(pole(d, "EMAIL_1"), 50), e2 = core::pad_right(pole(d, "EMAIL_2"), 50);
        std::vector<console::Field> f{console::Field::character(5, 29, e1), console::Field::character(7, 29, e2)};
        // The 50-wide padding gives the form the full field width to edit. Leaving the form
        // without saving returns to the list and leaves the record untouched.
        if (!console::read_form(f).saved) continue;
        o.select("DOSTAWCA");
        // If the lock cannot be had, the typed addresses are dropped and the list is shown again.
        if (!core::CHRON_REK(5)) continue;
        d.set_text(d.field_or_throw("EMAIL_1"), e1);
        d.set_text(d.field_or_throw("EMAIL_2"), e2);
        core::ODBLOK("DOSTAWCA");
    }
    core::REST_EK(z);
    return wynik;
}

// "WYSŁAĆ PLIK DO DOSTAWCY [T/N]": only T, N, Esc and F10 are taken.
bool wyslac() {
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(10, 22, 12, 57, ro);
    ekran().put(11, 24, T("WYSŁAĆ PLIK DO DOSTAWCY [T/N]"_mz), kol("W+/R"));
    console::console().refresh();
    for (;;) {
        // Any other key is ignored and the loop waits again, so the frame stays until T, N, Esc or
        // F10.
        const int k = core::INKEY_TRAP(0);
        if (k == 'T' || k == 't') {
            core::REST_EK(z);
            return true;
        }
        if (k == 'N' || k == 'n' || k == key::Esc || k == key::F10) {
            core::REST_EK(z);
            return false;
        }
    }
}

}  // namespace

std::string zapasy_sklepu(std::string_view skrot, const sys::Date& data, std::string_view spis, std::string_view veduv) {
    auto& r = core::rs();
    auto& o = core::obszary();
    xbase::Table& ma = *o.table(r.KARTOTEKA);
    xbase::Table& ob = *o.table("OBROT");
    // The supplier code is padded to 5 to match the DOSTAWCA field for the seek and the loop test.
    // Dates are compared as yyyymmdd text, where text order is date order.
    const std::string s = core::pad_right(skrot, 5), dzien = data.text(), dzien_spisu = core::ALLTRIM(spis);
    const int f_dost = ma.field_or_throw("DOSTAWCA"), f_kod = ob.field_or_throw("KOD"), f_data = ob.field_or_throw("DATA"),
              f_ro = ob.field_or_throw("RO"), f_ilosc = ob.field_or_throw("ILOSC"), f_stan = ob.field_or_throw("STAN");
    std::string out;
    // Walks the cards in supplier order, from the first card of this supplier to the first card
    // that carries another code.
    for (ma.seek(xbase::Value::of_text(s), true); !ma.eof() && ma.raw(f_dost) == s; ma.skip()) {
        const std::string kreskowy = core::ALLTRIM(pole(ma, "KOD_KASA"));
        // A card with a barcode shorter than 8 characters after trimming writes no line.
        if (kreskowy.size() < 8) continue;
        const std::string kod = pole(ma, "KOD");
        std::optional<std::uint32_t> ostatni;
        std::string przyjecie;
        // Walks the card's turnover in code and date order and stops at the first entry after the
        // day. ostatni ends as the last entry on or before the day. przyjecie ends as the date of
        // the last receipt (RO p or P with a positive quantity) up to then, or blank if there is
        // none.
        for (ob.seek(xbase::Value::of_text(kod), true); !ob.eof() && ob.raw(f_kod) == kod; ob.skip()) {
            if (ob.text(f_data) > dzien) break;
            ostatni = ob.recno();
            const std::string ro(ob.raw(f_ro));
            if ((ro == "p" || ro == "P") && Decimal::from_field(ob, f_ilosc).sign() > 0) przyjecie = ob.text(f_data);
        }
        // A card with no turnover up to the day writes no line.
        if (!ostatni) continue;
        ob.go(*ostatni);
        const std::string d = ob.text(f_data);
        // With a stocktaking date, the card counts only if its last entry is later than that date,
        // or falls on it and is itself the stocktaking (RO s or S). A last entry on the
        // stocktaking day that is a receipt skips the card.
        if (!dzien_spisu.empty()) {
            if (d < dzien_spisu) continue;
            const std::string ro(ob.raw(f_ro));
            if (d == dzien_spisu && ro != "s" && ro != "S") continue;
        }
        // The stock is the STAN of that last entry, and a negative stock is written as 0.
        Decimal stan = Decimal::from_field(ob, f_stan);
        if (stan.sign() < 0) stan = Decimal();
        out += std::string(veduv) + ";" + core::ALLTRIM(przyjecie) + ";" + kreskowy + ";" + ilosc_tekst(stan) + "\r\n";
    }
    return out;
}

namespace {

// " Stan zapasów na dzień " with the date, today to start with: Enter takes
// the date typed (an empty one is asked again), F2 today at once; Esc and
// F10 leave with nothing.
std::optional<sys::Date> dzien_zestawienia() {
    auto& con = console::console();
    const sys::Date dzis = sys::today();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea zapis = core::RAMKA(4, 20, 6, 57, ro);
    core::SavedArea pod = core::PODPO(T("F2 - Stan na dzień "_mz) + core::data_tekst(*core::STOD(dzis.text())) +
                                          T(", F10 - Rezygnacja z przygotowania zestawienia"_mz),
                                      true, true);
    bool f2 = false;
    // The current hot keys are kept and put back at the end, so the F2 binding lasts only as long
    // as this dialog.
    console::HotKeys stare = con.hot_keys();
    // F2 marks the choice and pushes Esc. The form then ends unsaved at once, whatever date is in
    // the field.
    con.set_hot_key(key::F2, [&] {
        f2 = true;
        con.push_key(key::Esc);
    });
    sys::Date d = dzis;
    std::optional<sys::Date> wynik;
    for (;;) {
        std::vector<console::Field> f{console::Field::day(5, 22, d)};
        f[0].label = T("Stan zapasów na dzień"_mz);
        console::FormColours fk;
        fk.labels = "W+/B";
        const bool zapisany = console::read_form(f, fk).saved;
        // f2 is checked first because the pushed Esc makes the form look abandoned. An unsaved
        // form without F2 (Esc or F10) leaves wynik empty.
        if (f2) wynik = dzis;
        else if (zapisany && d.empty()) {
            core::TON();
            continue;
        } else if (zapisany) wynik = d;
        break;
    }
    con.set_hot_keys(std::move(stare));
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return wynik;
}

}  // namespace

void PLIK_DLA_DOSTAWCY() {
    auto& r = core::rs();
    auto& o = core::obszary();
    // Built with the current shop's number and lives until the function returns, across the loop
    // that switches shops.
    PowrotDoSklepu zamknij{r.NRMAG};
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" EKSPORT ZAPASÓW DLA DOSTAWCY "_mz));
    const auto dzien = dzien_zestawienia();
    if (!dzien) {
        core::REST_EK(calosc);
        return;
    }
    const sys::Date data = *dzien;
    if (!otworz("DOSTAWCA", "DOSTAWCA", "NAZWADOS")) {
        core::REST_EK(calosc);
        return;
    }
    const std::uint32_t rekord = wybierz_dostawce();
    if (rekord == 0) {
        core::REST_EK(calosc);
        return;
    }
    xbase::Table& dost = *o.table("DOSTAWCA");
    dost.go(rekord);
    const std::string skrot = pole(dost, "SKROT");
    // Decided before the file is built: a non-blank address in either field is what later allows
    // the send question.
    const bool ma_adres = !core::ALLTRIM(pole(dost, "EMAIL_1")).empty() || !core::ALLTRIM(pole(dost, "EMAIL_2")).empty();

    // The file, held from here until it is erased.
    const std::string nazwa = data.text() + ".TXT";
    const std::filesystem::path sciezka = sys::resolve_path(nazwa);
    sys::OpenResult plik{sys::OpenStatus::NotFound, {}};
    // A SysError is treated like NotFound and ends at the creation error below. Busy means another
    // station holds the file.
    try {
        plik = sys::open_file(sciezka, sys::Access::ReadWrite, sys::Share::Exclusive, true);
    } catch (const sys::SysError&) {
        plik.status = sys::OpenStatus::NotFound;
    }
    if (plik.status == sys::OpenStatus::Busy) {
        core::KOMUNIK({"PLIK \"" + nazwa + "\"", T("jest przygotowywany na innym stanowisku"_mz)});
        core::REST_EK(calosc);
        return;
    }
    if (plik.status != sys::OpenStatus::Ok) {
        std::string tekst = T("BŁĄD TWORZENIA PLIKU "_mz);
        tekst += '"';
        tekst += nazwa;
        tekst += '"';
        core::KOMUNIK({tekst});
        core::REST_EK(calosc);
        return;
    }
    // Drops whatever an earlier export left in the file before the new content is gathered.
    plik.file.truncate(0);
    std::string tresc;
    const std::vector<core::SklepTab> sklepy = r.TAB_S;
    core::SavedArea pudlo = core::SAVE_EK(20, 25, 24, 54);
    for (std::size_t i = 0; i < sklepy.size(); ++i) {
        const auto& s = sklepy[i];
        core::RamkaOptions po;
        po.colour = "W+/B";
        core::RAMKA(20, 25, 24, 54, po);
        ekran().put(21, 26, core::pad_right(" " + s.nazwa, 28), kol("GR+/B"));
        std::string p;
        // Bar cells grow in proportion to the shops done: with 4 shops, the first shows 1*22/4 = 5
        // cells and the last 22.
        for (std::size_t j = 0; j < (i + 1) * 22 / sklepy.size(); ++j) p += T("█"_mz);
        ekran().put(22, 29, core::pad_right(p, 22), kol("W+/B"));
        console::console().refresh();
        // A shop that cannot be made current is skipped, after its name has already been shown.
        if (!core::ZMIENNE(s.numer)) continue;
        // Its destructor runs at the end of every pass, including every continue, and closes
        // whichever of the four aliases is open, so the next shop opens its own tables.
        struct ZamknijSklep {
            ~ZamknijSklep() {
                auto& oo = core::obszary();
                for (const std::string& a : {std::string("MAGA"), std::string("OBROT"), std::string("KODY_DOS"), core::rs().KARTOTEKA})
                    if (oo.select(a)) oo.close_logged(oo.selected());
            }
        } zamknij_sklep;
        if (!otworz(r.SCIEZKA + r.MAGA, "MAGA", nullptr)) continue;
        xbase::Table& maga = *o.table("MAGA");
        maga.go_top();
        // The stocktaking date and the shop code come from MAGA's first record. An empty MAGA
        // gives a blank date and the code from the shop table.
        const std::string spis = maga.eof() ? std::string() : pole(maga, "DATAR");
        const std::string veduv = maga.eof() ? s.skrot : core::ALLTRIM(pole(maga, "SKROT"));
        std::string kod = skrot;
        // Shops marked skomputeryzowany or inny can carry the supplier under their own code.
        // KODY_DOS in SKROT_2 order maps the common code to the shop's SKROT, and a shop with no
        // mapping is skipped.
        if (s.skomputeryzowany || s.inny) {
            // The shop's own code of the supplier, through its KODY_DOS.
            if (!otworz(r.SCIEZKA + "KODY_DOS", "KODY_DOS", "SKROT_2")) continue;
            xbase::Table& kd = *o.table("KODY_DOS");
            if (!kd.seek(xbase::Value::of_text(core::pad_right(skrot, 5)), false, true)) continue;
            kod = pole(kd, "SKROT");
        }
        // The orders zapasy_sklepu relies on: cards by supplier (DOSTAWCAMI) and turnover in the
        // OBROT order.
        if (!otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA.c_str(), r.DOSTAWCAMI.c_str()) ||
            !otworz(r.SCIEZKA + r.OBROT, "OBROT", r.OBROT.c_str()))
            continue;
        tresc += zapasy_sklepu(kod, data, spis, veduv);
    }
    core::REST_EK(pudlo);
    // No shop gave a line, so the held file is erased rather than left empty.
    if (tresc.empty()) {
        core::KOMUNIK({T("BRAK KARTOTEK OD DOSTAWCY"_mz)});
        sys::remove_file(sciezka);
        core::REST_EK(calosc);
        return;
    }
    // Written in one piece and synced before sharing, so a reader never sees part of it.
    plik.file.write_at(0, tresc);
    plik.file.sync();
    // From here others may read it (the mail program does); no station of
    // ours takes it for writing until it is erased.
    sys::share_for_reading(plik.file);
    if (!ma_adres) {
        core::KOMUNIK({"ZESTAWIENIE UTWORZONO DO PLIKU", "\"" + nazwa + "\""});
        core::REST_EK(calosc);
        return;
    }
    // Sends only if the user answers T and USTAWIENIA_POCZTY also succeeds. The program gets the
    // supplier's record number, the POLSKA_TYP value and the file name.
    if (wyslac() && USTAWIENIA_POCZTY()) {
        const std::vector<std::string> argv = {program_poczty(), "T", "DO_DOSTAWCY", std::to_string(rekord),
                                               std::to_string(r.POLSKA_TYP), nazwa};
        bool wyslany = false;
        try {
            // Only exit code 0 counts as sent. A program that cannot be started is reported and
            // counts as not sent.
            wyslany = sys::run_program(argv).exit_code == 0;
        } catch (const sys::SysError&) {
            core::KOMUNIK({T("Nie można uruchomić programu pocztowego"_mz), argv[0]});
        }
        sys::sleep_ms(200);
        // A sent file is erased. An unsent one stays, held for reading, and its name is reported.
        if (wyslany) {
            sys::remove_file(sciezka);
        } else {
            core::KOMUNIK({T("PLIK NIE ZOSTAŁ WYSŁANY"_mz), "\"" + nazwa + "\""});
        }
    }
    core::REST_EK(calosc);
}

}  // namespace torva::purchasing
