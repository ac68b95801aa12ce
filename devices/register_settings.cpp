/*
 * Operations that drive the shop's registers by writing an input file and running an external
 * tool. For each register, wejscie writes WEJSCIE.TXT as a slot header followed by "$" data lines,
 * and uruchom runs the named tool in the shop directory. pierwsza_dana then reads the tool's
 * answer from WYJSCIE.TXT. Registers reported as checkers are always skipped. Registers whose
 * posnet() is true are either handled through their own layer or skipped. The helpers that open
 * KONF_MOD or KONFIG save the selected work area, use a free one and restore the selection, so
 * callers keep their own open tables.
 */
#include "devices/register_settings.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/closing_note.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "devices/driver_file.h"
#include "devices/goods_posnet.h"
#include "devices/session.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace torva::devices {

using namespace torva::text::literals;
using core::ALLTRIM;
namespace fs = std::filesystem;

namespace {

// Owned string from a converted literal, for concatenation.
std::string S(std::string_view v) { return std::string(v); }

// Reads the file in binary mode and strips a trailing CR from each line. A file that cannot be
// opened gives an empty list.
std::vector<std::string> linie_wyjscia(const std::string& katalog, std::string_view plik) {
    std::vector<std::string> l;
    std::ifstream f(sys::resolve_path(katalog + std::string(plik)), std::ios::binary);
    std::string s;
    while (std::getline(f, s)) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        l.push_back(s);
    }
    return l;
}

// The first "$" line of the tool's output file, or "".
std::string pierwsza_dana(const std::string& katalog, std::string_view plik, std::string_view poczatek = "$") {
    // rfind(prefix, 0) == 0 is a prefix test. With no file or no matching line the result is
    // empty, which WYSTAWIONO_PARAGON reads as "no open receipt" and STAN_DRUKARKI as "printer
    // free".
    for (const auto& l : linie_wyjscia(katalog, plik))
        if (l.rfind(poczatek, 0) == 0) return l;
    return {};
}

// The input file "#" slot, "#", "#" and the given "$" lines.
void wejscie(const std::string& katalog, int slot, const std::vector<std::string>& dane) {
    // Example: slot 2 with data {"CLR"} writes "#2", "#", "#", "$CLR", each line ending in CRLF.
    // With no data only the three header lines are written.
    std::string t = "#" + std::to_string(slot) + "\r\n#\r\n#\r\n";
    for (const auto& d : dane) t += "$" + d + "\r\n";
    sys::write_whole(sys::resolve_path(katalog + "WEJSCIE.TXT"), t);
}

// An empty output name is used for tools whose answer is not read back.
int uruchom(const std::string& katalog, const std::string& narzedzie, const std::string& wyjscie = {}) {
    return URUCHOM_NARZEDZIE({narzedzie, "WEJSCIE.TXT", wyjscie}, katalog);
}

// The station name paired with its modem settings from one KONF_MOD record.
struct StacjaModemu {
    std::string stacja;
    ModemStacji modem;
};

// Every record of KONF_MOD (the stations that keep modem settings).
std::vector<StacjaModemu> stacje_modemow() {
    // Returns an empty list when KONF_MOD.DBF is absent or does not open, and restores the
    // previously selected area in both cases.
    std::vector<StacjaModemu> out;
    if (!sys::file_exists("KONF_MOD.DBF")) return out;
    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    int obszar = wa.selected();
    if (!core::OTWORZ_DBF("KONF_MOD", true, 5, {.alias = "KONF_MOD_H"})) {
        wa.select(bylo);
        return out;
    }
    xbase::Table* t = wa.table();
    auto pole = [&](const char* n) {
        int f = t->field_index(n);
        return f >= 0 ? ALLTRIM(t->text(f)) : std::string();
    };
    for (t->go_top(); !t->eof(); t->skip()) {
        // Deleted records and records without a station name are skipped.
        if (t->deleted() || pole("STACJA").empty()) continue;
        out.push_back({pole("STACJA"), {pole("COM"), pole("PREDKOSC"), pole("WYBIERANIE"), pole("GLOSNOSC")}});
    }
    wa.close(obszar);
    wa.select(bylo);
    return out;
}

// The rings of the register modem (KONFIG.DZWONKI), "0" when blank.
std::string dzwonki_sklepu(const std::string& katalog) {
    // Returns the trimmed DZWONKI of KONFIG's first record. "0" stands in when the field is blank
    // or missing, the table is empty or KONFIG does not open.
    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    std::string d;
    if (core::OTWORZ_DBF(katalog + "KONFIG", true, 5, {.alias = "KONFIG_DZ"})) {
        xbase::Table* t = wa.table();
        t->go_top();
        int f = t->field_index("DZWONKI");
        if (!t->eof() && f >= 0) d = ALLTRIM(t->text(f));
        wa.close();
    }
    wa.select(bylo);
    return d.empty() ? std::string("0") : d;
}

}  // namespace

// Asks each register in turn and returns at the first sign of an open receipt. For a tool-served
// register a failing ONRPARAG run is shown and treated as open. Otherwise element 1 of the first
// "$" line is the open receipt's number, and a value above zero means open.
bool WYSTAWIONO_PARAGON(const ListyUrzadzen& lista) {
    const std::string k = biezacy_katalog();
    for (const auto& u : lista.kasy) {
        if (u.sprawdzarka()) continue;
        if (u.posnet()) {
            // A register that cannot tell (its failure already shown) counts as open.
            UrzadzeniePosnet stan = URZADZENIE_POSNET(kasa_posnet(u));
            if (stan.status != 0 || stan.paragon > 0) return true;
            continue;
        }
        wejscie(k, u.slot, {});
        int kod = uruchom(k, "ONRPARAG.EXE", "WYJSCIE.TXT");
        if (kod != 0) {
            BLEDY(kod, 0, "WYSTAWIONO_PARAGON", __LINE__);
            return true;
        }
        std::string l = pierwsza_dana(k, "WYJSCIE.TXT");
        if (!l.empty() && std::atoi(ELEMENT(l, 1).c_str()) > 0) return true;
    }
    return false;
}

// Sends "CLR" through KSPROP to each tool-served register and stops at the first failing run.
// Registers already processed stay cleared.
bool CZYSC_LICZNIKI(const ListyUrzadzen& lista) {
    const std::string k = biezacy_katalog();
    for (const auto& u : lista.kasy) {
        if (u.sprawdzarka() || u.posnet()) continue;
        // The window object lives for one loop pass, so each register gets its own.
        OknoUrzadzen okno({S("ODCZYT SPRZEDAŻY Z KASY NR "_mz) + std::to_string(u.slot)});
        wejscie(k, u.slot, {"CLR"});
        int kod = uruchom(k, "KSPROP.EXE");
        if (kod != 0) {
            BLEDY(kod, 0, "CZYSC_LICZNIKI", __LINE__);
            return false;
        }
    }
    return true;
}

// Polls OSTATUS until element 2 of the "$17" line is no longer "1". The elapsed time includes the
// tool runs themselves. With the 120000 ms bound and 2000 ms steps there are at most about 60
// polls.
int STAN_DRUKARKI(int slot) {
    const std::string k = biezacy_katalog();
    OknoUrzadzen okno({"TRWA WYDRUK RAPORTU NA KASIE", S("Proszę czekać ..."_mz), "", "ESC - Rezygnacja"});
    const std::uint64_t start = sys::ticks_ms();
    for (;;) {
        wejscie(k, slot, {});
        int kod = uruchom(k, "OSTATUS.EXE", "WYJSCIE.TXT");
        if (kod != 0) return kod;
        std::string l = pierwsza_dana(k, "WYJSCIE.TXT", "$17");
        if (l.empty() || ELEMENT(l, 2) != "1") return 0;
        // Still printing: asked again every two seconds, up to the bound.
        if (sys::ticks_ms() - start >= kCzasDrukarki) return kDrukarkaZajeta;
        // Without a console the wait is a plain sleep and cannot be cut short by a key.
        if (!console::has_console()) {
            sys::sleep_ms(kKrokDrukarki);
            continue;
        }
        // INKEY_TRAP takes seconds, so 2000 ms becomes 2.0.
        int klawisz = core::INKEY_TRAP(kKrokDrukarki / 1000.0);
        if (klawisz == console::key::Esc || klawisz == console::key::F10) return kDrukarkaZajeta;
    }
}

namespace {

// The slots of the shop's registers, "1, 2"; with `modem` only those
// without a TCP port.
std::string numery_kas(const std::vector<UrzadzenieKasowe>& kasy, bool modem) {
    // Example: slots 1, 2 and 3, where only slot 3 has a TCP port, give "1, 2" with modem set and
    // "1, 2, 3" without.
    std::string t;
    for (const auto& u : kasy)
        if (!u.sprawdzarka() && (!modem || u.port.empty())) t += (t.empty() ? "" : ", ") + std::to_string(u.slot);
    return t;
}

}  // namespace

// Writes the unit list from jednostki_kas to each register that is not a checker. Tool-served
// registers get ZJEDNOST followed by ZDKBAJTY. Registers whose posnet() is true go through
// jednostki_posnet with the VAT rate list. The first failure ends the run without the closing
// message.
void JEDN_ELZAB() {
    const std::string k = biezacy_katalog();
    auto lista = listy_urzadzen(k);
    if (!lista) return;
    if (std::none_of(lista->kasy.begin(), lista->kasy.end(), [](const auto& u) { return !u.sprawdzarka(); })) {
        core::KOMUNIK({"NA TYM SKLEPIE NIE MA KAS"});
        return;
    }
    const std::vector<std::string> jednostki = jednostki_kas();
    const std::vector<std::string> stawki = lista_stawek(core::rs().ZMIANA_VAT_2019);
    for (const auto& u : lista->kasy) {
        if (u.sprawdzarka()) continue;
        OknoUrzadzen okno({"MODYFIKACJA JEDNOSTEK MIARY W KASIE " + std::to_string(u.slot)});
        if (u.posnet()) {
            if (!jednostki_posnet(u, jednostki, stawki)) return;
            continue;
        }
        std::vector<std::string> dane;
        // Units are sent as "index<TAB>unit" lines with a 1-based index, so the first unit goes
        // out as "1<TAB>" followed by its text.
        for (std::size_t i = 0; i < jednostki.size(); ++i) dane.push_back(std::to_string(i + 1) + "\t" + jednostki[i]);
        wejscie(k, u.slot, dane);
        int kod = uruchom(k, "ZJEDNOST.EXE");
        if (kod == 0) {
            // ZDKBAJTY runs only after ZJEDNOST has succeeded, and with these four fixed data
            // lines.
            wejscie(k, u.slot, {"1\t0", "2\t1", "3\t1", "4\t1"});
            kod = uruchom(k, "ZDKBAJTY.EXE");
        }
        if (kod != 0) {
            BLEDY(kod, 0, "JEDN_ELZAB", __LINE__);
            return;
        }
    }
    // The closing message lists every non-checker slot, including those handled by
    // jednostki_posnet.
    core::KONIEC_AKCJI(std::string("Jednostki miary zapisano w kasach: "_mz) + numery_kas(lista->kasy, false));
}

// Sends the shop's ring count only to registers without a TCP port. The message is shown when
// there are none, and the run stops at the first tool failure.
void USTAW_DZWONKI() {
    const std::string k = biezacy_katalog();
    auto lista = listy_urzadzen(k);
    if (!lista) return;
    const std::string dzwonki = dzwonki_sklepu(k);
    if (std::none_of(lista->kasy.begin(), lista->kasy.end(),
                     [](const auto& u) { return !u.sprawdzarka() && u.port.empty(); })) {
        core::KOMUNIK({"NA TYM SKLEPIE NIE MA KAS Z MODEMEM"});
        return;
    }
    for (const auto& u : lista->kasy) {
        if (u.sprawdzarka() || !u.port.empty()) continue;
        OknoUrzadzen okno({S("ZMIANA ILOŚCI DZWONKÓW W KASIE NUMER "_mz) + std::to_string(u.slot)});
        wejscie(k, u.slot, {dzwonki});
        int kod = uruchom(k, "MODILDZW.EXE");
        if (kod != 0) {
            BLEDY(kod, 0, "USTAW_DZWONKI", __LINE__);
            return;
        }
    }
    core::KONIEC_AKCJI(std::string("Ilość dzwonków ("_mz) + ALLTRIM(dzwonki) +
                       std::string(") zapisano w kasach: "_mz) + numery_kas(lista->kasy, true));
}

// Needs either XCZY_RS() or modem settings with a port for this station. It reads an
// up-to-eight-character password and compares it with KONFIG.HASLO, using haslo_domyslne() when
// the stored value is blank. It then locks the record, sends the password to each tool-served
// register and updates the record and the driver files according to which registers accepted it.
// Finally it copies this station's .MOD to KONFIG.TXT.
void USTAW_HASLO() {
    const std::string k = biezacy_katalog();
    auto& r = core::rs();
    const std::string ja = core::mz_upper(ALLTRIM(r.XSTACJA));
    std::vector<StacjaModemu> stacje = stacje_modemow();
    std::optional<ModemStacji> moj;
    // When several KONF_MOD records name this station, the last one wins.
    for (const auto& s : stacje)
        if (core::mz_upper(s.stacja) == ja) moj = s.modem;
    // Only a modem link dials through this station's modem.
    if (!XCZY_RS() && (!moj || moj->COM.empty())) {
        core::KOMUNIK({S("BRAK USTAWIEŃ MODEMU"_mz), "DLA TEGO STANOWISKA"});
        return;
    }
    auto lista = listy_urzadzen(k);
    if (!lista) return;

    // The password goes between ":" into the driver lines and as a "$" line to
    // the registers: letters and digits only.
    std::string nowe(8, ' ');
    {
        core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
        console::console().screen().put(24, 0, core::pad_right(S("Wpisz nowe hasło autoryzacyjne, F10 - Rezygnacja"_mz), 80),
                                        console::parse_colour("N/GR*"));
        // The "@! NNNNNNNN" picture limits input to eight characters, shown upper-cased.
        std::vector<console::Field> f{console::Field::character(12, 20, nowe, "@! NNNNNNNN")};
        f[0].label = S("Wpisz nowe hasło autoryzacyjne "_mz);
        auto wynik = console::read_form(f);
        core::REST_EK(zapis);
        if (!wynik.saved) return;
    }
    nowe = ALLTRIM(nowe);
    // A blank entry ends the operation without touching KONFIG or any register.
    if (nowe.empty()) return;

    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    int obszar = wa.selected();
    if (!core::OTWORZ_DBF(k + "KONFIG", true, 5, {.alias = "KONFIG_HASLO"})) {
        wa.select(bylo);
        return;
    }
    xbase::Table* t = wa.table();
    t->go_top();
    const std::string stare = t->eof() ? std::string() : ALLTRIM(t->text(t->field_index("HASLO")));
    // Nothing is sent when KONFIG is empty, when the password is unchanged, or when the record
    // lock cannot be taken within the retry count.
    if (t->eof() || nowe == (stare.empty() ? haslo_domyslne() : stare) || !core::CHRON_REK(5)) {
        wa.close(obszar);
        wa.select(bylo);
        return;
    }
    std::vector<int> przyjely, odmowily;
    std::vector<std::string> tekst;
    for (const auto& u : lista->kasy) {
        // SIGMA registers take no password; no tool serves the Posnet ones.
        if (u.sprawdzarka() || u.rodzaj == "*" || u.posnet()) continue;
        OknoUrzadzen okno({S("ZMIANA HASŁA W KASIE NUMER "_mz) + std::to_string(u.slot)});
        wejscie(k, u.slot, {nowe});
        int kod = uruchom(k, "MODHASLO.EXE");
        if (kod != 0) {
            BLEDY(kod, 0, "USTAW_HASLO", __LINE__);
            odmowily.push_back(u.slot);
        } else {
            przyjely.push_back(u.slot);
        }
    }
    // With no refusal the password goes into the record. If no register was tool-served at all,
    // odmowily is also empty, so the record and driver files still take the new password.
    if (odmowily.empty()) {
        t->set_text(t->field_index("HASLO"), nowe);
        // Every station's driver file written anew with the new password, from
        // the shop's record and that station's modem settings.
        KonfigSklepu konfig = czytaj_konfig(*t, core::pole_stacji(r.XSTACJA));
        konfig.HASLO = nowe;
        bool ja_jestem = false;
        // Each KONF_MOD station gets a driver file built from the shop record as read for that
        // station plus its own modem settings. This station is written afterwards only when
        // KONF_MOD did not list it.
        for (const auto& s : stacje) {
            KonfigSklepu ks = czytaj_konfig(*t, core::pole_stacji(s.stacja));
            ks.HASLO = nowe;
            ZAPISZ_STEROWNIK(k, s.stacja, ks, s.modem);
            if (core::mz_upper(s.stacja) == ja) ja_jestem = true;
        }
        if (!ja_jestem) ZAPISZ_STEROWNIK(k, r.XSTACJA, konfig, moj.value_or(ModemStacji{}));
    } else {
        // A register that refused keeps the old password, and so does the
        // shop's record: only the driver lines of the registers that took the
        // new one carry it, so that every register can still be reached. The
        // same change made again completes it.
        std::vector<std::string> pliki{ALLTRIM(r.XSTACJA)};
        // The station list is sorted and deduplicated so that each .MOD file is rewritten once.
        for (const auto& s : stacje) pliki.push_back(ALLTRIM(s.stacja));
        std::sort(pliki.begin(), pliki.end());
        pliki.erase(std::unique(pliki.begin(), pliki.end()), pliki.end());
        for (const auto& stacja : pliki) {
            fs::path p = sys::resolve_path(k + stacja + ".MOD");
            // No file is touched when no register accepted the password. Station files that do not
            // exist are skipped rather than created.
            if (przyjely.empty() || !sys::file_exists(p)) continue;
            std::ifstream we(p, std::ios::binary);
            std::string tresc((std::istreambuf_iterator<char>(we)), {});
            we.close();
            zapisz_plik_grupy(p, haslo_w_liniach(tresc, przyjely, nowe));
        }
        auto numery = [](const std::vector<int>& v) {
            std::string t;
            for (int n : v) t += (t.empty() ? "" : ", ") + std::to_string(n);
            return t;
        };
        tekst.push_back(S("NIE PRZYJĘŁY NOWEGO HASŁA KASY NR: "_mz) + numery(odmowily));
        if (!przyjely.empty()) tekst.push_back(S("NOWE HASŁO PRZYJĘŁY KASY NR: "_mz) + numery(przyjely));
        tekst.push_back(S("POWTÓRZ ZMIANĘ HASŁA"_mz));
    }
    // ODBLOK releases the lock taken by CHRON_REK before the area is closed and the previous
    // selection restored.
    core::ODBLOK();
    wa.close(obszar);
    wa.select(bylo);
    if (!tekst.empty()) core::KOMUNIK(tekst);
    // Runs on both branches. KONFIG.TXT becomes a copy of this station's driver file as it stands
    // after the rewrite, or an empty file when that .MOD is missing.
    std::ifstream f(sys::resolve_path(k + ALLTRIM(r.XSTACJA) + ".MOD"), std::ios::binary);
    std::string sterownik((std::istreambuf_iterator<char>(f)), {});
    zapisz_plik_grupy(sys::resolve_path(k + "KONFIG.TXT"), sterownik);
}

}  // namespace torva::devices
