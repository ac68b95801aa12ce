/*
 * Keeps the mail settings table and the box that edits it. zaloz_konfig_poczty makes the table, or
 * adds any fields it lacks. USTAWIENIA_POCZTY then opens it as KONFIG_P, makes sure one record
 * exists, and loops showing the four settings until F2 accepts or F10/Esc refuses. F8 edits the
 * three text fields in a form, then reads the password masked, and writes everything under a
 * record lock. A local guard closes KONFIG_P on every return.
 */
#include "purchasing/mail_settings.h"

#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <sys/stat.h>

#include <algorithm>

namespace torva::purchasing {

using namespace text::literals;
namespace key = console::key;
using catalogue::pole;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// The four 20-character text fields the settings need, used both to create the table and to
// complete an older one.
const std::vector<xbase::FieldSpec> kKonfig = {
    {"SMTP", 'C', 20, 0}, {"POP3", 'C', 20, 0}, {"KONTO", 'C', 20, 0}, {"HASLO_I", 'C', 20, 0}};

}  // namespace

bool zaloz_konfig_poczty(const std::filesystem::path& plik) {
    // A missing table is created with these fields and then passed to sys::set_group_only.
    if (!sys::file_exists(plik)) {
        auto t = xbase::Table::create(plik, kKonfig);
        t.table->close();
        sys::set_group_only(plik);
        return true;
    }
    std::vector<xbase::FieldSpec> struktura;
    {
        auto t = xbase::Table::open(plik, {});
        // An open that does not succeed gives false, which USTAWIENIA_POCZTY reports as the table
        // being busy elsewhere.
        if (t.status != sys::OpenStatus::Ok) return false;
        struktura = t.table->structure();
    }
    bool brak = false;
    // Fields are matched by name only; any missing ones are appended after the existing structure.
    for (const auto& p : kKonfig) {
        auto it = std::find_if(struktura.begin(), struktura.end(), [&](const xbase::FieldSpec& f) { return f.name == p.name; });
        if (it == struktura.end()) {
            struktura.push_back(p);
            brak = true;
        }
    }
    // When nothing is missing, no rebuild takes place.
    if (!brak) return true;
    auto w = core::przebuduj_tabele(plik, struktura);
    return w.stan == core::Przebudowa::Stan::Ok;
}

bool USTAWIENIA_POCZTY() {
    auto& o = core::obszary();
    // Closes KONFIG_P on every way out of the function, including the early returns.
    struct Zamknij {
        ~Zamknij() {
            auto& oo = core::obszary();
            if (oo.select("KONFIG_P")) oo.close_logged(oo.selected());
        }
    } zamknij;
    const std::filesystem::path plik = sys::resolve_path("KONFIG.DBF");
    if (!zaloz_konfig_poczty(plik)) {
        core::KOMUNIK({"KONFIG.DBF", T("jest zajęty na innym stanowisku"_mz)});
        return false;
    }
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "KONFIG_P";
    if (!core::OTWORZ_DBF("KONFIG.DBF", true, 5, op)) return false;
    xbase::Table& k = *o.table("KONFIG_P");
    k.go_top();
    // An empty table first gets a blank record, so the reads and writes below always have a record
    // to work on.
    if (k.eof()) {
        if (!core::APPEND_B(5)) return false;
        core::ODBLOK("KONFIG_P");
        k.go_top();
    }
    core::SavedArea z = core::SAVE_EK(6, 14, 16, 66);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(6, 14, 15, 65, ro);
    ekran().put(7, 16, T("KONFIGURACJA POŁĄCZENIA INTERNETOWEGO"_mz), kol("GR+/B"));
    std::string_view etykiety[] = {"Serwer SMTP  :", "Serwer POP3  :", "Adres poczty :", "Hasło        :"_mz};
    const char* pola[] = {"SMTP", "POP3", "KONTO", "HASLO_I"};
    auto pokaz = [&] {
        for (int i = 0; i < 4; ++i) {
            ekran().put(9 + i, 16, T(etykiety[i]), kol("W+/B"));
            std::string v = pole(k, pola[i]);
            // The password is never shown: a fixed mask when one is set.
            if (i == 3) v = core::ALLTRIM(v).empty() ? std::string(20, ' ') : std::string(8, '*') + std::string(12, ' ');
            ekran().put(9 + i, 31, core::pad_right(v, 20), kol("W+/B"));
        }
        console::console().refresh();
    };
    bool przyjete = false;
    for (;;) {
        // The record is reread on each pass, so the box shows what was last stored.
        k.reread();
        pokaz();
        core::PODPO(T("F2:Akceptacja danych pocztowych  :F8:Korekta danych   :F10:Rezygnacja i powrót"_mz));
        const int c = core::INKEY_TRAP(0);
        if (c == key::F10 || c == key::Esc) break;
        if (c == key::F2) {
            // F2 needs both the address and the SMTP server; POP3 and the password may stay empty.
            if (core::ALLTRIM(pole(k, "KONTO")).empty() || core::ALLTRIM(pole(k, "SMTP")).empty()) {
                core::KOMUNIK({T("UZUPEŁNIJ DANE !"_mz)});
                continue;
            }
            przyjete = true;
            break;
        }
        if (c != key::F8) continue;
        // Padded to 20 characters so the form edits the full field width.
        std::string smtp = core::pad_right(pole(k, "SMTP"), 20), pop3 = core::pad_right(pole(k, "POP3"), 20),
                    konto = core::pad_right(pole(k, "KONTO"), 20);
        std::vector<console::Field> f{console::Field::character(9, 31, smtp), console::Field::character(10, 31, pop3),
                                      console::Field::character(11, 31, konto)};
        // A form left without saving drops the three edits.
        if (!console::read_form(f).saved) continue;
        // The password typed masked; Enter on nothing keeps the one set.
        ekran().put(12, 31, std::string(20, ' '), kol("W+/B"));
        const console::PasswordResult h = console::read_password(12, 31, 20, '*', "W+/B");
        // Esc or F10 at the password also drops the three fields, because nothing has been written
        // yet.
        if (h.last_key == key::Esc || h.last_key == key::F10) continue;
        o.select("KONFIG_P");
        // Writes happen only under a record lock; a lock that fails drops the edits.
        if (!core::CHRON_REK(5)) continue;
        k.set_text(k.field_or_throw("SMTP"), smtp);
        k.set_text(k.field_or_throw("POP3"), pop3);
        k.set_text(k.field_or_throw("KONTO"), konto);
        // An empty password keeps the stored one.
        if (!h.text.empty()) k.set_text(k.field_or_throw("HASLO_I"), h.text);
        core::ODBLOK("KONFIG_P");
    }
    core::REST_EK(z);
    return przyjete;
}

}  // namespace torva::purchasing
