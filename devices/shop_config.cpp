/*
 * Brings a shop's KONFIG.DBF up to the column set the program expects. braki_konfigu only inspects
 * the table's field list and builds a list of additions and re-declarations. uzupelnij_konfig
 * opens the table in work area 0, applies that list through FIELDNOW, and fills a newly created
 * station column from TEL. A missing file gives Brak, a table that cannot be opened gives Zajeta,
 * and everything else gives Gotowe.
 */
#include "devices/shop_config.h"

#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/station.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::devices {

using namespace torva::text::literals;

std::vector<core::ZmianaPola> braki_konfigu(const xbase::Table& t, const std::string& stacja, bool& lundirex) {
    using Z = core::ZmianaPola;
    std::vector<Z> z;
    // SMTP stands for the whole mail group: without it all four fields are added as C20, and with
    // it none of them are checked.
    if (t.field_index("SMTP") < 0)
        for (const char* p : {"SMTP", "POP3", "KONTO", "HASLO_I"}) z.push_back(Z::dodaj(p, 'C', 20));
    int f_st = t.field_index(stacja);
    // The station column is added as C12 when it is missing, and re-declared as C12 when it has
    // any other width.
    if (f_st < 0) z.push_back(Z::dodaj(stacja, 'C', 12));
    else if (t.fields()[f_st].length != 12) z.push_back(Z::dodaj(stacja, 'C', 12));
    // IP_1 guards the fifteen LAN fields: five IP_n (C15), five PORT_n (C4) and five SIGMA_n (C1).
    if (t.field_index("IP_1") < 0) {
        for (int i = 1; i <= 5; ++i) z.push_back(Z::dodaj("IP_" + std::to_string(i), 'C', 15));
        for (int i = 1; i <= 5; ++i) z.push_back(Z::dodaj("PORT_" + std::to_string(i), 'C', 4));
        for (int i = 1; i <= 5; ++i) z.push_back(Z::dodaj("SIGMA_" + std::to_string(i), 'C', 1));
    }
    if (t.field_index("LUNDIREX") < 0) {
        z.push_back(Z::dodaj("LUNDIREX", 'C', 1));
        // Only ever set to true here, never cleared, so the caller's flag keeps any earlier true.
        lundirex = true;
    }
    if (t.field_index("PREDKOSC") < 0) z.push_back(Z::dodaj("PREDKOSC", 'C', 5));
    if (t.field_index("CZYNNY") < 0) z.push_back(Z::dodaj("CZYNNY", 'C', 1));
    int tel = t.field_index("TEL");
    // TEL is only re-declared when present; a missing TEL is not added.
    if (tel >= 0 && t.fields()[tel].length != 12) z.push_back(Z::dodaj("TEL", 'C', 12));
    return z;
}

Uzupelnienie uzupelnij_konfig(const std::string& katalog, bool& lundirex, bool komunikat) {
    auto& wa = core::obszary();
    std::string stacja = core::pole_stacji(core::rs().XSTACJA);
    if (!sys::file_exists(sys::resolve_path(katalog + "KONFIG.DBF"))) return Uzupelnienie::Brak;
    wa.select(0);
    if (!core::OTWORZ_DBF(katalog + "KONFIG", false, 5, core::otwarcie_w_tle())) {
        if (komunikat)
            core::KOMUNIK({"Ustawienia sklepu " + katalog.substr(0, katalog.size() - 1),
                           std::string("są używane na innym stanowisku."_mz), std::string("Uzupełnienie przy następnym wejściu"_mz)});
        return Uzupelnienie::Zajeta;
    }
    // Checked before the changes, since after FIELDNOW the column exists.
    bool nowa_kolumna = wa.table()->field_index(stacja) < 0;
    auto zmiany = braki_konfigu(*wa.table(), stacja, lundirex);
    // The copy from TEL runs only when there were changes, FIELDNOW reported success and the
    // station column was new.
    if (!zmiany.empty() && core::FIELDNOW(zmiany) && nowa_kolumna) {
        xbase::Table* t = wa.table();
        int f_tel = t->field_index("TEL"), f_st = t->field_index(stacja);
        // Every record gets its own TEL text in the station column, and commit is called once
        // after the loop.
        for (t->go_top(); !t->eof(); t->skip()) t->set_text(f_st, t->text(f_tel));
        t->commit();
    }
    // Gotowe is returned whether or not anything changed.
    wa.close();
    return Uzupelnienie::Gotowe;
}

}  // namespace torva::devices
