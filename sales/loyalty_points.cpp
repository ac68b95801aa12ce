#include "sales/loyalty_points.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/card_code.h"
#include "sales/loyalty_kit.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <map>

namespace torva::sales {

using namespace torva::text::literals;
using namespace lojalnosc;
namespace key = console::key;

namespace {

std::string T(std::string_view v) { return std::string(v); }

// --- settings ----------------------------------------------------------------------

void edytuj_konfiguracje(xbase::Table& t) {
    auto& con = console::console();
    core::SavedArea ekran = core::SAVE_EK(6, 10, 17, 70);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(6, 10, 16, 68, o);
    con.screen().put(7, 12, T("       PARAMETRY SYSTEMU LOJALNOŚCIOWEGO"_mz), console::parse_colour("GR+/B"));
    std::int64_t wartosc = calkowita(t, "WARTOSC"), ilosc_min = calkowita(t, "ILOSC_MIN"),
                 ilosc = calkowita(t, "ILOSC");
    std::string komputer = tekst(t, "KOMPUTER"), osoby = tekst(t, "OSOBY");
    komputer.resize(1, ' ');
    osoby.resize(1, ' ');
    std::vector<console::Field> f{
        console::Field::numeric(9, 12, wartosc, 0, "999"),
        console::Field::numeric(10, 12, ilosc_min, 0, "99999"),
        console::Field::numeric(11, 12, ilosc, 0, "99999"),
        console::Field::character(13, 12, komputer, "!"),
        console::Field::character(14, 12, osoby, "!"),
    };
    f[0].label = T(" Min. wartość zakupu do naliczenia punktów:"_mz);
    f[1].label = T(" Ilość punktów za min. wartość zakupów:"_mz);
    f[2].label = T(" Ilość punktów za każdy 1 złoty pow. min. :"_mz);
    f[3].label = T(" Centralne wydawanie nagród ze sklepu z komp."_mz);
    f[4].label = T(" Rejestracja danych osobowych w sklepie [T/N]"_mz);
    f[0].valid = [&] { return wartosc >= 0 && wartosc <= 999; };
    f[1].valid = [&] { return ilosc_min >= 0; };
    f[2].valid = [&] { return ilosc >= 0; };
    f[3].valid = [&] { return komputer == " " || komputer == "T" || komputer == "N"; };
    f[4].valid = [&] { return osoby == "T" || osoby == "N"; };
    console::FormResult r = console::read_form(f);
    if (r.saved) {
        ustaw(t, "WARTOSC", wartosc);
        ustaw(t, "ILOSC_MIN", ilosc_min);
        ustaw(t, "ILOSC", ilosc);
        ustaw(t, "KOMPUTER", komputer);
        ustaw(t, "OSOBY", osoby);
        t.commit();
    }
    core::REST_EK(ekran);
}

// --- the chain recount -------------------------------------------------------------

struct KartaPunkty {
    std::string kod_k;
    std::map<std::string, std::int64_t> kolumny;  // S_<n> / P_<n> -> points
    std::int64_t razem = 0, prezenty = 0;
    bool zapisana = false;
};

void pasek(int wiersz, std::size_t zrobione, std::size_t wszystkie) {
    auto& s = console::console().screen();
    const int dl = wszystkie ? static_cast<int>(22 * zrobione / wszystkie) : 22;
    s.put(wiersz, 29, std::string(22, ' '), console::parse_colour("W/N"));
    if (dl > 0) s.put(wiersz, 29, std::string(static_cast<std::size_t>(dl), ' '), console::parse_colour("N/G"));
}

}  // namespace

void KONF_PUNKTY() {
    const bool jest = sys::file_exists(sys::resolve_path("KONF_PKT.DBF"));
    const int w = core::maly_wybor(T(" SYSTEM LOJALNOŚCIOWY ?"_mz), {"  TAK  ", "  NIE  "}, jest ? 1 : 2);
    if (w == 0) return;
    if (w == 2) {
        std::error_code ec;
        std::filesystem::remove(sys::resolve_path("KONF_PKT.DBF"), ec);
        std::filesystem::remove(sys::resolve_path("KONF_PKT.CDX"), ec);
        return;
    }
    if (!jest) {
        const store::TableSpec* spec = store::find_table(store::Home::Root, "KONF_PKT");
        if (!spec || !store::create_table(sys::resolve_path("."), *spec, store::Chain{})) return;
    }
    Otwarte o;
    if (!o.otworz("KONF_PKT", "KONF_PKT", false)) return;
    xbase::Table* t = core::obszary().table("KONF_PKT");
    if (t->field_index("KOMPUTER") < 0) {
        // An older table gets the field in place, its record kept.
        core::obszary().select("KONF_PKT");
        core::FIELDNOW({core::ZmianaPola::dodaj("KOMPUTER", 'C', 1)});
        t = core::obszary().table("KONF_PKT");
    }
    if (t->record_count() == 0) t->append_blank();
    t->go_top();
    edytuj_konfiguracje(*t);
}

bool POLICZ_PUNKTY() {
    auto kod = KOD_KARTY();
    if (!kod || !kod->jest()) return false;
    auto& r = core::rs();
    Otwarte o;
    xbase::Table* p = o.otworz("PUNKTY", "PUNKTY", false);
    if (!p) return false;

    // Every shop read first, aside, under the code as KOD holds it.
    const int f_kod = p->field_index("KOD");
    if (f_kod < 0) return false;
    const std::size_t szer_kodu = p->fields()[static_cast<std::size_t>(f_kod)].length;
    auto jak_w_polu = [&](std::string k) {
        k.resize(szer_kodu, ' ');
        return k;
    };
    std::map<std::string, KartaPunkty> karty;
    core::SavedArea ekran = core::SAVE_EK(8, 15, 15, 66);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 15, 13, 64, ro);
    auto& s = console::console().screen();
    s.put(9, 17, T(" PRZELICZENIE PUNKTÓW NA KARTACH"_mz), console::parse_colour("GR+/B"));
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const core::SklepTab& sklep = r.TAB_S[i];
        const std::string kol_s = "S_" + sklep.numer, kol_p = "P_" + sklep.numer;
        if (p->field_index(kol_s) < 0 || p->field_index(kol_p) < 0) continue;
        const std::string plik = sklep.katalog + "KARTY_NR";
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) continue;
        s.put(11, 17, core::pad_right(sklep.nazwa, 46), console::parse_colour("W+/B"));
        pasek(12, i, r.TAB_S.size());
        xbase::Table* k = o.otworz(plik, "KARTY_NR_S", true, false, true);
        if (!k) {
            core::REST_EK(ekran);
            core::KOMUNIK({T("PUNKTY NIE ZOSTAŁY PRZELICZONE"_mz), T("TABELA KART JEST ZAJĘTA NA SKLEPIE"_mz),
                           sklep.nazwa});
            return false;
        }
        k->set_hide_deleted(true);
        const int f_numer = k->field_index("NUMER");
        if (f_numer >= 0) {
            for (k->go_top(); !k->eof(); k->skip()) {
                const std::int64_t pkt = punkty_rekordu(*k);
                const std::string numer(k->raw(f_numer));
                if (pkt == 0 || core::ALLTRIM(numer).empty()) continue;
                KartaPunkty& kp = karty[jak_w_polu(kod->z_numeru(numer))];
                if (kp.kod_k.empty()) kp.kod_k = numer;
                if (prezent(*k)) {
                    kp.kolumny[kol_p] += pkt;
                    kp.prezenty += pkt;
                } else {
                    kp.kolumny[kol_s] += pkt;
                    kp.razem += pkt;
                }
            }
        }
        o.zamknij("KARTY_NR_S");
    }
    pasek(12, 1, 1);

    // Then PUNKTY: every value from the third field on set anew.
    auto zapisz = [&](const KartaPunkty* kp) {
        for (int f = 2; f < p->field_count(); ++f)
            if (p->fields()[static_cast<std::size_t>(f)].type == 'N') p->set_scaled(f, 0);
        if (!kp) return;
        for (const auto& [kolumna, pkt] : kp->kolumny) ustaw(*p, kolumna, pkt);
        ustaw(*p, "RAZEM", kp->razem);
        ustaw(*p, "PREZENTY", kp->prezenty);
        ustaw(*p, "ZOSTALO", kp->razem - kp->prezenty);
    };
    p->set_order(0);
    for (p->go_top(); !p->eof(); p->skip()) {
        auto it = karty.find(std::string(p->raw(f_kod)));
        if (it == karty.end() || it->second.zapisana) {
            zapisz(nullptr);
            continue;
        }
        zapisz(&it->second);
        it->second.zapisana = true;
    }
    for (auto& [k, kp] : karty) {
        if (kp.zapisana) continue;
        p->append_blank();
        ustaw(*p, "KOD_K", kp.kod_k);
        ustaw(*p, "KOD", k);
        zapisz(&kp);
    }
    p->commit();
    core::REST_EK(ekran);
    return true;
}

}  // namespace torva::sales
