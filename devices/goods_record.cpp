/*
 * Builds the TAB-separated "$" goods record that a register or price checker receives for one
 * goods card, and checks a record read back from a device against that card. listy_urzadzen reads
 * the shop's device slots from KONFIG. kontekst_sklepu gathers the rate list, the 16 units, the
 * VAT table and MAX_PLU. karta_kasy copies the needed fields of the current card. rekord_towaru
 * then assembles the fields through the per-field helpers. porownaj_odczyt splits a read-back line
 * with pole_linii and reuses those same helpers, so the sending and the check encode each field
 * the same way.
 */
#include "devices/goods_record.h"

#include "core/codepages.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "devices/driver_file.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace torva::devices {

namespace {

// A field the table lacks reads as an empty string, so cards without an optional field still
// produce a record.
std::string pole(const xbase::Table& t, std::string_view nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? std::string() : t.text(f);
}

// The place of "ZW" in the registers' letter order.
std::string indeks_zw(bool po_zmianie_2019) { return po_zmianie_2019 ? "5" : "7"; }

}  // namespace

// Returns 0 for blank text, any non-digit (signs included) and more than 18 characters, so the
// value always fits a long long. Examples: " 0042 " gives 42, "12a" gives 0.
long long wartosc_cyfr(std::string_view t) {
    std::string s = core::ALLTRIM(t);
    if (s.empty() || s.size() > 18) return 0;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Works in area 0 and puts the previously selected area back on both the failure and the success
// path. Only KONFIG's first record is read.
std::optional<ListyUrzadzen> listy_urzadzen(const std::string& katalog) {
    auto& o = core::obszary();
    int poprzedni = o.selected();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "KONFIG_U";
    if (!core::OTWORZ_DBF(katalog + "KONFIG", true, 5, op)) {
        o.select(poprzedni);
        return std::nullopt;
    }
    xbase::Table* t = o.table();
    t->go_top();
    KonfigSklepu k = czytaj_konfig(*t, "");
    o.close();
    o.select(poprzedni);
    ListyUrzadzen l;
    // Registers 1-5 come first, then price checkers 8 and 9; a slot counts as present when its K_n
    // entry is non-blank. Only registers get a type, an IP and a port.
    for (int slot : {1, 2, 3, 4, 5, 8, 9}) {
        if (core::ALLTRIM(k.K[static_cast<std::size_t>(slot - 1)]).empty()) continue;
        UrzadzenieKasowe u;
        u.slot = slot;
        if (slot <= 5) {
            std::size_t i = static_cast<std::size_t>(slot - 1);
            u.rodzaj = core::ALLTRIM(k.SIGMA[i]);
            u.ip = k.IP[i];
            u.port = core::ALLTRIM(k.PORT[i]);
        }
        l.kasy.push_back(u);
    }
    // Slots 6 and 7 are kept apart as scales and never reach the sending lists.
    for (int slot : {6, 7})
        if (!core::ALLTRIM(k.K[static_cast<std::size_t>(slot - 1)]).empty()) l.wagi.push_back(slot);
    return l;
}

// A missing file reads as empty and gives an empty list. Only the text before the first CR or LF
// is used, and its first 6 characters are skipped. For example, a first line of "......23:8:5"
// gives {"23","8","5"}. An empty piece between two colons is kept as "", but a blank trailing
// piece is dropped.
std::vector<std::string> lista_stawek(bool po_zmianie_2019) {
    std::ifstream f(sys::resolve_path(po_zmianie_2019 ? "ELZABNOW.FIS" : "ELZAB.FIS"), std::ios::binary);
    std::string s(std::istreambuf_iterator<char>(f), {});
    if (auto e = s.find_first_of("\r\n"); e != std::string::npos) s.resize(e);
    std::vector<std::string> l;
    if (s.size() <= 6) return l;
    std::string cur;
    for (char c : s.substr(6)) {
        if (c == ':') {
            l.push_back(core::ALLTRIM(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!core::ALLTRIM(cur).empty()) l.push_back(core::ALLTRIM(cur));
    return l;
}

std::vector<std::string> jednostki_kas() {
    // Starts with 16 blanks, so a failed open or a short table still gives exactly 16 entries.
    // Records are taken in table order, and the loop stops after the 16th.
    std::vector<std::string> j(16);
    auto& o = core::obszary();
    int poprzedni = o.selected();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "JEDN_K";
    if (core::OTWORZ_DBF("JEDNOSTK", true, 5, op)) {
        xbase::Table* t = o.table();
        std::size_t i = 0;
        for (t->go_top(); !t->eof() && i < j.size(); t->skip()) j[i++] = core::ALLTRIM(pole(*t, "JEDNOSTKA"));
        o.close();
    }
    o.select(poprzedni);
    return j;
}

KontekstRekordu kontekst_sklepu() {
    const core::RunState& r = core::rs();
    KontekstRekordu kx;
    kx.po_zmianie_2019 = r.ZMIANA_VAT_2019;
    kx.stawki = lista_stawek(kx.po_zmianie_2019);
    kx.jednostki = jednostki_kas();
    kx.tab_vatu = r.TAB_VATU;
    kx.max_plu = r.MAX_PLU;
    return kx;
}

// The rate comes from the VAT table's own field when one is configured and non-blank, and falls
// back to VAT otherwise. Without a CENA_D field, cena_d keeps its default.
KartaKasy karta_kasy(const xbase::Table& t, const core::TabVatu& tab_vatu) {
    KartaKasy k;
    k.kod = pole(t, "KOD");
    k.skrot_2 = pole(t, "SKROT_2");
    std::string vat = tab_vatu.pole.empty() ? std::string() : core::ALLTRIM(pole(t, tab_vatu.pole));
    k.vat = vat.empty() ? core::ALLTRIM(pole(t, "VAT")) : vat;
    k.jak = pole(t, "JAK");
    k.grupa_15 = pole(t, "GRUPA_15");
    k.jednostka = pole(t, "JEDNOSTKA");
    k.kod_kasa = pole(t, "KOD_KASA");
    k.rodzajt = pole(t, "RODZAJT");
    int f = t.field_index("CENA_D");
    if (f >= 0) k.cena_d = core::Decimal::from_field(t, f);
    return k;
}

// With code "42", this gives "42..." followed by a blank, SKROT_2 padded to 12 and a final blank.
std::string nazwa_kasy(const KartaKasy& k) {
    return core::pad_right(core::ALLTRIM(k.kod), 5, '.') + " " + core::pad_right(k.skrot_2, 12) + " ";
}

// The result is the 1-based place in the rate list. A missing rate takes the place of the first
// VAT slot's rate, and "1" is used when that is missing too. With stawki {"23","8","5"}, "8" gives
// "2", and "7" with slot 0 set to "23" gives "1".
std::string indeks_stawki(std::string_view vat, const KontekstRekordu& kx) {
    std::string v = core::ALLTRIM(vat);
    if (v == "ZW") return indeks_zw(kx.po_zmianie_2019);
    auto miejsce = [&](const std::string& s) -> std::size_t {
        for (std::size_t i = 0; i < kx.stawki.size(); ++i)
            if (kx.stawki[i] == s) return i + 1;
        return 0;
    };
    std::size_t i = miejsce(v);
    if (i == 0) i = miejsce(core::ALLTRIM(kx.tab_vatu.stawki[0]));
    return std::to_string(i == 0 ? 1 : i);
}

bool stawka_w_kasie(std::string_view vat, const KontekstRekordu& kx) {
    std::string v = core::ALLTRIM(vat);
    if (v == "ZW") return true;
    return !v.empty() && std::find(kx.stawki.begin(), kx.stawki.end(), v) != kx.stawki.end();
}

// The order of the tests decides ties. A slot holding "0" still maps to 1 or 2 if it is slot 0 or
// 1, and otherwise to 3. Unknown rates fall into group 1. Group 15 ("*") is returned before
// weighing is applied; a weighed card ("W") adds 8, so slot 1 weighed gives 10.
int grupa_kasy(const KartaKasy& k, const core::TabVatu& tab_vatu) {
    if (k.grupa_15 == "*") return 15;
    std::string v = core::ALLTRIM(k.vat);
    auto slot = [&](std::size_t i) { return v == core::ALLTRIM(tab_vatu.stawki[i]); };
    int g = 1;
    if (slot(0)) g = 1;
    else if (slot(1)) g = 2;
    else if (v == "0") g = 3;
    else if (slot(3)) g = 4;
    else if (v == "ZW") g = 5;
    else if (slot(2)) g = 6;
    if (core::ALLTRIM(k.jak) == "W") g += 8;
    return g;
}

// A blank or unknown unit gives index 1. Only the first 16 entries are searched.
int indeks_jednostki(std::string_view jednostka, const std::vector<std::string>& jednostki) {
    std::string j = core::ALLTRIM(jednostka);
    for (std::size_t i = 0; i < jednostki.size() && i < 16; ++i)
        if (!j.empty() && core::ALLTRIM(jednostki[i]) == j) return static_cast<int>(i + 1);
    return 1;
}

// With max_plu 29999, "5901234567890" is sent as itself, while "123" and any non-digit text become
// "0".
std::string kod_kreskowy_kasy(const KartaKasy& k, int max_plu) {
    std::string kk = core::ALLTRIM(k.kod_kasa);
    return wartosc_cyfr(kk) > max_plu ? kk : std::string("0");
}

bool opakowanie(const KartaKasy& k) { return k.rodzajt == "o" || k.rodzajt == "O"; }

std::string rekord_towaru(const KartaKasy& k, const KontekstRekordu& kx) {
    const std::string jak = core::ALLTRIM(k.jak);
    // A code that is not all digits becomes "$00000"; "42" gives "$00042".
    std::string r = "$" + core::pad_left(std::to_string(wartosc_cyfr(k.kod)), 5, '0');
    // The name is converted with POL(…,2,3); porownaj_odczyt applies POL(…,3,2) to the read-back
    // name before comparing.
    r += "\t" + core::POL(nazwa_kasy(k), 2, 3);
    r += "\t" + indeks_stawki(k.vat, kx);
    r += "\t" + std::to_string(grupa_kasy(k, kx.tab_vatu));
    // Goods sold in pieces ("S" or "s") get precision "0"; every other JAK gets "3".
    r += std::string("\t") + (jak == "S" || jak == "s" ? "0" : "3");
    r += "\t" + std::to_string(indeks_jednostki(k.jednostka, kx.jednostki));
    r += "\t0";
    r += "\t" + kod_kreskowy_kasy(k, kx.max_plu);
    // The price is written as an integer of hundredths, so 12.34 is sent as 1234.
    r += "\t" + std::to_string(k.cena_d.in(2));
    // Because of the conditional's grouping, packaging sends a bare "1", while other goods send
    // "0" followed by 13 blanks.
    r += std::string("\t") + (opakowanie(k) ? "1" : "0" + std::string(13, ' '));
    return r;
}

namespace {
// Fields are numbered from 1, and counting starts after the leading "$". For "$00042\tA\t2", n=1
// gives "00042" and n=3 gives "2". A field beyond the last TAB gives "".
std::string pole_linii(std::string_view l, int n) {
    std::size_t od = 1;
    for (int i = 1; i < n; ++i) {
        std::size_t t = l.find('\t', od);
        if (t == std::string_view::npos) return {};
        od = t + 1;
    }
    std::size_t t = l.find('\t', od);
    return std::string(l.substr(od, t == std::string_view::npos ? std::string_view::npos : t - od));
}
}  // namespace

// Only the first differing field's name is kept, in the order NAZWA, KOD KRESKOWY, VAT, PRECYZJA,
// JEDNOSTKA, TOWAR/OPAKOWANIE, GRUPA RABATOWA. The price is tracked separately.
RoznicaOdczytu porownaj_odczyt(std::string_view linia, const KartaKasy& k, const KontekstRekordu& kx,
                               bool sprawdzarka) {
    RoznicaOdczytu r;
    auto cena = core::Decimal::parse(pole_linii(linia, 9));
    // The device's price field counts hundredths, so "1234" is read as 12.34 and compared with the
    // card price rounded to 2 places. An unparseable price counts as a difference.
    r.cena = !cena || core::Decimal(cena->in(0), 2) != k.cena_d.rounded(2);
    auto roznica = [&](const char* pole) {
        if (r.pole.empty()) r.pole = pole;
    };
    std::string nazwa = core::POL(pole_linii(linia, 2), 3, 2);
    // Only the first 18 characters are compared: the dotted code, the blank and 12 characters of
    // the name.
    if (core::pad_right(nazwa, 18).substr(0, 18) != nazwa_kasy(k).substr(0, 18)) roznica("NAZWA");
    // Barcode: "0" stands for the internal code.
    long long kod = wartosc_cyfr(k.kod);
    long long kk = wartosc_cyfr(kod_kreskowy_kasy(k, kx.max_plu));
    long long odczyt = wartosc_cyfr(pole_linii(linia, 8));
    // On either side, 0 stands for the internal code. A card with code 42 and KOD_KASA "123" (not
    // above MAX_PLU) agrees with a device that reports "0".
    if ((odczyt == 0 ? kod : odczyt) != (kk == 0 ? kod : kk)) roznica("KOD KRESKOWY");
    // Price checkers skip rate, precision, packaging and group, matching what the header says they
    // are compared on.
    if (!sprawdzarka) {
        std::string indeks = core::ALLTRIM(pole_linii(linia, 3));
        std::string stawka;
        if (indeks == indeks_zw(kx.po_zmianie_2019)) {
            stawka = "ZW";
        } else {
            long long i = wartosc_cyfr(indeks);
            // An index outside the rate list gives a blank rate, which then differs from any
            // non-blank card rate.
            if (i >= 1 && i <= static_cast<long long>(kx.stawki.size())) stawka = kx.stawki[static_cast<std::size_t>(i - 1)];
        }
        // Only the first two characters are compared, after padding both sides to 2.
        if (core::pad_right(stawka, 2).substr(0, 2) != core::pad_right(core::ALLTRIM(k.vat), 2).substr(0, 2))
            roznica("VAT");
        std::string jak = core::ALLTRIM(k.jak);
        bool sztuki = jak == "S" || jak == "s";
        if ((core::ALLTRIM(pole_linii(linia, 5)) == "0") != sztuki) roznica("PRECYZJA");
    }
    int j = static_cast<int>(wartosc_cyfr(pole_linii(linia, 6)));
    // A unit index outside 1..size reads as blank, and it agrees only with a card that has no
    // unit.
    std::string jednostka = j >= 1 && j <= static_cast<int>(kx.jednostki.size())
                                ? core::ALLTRIM(kx.jednostki[static_cast<std::size_t>(j - 1)])
                                : std::string();
    if (jednostka != core::ALLTRIM(k.jednostka)) roznica("JEDNOSTKA");
    if (!sprawdzarka) {
        // Packaging is read as field 10 starting with "1", because non-packaging records carry "0"
        // plus blanks there.
        if ((core::ALLTRIM(pole_linii(linia, 10)).rfind('1', 0) == 0) != opakowanie(k)) roznica("TOWAR/OPAKOWANIE");
        bool g15 = wartosc_cyfr(pole_linii(linia, 4)) == 15;
        if (g15 != (k.grupa_15 == "*")) roznica("GRUPA RABATOWA");
    }
    return r;
}

bool zgodny_odczyt(std::string_view linia, const KartaKasy& k, const KontekstRekordu& kx, bool sprawdzarka) {
    return porownaj_odczyt(linia, k, kx, sprawdzarka).zgodny();
}

std::string indeks_zw_kasy(bool po_zmianie_2019) { return indeks_zw(po_zmianie_2019); }

}  // namespace torva::devices
