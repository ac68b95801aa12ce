/*
 * Recounts the current shop's card quantities from its turnover as one journalled unit of work.
 * ZLICZ reads DATAR and POPRZEDNI from the shop's header table, then opens the barcodes, the cards
 * and the turnover, each recorded in Obszary so they close again. The card pass resets each card's
 * figures, maps each code key to its record, collects cards that repeat the previous card's code
 * and adds missing barcodes to KODY. The turnover pass groups rows by code, keeps running totals
 * per period, rewrites STAN and closes each group onto its card. Once the unit has ended, barcodes
 * shared by neighbouring cards are listed and the areas are closed.
 */
#include "stock/recount.h"

#include "console/console.h"
#include "core/goods_codes.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "stock/running_stock.h"
#include "store/indexing_screens.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <sstream>
#include <optional>
#include <unordered_map>
#include <vector>

namespace torva::stock {

using namespace text::literals;
using core::ALLTRIM;

namespace {

// Turns the views that the _mz literals give into owned strings.
std::string T(std::string_view v) { return std::string(v); }

// The unit of work of a recount, journalled in the shop directory.
constexpr const char* kJednostkaZliczania = "ZLICZ";

// Only an all-digit code of one to five characters can be a service. After trimming, " 5003" gives
// 5003 and counts as one; "50A" and "123456" are rejected before stoi, so stoi never sees a
// non-digit. The turnover pass skips service rows.
bool jest_usluga(std::string_view kod) {
    std::string k = ALLTRIM(kod);
    if (k.empty() || k.size() > 5 || k.find_first_not_of("0123456789") != std::string::npos) return false;
    int n = std::stoi(k);
    return n >= 5000 && n <= 5010;
}

// The areas ZLICZ opens, closed again at its end.
struct Obszary {
    std::vector<std::string> aliasy;
    // Closes the aliases in the order they were opened. close_logged logs a failure instead of
    // throwing, so a destructor that runs during an exception does not throw a second one.
    ~Obszary() {
        for (const auto& a : aliasy) core::obszary().close_logged(a);
    }
};

// An index is asked for only when the alias's CDX file exists and has at least 1000 bytes. The
// alias is recorded only after a successful open, so Obszary closes nothing that failed to open.
bool otworz(Obszary& o, const std::string& plik, const std::string& alias, bool wspolnie) {
    core::obszary().select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    auto cdx = sys::file_info(sys::resolve_path(plik + ".CDX"));
    op.indeks = cdx && cdx->size >= 1000;
    if (!core::OTWORZ_DBF(plik, wspolnie, 5, op)) return false;
    o.aliasy.push_back(alias);
    return true;
}

// Gives a negative index for a missing field; every optional column below is checked for >= 0
// before use.
int pole(const xbase::Table& t, std::string_view n) { return t.field_index(n); }

// A list of rows in a framed browser with its heads, left with F10 or Esc.
void pokaz_liste(std::string_view tytul, const std::vector<std::string>& glowki, std::vector<std::string> wiersze,
                 std::string_view podpowiedz) {
    // The whole screen is saved so the framed list leaves nothing behind once XCHOICE returns.
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "B/W";
    o.shadow = true;
    core::RAMKA(3, 2, 21, 77, o);
    core::SROD(2, tytul, core::SrodStyle::Plain);
    core::PODPO(podpowiedz);
    core::XchoiceOptions x;
    x.heads = core::XchoiceHeads{glowki, {}, 0, ""};
    core::XCHOICE(4, 3, 20, 76, wiersze, x);
    core::REST_EK(ekran);
}

// Any field the card table lacks shows as empty text, so the same row builder serves tables
// without KOD_KASA or VAT.
std::string wiersz_karty(const xbase::Table& k) {
    auto tx = [&](const char* n) {
        int f = k.field_index(n);
        return f < 0 ? std::string() : k.text(f);
    };
    const std::string kr = T("│"_mz);
    return tx("KOD") + kr + tx("KOD_KASA") + kr + tx("NAZWA") + kr + tx("VAT");
}

}  // namespace

bool ZLICZ(const OpcjeZliczania& opcje) {
    auto& r = core::rs();
    auto& con = console::console();
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    // Indexing runs before any table here is opened.
    if (opcje.indeksuj) store::INDE_S(*opcje.indeksuj, false, true, true);
    core::CZYSC_EKRAN(0, 0, 24, 79);
    if (!opcje.tytul.empty()) core::SROD(1, opcje.tytul, core::SrodStyle::Plain);
    core::TYT(3, T(" KONTROLA STANÓW KARTOTEKOWYCH "_mz));
    con.refresh();

    Obszary obszary;
    std::string datar, poprzedni;
    {
        // The header is opened shared. When it has no rows, DATAR and POPRZEDNI stay empty: with
        // POPRZEDNI empty, no turnover row is dropped by date and the stocktaking prices start
        // from zero.
        if (!otworz(obszary, r.SCIEZKA + r.MAGA, "Z_XX", true)) return false;
        xbase::Table& xx = *core::obszary().table("Z_XX");
        xx.go_top();
        if (!xx.eof()) {
            datar = ALLTRIM(xx.text(xx.field_or_throw("DATAR")));
            poprzedni = ALLTRIM(xx.text(xx.field_or_throw("POPRZEDNI")));
        }
    }
    // The barcodes and the cards are opened exclusively (false), while the turnover is shared and
    // is file-locked below.
    if (!otworz(obszary, r.SCIEZKA + "KODY", "Z_KODY", false)) return false;
    if (!otworz(obszary, r.SCIEZKA + r.KARTOTEKA, "Z_MA", false)) return false;
    // The card pass copies ILOSCK2 into PRZED_F2, so cards without that column get it as numeric
    // 10,3 before the table references are taken.
    if (pole(*core::obszary().table("Z_MA"), "PRZED_F2") < 0) {
        core::obszary().select("Z_MA");
        core::FIELDNOW({core::ZmianaPola::dodaj("PRZED_F2", 'N', 10, 3)});
    }
    xbase::Table& ma = *core::obszary().table("Z_MA");
    xbase::Table& kody = *core::obszary().table("Z_KODY");
    if (!otworz(obszary, r.SCIEZKA + r.OBROT, "Z_OB", true)) return false;
    xbase::Table& ob = *core::obszary().table("Z_OB");
    core::obszary().select("Z_OB");
    // If the turnover lock fails, the function returns before the unit starts, and nothing has
    // been written.
    if (!core::CHRON_DBF(5)) return false;
    // The computerised shop's sales of the day are counted again afterwards
    // (NAPRAW_DZISIAJ clears and counts them under its own lock): the cards
    // keep theirs until then.
    bool dzisiaj_od_nowa = false;
    // Looks for the current shop number in TAB_S and asks whether that shop is marked
    // computerised.
    if (r.NRMAG > 0)
        for (const auto& s : r.TAB_S)
            if (s.numer == std::to_string(r.NRMAG) && s.skomputeryzowany) dzisiaj_od_nowa = true;

    // The recount is one unit of work: the cards, the barcodes and the
    // turnover, held whole from here (the cards and barcodes exclusively,
    // the turnover under its file lock), are written under a journal in the
    // shop directory, and a process stopped part way (even at the question
    // about repeated codes) leaves the tables as they were.
    auto jednostka = core::Jednostka::zacznij(sys::resolve_path(r.SCIEZKA), kJednostkaZliczania);
    // Left before its end (an exception), the unit is undone first, its
    // tables dropping what they held; then they close, a failure logged
    // rather than thrown over the error on its way.
    struct Niedokonczona {
        Obszary& o;
        std::unique_ptr<core::Jednostka>& j;
        bool zakonczona = false;
        ~Niedokonczona() {
            if (zakonczona) return;
            j.reset();
            for (auto it = o.aliasy.rbegin(); it != o.aliasy.rend(); ++it) core::obszary().close_logged(*it);
            o.aliasy.clear();
        }
    } niedokonczona{obszary, jednostka};
    // From here, the writes to these three tables belong to the journalled unit.
    jednostka->obejmij(ma);
    jednostka->obejmij(kody);
    jednostka->obejmij(ob);

    // The card pass.
    const int fKod = ma.field_or_throw("KOD"), fKasa = ma.field_or_throw("KOD_KASA"),
              fPrzed = ma.field_or_throw("PRZED_F2"), fK2 = ma.field_or_throw("ILOSCK2"),
              fCenaD = ma.field_or_throw("CENA_D"), fCenaKasa = pole(ma, "CENA_KASA"), fNieLicz = pole(ma, "NIE_LICZ"),
              fCenaId = pole(ma, "CENA_ID"), fCenaIz = pole(ma, "CENA_IZ");
    // DZISIAJ is left out (-1) when the day's sales are counted again later. Any column the cards
    // lack is also -1 and is skipped in the loop.
    const std::vector<int> zerowane = {dzisiaj_od_nowa ? -1 : pole(ma, "DZISIAJ"), pole(ma, "ILOSCP1"),
                                       pole(ma, "ILOSCK1"), pole(ma, "ILOSCP2"), fK2};
    const int kKodZ = kody.field_or_throw("KOD_Z"), kKodK = kody.field_or_throw("KOD_K");
    // When KODY has no KOD_K order, each barcode is found by a full scan of KODY.
    const bool kody_wg_kreskowego = kody.set_order("KOD_K");
    // In code order, equal codes are neighbours. Only a card whose key equals the card just before
    // it is a repeat. With codes 12, 12, 12, the first card is mapped and the second and third go
    // to powtorzone.
    ma.set_order(r.KODY);
    std::unordered_map<std::string, std::uint32_t> karta_kodu;  // JUSTRIGHT(KOD) -> record
    karta_kodu.reserve(ma.record_count());
    std::vector<std::uint32_t> powtorzone;
    std::string poprzedni_kod;
    bool pierwsza = true;
    for (ma.go_top(); !ma.eof(); ma.skip()) {
        const std::string klucz = core::klucz_numeru(ma.raw(fKod));
        if (!pierwsza && klucz == poprzedni_kod) {
            powtorzone.push_back(ma.recno());
            continue;
        }
        pierwsza = false;
        poprzedni_kod = klucz;
        karta_kodu.emplace(klucz, ma.recno());
        // The card's previous period-2 closing quantity is kept in PRZED_F2 before the turnover
        // pass rewrites ILOSCK2.
        ma.set_scaled(fPrzed, ma.scaled(fK2));
        for (int f : zerowane)
            if (f >= 0 && ma.scaled(f) != 0) ma.set_scaled(f, 0);
        // Without POPRZEDNI, the stocktaking prices are rebuilt from the whole turnover, so they
        // start at zero here.
        if (poprzedni.empty()) {
            if (fCenaId >= 0) ma.set_scaled(fCenaId, 0);
            if (fCenaIz >= 0) ma.set_scaled(fCenaIz, 0);
        }
        // NIE_LICZ is cleared once the register price again equals the retail price CENA_D.
        if (fNieLicz >= 0 && fCenaKasa >= 0 && ma.scaled(fNieLicz) != 0 && ma.scaled(fCenaKasa) == ma.scaled(fCenaD))
            ma.set_scaled(fNieLicz, 0);
        const std::string kasa = ALLTRIM(ma.raw(fKasa));
        // Only barcodes longer than five characters are checked. A barcode not yet in KODY gets a
        // new row pairing it with the card's code.
        if (kasa.size() > 5) {
            bool jest = false;
            if (kody_wg_kreskowego) {
                jest = kody.seek(core::pad_right(kasa, 13), false, true);
            } else {
                for (kody.go_top(); !kody.eof() && !jest; kody.skip()) jest = ALLTRIM(kody.raw(kKodK)) == kasa;
            }
            if (!jest) {
                kody.append_blank();
                kody.set_text(kKodZ, ALLTRIM(ma.raw(fKod)));
                kody.set_text(kKodK, kasa);
            }
        }
    }
    kody.commit();
    ma.commit();
    sys::fault_point("ZLICZ:karty", ma.path());
    std::string do_logu;  // the repeated codes kept, noted once the unit ends
    // The operator is asked only when lists are shown. An answer of T or t deletes the repeats;
    // otherwise they are kept and logged.
    if (!powtorzone.empty()) {
        bool usun = false;
        if (opcje.listy) {
            std::vector<std::string> wiersze;
            for (auto n : powtorzone) {
                ma.go(n);
                wiersze.push_back(wiersz_karty(ma));
            }
            pokaz_liste(T(" KARTOTEKI Z POWTÓRZONYM KODEM "_mz), {"KOD", "KOD KRESKOWY", "NAZWA", "V."}, wiersze,
                        "F10 - Kontynuacja");
            int k = core::KOMUNIK({T("USUNĄĆ KARTOTEKI Z POWTÓRZONYM KODEM ?"_mz), "[T/N]"}, "W+/B");
            usun = k == 'T' || k == 't';
        }
        if (usun) {
            for (auto n : powtorzone) {
                ma.go(n);
                ma.delete_record();
            }
            core::TON();
            // Packing renumbers the records, so the code-to-record map is rebuilt from scratch
            // over the remaining cards.
            ma.pack();
            ma.set_order(r.KODY);
            karta_kodu.clear();
            for (ma.go_top(); !ma.eof(); ma.skip())
                karta_kodu.emplace(core::klucz_numeru(ma.raw(fKod)), ma.recno());
        } else {
            // The log text is built now but is appended only after the unit has ended, so a
            // recount stopped part way writes no log.
            std::ostringstream log;
            const std::string dzis = sys::today().text();
            for (auto n : powtorzone) {
                ma.go(n);
                log << dzis << " " << r.KARTOTEKA << " rekord " << n << " kod " << ALLTRIM(ma.raw(fKod))
                    << " powtarza kod poprzedniej kartoteki: " << ALLTRIM(pole(ma, "NAZWA") >= 0 ? ma.text(pole(ma, "NAZWA")) : "")
                    << "\r\n";
            }
            do_logu = log.str();
        }
    }
    ma.commit();

    // The turnover pass, grouped by code and ordered by date.
    ob.set_order(r.OBROT);
    const int oKod = ob.field_or_throw("KOD"), oData = ob.field_or_throw("DATA"), oRo = ob.field_or_throw("RO"),
              oIlosc = ob.field_or_throw("ILOSC"), oStan = ob.field_or_throw("STAN"), oCenaZ = ob.field_or_throw("CENA_Z"),
              oCenaD = ob.field_or_throw("CENA_D"), oTresc = ob.field_or_throw("TRESC");
    const int fP1 = ma.field_or_throw("ILOSCP1"), fK1 = ma.field_or_throw("ILOSCK1"), fP2 = ma.field_or_throw("ILOSCP2"),
              fCenaZ = ma.field_or_throw("CENA_Z");
    std::vector<std::string> brak;

    // Per-code totals kept in scaled integers. Suffix 1 is the period up to DATAR and suffix 2 the
    // period after it; otw is opening, przy receipts and sprz sales.
    struct Grupa {
        std::string kod;
        bool zaczeta = false;
        std::int64_t otw1 = 0, otw2 = 0, przy1 = 0, przy2 = 0, sprz1 = 0, sprz2 = 0;
        std::optional<std::int64_t> zakup;           // the current purchase price (grosze)
        std::int64_t ost_zakup = 0, ost_detal = 0;   // last non-zero prices seen
        std::optional<std::int64_t> cena_iz, cena_id;  // from the stocktaking lines
    } g;
    // A group is written only if it moved stock or saw a stocktaking price. A code with movement
    // but no card goes to the missing list. Closing stock is opening plus receipts minus sales:
    // otw2 10, przy2 5 and sprz2 3 give ILOSCK2 12.
    auto zamknij_grupe = [&] {
        if (!g.zaczeta) return;
        if (g.otw1 || g.otw2 || g.przy1 || g.przy2 || g.sprz1 || g.sprz2 || g.cena_iz || g.cena_id) {
            auto it = karta_kodu.find(core::klucz_numeru(g.kod));
            if (it == karta_kodu.end()) {
                if (g.otw1 || g.otw2 || g.przy1 || g.przy2 || g.sprz1 || g.sprz2) brak.push_back(ALLTRIM(g.kod));
            } else {
                ma.go(it->second);
                if (g.cena_iz && fCenaIz >= 0) ma.set_scaled(fCenaIz, *g.cena_iz);
                if (g.cena_id && fCenaId >= 0) ma.set_scaled(fCenaId, *g.cena_id);
                if (g.otw1 || g.otw2 || g.przy1 || g.przy2 || g.sprz1 || g.sprz2) {
                    ma.set_scaled(fP2, g.otw2);
                    ma.set_scaled(fK2, g.otw2 + g.przy2 - g.sprz2);
                    ma.set_scaled(fP1, g.otw1);
                    ma.set_scaled(fK1, g.otw1 + g.przy1 - g.sprz1);
                    if (g.zakup) ma.set_scaled(fCenaZ, *g.zakup);
                    for (const char* n : {"SKROT", "SKROT_2", "NAZWA"}) {
                        int f = pole(ma, n);
                        if (f >= 0) ma.set_text(f, core::mz_upper(ma.raw(f)));
                    }
                    // A card still without a retail stocktaking price gets the last non-zero
                    // purchase and retail prices seen in its group.
                    if (fCenaId >= 0 && ma.scaled(fCenaId) == 0) {
                        if (fCenaIz >= 0) ma.set_scaled(fCenaIz, g.ost_zakup);
                        ma.set_scaled(fCenaId, g.ost_detal);
                    }
                }
            }
        }
        // Resets every total, so the next code starts from zero.
        g = Grupa{};
    };
    // A group starts on the first row of a code that is not a service, has a quantity and is not
    // older than POPRZEDNI. A skipped row leaves the group unstarted, so the next row of the same
    // code tries again.
    for (ob.go_top(); !ob.eof(); ob.skip()) {
        std::string_view kod = ob.raw(oKod);
        if (kod != g.kod || !g.zaczeta) {
            if (g.zaczeta && kod != g.kod) zamknij_grupe();
            if (jest_usluga(kod)) continue;
            const std::int64_t ilosc = ob.scaled(oIlosc);
            if (ilosc == 0) continue;  // a group does not start on a line without quantity
            if (!poprzedni.empty() && ALLTRIM(ob.raw(oData)) < poprzedni) continue;
            g.kod = std::string(kod);
            g.zaczeta = true;
        }
        const std::string data = ALLTRIM(ob.raw(oData));
        // Inside a started group, rows dated before POPRZEDNI are still skipped.
        if (!poprzedni.empty() && data < poprzedni) continue;
        const char ro = ob.raw(oRo).empty() ? ' ' : ob.raw(oRo)[0];
        const std::int64_t ilosc = ob.scaled(oIlosc);
        const std::int64_t cena_z = ob.scaled(oCenaZ), cena_d = ob.scaled(oCenaD);
        // A receipt or sale dated on the DATAR day counts in period 1, while a stocktaking row on
        // that same day opens period 2 (the test below is data < datar).
        const bool okres1 = data <= datar;
        std::int64_t stan;
        // A stocktaking row adds to the opening quantity, and the running stock at that row is the
        // opening itself.
        if (ro == 'S' || ro == 's') {
            if (data < datar) {
                g.otw1 += ilosc;
                stan = g.otw1;
            } else {
                g.otw2 += ilosc;
                stan = g.otw2;
            }
            if (cena_z != 0) g.cena_iz = cena_z;
            // The retail stocktaking price is taken only when the whole turnover is being
            // recounted.
            if (poprzedni.empty() && cena_d != 0) g.cena_id = cena_d;
        } else {
            if (ro == 'P' || ro == 'p') {
                // A supplier's return is a receipt with a negative quantity:
                // it lowers the stock as the registration did; only a real
                // delivery sets the purchase price.
                (okres1 ? g.przy1 : g.przy2) += ilosc;
                if (ilosc > 0) g.zakup = cena_z;
            } else if (ro == 'R' || ro == 'r') {
                (okres1 ? g.sprz1 : g.sprz2) += ilosc;
                // A register sale (TRESC "VEDUV") whose purchase price differs from the current
                // delivery price is rewritten to the delivery price.
                if (g.zakup && *g.zakup != cena_z && ALLTRIM(ob.raw(oTresc)) == "VEDUV") ob.set_scaled(oCenaZ, *g.zakup);
            }
            // The running stock of the row's period: opening + receipts - sales.
            stan = okres1 ? g.otw1 + g.przy1 - g.sprz1 : g.otw2 + g.przy2 - g.sprz2;
        }
        if (cena_z != 0) g.ost_zakup = cena_z;
        if (cena_d != 0) g.ost_detal = cena_d;
        // STAN is written only when it differs, so rows that are already right are left untouched.
        if (ob.scaled(oStan) != stan) ob.set_scaled(oStan, stan);
        sys::fault_point("ZLICZ:obrot", ob.path());
    }
    // The last code has no following row to close its group, so it is closed here.
    zamknij_grupe();
    ma.commit();
    ob.commit();
    sys::fault_point("ZLICZ:koniec", ob.path());
    // The guard is marked finished only after zakoncz, so an exception before this point still
    // undoes the unit.
    jednostka->zakoncz();
    niedokonczona.zakonczona = true;
    core::ODBLOK("Z_OB");
    if (!do_logu.empty()) sys::append_file(sys::resolve_path(r.SCIEZKA + "ZLICZ.LOG"), do_logu);

    // Barcodes held by two neighbouring cards.
    std::vector<std::string> podwojne;
    // Runs after the unit and only when the KODY_KASA order exists. Both cards of each equal
    // neighbouring pair are listed, so with three cards sharing a barcode the middle card appears
    // twice.
    if (ma.set_order(r.KODY_KASA)) {
        std::string poprz;
        std::uint32_t poprz_rek = 0;
        for (ma.go_top(); !ma.eof(); ma.skip()) {
            std::string kasa = ALLTRIM(ma.raw(fKasa));
            if (!kasa.empty() && kasa == poprz) {
                const std::uint32_t ten = ma.recno();
                ma.go(poprz_rek);
                podwojne.push_back(wiersz_karty(ma));
                ma.go(ten);
                podwojne.push_back(wiersz_karty(ma));
            }
            poprz = kasa;
            poprz_rek = ma.recno();
        }
    }
    if (opcje.listy) {
        if (brak.empty() && podwojne.empty() && opcje.powiedz_gdy_zgodne)
            core::KOMUNIK({T("Stany kartotekowe przeliczone"_mz), T("Brak kartotek z błędami"_mz)}, "W+/B");
        if (!brak.empty()) pokaz_liste(" BRAK", {"KOD"}, brak, "F10 - Kontynuacja");
        if (!podwojne.empty())
            pokaz_liste(T("STWIERDZONO BŁĘDNE KODY KRESKOWE DLA W/W KARTOTEK"_mz), {"KOD", "KOD KRESKOWY", "NAZWA", "V."},
                        podwojne, "F10 - Kontynuacja");
    }
    // The areas are closed in reverse order and the list is cleared, so Obszary's destructor
    // closes nothing again.
    for (auto it = obszary.aliasy.rbegin(); it != obszary.aliasy.rend(); ++it)
        if (int n = core::obszary().area_of(*it)) core::obszary().close(n);
    obszary.aliasy.clear();
    // The day's sales left on the cards are counted again now that the cards are free.
    if (dzisiaj_od_nowa) NAPRAW_DZISIAJ(true);
    return true;
}

}  // namespace torva::stock
