/*
 * Makes a shop current and builds the lists of shops the choosers use. ZMIENNE(n) looks n up in
 * LISTA_SKLEPOW and sets the run's directory and table names from it. Each table name is a fixed
 * prefix plus the number. zbuduj_tab_s fills TAB_S and the four CZYNNE masks from the active
 * shops. wczytaj_lacznosc must come after it, because it writes into CZYNNE[2] by TAB_S index.
 * PowrotDoSklepu's destructor closes the logged areas and calls ZMIENNE again for the shop it
 * holds.
 */
#include "core/shops.h"
#include "core/shop_return.h"

#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"

#include <charconv>
#include <filesystem>

namespace torva::core {

// With duplicate numbers the last entry wins. An unknown n returns false and leaves every name
// unchanged.
bool ZMIENNE(int n) {
    RunState& r = rs();
    const SklepListy* entry = nullptr;
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.numer == n) entry = &s;
    if (!entry) return false;
    std::string t = std::to_string(n);
    // Shop 12 gives "S_12/", "MA12", "OB12" and so on.
    r.SCIEZKA = "S_" + t + "/";
    r.KARTOTEKA = "MA" + t;
    r.OBROT = "OB" + t;
    r.MAGA = "XX" + t;
    r.WG_SKROTU = "SK" + t;
    r.KODY = "KO" + t;
    r.KODY_KASA = "KK" + t;
    r.WG_GRUP = "GG" + t;
    r.ZAKUPY = "ZA" + t;
    r.MINUSY = "MI" + t;
    r.DOSTAWCAMI = "WG" + t;
    r.CENA = "CE" + t;
    r.MINIM = "MM" + t;
    r.SS = "SS" + t;
    r.K_STOISKO = "KS" + t;
    r.A_STOISKO = "KA" + t;
    r.NRMAG = n;
    r.INNY_SKLEP = entry->inny;
    r.MIASTO = entry->miasto;
    std::error_code ec;
    // ZMIANA_VAT_2019 is set when ZM_VAT.DBF exists in the shop's directory; an error while
    // checking counts as absent.
    r.ZMIANA_VAT_2019 = std::filesystem::exists(sys::resolve_path(r.SCIEZKA + "ZM_VAT.DBF"), ec);
    return true;
}

bool ZMIENNE(std::string_view n) {
    std::string t = ALLTRIM(n);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text must be a number: " 12 " passes, while "12a" and "" return false.
    if (ec != std::errc{} || p != t.data() + t.size()) return false;
    return ZMIENNE(v);
}

PowrotDoSklepu::~PowrotDoSklepu() {
    obszary().close_all_logged();
    if (sklep > 0) ZMIENNE(sklep);
}

namespace {
const SklepListy* biezacy() {
    const RunState& r = rs();
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.numer == r.NRMAG) return &s;
    return nullptr;
}
}  // namespace

std::string ROZNICE() {
    const SklepListy* s = biezacy();
    // ROZNICE gives the current shop's path for computerised or `inny` shops. GR_ROZNICE gives it
    // for computerised ones only. Both give "" when NRMAG is not in the list.
    return s && (s->skomputeryzowany || s->inny) ? rs().SCIEZKA : std::string();
}

std::string GR_ROZNICE() {
    const SklepListy* s = biezacy();
    return s && s->skomputeryzowany ? rs().SCIEZKA : std::string();
}

void zbuduj_tab_s() {
    RunState& r = rs();
    r.TAB_S.clear();
    for (auto& c : r.CZYNNE) c.clear();
    for (auto& s : r.LISTA_SKLEPOW) {
        if (!s.aktywny) continue;
        // A shop that is both computerised and `inny` is changed to not computerised in
        // LISTA_SKLEPOW itself.
        if (s.skomputeryzowany && s.inny) s.skomputeryzowany = false;
        std::string n = std::to_string(s.numer);
        r.TAB_S.push_back(SklepTab{n, s.nazwa, "S_" + n + "/", s.skrot, s.skomputeryzowany, s.inny});
        // Mask 0 holds every active shop and mask 3 the computerised ones. Masks 1 and 2 stay
        // false until oznacz_lacznosc sets them.
        r.CZYNNE[0].push_back(true);
        r.CZYNNE[1].push_back(false);
        r.CZYNNE[2].push_back(false);
        r.CZYNNE[3].push_back(s.skomputeryzowany);
    }
}

void oznacz_lacznosc(std::size_t i) {
    RunState& r = rs();
    if (i >= r.TAB_S.size()) return;
    r.CZYNNE[2][i] = true;
    // A shop with a link gets mask 2, and mask 1 only when it is not computerised. An index past
    // TAB_S is ignored.
    if (!r.TAB_S[i].skomputeryzowany) r.CZYNNE[1][i] = true;
}

void wczytaj_lacznosc() {
    RunState& r = rs();
    r.DUZE_ZIREZU.clear();
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.aktywny && s.skomputeryzowany && !s.inny) r.DUZE_ZIREZU.push_back(s);
    int area = obszary().selected();
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        std::string path = r.TAB_S[i].katalog + "KONFIG";
        if (!sys::file_exists(sys::resolve_path(path + ".DBF"))) continue;
        obszary().select(0);
        OpcjeOtwarcia o;
        o.cicho = true;
        if (!OTWORZ_DBF(path, true, 5, o)) continue;
        xbase::Table* t = obszary().table();
        int tel = t->field_index("TEL");
        // The link counts as set up only when KONFIG has records and TEL in the record the table
        // opened on is non-blank.
        bool configured = tel >= 0 && t->record_count() > 0 && !ALLTRIM(t->raw(tel)).empty();
        obszary().close();
        if (configured) oznacz_lacznosc(i);
    }
    obszary().select(area);
    r.CZYNNE_ZIREZU.clear();
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i)
        if (r.CZYNNE[2][i]) r.CZYNNE_ZIREZU.push_back(r.TAB_S[i]);
}

std::string skrot_z_vestran(const std::string& katalog) {
    // The first line of VESTRAN.QL, read from at most 512 bytes and trimmed; "" when it cannot be
    // read.
    const std::string t = sys::read_plain_start(katalog + "VESTRAN.QL", 512).value_or(std::string());
    return ALLTRIM(std::string_view(t).substr(0, t.find_first_of("\r\n")));
}

}  // namespace torva::core
