/*
 * Hands out loyalty gifts against a points card and lists or cancels the gifts already given, for
 * one shop picked by a screen row. WYDAJ_PREZENT finds the shop and, in mode 1, runs wydaj: it
 * opens the shop's KARTY_NR, PREZENTY and LISTA_P and the common PUNKTY under "_PR" aliases, takes
 * a gift from LISTA_PREZENTOW, checks the card's remaining points under a lock, then writes a
 * PREZENTY record and a "PKT." KARTY_NR record and moves the points in PUNKTY. In any other mode,
 * wydane lists the card's gifts and, on F5, zeroes one and gives its points back. Both end with
 * STANY_KART on KARTY_NR_PR, and Zamki releases every lock when its scope ends.
 */
#include "sales/loyalty_gifts.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/card_balances.h"
#include "sales/loyalty_kit.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::sales {

using namespace torva::text::literals;
using namespace lojalnosc;
namespace key = console::key;

namespace {

// Turns the "_mz" literals and other views into std::string for KOMUNIK, PODPO and lista.
std::string T(std::string_view v) { return std::string(v); }

// Compares the row's first 16 characters, trimmed, with each shop's name cut and trimmed the same
// way. A row shorter than 16 is taken whole. The first matching shop wins, and nullptr means no
// shop matched.
const core::SklepTab* sklep_z_wiersza(std::string_view wiersz) {
    const std::string nazwa = core::ALLTRIM(wiersz.substr(0, std::min<std::size_t>(16, wiersz.size())));
    for (const auto& s : core::rs().TAB_S)
        if (core::ALLTRIM(s.nazwa.substr(0, std::min<std::size_t>(16, s.nazwa.size()))) == nazwa) return &s;
    return nullptr;
}

// KONF_PKT.KOMPUTER: "T" lets the gifts of computerised shops be handed out here.
bool centralnie() {
    // Opened shared and read-only. A missing file or an empty table gives false, so computerised
    // shops are then refused in mode 1.
    auto o = xbase::Table::open(sys::resolve_path("KONF_PKT.DBF"), {.shared = true, .read_only = true});
    if (!o.table) return false;
    o.table->go_top();
    const bool tak = !o.table->eof() && core::pole(*o.table, "KOMPUTER") == "T";
    o.table->close();
    return tak;
}

std::string liczba_tekst(std::int64_t n, std::size_t szer) { return core::pad_left(std::to_string(n), szer); }

// A gift's name and points entered (F5 new, F8 correction); false on leave
// or points not above 0.
bool OBS_PREZENTOW(std::string& nazwa, std::int64_t& punkty) {
    core::SavedArea ekran = core::SAVE_EK(17, 10, 21, 70);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(17, 10, 20, 68, o);
    // Sets the name to exactly 20 characters, padding a short one and cutting a longer one, so the
    // character field has its full width.
    nazwa.resize(20, ' ');
    std::vector<console::Field> f{console::Field::character(18, 12, nazwa),
                                  console::Field::numeric(19, 12, punkty, 0, "999999999")};
    f[0].label = "PREZENT:";
    f[1].label = "PUNKTY: ";
    // Refuses 0 or negative points while editing. The return value checks them again and also
    // requires a name that is not blank.
    f[1].valid = [&] { return punkty > 0; };
    console::FormResult r = console::read_form(f);
    core::REST_EK(ekran);
    return r.saved && punkty > 0 && !core::ALLTRIM(nazwa).empty();
}

// The shop's gift list; the chosen gift's record number, 0 on leave.
std::uint32_t LISTA_PREZENTOW(xbase::Table& lp, const std::string& alias) {
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    int wybor = 0;
    std::uint32_t wynik = 0;
    // The first tag is used when one exists; otherwise the records come in natural order.
    if (!lp.orders().empty()) lp.set_order(1);  // by the gift's name
    // The rows are rebuilt on each pass, so a gift just added or corrected shows at once. After
    // the scan, lp stands at eof.
    for (;;) {
        std::vector<std::uint32_t> rekordy;
        std::vector<std::string> wiersze;
        for (lp.go_top(); !lp.eof(); lp.skip()) {
            rekordy.push_back(lp.recno());
            wiersze.push_back(" " + core::pad_right(core::pole(lp, "PREZENT"), 20) + "  " +
                              liczba_tekst(calkowita(lp, "PUNKTY"), 9));
        }
        core::PODPO(T(" ENTER:Wybór prezentu :F5:Nowy prezent :F8:Korekta prezentu :F10:Rezygnacja i powrót"_mz));
        const int k = lista(3, 22, 16, 57, " PREZENT                  PUNKTY", wiersze, wybor,
                            {key::Enter, key::F5, key::F8});
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Enter && !rekordy.empty()) {
            // wybor is the row index from lista, so it also indexes rekordy.
            wynik = rekordy[static_cast<std::size_t>(wybor)];
            break;
        }
        if (k == key::F5 || (k == key::F8 && !rekordy.empty())) {
            const bool nowy = k == key::F5;
            std::string nazwa;
            std::int64_t punkty = 0;
            if (!nowy) {
                lp.go(rekordy[static_cast<std::size_t>(wybor)]);
                nazwa = core::pole(lp, "PREZENT");
                punkty = calkowita(lp, "PUNKTY");
            }
            if (!OBS_PREZENTOW(nazwa, punkty)) continue;
            // Selects lp's work area, so that APPEND_B, CHRON_REK and the field writes act on it.
            core::obszary().select(alias);
            // A correction moves back to the chosen record before locking it, because the list
            // scan left lp at eof. If the append or lock fails, nothing is written and the list is
            // shown again.
            if (nowy ? core::APPEND_B(kCzekaj) : (lp.go(rekordy[static_cast<std::size_t>(wybor)]), core::CHRON_REK(kCzekaj))) {
                core::ustaw_pole(lp, "PREZENT", nazwa);
                core::ustaw_pole(lp, "PUNKTY", punkty);
                core::ustaw_pole(lp, "STER_1", "*");
                core::ODBLOK(alias);
            }
        }
    }
    core::REST_EK(ekran);
    return wynik;
}

// The card's record of PUNKTY, current; false when the card has none.
bool karta_w_punktach(xbase::Table& pk, const KartaPunktow& karta) {
    // Uses the KOD tag when there is one. Otherwise it falls to natural order and scans every
    // record, comparing trimmed codes.
    if (!pk.set_order("KOD")) pk.set_order(0);
    if (pk.order() > 0) return pk.seek(karta.kod, false, true);
    for (pk.go_top(); !pk.eof(); pk.skip())
        if (core::ALLTRIM(core::pole(pk, "KOD")) == core::ALLTRIM(karta.kod)) return true;
    return false;
}

// Releases the locks taken so far when the work stops half way.
struct Zamki {
    // The aliases locked so far, in order, so the destructor unlocks them on every return path.
    std::vector<std::string> aliasy;
    bool zablokuj(const std::string& alias, bool caly) {
        core::obszary().select(alias);
        // caly locks the whole table, which is needed before appending. Otherwise only the current
        // record is locked.
        if (!(caly ? core::CHRON_DBF(kCzekaj) : core::CHRON_REK(kCzekaj))) return false;
        aliasy.push_back(alias);
        return true;
    }
    ~Zamki() {
        for (const auto& a : aliasy) core::ODBLOK(a);
    }
};

bool wydaj(const core::SklepTab& sklep, const KartaPunktow& karta) {
    const std::string sc = sklep.katalog;
    Otwarte o;
    xbase::Table* kn = o.otworz(sc + "KARTY_NR", "KARTY_NR_PR", true, true);
    if (!kn) return false;
    xbase::Table* pr = o.otworz(sc + "PREZENTY", "PREZENTY_PR", true);
    if (!pr) return false;
    xbase::Table* lp = o.otworz(sc + "LISTA_P", "LISTA_P_PR", true);
    if (!lp) return false;
    xbase::Table* pk = o.otworz("PUNKTY", "PUNKTY_PR", true, true);
    if (!pk) return false;
    // The PUNKTY column of this shop, which gains each gift's points. If PUNKTY has no such
    // column, nothing is offered.
    const std::string kolumna = "P_" + sklep.numer;
    if (pk->field_index(kolumna) < 0) return false;
    const std::uint32_t nr = LISTA_PREZENTOW(*lp, "LISTA_P_PR");
    if (nr == 0) return false;
    lp->go(nr);
    const std::int64_t punkty = calkowita(*lp, "PUNKTY");
    const std::string nazwa = core::pole(*lp, "PREZENT");
    if (!karta_w_punktach(*pk, karta)) {
        core::KOMUNIK({T("KARTY NIE MA W TABELI PUNKTÓW"_mz)});
        return false;
    }
    Zamki z;
    // Locks the card's record, then rereads it, so the check and the decrement use ZOSTALO as
    // other stations left it. For example, with ZOSTALO 500 and a gift of 300, ZOSTALO becomes 200
    // and both PREZENTY and the shop column rise by 300.
    if (!z.zablokuj("PUNKTY_PR", false)) return false;
    pk->reread();
    const std::int64_t zostalo = calkowita(*pk, "ZOSTALO");
    if (punkty > zostalo) {
        core::KOMUNIK({T("ZA MAŁO PUNKTÓW NA KARCIE"_mz), T("DO WYKORZYSTANIA: "_mz) + std::to_string(zostalo),
                       T("PREZENT: "_mz) + std::to_string(punkty)});
        return false;
    }
    // Both tables are locked whole because a record is appended to each. If either lock fails,
    // Zamki releases the locks already taken.
    if (!z.zablokuj("PREZENTY_PR", true) || !z.zablokuj("KARTY_NR_PR", true)) return false;
    // The clock is read once, so PREZENTY and KARTY_NR get the same DATA, GODZINA (HHMM) and
    // SEKUNDA. wydane needs these matching values to find the KARTY_NR record. For example,
    // 9:05:07 gives "0905" and "07".
    const sys::DateTime teraz = sys::now();
    const std::string data = teraz.date.text();
    const std::string godz = core::pad_left(std::to_string(teraz.hour), 2, '0') +
                             core::pad_left(std::to_string(teraz.minute), 2, '0');
    const std::string sek = core::pad_left(std::to_string(teraz.second), 2, '0');
    pr->append_blank();
    core::ustaw_pole(*pr, "NR_KARTY", karta.kod);
    core::ustaw_pole(*pr, "KOD_K", karta.kod_k);
    core::ustaw_pole(*pr, "DATA", data);
    core::ustaw_pole(*pr, "GODZINA", godz);
    core::ustaw_pole(*pr, "SEKUNDA", sek);
    core::ustaw_pole(*pr, "PUNKTY", punkty);
    core::ustaw_pole(*pr, "PREZENT", nazwa);
    core::ustaw_pole(*pr, "OPERATOR", static_cast<std::int64_t>(core::rs().OPERATOR));
    core::ustaw_pole(*pr, "NUMER", static_cast<std::int64_t>(nr));
    core::ustaw_pole(*pr, "STER_1", "*");
    pr->commit();
    kn->append_blank();
    // A blank register and PARAGON "PKT." mark a points record, not a receipt. NUMER holds the
    // card's kod_k, as in PREZENTY.
    core::ustaw_pole(*kn, "KASA", " ");
    core::ustaw_pole(*kn, "PARAGON", "PKT.");
    core::ustaw_pole(*kn, "DATA", data);
    core::ustaw_pole(*kn, "GODZINA", godz);
    core::ustaw_pole(*kn, "SEKUNDA", sek);
    core::ustaw_pole(*kn, "NUMER", karta.kod_k);
    zapisz_punkty_prezentu(*kn, punkty);
    kn->commit();
    // pk still stands on the card's record found by karta_w_punktach and locked above.
    core::ustaw_pole(*pk, kolumna, calkowita(*pk, kolumna) + punkty);
    core::ustaw_pole(*pk, "PREZENTY", calkowita(*pk, "PREZENTY") + punkty);
    core::ustaw_pole(*pk, "ZOSTALO", zostalo - punkty);
    pk->commit();
    // Recomputes the card's balances in KARTY_NR_PR after the new gift record.
    STANY_KART("KARTY_NR_PR");
    return true;
}

// WYDANE_PREZENTY: the card's gifts in the shop with their returns.
bool wydane(const core::SklepTab& sklep, const KartaPunktow& karta) {
    const std::string sc = sklep.katalog;
    Otwarte o;
    xbase::Table* kn = o.otworz(sc + "KARTY_NR", "KARTY_NR_PR", true, true);
    if (!kn) return false;
    xbase::Table* pr = o.otworz(sc + "PREZENTY", "PREZENTY_PR", true);
    if (!pr) return false;
    xbase::Table* pk = o.otworz("PUNKTY", "PUNKTY_PR", true, true);
    if (!pk) return false;
    const std::string kolumna = "P_" + sklep.numer;
    // With the NR_KARTY tag, the scan seeks the card and stops at the first other card. Without
    // the tag, it reads the whole table and skips other cards' records.
    const bool po_karcie = pr->set_order("NR_KARTY");
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    bool zmiana = false;
    int wybor = 0;
    for (;;) {
        std::vector<std::uint32_t> rekordy;
        std::vector<std::string> wiersze;
        std::int64_t razem = 0;
        // The card code, padded or cut to 5 characters, is what each NR_KARTY value is compared
        // with.
        const std::string kod = core::pad_right(karta.kod, 5).substr(0, 5);
        for (po_karcie ? (void)pr->seek(kod) : pr->go_top(); !pr->eof(); pr->skip()) {
            const bool moj = core::pole(*pr, "NR_KARTY") == kod;
            if (!moj) {
                if (po_karcie) break;
                continue;
            }
            rekordy.push_back(pr->recno());
            const std::string d = core::pole(*pr, "DATA"), g = core::pole(*pr, "GODZINA");
            const std::int64_t p = calkowita(*pr, "PUNKTY");
            razem += p;
            // A DATA that STOD cannot read is shown as 10 blanks.
            const auto dz = core::STOD(d);
            wiersze.push_back(" " + (dz ? core::data_tekst(*dz) : core::pad_right("", 10)) + " " + g.substr(0, 2) + ":" + g.substr(2, 2) +
                              " " + core::pad_right(core::pole(*pr, "PREZENT"), 20) + " " + liczba_tekst(p, 9));
        }
        if (rekordy.empty()) {
            core::KOMUNIK({T("NA TĘ KARTĘ NIE WYDANO PREZENTÓW"_mz)});
            break;
        }
        core::PODPO(T(" F5:Zwrot prezentu i przywrócenie punktów na kartę   :F10:Rezygnacja i powrót"_mz));
        const int k = lista(3, 12, 20, 67, T("    DATA    GODZ   NAZWA PREZENTU          PUNKTY"_mz), wiersze, wybor,
                            {key::F5}, T("                          RAZEM:      "_mz) + liczba_tekst(razem, 9));
        // Any key other than F5 ends the list. The return value tells whether any gift was
        // cancelled.
        if (k != key::F5) break;
        pr->go(rekordy[static_cast<std::size_t>(wybor)]);
        const std::int64_t punkty = calkowita(*pr, "PUNKTY");
        // A cancelled gift keeps its record with PUNKTY 0, so a second cancellation is refused
        // here.
        if (punkty == 0) {
            core::KOMUNIK({T("TA POZYCJA JEST JUŻ ZLIKWIDOWANA"_mz)});
            continue;
        }
        if (!tak({T("Wydanie prezentu zostanie anulowane,"_mz), T("a punkty przywrócone do stanu karty"_mz),
                  T("KONTYNUOWAĆ [T/N]"_mz)}))
            continue;
        // The gift's record of KARTY_NR: date, time and second of the gift
        // (of two gifts in one second, one not yet returned).
        const std::string klucz = core::pole(*pr, "DATA") + core::pole(*pr, "GODZINA") + " " + "PKT." + core::pole(*pr, "SEKUNDA");
        const std::string kod_k = core::pole(*pr, "KOD_K");
        bool jest = false;
        // Among the KARTY_NR records with the gift's key, it takes the first one whose NUMER, gift
        // mark and points match. Without the KARTY_NR tag, jest stays false and the message is
        // shown.
        if (kn->set_order("KARTY_NR"))
            for (bool b = kn->seek(klucz, false, true); b && !kn->eof() && kn->current_key() == klucz; kn->skip())
                if ((jest = core::pole(*kn, "NUMER") == kod_k && prezent(*kn) && punkty_rekordu(*kn) == punkty)) break;
        if (!jest || !karta_w_punktach(*pk, karta)) {
            core::KOMUNIK({T("BRAK ZAPISU PREZENTU NA KARCIE"_mz)});
            continue;
        }
        {
            Zamki z;
            // Locks the three records. If any lock fails, the locks already taken are released at
            // the end of the block and the list is shown again.
            if (!z.zablokuj("KARTY_NR_PR", false) || !z.zablokuj("PREZENTY_PR", false) ||
                !z.zablokuj("PUNKTY_PR", false))
                continue;
            pr->reread();
            if (calkowita(*pr, "PUNKTY") != punkty) continue;  // returned meanwhile elsewhere
            pk->reread();
            // Done while the locks are still held. kn still stands on the KARTY_NR record matched
            // above. For example, cancelling a gift of 300 when ZOSTALO is 200 sets ZOSTALO to 500
            // and lowers PREZENTY and the shop column by 300.
            core::ustaw_pole(*pr, "PUNKTY", std::int64_t{0});
            core::ustaw_pole(*pr, "STER_1", "*");
            core::ustaw_pole(*kn, "PUNKTY_W", std::int64_t{0});
            core::ustaw_pole(*kn, "PUNKTY_S", std::int64_t{0});
            core::ustaw_pole(*pk, kolumna, calkowita(*pk, kolumna) - punkty);
            core::ustaw_pole(*pk, "PREZENTY", calkowita(*pk, "PREZENTY") - punkty);
            core::ustaw_pole(*pk, "ZOSTALO", calkowita(*pk, "ZOSTALO") + punkty);
        }
        // The card's later balances follow, as after a gift.
        STANY_KART("KARTY_NR_PR");
        zmiana = true;
    }
    core::REST_EK(ekran);
    return zmiana;
}

}  // namespace

// Mode 1 hands out a gift. Any other mode lists and cancels gifts. A computerised shop gets gifts
// here only when KONF_PKT.KOMPUTER is "T".
bool WYDAJ_PREZENT(int tryb, std::string_view wiersz, const KartaPunktow& karta) {
    const core::SklepTab* sklep = sklep_z_wiersza(wiersz);
    if (!sklep) return false;
    if (tryb == 1 && sklep->skomputeryzowany && !centralnie()) {
        core::KOMUNIK({T("BRAK MOŻLIWOŚCI WYDANIA PREZENTU"_mz), T("DLA SKLEPU SKOMPUTERYZOWANEGO"_mz)});
        return false;
    }
    return tryb == 1 ? wydaj(*sklep, karta) : wydane(*sklep, karta);
}

}  // namespace torva::sales
