/*
 * Brings goods cards and their barcode pairs back in line with the common base, and keeps the code
 * lists in order. The start-up repair walks BLEDY, opens each named shop's cards and KODY as S_MA
 * and S_KODY, copies the common card and its pairs onto them, and marks the row done. The other
 * routines rebuild the freed-code list, add missing barcode pairs, fill the auxiliary base MA_2
 * and let the operator set missing groups. Every write selects its table's alias first. It then
 * takes a record or append lock with a 5 s wait, writes, and unlocks that alias.
 */
#include "catalogue/repairs.h"

#include "catalogue/card_fields.h"
#include "catalogue/codes.h"
#include "catalogue/groups.h"
#include "catalogue/table_use.h"
#include "core/decimal.h"
#include "core/field_copy.h"
#include "core/shop_chooser.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::rs;

namespace {

// Copies a view, such as a text made with the _mz literal, into a std::string so it can be joined
// with + or put in a message list.
std::string T(std::string_view v) { return std::string(v); }

// The order of the table whose key is JUSTRIGHT(KOD) (the code order of
// the common base and of the shops' cards), or "".
std::string tag_kodu(const xbase::Table& t) {
    // Temporary orders are skipped and the key is compared upper-cased, so a tag written as
    // justright(kod) is found as well; the first match wins.
    for (const auto& o : t.orders())
        if (!o.temporary && core::mz_upper(o.key) == "JUSTRIGHT(KOD)") return o.name;
    return {};
}

// The goods/packaging class of RODZAJT: " ", "T" and "t" are goods.
bool towar(std::string_view rodzaj) { return rodzaj.empty() || rodzaj[0] == ' ' || rodzaj[0] == 'T' || rodzaj[0] == 't'; }

// The shop card takes the common card's data (step 4 of the repair).
void przepisz_dane(xbase::Table& karta, const xbase::Table& ma, std::string_view cena_sklepu) {
    // KOD and CENA_Z are not set here; the caller writes them. CENA_D gets the common card's price
    // column for this shop, so each shop keeps its own retail price. VAT is trimmed so that
    // rozne_dane compares the same text.
    for (const char* n : {"SKROT", "NAZWA", "JAK", "JEDNOSTKA", "RODZAJT", "SWW", "NUMER", "KOD_KASA", "PKWIU",
                          "GRUPA", "STOISKO"})
        ustaw_pole(karta, n, pole(ma, n));
    ustaw_pole(karta, "VAT", ALLTRIM(pole(ma, "VAT")));
    ustaw_pole(karta, "CENA_D", liczba(ma, cena_sklepu));
    ustaw_pole(karta, "TERMIN", liczba(ma, "TERMIN"));
}

// Mirrors przepisz_dane with looser points. RODZAJT differs only when one side is goods and the
// other is not, so a blank and "T" count as equal. SWW and TERMIN are not compared, so a card that
// differs only there is not rewritten.
bool rozne_dane(const xbase::Table& karta, const xbase::Table& ma, std::string_view cena_sklepu) {
    for (const char* n : {"SKROT", "NAZWA", "JAK", "JEDNOSTKA", "PKWIU", "NUMER", "KOD_KASA", "STOISKO", "GRUPA"})
        if (pole(karta, n) != pole(ma, n)) return true;
    if (ALLTRIM(pole(karta, "VAT")) != ALLTRIM(pole(ma, "VAT"))) return true;
    if (towar(pole(karta, "RODZAJT")) != towar(pole(ma, "RODZAJT"))) return true;
    return liczba(karta, "CENA_D") != liczba(ma, cena_sklepu);
}

// One KODY row as text. The defaulted == compares the three raw fields, padding included, so two
// pairs match only when they are stored identically.
struct Para {
    std::string kod_k, w_kasie, kod_usun;
    bool operator==(const Para&) const = default;
};

// The KODY rows of a code (tag KOD_Z on the code padded to 5), with their
// record numbers.
std::vector<std::pair<std::uint32_t, Para>> pary_kodu(xbase::Table& kody, std::string_view kod) {
    std::vector<std::pair<std::uint32_t, Para>> out;
    // The code is trimmed and padded to 5, so "123" and " 123" both give the key "123  ".
    const std::string klucz = core::pad_right(ALLTRIM(kod), 5);
    const int fz = kody.field_or_throw("KOD_Z");
    auto wez = [&] {
        out.push_back({kody.recno(), {pole(kody, "KOD_K"), pole(kody, "W_KASIE"), pole(kody, "KOD_USUN")}});
    };
    // Without the KOD_Z tag every row is read in natural order. Either way the table is left in
    // the order used and past the last row read.
    if (kody.set_order("KOD_Z")) {
        // The walk ends at the first row whose raw KOD_Z is not the key.
        for (kody.seek(klucz, false, true); !kody.eof() && kody.raw(fz) == klucz; kody.skip()) wez();
    } else {
        kody.set_order(0);
        for (kody.go_top(); !kody.eof(); kody.skip())
            if (kody.raw(fz) == klucz) wez();
    }
    return out;
}

// Step 5: the shop's pairs of the code made equal to the common ones.
// False when a row could not be locked or appended.
bool wyrownaj_pary(UzycieTabeli& sk_kody, xbase::Table& kody, std::string_view kod) {
    // Only common pairs with a barcode or a removed code serve as the pattern. When there are
    // none, the shop's pairs are left untouched.
    std::vector<Para> wzor;
    for (auto& [rec, p] : pary_kodu(kody, kod))
        if (!ALLTRIM(p.kod_k).empty() || !ALLTRIM(p.kod_usun).empty()) wzor.push_back(p);
    if (wzor.empty()) return true;
    xbase::Table& st = sk_kody.t();
    // Each pattern pair may be claimed by one shop row only. Example: common pairs A and B, shop
    // rows A, A and C. The first A claims A, the second A and C are blanked, and B is appended.
    std::vector<bool> jest(wzor.size(), false);
    for (auto& [rec, p] : pary_kodu(st, kod)) {
        auto it = std::find(wzor.begin(), wzor.end(), p);
        if (it != wzor.end() && !jest[static_cast<std::size_t>(it - wzor.begin())]) {
            jest[static_cast<std::size_t>(it - wzor.begin())] = true;
            continue;
        }
        // A shop row that matches nothing is cleared field by field rather than deleted. The
        // record numbers were gathered beforehand, so clearing does not disturb the walk.
        st.go(rec);
        // The alias is selected first so that the lock routine acts on the shop's KODY.
        sk_kody.wybierz();
        if (!core::CHRON_REK(5, true)) return false;
        for (const char* n : {"KOD_Z", "KOD_K", "W_KASIE", "KOD_USUN"}) ustaw_pole(st, n, "");
        core::ODBLOK(sk_kody.alias());
    }
    for (std::size_t i = 0; i < wzor.size(); ++i) {
        if (jest[i]) continue;
        sk_kody.wybierz();
        if (!core::APPEND_B(5)) return false;
        ustaw_pole(st, "KOD_Z", ALLTRIM(kod));
        ustaw_pole(st, "KOD_K", wzor[i].kod_k);
        ustaw_pole(st, "W_KASIE", wzor[i].w_kasie);
        ustaw_pole(st, "KOD_USUN", wzor[i].kod_usun);
        core::ODBLOK(sk_kody.alias());
    }
    return true;
}

}  // namespace

// Without BLEDY.DBF, or with it empty, the repair ends quietly before MA and KODY are opened.
void NAPRAW_BLEDY() {
    if (!sys::file_exists(sys::resolve_path("BLEDY.DBF"))) return;
    UzycieTabeli bledy("BLEDY", "BLEDY");
    if (!bledy.ok()) return;
    xbase::Table& bl = bledy.t();
    bl.set_order(0);
    bl.go_top();
    if (bl.eof()) return;
    UzycieTabeli ma("MA", "MA");
    UzycieTabeli kody("KODY", "KODY");
    if (!ma.ok() || !kody.ok()) return;
    const std::string tag_ma = tag_kodu(ma.t());
    const int f_sklep = bl.field_or_throw("VEDUV"), f_kod = bl.field_or_throw("KOD"), f_ster = bl.field_or_throw("STER");

    // The shop's tables stay open while consecutive rows name the same shop. For a new shop both
    // are reset before opening, which frees the aliases S_KODY and S_MA.
    std::string sklep;  // the shop whose tables are open
    std::unique_ptr<UzycieTabeli> karty, sk_kody;
    // Marks the current BLEDY row done. Returns false when the row cannot be locked, which ends
    // the repair.
    auto zrobione = [&] {
        bledy.wybierz();
        if (!core::CHRON_REK(5, true)) return false;
        bl.set_text(f_ster, "*");
        core::ODBLOK(bledy.alias());
        return true;
    };
    for (bl.go_top(); !bl.eof(); bl.skip()) {
        // Rows already marked, or rows without a shop, are skipped.
        if (!ALLTRIM(bl.raw(f_ster)).empty() || ALLTRIM(bl.raw(f_sklep)).empty()) continue;
        const std::string kod = ALLTRIM(bl.raw(f_kod));
        const int n_kodu = wartosc_kodu(kod);
        // A code missing from the common cards, or an empty code, leaves nothing to copy, so the
        // row is only marked done.
        if (!szukaj_kodu(ma.t(), tag_ma, n_kodu) || kod.empty()) {
            if (!zrobione()) return;
            continue;
        }
        const std::string n = ALLTRIM(bl.raw(f_sklep));
        if (n != sklep) {
            karty.reset();
            sk_kody.reset();
            sk_kody = std::make_unique<UzycieTabeli>("S_KODY", "S_" + n + "/KODY");
            karty = std::make_unique<UzycieTabeli>("S_MA", "S_" + n + "/MA" + n);
            // A shop whose tables cannot be opened stops the whole repair; that row and the rest
            // stay unmarked for the next start.
            if (!karty->ok() || !sk_kody->ok()) return;
            sklep = n;
        }
        xbase::Table& k = karty->t();
        // The shop's own price column: for shop 3 this reads CENA_D3 from the common card.
        const std::string cena = "CENA_D" + n;
        karty->wybierz();
        // A missing card is appended and filled in full. An existing card is locked and gets KOD
        // and CENA_Z every time, and the rest only when rozne_dane finds a difference.
        if (!szukaj_kodu(k, tag_kodu(k), n_kodu)) {
            if (!core::APPEND_B(5)) return;
            ustaw_pole(k, "KOD", pole(ma.t(), "KOD"));
            ustaw_pole(k, "CENA_Z", liczba(ma.t(), "CENA_Z"));
            przepisz_dane(k, ma.t(), cena);
        } else {
            if (!core::CHRON_REK(5, true)) return;
            ustaw_pole(k, "KOD", pole(ma.t(), "KOD"));
            ustaw_pole(k, "CENA_Z", liczba(ma.t(), "CENA_Z"));
            if (rozne_dane(k, ma.t(), cena)) przepisz_dane(k, ma.t(), cena);
        }
        core::ODBLOK(karty->alias());
        // Barcode pairs are matched only when the common barcode has 6 characters or more after
        // trimming. A failure returns before zrobione, so the row is tried again at the next
        // start.
        if (ALLTRIM(pole(ma.t(), "KOD_KASA")).size() >= 6 && !wyrownaj_pary(*sk_kody, kody.t(), kod)) return;
        if (!zrobione()) return;
    }
}

void NAPRAW_KODY_ZWOLNIONE() {
    auto& r = rs();
    auto granica = czytaj_granice();
    if (!granica) return;
    std::set<int> uzyte;
    int koniec = 0;
    {
        UzycieTabeli karty("S_MA", r.SCIEZKA + r.KARTOTEKA);
        if (!karty.ok()) return;
        xbase::Table& k = karty.t();
        const int f = k.field_or_throw("KOD");
        k.set_order(0);
        for (k.go_top(); !k.eof(); k.skip()) {
            int n = wartosc_kodu(k.raw(f));
            uzyte.insert(n);
            // Every code counts as used, but only codes under 20000 raise the upper end of the
            // range.
            if (n < 20000) koniec = std::max(koniec, n);
        }
    }
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "KODY_ZW";
    if (!core::OTWORZ_DBF(r.SCIEZKA + "KODY_ZW", false, 5, o)) return;
    xbase::Table& zw = *core::obszary().table();
    // The list is emptied first, so it holds only what this run finds.
    zw.zap();
    const int f = zw.field_or_throw("KOD");
    int ile = 0;
    // Both ends of the range are excluded. Example: boundary 100, cards 101, 103 and 105, so the
    // highest is 105. Codes 102 and 104 are written unless they are service codes.
    for (int n = *granica + 1; n < koniec; ++n) {
        if (jest_usluga(n) || uzyte.count(n)) continue;
        zw.append_blank();
        zw.set_text(f, std::to_string(n));
        ++ile;
    }
    zw.flush();
    core::obszary().close(core::obszary().area_of("KODY_ZW"));
    core::KOMUNIK({"ZWOLNIONO " + std::to_string(ile) + " KODOW"});
}

void POPRAW_ZBIOR_KODY() {
    auto& r = rs();
    auto granica = czytaj_granice();
    if (!granica) return;
    UzycieTabeli karty("S_MA", r.SCIEZKA + r.KARTOTEKA);
    UzycieTabeli kody("S_KODY", r.SCIEZKA + "KODY");
    if (!karty.ok() || !kody.ok()) return;
    xbase::Table& k = karty.t();
    xbase::Table& kd = kody.t();
    const int fk = k.field_or_throw("KOD"), fkasa = k.field_or_throw("KOD_KASA");
    // When the KOD_K tag exists, each barcode is looked up through it; otherwise KODY is scanned
    // from the top for every card.
    const bool z_tagiem = kd.set_order("KOD_K");
    const int fkk = kd.field_or_throw("KOD_K"), fkz = kd.field_or_throw("KOD_Z");
    int ile = 0;
    k.set_order(0);
    for (k.go_top(); !k.eof(); k.skip()) {
        if (k.deleted()) continue;
        const int n = wartosc_kodu(k.raw(fk));
        const std::string kasa = ALLTRIM(k.raw(fkasa));
        // Cards below the boundary, or with a barcode shorter than 6 after trimming, are skipped.
        if (n < *granica || kasa.size() < 6) continue;
        const std::string kod = ALLTRIM(k.raw(fk));
        bool jest = false;
        if (z_tagiem) {
            // Every row carrying the barcode is checked, since several rows may share one barcode
            // under different codes.
            for (kd.seek(core::pad_right(kasa, 13), false, true); !kd.eof() && ALLTRIM(kd.raw(fkk)) == kasa; kd.skip())
                if (ALLTRIM(kd.raw(fkz)) == kod) jest = true;
        } else {
            for (kd.go_top(); !kd.eof() && !jest; kd.skip())
                jest = ALLTRIM(kd.raw(fkk)) == kasa && ALLTRIM(kd.raw(fkz)) == kod;
        }
        if (jest) continue;
        kody.wybierz();
        // The new row gets only KOD_Z and KOD_K. A failed append stops the walk, and the pairs
        // added so far are still counted.
        if (!core::APPEND_B(5)) break;
        kd.set_text(fkz, kod);
        kd.set_text(fkk, kasa);
        core::ODBLOK(kody.alias());
        ++ile;
    }
    // From 1 to 4 the message reads, for example, "POPRAWIONO 3 KODY KRESKOWE". From 5 on the
    // other form is used, for example "POPRAWIONO 12 KODÓW KRESKOWYCH".
    if (ile == 0)
        core::KOMUNIK({T("ZBIÓR KODÓW KRESKOWYCH"_mz), "JEST POPRAWNY"});
    else
        core::KOMUNIK({"POPRAWIONO " + std::to_string(ile) + (ile < 5 ? " KODY KRESKOWE" : T(" KODÓW KRESKOWYCH"_mz))});
}

void BAZA_POMOCNICZA() {
    auto& r = rs();
    // CZYNNE[3] flags the computerised shops by their place in TAB_S; when none is set there is
    // nothing to choose.
    if (std::find(r.CZYNNE[3].begin(), r.CZYNNE[3].end(), true) == r.CZYNNE[3].end()) {
        core::KOMUNIK({T("Brak sklepów skomputeryzowanych"_mz)});
        return;
    }
    const int wybor = core::WYBIERZ_SKLEP(true, true, 4, 1);
    // 0 means the choice was dropped. Otherwise the result is kWszystkieSklepy or the 1-based
    // place of one shop in TAB_S.
    if (wybor == 0) return;
    std::vector<const core::SklepTab*> sklepy;
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const bool komp = i < r.CZYNNE[3].size() && r.CZYNNE[3][i];
        if (!komp) continue;
        if (wybor == core::kWszystkieSklepy || static_cast<std::size_t>(wybor) == i + 1) sklepy.push_back(&r.TAB_S[i]);
    }
    UzycieTabeli ma2("MA_2", "MA_2");
    if (!ma2.ok()) return;
    xbase::Table& m = ma2.t();
    const bool z_tagiem = m.set_order("MA_2");
    // GRAM is optional on both sides; a negative index skips the GRAM step.
    const int mKasa = m.field_or_throw("KOD_KASA"), mGram = m.field_index("GRAM");
    for (const core::SklepTab* s : sklepy) {
        UzycieTabeli karty("B_MA", s->katalog + "MA" + s->numer);
        // A shop whose cards cannot be opened ends the run; shops already processed keep their
        // entries.
        if (!karty.ok()) return;
        xbase::Table& k = karty.t();
        const int kKasa = k.field_or_throw("KOD_KASA"), kGram = k.field_index("GRAM");
        core::MapaPol mapa = core::mapa_pol(m, k);
        k.set_order(0);
        for (k.go_top(); !k.eof(); k.skip()) {
            const std::string kasa = ALLTRIM(k.raw(kKasa));
            // Barcodes shorter than 8 characters after trimming are left out.
            if (kasa.size() < 8) continue;
            bool jest = false;
            if (z_tagiem) {
                jest = m.seek(core::pad_right(kasa, 13), false, true);
            } else {
                for (m.go_top(); !m.eof() && !jest; m.skip()) jest = ALLTRIM(m.raw(mKasa)) == kasa;
                // The loop's skip has already moved past the match; stepping back leaves MA_2 on
                // it for the GRAM check.
                if (jest) m.skip(-1);
            }
            ma2.wybierz();
            if (jest) {
                // GRAM is filled only when MA_2 has none and the card has one; an existing value
                // is never overwritten.
                if (mGram >= 0 && kGram >= 0 && ALLTRIM(m.raw(mGram)).empty() && !ALLTRIM(k.raw(kGram)).empty()) {
                    if (!core::CHRON_REK(5)) return;
                    m.set_text(mGram, k.raw(kGram));
                    core::ODBLOK(ma2.alias());
                }
                continue;
            }
            // An unknown barcode adds a new entry, with the card's fields copied through the name
            // map.
            if (!core::APPEND_B(5)) return;
            core::kopiuj_pola(m, k, mapa);
            core::ODBLOK(ma2.alias());
        }
    }
}

bool ZNAJDZ_NA_SKLEPIE(std::string_view karty, std::string_view kody) {
    auto& o = core::obszary();
    xbase::Table* ma = o.table("MA");
    xbase::Table* sk = o.table(karty);
    if (!ma || !sk) return false;
    const std::string kod = pole(*ma, "KOD");
    // When the barcode is under 6 characters after trimming, the shop's card is sought by the same
    // code.
    if (ALLTRIM(pole(*ma, "KOD_KASA")).size() < 6) return szukaj_kodu(*sk, tag_kodu(*sk), wartosc_kodu(kod));
    xbase::Table* wsp = o.table("KODY");
    xbase::Table* sk_kody = o.table(kody);
    if (!wsp || !sk_kody) return false;
    // pary_kodu changes the order and record of the common KODY, so both are put back for the
    // caller.
    const int order = wsp->order();
    const std::uint32_t rec = wsp->recno();
    std::vector<std::string> kreskowe;
    for (auto& [r, p] : pary_kodu(*wsp, kod))
        if (!ALLTRIM(p.kod_k).empty()) kreskowe.push_back(p.kod_k);
    wsp->set_order(order);
    wsp->go(rec);
    const int fkk = sk_kody->field_or_throw("KOD_K"), fkz = sk_kody->field_or_throw("KOD_Z");
    // The shop's KODY is left in KOD_K order when that tag exists.
    const bool z_tagiem = sk_kody->set_order("KOD_K");
    for (const auto& k : kreskowe) {
        bool jest = false;
        if (z_tagiem) {
            jest = sk_kody->seek(core::pad_right(k, 13), false, true);
        } else {
            for (sk_kody->go_top(); !sk_kody->eof() && !jest; sk_kody->skip()) jest = sk_kody->raw(fkk) == k;
            // Steps back from one past the match so that KOD_Z is read from the matching row.
            if (jest) sk_kody->skip(-1);
        }
        // The first barcode found decides. If the code it names has no card on the shop, the
        // result is false without trying later barcodes. Example: barcodes X and Y, with only Y in
        // the shop's KODY under code 812; the result is true when card 812 exists.
        if (jest) return szukaj_kodu(*sk, tag_kodu(*sk), wartosc_kodu(sk_kody->raw(fkz)));
    }
    return false;
}

namespace {

// The group number onto one shop's matching card; false when the shop's
// tables cannot be opened or its card cannot be locked.
bool grupa_na_sklepie(const core::SklepTab& s, std::string_view numer) {
    // A shop lacking either table file counts as a failure, so it is recorded for the repair
    // instead of being opened.
    for (const std::string& plik : {s.katalog + "KODY", s.katalog + "MA" + s.numer})
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return false;
    UzycieTabeli sk_kody("S_KODY", s.katalog + "KODY", true);
    UzycieTabeli karty("S_MA", s.katalog + "MA" + s.numer, true);
    if (!karty.ok() || !sk_kody.ok()) return false;
    // ZNAJDZ_NA_SKLEPIE reads the current common card in area MA. Finding no matching card means
    // there is nothing to change and is not a failure.
    if (!ZNAJDZ_NA_SKLEPIE("S_MA", "S_KODY")) return true;  // the shop has no such card
    karty.wybierz();
    if (!core::CHRON_REK(5, true)) return false;
    ustaw_pole(karty.t(), "NUMER", numer);
    core::ODBLOK(karty.alias());
    return true;
}

}  // namespace

void NAPRAW_GRUPY() {
    UzycieTabeli grupy("GRUPY", "GRUPY");
    UzycieTabeli ma("MA", "MA");
    UzycieTabeli kody("KODY", "KODY");
    if (!grupy.ok() || !ma.ok() || !kody.ok()) return;
    xbase::Table& g = grupy.t();
    xbase::Table& m = ma.t();
    std::set<std::string> numery;
    const int gn = g.field_or_throw("NUMER");
    g.set_order(0);
    // Registered numbers are kept trimmed, taken only from rows that are not deleted and not
    // blank.
    for (g.go_top(); !g.eof(); g.skip())
        if (!g.deleted() && !ALLTRIM(g.raw(gn)).empty()) numery.insert(ALLTRIM(g.raw(gn)));

    // The record number lets MA be put back on the card before every write; numer keeps the raw
    // field.
    struct Karta {
        std::uint32_t rekord;
        std::string kod, nazwa, numer, vat;
        bool poprawiona = false;
    };
    std::vector<Karta> karty;
    const int fk = m.field_or_throw("KOD"), fn = m.field_or_throw("NUMER");
    m.set_order(0);
    for (m.go_top(); !m.eof(); m.skip()) {
        // A card counts as wrong when its trimmed NUMER is not registered, which includes a blank
        // number.
        if (m.deleted() || numery.count(ALLTRIM(m.raw(fn)))) continue;
        karty.push_back({m.recno(), ALLTRIM(m.raw(fk)), pole(m, "NAZWA"), std::string(m.raw(fn)), ALLTRIM(pole(m, "VAT"))});
    }
    if (karty.empty()) {
        core::KOMUNIK({T("BRAK BŁĘDNYCH GRUP"_mz)});
        return;
    }
    const std::string kreska = T("│"_mz);
    // Columns: code right-aligned in 5, name cut to 40, number in 3, VAT in 2, then "*" for a card
    // already fixed.
    auto wiersz = [&](const Karta& k) {
        return core::pad_left(k.kod, 5) + kreska + core::pad_right(k.nazwa, 40).substr(0, 40) + kreska +
               core::pad_left(ALLTRIM(k.numer), 3) + kreska + core::pad_left(k.vat, 2) + kreska + (k.poprawiona ? "*" : " ");
    };
    std::vector<std::string> wiersze;
    for (const auto& k : karty) wiersze.push_back(wiersz(k));

    core::SavedArea ekran = core::SAVE_EK(2, 9, 22, 69);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 9, 22, 69, ro);
    auto& c = console::console();
    // The heading's first part is padded to 46, that is 5 + 1 + 40, so its separators sit above
    // the rows' separators.
    c.screen().put(3, 10, core::pad_right(" KOD " + kreska + T(" BŁĘDNIE PRZYPISANE GRUPY "_mz), 46) + kreska + "NR " +
                              kreska + "V." + kreska + " ",
                   console::parse_colour("W+/B"));
    core::SavedArea pod = core::PODPO(T("ENTER:Wybór grupy  :F10:Koniec i powrót"_mz), true, true);
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    int start = 1;
    bool dalej = true;
    while (dalej) {
        dalej = false;
        lo.start = start;
        lo.window_row = std::min(start - 1, 16);
        // Only key events on a real item act. Esc or F10 leave with dalej false, which ends the
        // loop. Enter keeps the item and leaves so it can be handled. Other keys let the chooser
        // go on.
        lo.handler_fn = [&](int tryb, int item, int) -> int {
            namespace ch = console::chooser;
            if (tryb != ch::Exception || item < 1) return ch::GoOn;
            const int klawisz = c.last_key();
            if (klawisz == console::key::Esc || klawisz == console::key::F10) return ch::Leave;
            if (klawisz != console::key::Enter) return ch::GoOn;
            start = item;
            dalej = true;
            return ch::Leave;
        };
        console::list_chooser({5, 10, 21, 68}, wiersze, lo);
        if (!dalej) break;
        Karta& k = karty[static_cast<std::size_t>(start - 1)];
        // A fixed card is not changed twice; the chooser opens again at it.
        if (k.poprawiona) {
            core::KOMUNIK({"DLA TEJ KARTOTEKI", T("GRUPA ZASTAŁA JUŻ POPRAWIONA"_mz)});
            continue;
        }
        // The group among those of the card's rate; an Esc left in the
        // keyboard means the operator gave up.
        m.go(k.rekord);
        // Records whether a key was already waiting, so that a key appearing only after the picker
        // is known to have been left by it.
        const bool bylo = c.key_waiting();
        core::Decimal marza;
        std::string jak;
        // A true result leaves the card unchanged, and the chooser opens again.
        if (GRUPA_STATYSTYCZNA(k.vat, marza, 0, 0, k.numer, jak, true)) continue;
        if (!bylo && c.key_waiting()) {
            const int klawisz = c.wait_key(0, false);
            if (klawisz == console::key::Esc) continue;
            c.push_key(klawisz);
        }
        // The chosen number is read raw from the current row of GRUPY.
        const std::string numer(g.raw(gn));
        m.go(k.rekord);
        ma.wybierz();
        // A card that cannot be locked stays unfixed and can be picked again.
        if (!core::CHRON_REK(5, true)) continue;
        ustaw_pole(m, "NUMER", numer);
        core::ODBLOK(ma.alias());
        for (const core::SklepTab* s : sklepy_bez_komputera()) {
            // MA is put back on the card before each shop, because ZNAJDZ_NA_SKLEPIE reads it.
            m.go(k.rekord);
            // A shop that fails is recorded with the card's code for the start-up repair.
            if (!grupa_na_sklepie(*s, numer)) BLAD_ZAPISU(s->numer, k.kod);
        }
        k.numer = numer;
        k.poprawiona = true;
        // The redrawn row shows the new number and the "*".
        wiersze[static_cast<std::size_t>(start - 1)] = wiersz(k);
    }
    // The footer is restored first, then the frame: the reverse of the order in which they were
    // saved.
    core::REST_EK(pod);
    core::REST_EK(ekran);
}

}  // namespace torva::catalogue
