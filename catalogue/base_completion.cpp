/*
 * Completes the common goods base from one chosen shop in fixed steps. A computerised shop first
 * seeds an empty group table and a nearly empty contractor table by copying its records by field
 * name. Then the shop's barcode pairs are walked: unknown goods get a new common code and their
 * barcodes go into KODY, and known goods get the shop's price in that shop's price column. Last,
 * internal-code cards up to the boundary are copied when the common base was empty or the shop is
 * not computerised. Tabele closes every table opened here when the action returns by any path.
 */
#include "catalogue/base_completion.h"

#include "catalogue/codes.h"

#include "console/colour.h"
#include "console/console.h"
#include "core/decimal.h"
#include "core/field_copy.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace torva::catalogue {

using namespace text::literals;

namespace {

// The wait passed to every open, lock and append call of this file.
constexpr double kCzekaj = 5;
bool usluga(int kod) { return jest_usluga(kod); }
int numer(std::string_view kod) { return wartosc_kodu(kod); }
std::string klucz(std::string_view kod) { return klucz_kodu(wartosc_kodu(kod)); }

// The tables of the action, closed (and the selected area put back) at its end.
class Tabele {
public:
    // Remembers the selected area so the destructor can reselect it after closing.
    Tabele() : przed_(core::obszary().selected()) {}
    ~Tabele() {
        // An alias whose area_of is 0 is skipped, as for DOL_ZRODLO, which przejmij closes itself.
        for (const auto& a : aliasy_)
            if (int n = core::obszary().area_of(a)) core::obszary().close_logged(n);
        core::obszary().select(przed_);
    }
    xbase::Table* otworz(const std::string& plik, const std::string& alias, bool wspolnie, bool indeks) {
        // Opens into area 0; the alias is recorded only on success, and the table returned is the
        // one now selected, or nullptr when OTWORZ_DBF fails.
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.alias = alias;
        o.indeks = indeks;
        if (!core::OTWORZ_DBF(plik, wspolnie, kCzekaj, o)) return nullptr;
        aliasy_.push_back(alias);
        return core::obszary().table();
    }

private:
    int przed_;
    std::vector<std::string> aliasy_;
};

// Appends the records of the shop's table `plik` to the common table open
// under `alias_celu` under its table lock, fields by name; `pomin` leaves
// records out.
template <class Pomin>
void przejmij(Tabele& tabele, const std::string& plik, const std::string& alias_celu, Pomin pomin) {
    xbase::Table* zrodlo = tabele.otworz(plik, "DOL_ZRODLO", true, false);
    // A source that cannot be opened copies nothing, without any message here.
    if (!zrodlo) return;
    core::obszary().select(alias_celu);
    if (!core::CHRON_DBF(kCzekaj)) return;
    // One field map serves every record of this copy.
    core::MapaPol mapa;
    for (zrodlo->go_top(); !zrodlo->eof(); zrodlo->skip()) {
        if (pomin(*zrodlo)) continue;
        // A failed append stops the copy, but the target is still unlocked below.
        if (!core::APPEND_B(kCzekaj)) break;
        core::PRZEPISZ_POLA(alias_celu, "DOL_ZRODLO", mapa);
    }
    core::ODBLOK(alias_celu);
    if (int n = core::obszary().area_of("DOL_ZRODLO")) core::obszary().close(n);
}

// The progress box over the shop's code pairs.
class Postep {
public:
    Postep() {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        pod_ = core::RAMKA(9, 19, 13, 60, o);
        auto& s = console::console().screen();
        s.put(10, 26, "Uzupełnianie bazy towarowej"_mz, console::parse_colour("GR+/B"));
        // A 38-cell track that krok overwrites from its left end.
        s.put(12, 21, std::string(38, '\xB0'), console::parse_colour("W/B"));
        console::console().refresh();
    }
    ~Postep() { core::REST_EK(pod_); }
    void krok(std::uint64_t zrobione, std::uint64_t wszystkie) {
        // Filled cells = zrobione*38/wszystkie, capped at 38: 19 of 100 gives 7; a zero total
        // gives 0.
        int n = wszystkie ? static_cast<int>(std::min<std::uint64_t>(zrobione * 38 / wszystkie, 38)) : 0;
        // Redraws only when the filled count changes; pokazane_ starts at -1, so the first call
        // always draws.
        if (n == pokazane_) return;
        pokazane_ = n;
        console::console().screen().put(12, 21, std::string(static_cast<std::size_t>(n), '\xDB'),
                                        console::parse_colour("GR+/B"));
        console::console().refresh();
    }

private:
    core::SavedArea pod_;
    int pokazane_ = -1;
};

}  // namespace

void DOLACZ_TOWARY() {
    auto& r = core::rs();
    const int wybor = core::WYBIERZ_SKLEP(true, false, 1);
    // wybor is a 1-based index into TAB_S; 0, negative or past the end ends the action.
    if (wybor <= 0 || wybor > static_cast<int>(r.TAB_S.size())) return;
    const core::SklepTab sklep = r.TAB_S[static_cast<std::size_t>(wybor - 1)];
    const std::string kat = sklep.katalog;  // "S_<n>/"
    // The common MA's price column of this shop, e.g. numer "3" gives CENA_D3.
    const std::string cena_sklepu = "CENA_D" + sklep.numer;
    Tabele tabele;

    // 1. A computerised shop seeds an empty group register and an almost empty contractor register.
    if (sklep.skomputeryzowany) {
        if (sys::file_exists(sys::resolve_path(kat + "GRUPY.DBF"))) {
            // Records are copied only into a common group table that has no records yet.
            if (xbase::Table* g = tabele.otworz("GRUPY", "DOL_GRUPY", true, false); g && g->record_count() == 0)
                przejmij(tabele, kat + "GRUPY", "DOL_GRUPY", [](xbase::Table&) { return false; });
        }
        if (sys::file_exists(sys::resolve_path(kat + "DOSTAWCA.DBF"))) {
            // Contractors are copied only while the common table holds at most 4 records, and shop
            // records with one of the four listed SKROT values are left out.
            if (xbase::Table* d = tabele.otworz("DOSTAWCA", "DOL_DOST", true, false); d && d->record_count() <= 4)
                przejmij(tabele, kat + "DOSTAWCA", "DOL_DOST", [](xbase::Table& z) {
                    std::string_view s = z.raw(z.field_or_throw("SKROT"));
                    return s == "VEDUV" || s == "KOSZT" || s == "ZWROT" || s == "SPIS ";
                });
        }
    }

    // 2. The boundary, the common base exclusive, the shop's tables shared.
    const std::optional<int> granica = czytaj_granice();
    if (!granica) return;
    const int B = *granica;
    // The common KODY and MA are opened exclusively with their indexes; the shop's tables below
    // are opened shared.
    xbase::Table* kody = tabele.otworz("KODY", "DOL_KODY", false, true);
    if (!kody) return;
    xbase::Table* ma = tabele.otworz("MA", "DOL_MA", false, true);
    if (!ma) return;
    // Taken before any append; it decides whether step 4 runs.
    const bool pusta = ma->record_count() == 0;
    kody->set_order("KOD_K");
    ma->set_order("KOD");
    ma->go_bottom();
    // Starts at the last KOD in code order, or at B+1 when MA is empty or that code is lower, e.g.
    // B 5000 and last code 5230 give 5230; each new card asks nastepny_kod_automatyczny for its
    // number.
    int licznik = std::max(B + 1, ma->eof() ? 0 : numer(ma->raw(ma->field_or_throw("KOD"))));
    xbase::Table* sma = tabele.otworz(kat + "MA" + sklep.numer, "DOL_SMA", true, true);
    if (!sma) return;
    xbase::Table* skody = tabele.otworz(kat + "KODY", "DOL_SKODY", true, true);
    if (!skody) return;
    sma->set_order("KO" + sklep.numer);
    skody->set_order("KOD_Z");

    // field_or_throw throws when a field is missing, e.g. a common MA without this shop's price
    // column.
    const int mKOD = ma->field_or_throw("KOD"), mKASA = ma->field_or_throw("KOD_KASA");
    const int mCENA = ma->field_or_throw(cena_sklepu);
    const int sKOD = sma->field_or_throw("KOD"), sKASA = sma->field_or_throw("KOD_KASA"),
              sCENA = sma->field_or_throw("CENA_D");
    const int kZ = kody->field_or_throw("KOD_Z"), kK = kody->field_or_throw("KOD_K"),
              kW = kody->field_or_throw("W_KASIE");
    const int zZ = skody->field_or_throw("KOD_Z"), zK = skody->field_or_throw("KOD_K"),
              zW = skody->field_or_throw("W_KASIE");
    core::MapaPol mapa_kart, mapa_wew;

    // Pads to 13 to match the KOD_K key; on a hit kody stays on that record, so kZ gives its
    // common code.
    auto znany = [&](const std::string& kk) { return kody->seek(core::pad_right(kk, 13), false, true); };
    auto karta_sklepu = [&](std::string_view kod) { return sma->seek(klucz(kod), false, true); };
    auto wspolna = [&](std::string_view kod) { return ma->seek(klucz(kod), false, true); };
    // A barcode the common base takes: 6 characters or more, and not a
    // 6-character (scale) barcode of an internal code.
    auto bierze = [&](const std::string& kk, int kod) { return kk.size() >= 6 && !(kk.size() == 6 && kod <= B); };
    // Needs sma and ma both positioned on the matching cards; writes the shop price only when it
    // differs.
    auto ustaw_cene = [&] {
        core::Decimal c = core::Decimal::from_field(*sma, sCENA);
        if (core::Decimal::from_field(*ma, mCENA) != c) c.to_field(*ma, mCENA);
    };

    int dolaczone = 0;  // cards and codes the common base took
    {
        Postep postep;
        const std::uint64_t wszystkie = skody->record_count();
        std::uint64_t zrobione = 0;
        // 3. Barcodes.
        for (skody->go_top(); !skody->eof(); skody->skip()) {
            postep.krok(++zrobione, wszystkie);
            const std::string kk = core::ALLTRIM(skody->raw(zK));
            const std::string z(skody->raw(zZ));
            const int kod = numer(z);
            if (!bierze(kk, kod)) continue;
            // A known barcode adds nothing; it only updates the price when both the shop card and
            // the common card are found.
            if (znany(kk)) {
                const std::string wz(kody->raw(kZ));
                if (karta_sklepu(z) && wspolna(wz)) ustaw_cene();
                continue;
            }
            // Services get no new common card or code, though a known service barcode still had
            // its price updated above.
            if (usluga(kod)) continue;
            // All the shop's pairs of this code: one already known gives the common code.
            const std::uint32_t tu = skody->recno();
            std::vector<std::pair<std::string, std::string>> pary;  // barcode, mark
            std::string wspolny;
            // Relies on the KOD_Z order keeping all pairs of one shop code together.
            for (skody->seek(z, false, true); !skody->eof() && skody->raw(zZ) == z; skody->skip()) {
                const std::string b = core::ALLTRIM(skody->raw(zK));
                pary.push_back({b, std::string(skody->raw(zW))});
                // The first taken, already known barcode of the group gives the common code.
                if (wspolny.empty() && bierze(b, kod) && znany(b)) wspolny = std::string(kody->raw(kZ));
            }
            skody->go(tu);
            if (wspolny.empty()) {
                // With no known barcode, a new card needs the shop card and a KOD_KASA that bierze
                // takes.
                if (!karta_sklepu(z)) continue;
                const std::string kasa = core::ALLTRIM(sma->raw(sKASA));
                if (!bierze(kasa, kod)) continue;
                licznik = nastepny_kod_automatyczny(licznik, B);
                ma->append_blank();
                // Fields are copied by name except KOD, which gets the new number.
                core::PRZEPISZ_POLA("DOL_MA", "DOL_SMA", mapa_kart, {"KOD"});
                ma->set_text(mKOD, std::to_string(licznik));
                core::Decimal::from_field(*sma, sCENA).to_field(*ma, mCENA);
                wspolny = std::to_string(licznik);
                ++dolaczone;
            }
            // Every taken pair not yet in KODY is appended under the common code with its mark.
            for (const auto& [b, znak] : pary) {
                if (!bierze(b, kod) || znany(b)) continue;
                kody->append_blank();
                kody->set_text(kZ, wspolny);
                kody->set_text(kK, b);
                kody->set_text(kW, znak);
                ++dolaczone;
            }
        }
    }

    // 4. Internal-code cards.
    if (pusta || !sklep.skomputeryzowany) {
        for (sma->go_top(); !sma->eof(); sma->skip()) {
            const std::string z(sma->raw(sKOD));
            const int kod = numer(z);
            // In the KO order the walk stops at the first code above the boundary.
            if (kod > B) break;
            if (core::ALLTRIM(z).empty() || usluga(kod)) continue;
            // Cards whose register code is longer than 6 characters are left out.
            if (core::ALLTRIM(sma->raw(sKASA)).size() > 6) continue;
            if (wspolna(z)) {
                ustaw_cene();
                continue;
            }
            ma->append_blank();
            // Here all fields are copied, KOD included, so the internal code keeps its number and
            // becomes the register code too.
            core::PRZEPISZ_POLA("DOL_MA", "DOL_SMA", mapa_wew);
            core::Decimal::from_field(*sma, sCENA).to_field(*ma, mCENA);
            ma->set_text(mKASA, core::ALLTRIM(z));
            ++dolaczone;
        }
    }
    // 5. Everything is closed by `tabele`; nothing new is said.
    if (dolaczone == 0)
        core::KOMUNIK({std::string("Brak nowych towarów sklepu"_mz), std::string("do dołączenia do bazy wspólnej"_mz)});
}

}  // namespace torva::catalogue
