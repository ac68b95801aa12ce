/*
 * Shows one MA_2 entry found by its barcode in a framed window, lets the operator correct it or
 * make a goods card of it, and answers whether new cards may be made on a document's date.
 * DOPISZ2_KOD finds the record and drives a key loop. It reads the record into a Wpis with wczytaj
 * and draws it with pokaz. On F8 popraw edits a copy and zapisz stores it back into MA_2. On F2
 * zaloz appends the card to the table under "MA", copying the MA_2 record, and appends its pair to
 * KODY. The MA_2 record number is kept across every step, because the pickers and the scans move
 * the table, and each write goes back to that record first.
 */
#include "catalogue/auxiliary_base.h"

#include "catalogue/card_fields.h"
#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/field_copy.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::rs;
namespace key = console::key;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Attr kolor(std::string_view k) { return console::parse_colour(k); }

// The entry of MA_2 as the screen shows and edits it.
struct Wpis {
    std::string rodzajt, nazwa, skrot_2, vat, jednostka, numer, grupa, pkwiu, kod_kasa, jak;
    // GRAM's number as an integer of thousandths, so 1.5 is held as 1500.
    std::int64_t gram = 0;  // thousandths
    char jedn_gram = ' ';   // K, L, M, S or blank
};

// GRAM: a number "99.999" in the first 6 characters and the unit letter last.
void czytaj_gram(std::string_view g, Wpis& w) {
    // Example for "1.5K": the unit becomes 'K' and t becomes "1.5". The whole part is 1 and the
    // fraction 5 with one place, the closing loop scales it to 500, and gram is 1500. For "12" no
    // point is seen, so gram is 12000. Digits past the third decimal and any character that is not
    // a digit or '.' are skipped.
    std::string t = ALLTRIM(g);
    w.jedn_gram = ' ';
    if (!t.empty() && std::string_view("KLMS").find(t.back()) != std::string_view::npos) {
        w.jedn_gram = t.back();
        t.pop_back();
    }
    w.gram = 0;
    std::int64_t cale = 0, ulamek = 0;
    int miejsca = -1;
    for (char c : t) {
        if (c == '.') {
            miejsca = 0;
        } else if (c >= '0' && c <= '9') {
            if (miejsca < 0) {
                cale = cale * 10 + (c - '0');
            } else if (miejsca < 3) {
                ulamek = ulamek * 10 + (c - '0');
                ++miejsca;
            }
        }
    }
    // When no point was seen, miejsca is still -1, so the loop starts at 0 and multiplies three
    // times; the fraction is 0 anyway.
    for (int i = std::max(miejsca, 0); i < 3; ++i) ulamek *= 10;
    w.gram = cale * 1000 + ulamek;
}

std::string liczba_gram(std::int64_t g) {
    // The fraction is printed as 1000 + remainder with the leading 1 dropped, which keeps its
    // zeros. For 1500 that gives "1" and "500", joined as "1.500" with the whole part padded to
    // two places.
    std::string cale = std::to_string(g / 1000), ulamek = std::to_string(1000 + g % 1000).substr(1);
    return core::pad_left(cale, 2) + "." + ulamek;
}

std::string tekst_gram(const Wpis& w) {
    // A zero quantity writes an empty GRAM, whatever unit letter is held, so no lone unit is
    // stored.
    if (w.gram == 0) return "";
    return core::pad_right(liczba_gram(w.gram), 6) + std::string(1, w.jedn_gram);
}

Wpis wczytaj(const xbase::Table& t) {
    Wpis w;
    w.rodzajt = pole(t, "RODZAJT");
    w.nazwa = pole(t, "NAZWA");
    w.skrot_2 = pole(t, "SKROT_2");
    w.vat = pole(t, "VAT");
    w.jednostka = pole(t, "JEDNOSTKA");
    w.numer = pole(t, "NUMER");
    w.grupa = pole(t, "GRUPA");
    w.pkwiu = pole(t, "PKWIU");
    w.kod_kasa = pole(t, "KOD_KASA");
    // Only "S" or "s" reads as SZTUKI; any other JAK, blank included, shows the other choice.
    // zapisz writes back just the first letter.
    w.jak = pole(t, "JAK") == "S" || pole(t, "JAK") == "s" ? std::string("SZTUKI") : T("CZĘŚCI"_mz);
    czytaj_gram(pole(t, "GRAM"), w);
    return w;
}

// A blank or empty kind counts as goods, as does 'T' in either case; every other letter is shown
// as packaging.
bool towar(std::string_view rodzaj) { return rodzaj.empty() || rodzaj[0] == ' ' || rodzaj[0] == 'T' || rodzaj[0] == 't'; }

// The entry's values into a record (MA_2 after a correction, or a new card).
void zapisz(xbase::Table& t, const Wpis& w) {
    // RODZAJT and KOD_KASA are not written here: zaloz sets KOD_KASA itself, and the card takes
    // RODZAJT from the MA_2 record copied before this.
    ustaw_pole(t, "NAZWA", w.nazwa);
    ustaw_pole(t, "SKROT_2", w.skrot_2);
    ustaw_pole(t, "VAT", ALLTRIM(w.vat));
    ustaw_pole(t, "JEDNOSTKA", w.jednostka);
    ustaw_pole(t, "NUMER", w.numer);
    ustaw_pole(t, "GRUPA", w.grupa);
    ustaw_pole(t, "PKWIU", w.pkwiu);
    ustaw_pole(t, "GRAM", tekst_gram(w));
    ustaw_pole(t, "JAK", w.jak.substr(0, 1));
}

constexpr int kGora = 5, kLewa = 8, kKolumna = 30;

void pokaz(const Wpis& w) {
    auto& s = console::console().screen();
    const auto a = kolor("W+/B"), v = kolor("GR+/B");
    // The row after the labels, where the barcode is shown, has no form field in popraw, so the
    // barcode is shown but never edited.
    s.fill({kGora + 1, kLewa + 1, kGora + 11, 70}, ' ', a);
    s.put(kGora + 1, kLewa + 2, towar(w.rodzajt) ? "TOWAR" : "OPAKOWANIE", kolor("W+/R"));
    const std::string etykiety[] = {"Nazwa towaru", "Nazwa dla kasy", "Stawka VAT", "Jednostka miary", "Grupa towarowa",
                                    "PKWiU/CN", "Kod kreskowy", "Gramatura", T("Sprzedaż na"_mz)};
    // Only K and L get a unit label beside the quantity; M, S and blank show two spaces.
    std::string jedn = w.jedn_gram == 'K' ? "KG" : w.jedn_gram == 'L' ? "L." : "  ";
    const std::string wartosci[] = {w.nazwa, w.skrot_2, ALLTRIM(w.vat), w.jednostka, ALLTRIM(w.numer), w.pkwiu,
                                    w.kod_kasa, liczba_gram(w.gram) + " " + jedn, w.jak};
    for (int i = 0; i < 9; ++i) {
        s.put(kGora + 2 + i, kLewa + 2, core::pad_right(etykiety[i], 19) + ":", a);
        s.put(kGora + 2 + i, kKolumna + 1, wartosci[i], v);
    }
}

// F8: the entry corrected; true when it was saved.
bool popraw(Wpis& w) {
    // The pickers of the group and the unit work on these tables; without
    // them the fields are typed.
    std::optional<UzycieTabeli> grupy, jednostki;
    if (sys::file_exists(sys::resolve_path("GRUPY.DBF"))) grupy.emplace("GRUPY", "GRUPY", true);
    if (sys::file_exists(sys::resolve_path("JEDNOSTK.DBF"))) jednostki.emplace("JEDNOSTK", "JEDNOSTK", true);
    // Each text is padded to the width of its form field, so the form edits fixed-width buffers;
    // VAT and group number are trimmed first so that stray spaces do not shift them.
    w.nazwa = core::pad_right(w.nazwa, 30);
    w.skrot_2 = core::pad_right(w.skrot_2, 12);
    w.vat = core::pad_right(ALLTRIM(w.vat), 2);
    w.jednostka = core::pad_right(w.jednostka, 3);
    w.numer = core::pad_right(ALLTRIM(w.numer), 3);
    w.pkwiu = core::pad_right(w.pkwiu, 18);
    const int r0 = kGora + 2, k = kKolumna + 1;
    using console::Field;
    std::vector<Field> f{Field::character(r0, k, w.nazwa),
                         Field::character(r0 + 1, k, w.skrot_2),
                         Field::character(r0 + 2, k, w.vat, "99"),
                         Field::character(r0 + 3, k, w.jednostka),
                         Field::character(r0 + 4, k, w.numer),
                         Field::character(r0 + 5, k, w.pkwiu),
                         Field::numeric(r0 + 7, k, w.gram, 3, "99.999"),
                         Field::character(r0 + 8, k, w.jak)};
    std::optional<core::SavedArea> podpowiedz;
    // The name for the newer registers, in its register form each time the cursor comes.
    f[1].when = [&] {
        // Each time the cursor enters the field, the name is turned into its register form and cut
        // to 12. The hint is shown only the first time, and its saved area is restored after the
        // form.
        w.skrot_2 = core::pad_right(core::DOSTOSUJ_NAZWE(w.skrot_2), 12).substr(0, 12);
        if (!podpowiedz)
            podpowiedz = core::PODPO(T("Skoryguj lub potwierdź nazwę do stosowania na nowych kasach \"DELTA\""_mz), true, true);
        return true;
    };
    f[1].valid = [&] { return SPRAWDZ_SKROT(w.skrot_2); };
    f[2].valid = [&] { return SPR_V(w.vat); };
    f[3].when = [&] { return OKRESL_JED(w.jednostka); };
    // Both ends of this clause return false when GRUPY is open, so the group number comes only
    // from the GRUPA_STATYSTYCZNA picker and, after a pick, from GRUPY's current record. Only when
    // GRUPY is missing or failed to open does it return true.
    f[4].when = [&] {
        if (!grupy || !grupy->ok()) return true;
        core::Decimal marza;
        std::string jak;
        // True: left, or no group of the rate (the form then ends).
        if (GRUPA_STATYSTYCZNA(w.vat, marza, r0 + 4, k + 4, w.numer, jak)) return false;
        w.numer = core::pad_right(ALLTRIM(pole(grupy->t(), "NUMER")), 3);
        w.grupa = pole(grupy->t(), "GRUPA");
        w.jak = core::pad_right(jak, w.jak.size());
        return false;
    };
    f[6].valid = [&] {
        // The picker gets the quantity as a Decimal of three places, so 1500 thousandths go in as
        // 1.500. A zero quantity leaves the unit blank, so tekst_gram stores an empty GRAM.
        std::string j(1, w.jedn_gram);
        if (!WSKAZ_JEDN(core::Decimal(w.gram, 3), j, r0 + 7, k + 7)) return false;
        w.jedn_gram = w.gram == 0 ? ' ' : j[0];
        return true;
    };
    f[7].when = [&] { return JAK_SPRZEDAWAC(w.jak); };
    // JAK is padded to 6 for the form and trimmed again afterwards.
    w.jak = core::pad_right(w.jak, 6);
    auto wynik = console::read_form(f);
    if (podpowiedz) core::REST_EK(*podpowiedz);
    w.jak = ALLTRIM(w.jak);
    // Any form end other than Esc or F10 counts as saved.
    return !(wynik.last_key == key::Esc || wynik.last_key == key::F10);
}

// F2: the card with its pair. False, after a message, when no code is
// left or a table cannot be written.
bool zaloz(const Wpis& w, xbase::Table& m2, bool inny_sklep) {
    auto& r = rs();
    auto& o = core::obszary();
    xbase::Table* karty = o.table("MA");
    if (!karty) return false;
    auto granica = czytaj_granice();
    if (!granica) return false;
    int n = 0;
    // For another shop the freed code is tried first; a value of 0 falls through to the scan
    // below.
    if (inny_sklep) n = wartosc_kodu(ZWOLNIONY_KOD());
    if (n == 0) {
        int najwyzszy = 0;
        const int f = karty->field_or_throw("KOD");
        const int order = karty->order();
        // The scan runs in natural order over every card, keeping the highest code between 1 and
        // MAX_PLU. The caller's order is put back afterwards, so the browser's order is kept.
        karty->set_order(0);
        for (karty->go_top(); !karty->eof(); karty->skip()) {
            const int v = wartosc_kodu(karty->raw(f));
            if (v >= 1 && v <= r.MAX_PLU) najwyzszy = std::max(najwyzszy, v);
        }
        karty->set_order(order);
        n = nastepny_kod_automatyczny(najwyzszy, *granica);
    }
    // The limit is checked only for another shop, and it applies to a freed code as well as a
    // scanned one.
    if (inny_sklep && n > kLimitInnegoSklepu) {
        core::KOMUNIK({"BRAK MIEJSCA NA KOD W KASIE"});
        return false;
    }
    o.select(o.area_of("MA"));
    if (!core::APPEND_B(5)) return false;
    // The new card first takes every field it shares by name with MA_2's current record; then the
    // entry's own values overwrite theirs. The caller must leave MA_2 on the entry's record.
    core::kopiuj_pola(*karty, m2, core::mapa_pol(*karty, m2));
    zapisz(*karty, w);
    ustaw_pole(*karty, "SKROT", w.skrot_2);
    ustaw_pole(*karty, "KOD", std::to_string(n));
    ustaw_pole(*karty, "KOD_KASA", ALLTRIM(w.kod_kasa));
    if (inny_sklep) ustaw_flagi(*karty, ZmianaKarty::NowaWInnym);
    if (r.ZMIANA_VAT && karty->field_index("VAT_2010") >= 0)
        ustaw_pole(*karty, "VAT_2010", core::S_VAT_2010(pole(*karty, "VAT")));
    core::ODBLOK("MA");
    // The pair is appended after the card was released, in the shop's KODY table under the run's
    // path.
    UzycieTabeli kody("KODY", r.SCIEZKA + "KODY");
    if (!kody.ok()) return false;
    kody.wybierz();
    if (!core::APPEND_B(5)) return false;
    ustaw_pole(kody.t(), "KOD_Z", std::to_string(n));
    ustaw_pole(kody.t(), "KOD_K", ALLTRIM(w.kod_kasa));
    core::ODBLOK(kody.alias());
    return true;
}

}  // namespace

bool nowe_karty_na_dzien(std::string_view data_dokumentu) {
    const std::string zmiana = core::data_zmiany_vat();
    // Dates are "yyyymmdd" strings, so comparing them as text orders them by date. An empty
    // document date always passes.
    if (!rs().ZMIANA_VAT || ALLTRIM(data_dokumentu).empty() || ALLTRIM(data_dokumentu) >= zmiana) return true;
    std::string dzien = zmiana;
    // The message names the day before the change; if the change date does not parse, the change
    // date itself is shown.
    if (auto d = core::STOD(zmiana)) dzien = core::data_tekst(std::chrono::sys_days(*d) - std::chrono::days(1));
    core::KOMUNIK({T("Wykonano konwersję stawek VAT !"_mz), T("Nowe kartoteki można tworzyć"_mz), "tylko na dokumentach",
                   T("z datą większą od "_mz) + dzien + "."});
    return false;
}

bool DOPISZ2_KOD(std::string_view kod_kasa, bool inny_sklep, std::string_view data_dokumentu) {
    if (!nowe_karty_na_dzien(data_dokumentu)) return false;
    const std::string kasa = ALLTRIM(kod_kasa);
    // Barcodes shorter than 8 characters after trimming are refused without a message.
    if (kasa.size() < 8) return false;
    auto& o = core::obszary();
    xbase::Table* m2 = o.table("MA_2");
    if (!m2) return false;
    bool jest = false;
    if (m2->set_order("MA_2")) {
        // With the MA_2 tag the barcode is padded to 13 for the seek. Without it every record is
        // scanned. The loop's skip runs after the match, so skip(-1) returns to the record that
        // matched.
        jest = m2->seek(core::pad_right(kasa, 13), false, true);
    } else {
        const int f = m2->field_or_throw("KOD_KASA");
        for (m2->go_top(); !m2->eof() && !jest; m2->skip()) jest = ALLTRIM(m2->raw(f)) == kasa;
        if (jest) m2->skip(-1);
    }
    if (!jest) return false;
    const std::uint32_t rekord = m2->recno();
    Wpis w = wczytaj(*m2);

    core::ZachowanyObszar ekran(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(kGora, kLewa, kGora + 12, 71, ro);
    core::PODPO(T(" F2:Założenie pokazanej kartoteki :F8:Korekta danych kartoteki :F10:Rezygnacja"_mz), true);
    auto& con = console::console();
    while (true) {
        pokaz(w);
        const int k = con.wait_key(-1);
        if (k == key::F10 || k == key::Esc) return false;
        if (k == key::F8) {
            Wpis nowy = w;
            // The correction works on a copy, so giving up leaves the shown entry as it was.
            if (!popraw(nowy)) continue;
            m2->go(rekord);
            o.select(o.area_of("MA_2"));
            // When CHRON_REK refuses, the correction is dropped and the window stays open.
            if (!core::CHRON_REK(5)) continue;
            zapisz(*m2, nowy);
            core::ODBLOK("MA_2");
            w = nowy;
            continue;
        }
        if (k != key::F2) continue;
        // F2 needs a group number; without it the card is not made and the loop goes on.
        if (ALLTRIM(w.numer).empty()) {
            core::KOMUNIK({T("UZUPEŁNIJ GRUPĘ TOWAROWĄ"_mz)});
            continue;
        }
        m2->go(rekord);
        return zaloz(w, *m2, inny_sklep);
    }
}

}  // namespace torva::catalogue
