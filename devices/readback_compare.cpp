/*
 * Builds the differences table and fills it while comparing a device's goods records with the
 * shop's cards. utworz_braki makes and opens the table, then porownaj_z_karta and
 * brak_w_urzadzeniu add rows through dopisz_brak and update the card's price and device flag. The
 * Posnet helpers first rewrite PLU and packaging records into the tab-separated layout the
 * comparison reads. A card is written only after its area is selected and its record locked, and
 * each taken lock is released with ODBLOK.
 */
#include "devices/readback_compare.h"

#include "catalogue/table_use.h"
#include "core/codepages.h"
#include "core/decimal.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/tool_files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "sys/files.h"

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;

namespace {

// Selects the area of the alias and locks its current record; true when locked.
bool zablokuj(std::string_view alias) {
    auto& o = core::obszary();
    o.select(alias);
    return core::CHRON_REK(5, true);
}

// A card counts as goods when RODZAJT is empty, a single blank, or "T" in either case. Any other
// kind gets no differences row and no flag change, though its CENA_KASA may still be updated.
bool karta_towaru(const xbase::Table& t) {
    std::string r = pole(t, "RODZAJT");
    return r.empty() || r == " " || r == "T" || r == "t";
}

}  // namespace

bool utworz_braki(const std::filesystem::path& plik, std::string_view alias) {
    std::error_code ec;
    // The error code is ignored, so creation is tried whether or not an older table existed.
    sys::remove_file(plik, ec);
    try {
        auto t = xbase::Table::create(plik, {{"KOD", 'C', 5, 0},
                                             {"KOD_KASA", 'C', 13, 0},
                                             {"SKROT", 'C', 18, 0},
                                             {"OPERACJA", 'C', 11, 0},
                                             {"OPIS", 'C', 50, 0}});
        // The new table is closed at once so OTWORZ_DBF can reopen it through the work areas; any
        // exception from creation becomes false.
        t.table->close();
    } catch (const std::exception&) {
        return false;
    }
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op = core::otwarcie_w_tle();
    op.alias = std::string(alias);
    std::string bez = plik.string();
    // OTWORZ_DBF takes the name without its extension, so the last four characters are cut, e.g.
    // "BRAKI.DBF" becomes "BRAKI".
    return core::OTWORZ_DBF(bez.substr(0, bez.size() - 4), false, 5, op);
}

void dopisz_brak(xbase::Table& braki, const WierszBraku& w) {
    // The blank record is appended before any field is set, so each row lands at the table's end.
    braki.append_blank();
    ustaw_pole(braki, "KOD", w.kod);
    ustaw_pole(braki, "KOD_KASA", w.kod_kasa);
    ustaw_pole(braki, "SKROT", w.skrot);
    ustaw_pole(braki, "OPERACJA", w.operacja);
    ustaw_pole(braki, "OPIS", w.opis);
}

void porownaj_z_karta(std::string_view alias_kart, std::string_view linia, const UrzadzenieKasowe& u,
                      const KontekstRekordu& kx, xbase::Table& braki, std::string_view nowe_ceny) {
    auto& o = core::obszary();
    o.select(alias_kart);
    xbase::Table& t = *o.table();
    KartaKasy k = karta_kasy(t, kx.tab_vatu);
    RoznicaOdczytu r = porownaj_odczyt(linia, k, kx, u.sprawdzarka());
    // A price that is not a whole number of grosze is a faulty record: the
    // card keeps its register price and is to be sent again whole.
    const std::string cena = core::ALLTRIM(ELEMENT(linia, 9));
    const bool cena_czytelna =
        !cena.empty() && cena.size() <= 9 && cena.find_first_not_of("0123456789") == std::string::npos;
    if (!cena_czytelna && r.pole.empty()) r.pole = "CENA";
    core::Decimal cena_kasy = cena_czytelna ? core::Decimal(wartosc_cyfr(cena), 2) : core::Decimal();
    bool towar = karta_towaru(t);
    // A full agreement gives a blank flag and a packaging card gives an empty string, which later
    // means the flag is left alone. A goods card whose only difference is the price gets "3", and
    // one with a field difference gets "1".
    std::string flaga = r.zgodny() ? " " : !towar ? std::string() : r.pole.empty() ? "3" : "1";
    int f_ceny = t.field_index("CENA_KASA");
    // The price is written only when it was readable, the card has CENA_KASA and the stored value
    // differs, e.g. 10.00 on the card and "1299" from the device.
    bool nowa_cena = cena_czytelna && f_ceny >= 0 && core::Decimal::from_field(t, f_ceny) != cena_kasy;
    if (towar && !r.zgodny()) {
        WierszBraku w{pole(t, "KOD"), pole(t, "KOD_KASA"), pole(t, "SKROT"), {}, {}};
        if (r.pole.empty()) {
            w.operacja = std::string(nowe_ceny);
        } else {
            w.operacja = "WERYFIKACJA";
            w.opis = std::string("BŁĄD POLA: "_mz) + r.pole;
        }
        dopisz_brak(braki, w);
    }
    // Both sides are trimmed, so a card holding "" or " " already matches a blank flag and is not
    // rewritten.
    bool zmiana_flagi = !flaga.empty() && core::ALLTRIM(pole(t, u.flaga())) != core::ALLTRIM(flaga);
    if (!nowa_cena && !zmiana_flagi) return;
    // When the lock fails, any row already appended stays, but the card keeps its price and flag.
    if (!zablokuj(alias_kart)) return;
    if (nowa_cena) cena_kasy.to_field(t, f_ceny);
    if (zmiana_flagi) ustaw_pole(t, u.flaga(), flaga);
    core::ODBLOK(alias_kart);
}

void brak_w_urzadzeniu(std::string_view alias_kart, const UrzadzenieKasowe& u, xbase::Table& braki) {
    auto& o = core::obszary();
    o.select(alias_kart);
    xbase::Table& t = *o.table();
    dopisz_brak(braki, {pole(t, "KOD"), pole(t, "KOD_KASA"), pole(t, "SKROT"), "NOWE TOWARY", {}});
    // The row is always added; the flag is set only when it is not already "2" and the lock is
    // taken.
    if (core::ALLTRIM(pole(t, u.flaga())) == "2" || !zablokuj(alias_kart)) return;
    ustaw_pole(t, u.flaga(), "2");
    core::ODBLOK(alias_kart);
}

std::string linia_plu_posnet(std::string_view w) {
    std::string plu = core::ALLTRIM(ELEMENT(w, 2));
    std::string kod = core::ALLTRIM(ELEMENT(w, 4));
    long long jednostka = wartosc_cyfr(ELEMENT(w, 6));
    // Output fields in order: PLU, name, rate index plus 1, field 10, field 8, unit, an empty
    // field, barcode or PLU, price, and a closing 0. For example, PLU "12" with no barcode, VAT
    // "0" and unit "0" yields rate "1", unit "1" and "12" as the barcode.
    return "$" + plu + "\t" + core::POL(ELEMENT(w, 3), 5, 3) + "\t" + std::to_string(wartosc_cyfr(ELEMENT(w, 7)) + 1) +
           "\t" + core::ALLTRIM(ELEMENT(w, 10)) + "\t" + core::ALLTRIM(ELEMENT(w, 8)) + "\t" +
           std::to_string(jednostka == 0 ? 1 : jednostka) + "\t\t" + (kod.empty() ? plu : kod) + "\t" +
           core::ALLTRIM(ELEMENT(w, 5)) + "\t0";
}

std::string linia_opak_posnet(std::string_view w, const KartaKasy* k, const KontekstRekordu& kx) {
    std::string kod = core::ALLTRIM(ELEMENT(w, 4));
    std::string stawka = "5", precyzja = "1", jednostka = "1";
    // Without a card the defaults are rate "5", precision "1" and unit "1". With one, precision is
    // "0" for jak "S" or "s" and "3" otherwise, and the rate and unit indexes come from the
    // context.
    if (k) {
        stawka = indeks_stawki(k->vat, kx);
        std::string jak = core::ALLTRIM(k->jak);
        precyzja = jak == "S" || jak == "s" ? "0" : "3";
        jednostka = std::to_string(indeks_jednostki(k->jednostka, kx.jednostki));
    }
    return "$" + kod + "\t" + core::POL(ELEMENT(w, 3), 5, 3) + "\t" + stawka + "\t1\t" + precyzja + "\t" + jednostka +
           "\t\t" + kod + "\t" + core::ALLTRIM(ELEMENT(w, 5)) + "\t1";
}

}  // namespace torva::devices
