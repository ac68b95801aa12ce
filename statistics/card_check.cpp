/*
 * Fills in the blank employee and member numbers of each shop's KARTY_NR purchase records from the
 * customer-card system. KARTY_WERYFIKUJ first finds that system's directory through this station's
 * POLSKA record and reads the card-number pattern from CFGKART. It then walks the shops of TAB_S,
 * cuts each record's card number out with numer_karty, and looks up the card's holder through
 * KARTY and then ADRES. Holders are cached in a map for the run, and each record is written only
 * while it is locked.
 */
#include "statistics/card_check.h"

#include "console/console.h"
#include "core/close_data.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "statistics/choosers.h"
#include "statistics/report_kit.h"
#include "stock/repricing_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cctype>

#include <optional>
#include <unordered_map>

namespace torva::statistics {

using namespace torva::text::literals;

namespace {

std::string duze(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A strict digit parse: after trimming, a blank text or any non-digit gives 0, so "12a" and ""
// both read as 0 and " 42 " reads as 42.
long liczba(std::string_view t) {
    const std::string s = core::ALLTRIM(t);
    if (s.empty()) return 0;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Keys are sought right-aligned in a fixed width, so 1234 at width 6 becomes "  1234".
std::string klucz(long n, std::size_t szer) { return core::pad_left(std::to_string(n), szer); }

}  // namespace

// With pattern "XXNNNNNN" and code "AB001234", the run starts at 2 and is 6 long, which gives
// "001234" and so 1234. A code that ends before the run's start gives 0.
long numer_karty(const std::string& numer, const std::string& wzor) {
    const auto od = wzor.find('N');
    if (od == std::string::npos) return 0;
    std::size_t dl = 0;
    while (od + dl < wzor.size() && wzor[od + dl] == 'N') ++dl;
    if (od >= numer.size()) return 0;
    return liczba(std::string_view(numer).substr(od, dl));
}

bool KARTY_WERYFIKUJ() {
    // Answering No is not a failure, so it returns true like every other early exit except the
    // station table.
    if (!stock::tak_nie({S(" WERYFIKACJA DANYCH Z \"KARTY\" "_mz), S(" Kontynuować (T/N)? "_mz)})) return true;
    const auto& r = core::rs();
    // The card system's directory from this station's record.
    if (!otworz_wspolnie("POLSKA", "POLSKA", false)) return false;
    std::string kadry;
    {
        xbase::Table* t = core::obszary().table("POLSKA");
        const int f_st = t->field_index("STANOWISKO"), f_k = t->field_index("KADRY");
        // The station name is compared without its first character and case-blind. When several
        // records match, the last one's KADRY wins.
        const std::string ja = duze(r.STACJA.size() > 1 ? r.STACJA.substr(1) : r.STACJA);
        if (f_st >= 0 && f_k >= 0)
            for (t->go_top(); !t->eof(); t->skip())
                if (duze(core::ALLTRIM(t->raw(f_st))) == ja) kadry = core::ALLTRIM(t->raw(f_k));
        core::obszary().close();
    }
    const auto karta = kadry.empty() ? std::nullopt : core::sciezka_dysku(kadry);
    if (!karta || !sys::file_exists(*karta / "_KARTA.DBF")) {
        core::KOMUNIK({S("BRAK DOSTĘPU DO SYSTEMU \"KARTA\""_mz)});
        return true;
    }
    std::string wzor;
    if (otworz_wspolnie("CFGKART", "CFGKART", false)) {
        xbase::Table* t = core::obszary().table("CFGKART");
        t->go_top();
        // The pattern comes from the first CFGKART record. Without an "N" in it no card number can
        // be cut, so the check stops.
        if (!t->eof()) wzor = std::string(t->raw(t->field_or_throw("WZOR")));
        core::obszary().close();
    }
    if (wzor.find('N') == std::string::npos) {
        core::KOMUNIK({"BRAK KONFIGURACJI KART KLIENTA"});
        return true;
    }
    if (!otworz_wspolnie((*karta / "KARTY").string(), "KARTY") || !otworz_wspolnie((*karta / "ADRES").string(), "ADRES")) {
        core::CLOSE_DATA();
        return true;
    }
    xbase::Table* karty = core::obszary().table("KARTY");
    xbase::Table* adres = core::obszary().table("ADRES");
    karty->set_order("NR_KARTY");
    adres->set_order("NR_IDENT");
    const int k_ident = karty->field_or_throw("NR_IDENT"), a_ewid = adres->field_or_throw("NREWID"),
              a_czl = adres->field_or_throw("NR_CZLON");

    // A nullopt value means the card was sought and had no holder, so it is not sought again.
    std::unordered_map<long, std::optional<std::pair<long, long>>> posiadacze;  // card -> employee, member
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "GR+/GR";
    core::RAMKA(9, 23, 13, 56, ro);
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const auto& s = r.TAB_S[i];
        ekr.put(10, 24, core::pad_right(" " + s.nazwa, 32).substr(0, 32), console::parse_colour("GR+/GR"));
        // The progress bar has 30 cells: with 4 shops the first shop fills 7 cells (30·1/4) and
        // the last fills all 30.
        ekr.put(12, 25, std::string(30 * (i + 1) / r.TAB_S.size(), S("█"_mz)[0]), console::parse_colour("GR+/GR"));
        const std::string plik = s.katalog + "KARTY_NR";
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) continue;
        xbase::Table* t = otworz_raport(plik, {.alias = "KARTY_NR", .interaktywnie = false, .cicho = true});
        if (!t) continue;
        t->set_order(0);
        const int f_nr = t->field_or_throw("NUMER"), f_p = t->field_or_throw("PRACOWNIK"),
                  f_c = t->field_or_throw("CZLONEK");
        for (t->go_top(); !t->eof(); t->skip()) {
            const bool p_pusty = core::ALLTRIM(t->raw(f_p)).empty(), c_pusty = core::ALLTRIM(t->raw(f_c)).empty();
            // A record with both numbers already filled is left as it is.
            if (!p_pusty && !c_pusty) continue;
            const long nr = numer_karty(std::string(t->raw(f_nr)), wzor);
            if (nr == 0) continue;
            // A card's holder is looked up once a run: the purchases repeat the cards.
            auto it = posiadacze.find(nr);
            if (it == posiadacze.end()) {
                std::optional<std::pair<long, long>> p;
                if (karty->seek(klucz(nr, 6)) && karty->found()) {
                    const long ident = liczba(karty->raw(k_ident));
                    if (adres->seek(klucz(ident, 6)) && adres->found())
                        p = std::pair{liczba(adres->raw(a_ewid)), liczba(adres->raw(a_czl))};
                }
                it = posiadacze.emplace(nr, p).first;
            }
            if (!it->second) continue;
            const long ewid = it->second->first, czlon = it->second->second;
            // A field is written only when it is blank and ADRES gives a non-zero number, so
            // filled fields are never overwritten.
            const bool pisz_p = p_pusty && ewid != 0, pisz_c = c_pusty && czlon != 0;
            if (!pisz_p && !pisz_c) continue;
            // A record another station holds is left for a later check.
            if (!core::CHRON_REK(5, true)) continue;
            // The employee number is padded to 4 characters and the member number to 5.
            if (pisz_p) t->set_text(f_p, klucz(ewid, 4));
            if (pisz_c) t->set_text(f_c, klucz(czlon, 5));
            core::ODBLOK("KARTY_NR");
        }
        core::obszary().close();
    }
    core::CLOSE_DATA();
    core::REST_EK(caly);
    return true;
}

}  // namespace torva::statistics
