/*
 * Runs the yes-or-no choice of internet access and keeps the contact file in step with it, since
 * the file's presence is the setting. The choice starts from whether the file exists, and Esc
 * leaves everything as it was. NIE removes the file. TAK checks for START.EXE and POCZTA.EXE and
 * removes the file if either is missing; otherwise it asks for e-mail and telephones, prefilled
 * from the old file, and rewrites it.
 */
#include "core/internet_option.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <filesystem>
#include <fstream>

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view k) { return console::parse_colour(k); }

fs::path start_exe() {
    // With no directory of outside programs set, START.EXE is looked for in FONTY, relative to the
    // working directory.
    if (!rs().KATALOG_FONTY.empty()) return fs::path(rs().KATALOG_FONTY) / "START.EXE";
    return fs::path("FONTY") / "START.EXE";
}

// Lines 2 and 3 of an existing contact file ("" for those it lacks).
std::pair<std::string, std::string> dane_kontaktu() {
    std::ifstream in(sys::resolve_path(kPlikKontaktu), std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> linie;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t k = s.find("\r\n", start);
        // A last line without CR LF is still taken; a missing or empty file yields no lines.
        if (k == std::string::npos) {
            if (start < s.size()) linie.push_back(s.substr(start));
            break;
        }
        linie.push_back(s.substr(start, k - start));
        start = k + 2;
    }
    // For example, "F\r\nmail\r\n" gives the lines F and mail, so the pair is (mail, "").
    return {linie.size() > 1 ? linie[1] : std::string(), linie.size() > 2 ? linie[2] : std::string()};
}

}  // namespace

void CZY_JEST_INTERNET(std::string_view firma) {
    Wykonywana w("CZY_JEST_INTERNET", __LINE__);
    ZachowanyObszar zapis(0, 0, 24, 79);
    auto& s = ekran();
    auto& con = console::console();
    const fs::path plik = sys::resolve_path(kPlikKontaktu);

    RamkaOptions o;
    o.colour = "B/W*";
    RAMKA(0, 0, 9, 20, o);
    const std::string_view opis[] = {"Wskazanie    \"TAK\"", "udostępni w syste-"_mz, "mie możliwość wysy-"_mz,
                                     "łania raportów błę-"_mz, "dów do producenta "_mz, "oprogramowania.   "};
    for (int i = 0; i < 6; ++i) s.put(3 + i, 2, opis[i], kol("B/W*"));
    bool tak = sys::file_exists(plik);
    for (;;) {
        s.put(1, 3, " TAK ", kol(tak ? "GR+/N" : "B/W*"));
        s.put(1, 13, " NIE ", kol(tak ? "B/W*" : "GR+/N"));
        con.refresh();
        int k = con.wait_key(-1);
        if (k == key::Esc) return;
        // Arrows and Tab flip the choice, T and N set it, and Enter confirms it.
        if (k == key::Left || k == key::Right || k == key::Tab) tak = !tak;
        if (k == 'T' || k == 't') tak = true;
        if (k == 'N' || k == 'n') tak = false;
        if (k == key::Enter) break;
    }
    std::error_code ec;
    if (!tak) {
        sys::remove_file(plik, ec);
        return;
    }
    if (!sys::file_exists(start_exe())) {
        sys::remove_file(plik, ec);
        KOMUNIK({std::string("BRAK PROGRAMU \"START.EXE\""), std::string("W KATALOGU \"FONTY\"."),
                 "KOMUNIKACJA INTERNETOWA", std::string("NIE JEST MOŻLIWA !"_mz)},
                "GR+/R");
        return;
    }
    // POCZTA.EXE is checked by its bare name, unlike the contact file, which goes through
    // resolve_path.
    if (!sys::file_exists("POCZTA.EXE")) {
        sys::remove_file(plik, ec);
        KOMUNIK({std::string("BRAK PROGRAMU \"POCZTA.EXE\"."), "KOMUNIKACJA INTERNETOWA",
                 std::string("NIE JEST MOŻLIWA !"_mz)},
                "GR+/R");
        return;
    }
    auto [email, telefony] = dane_kontaktu();
    // Both texts are brought to exactly 40 characters, the width of the form fields, so longer
    // ones are cut.
    email = pad_right(email, 40).substr(0, 40);
    telefony = pad_right(telefony, 40).substr(0, 40);
    RamkaOptions r;
    r.colour = "B/W*";
    RAMKA(0, 0, 9, 41, r);
    s.put(1, 2, "DANE KONTAKTOWE DO FIRMY", kol("B/W*"));
    s.put(2, 2, std::string("(dane nieobowiązkowe)"_mz), kol("B/W*"));
    s.put(4, 1, "Wpisz adres email firmy:", kol("B/W*"));
    s.put(6, 1, std::string("Wpisz numery telefonów kontaktowych:"_mz), kol("B/W*"));
    std::vector<console::Field> pola{console::Field::character(5, 1, email), console::Field::character(7, 1, telefony)};
    // The key that ends the form is not looked at: the file is written whatever that key was.
    console::read_form(pola);
    // The file holds four CR LF lines: firm, e-mail, telephones, and SYSTEM: with the trimmed
    // system name.
    std::string tresc = std::string(firma) + "\r\n" + email + "\r\n" + telefony + "\r\n" + "SYSTEM:" +
                        ALLTRIM(rs().SYSTEM_) + "\r\n";
    sys::write_whole(plik, tresc);
}

}  // namespace torva::core
