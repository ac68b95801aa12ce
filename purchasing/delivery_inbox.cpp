/*
 * Lists the files left in the delivery inbox and lets the operator pick one to import, erase one,
 * or leave. pliki_dowodow reads only the start of each plain file and from it fills one
 * PlikDowodow per file. For an XML e-invoice it uses the e-invoice check and header; for a
 * delivery text file it uses the first line's fields. A file that cannot be read carries an error
 * text in place of its date. PLIKI_DOWODOW draws those rows and relists after every erase or
 * failed conversion. It returns the path to import: the text file itself, or the delivery file
 * converted from an e-invoice.
 */
#include "purchasing/delivery_inbox.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/text_helpers.h"
#include "purchasing/delivery_file.h"
#include "purchasing/einvoice_file.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <fstream>

namespace torva::purchasing {

namespace fs = std::filesystem;
namespace key = console::key;
using namespace text::literals;

namespace {

// Compares case-insensitively by upper-casing only the tail of s, so k must already be upper case,
// as in ".XML".
bool konczy_sie(std::string_view s, std::string_view k) {
    if (s.size() < k.size()) return false;
    return core::mz_upper(s.substr(s.size() - k.size())) == k;
}

// Cuts or pads each column to a fixed width: 12 for the name, then 8, 10 and 13. A file with an
// error shows the error text right after the name instead of the three columns.
std::string wiersz(const PlikDowodow& p) {
    std::string w = core::pad_right(p.nazwa, 12).substr(0, 12) + "\xB3";
    if (!p.blad.empty()) return w + " " + p.blad;
    return w + core::pad_right(p.data, 8).substr(0, 8) + "\xB3" + core::pad_right(p.numer, 10).substr(0, 10) + "\xB3" +
           core::pad_right(p.nadawca, 13).substr(0, 13);
}

// The box is as wide as the longest line plus 4 and centred in 80 columns; a 20-character longest
// line gives width 24 starting at column 28. Any key but T or N beeps, and only T or t counts as
// yes.
bool tak(std::vector<std::string> linie) {
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    std::size_t szer = 0;
    for (const auto& l : linie) szer = std::max(szer, l.size());
    int w = static_cast<int>(szer) + 4, lewa = (80 - w) / 2;
    core::SavedArea pod = core::RAMKA(9, lewa, 10 + static_cast<int>(linie.size()), lewa + w - 1, o);
    auto& s = console::console().screen();
    for (std::size_t i = 0; i < linie.size(); ++i)
        s.put(10 + static_cast<int>(i), lewa + 2, linie[i], console::parse_colour("W+/R"));
    int k = 0;
    for (;;) {
        k = console::console().wait_key(-1);
        if (k == 't' || k == 'T' || k == 'n' || k == 'N') break;
        core::SOUND(1000, 1);
    }
    core::REST_EK(pod);
    return k == 't' || k == 'T';
}

}  // namespace

std::optional<fs::path> katalog_dowodow() { return core::sciezka_dysku("C:\\DOWODY\\"); }

std::vector<PlikDowodow> pliki_dowodow(const fs::path& katalog) {
    std::vector<PlikDowodow> out;
    std::error_code ec;
    // A missing inbox or one that is no directory gives an empty listing rather than an error.
    if (!fs::is_directory(katalog, ec)) return out;
    for (const auto& e : sys::list_files(katalog, "*")) {
        if (e.info.directory) continue;
        PlikDowodow p;
        p.nazwa = e.name;
        const fs::path sciezka = katalog / e.name;
        // Only the start of a plain file is read: a FIFO would hold the
        // listing until someone writes it, a device never ends.
        const std::optional<std::string> poczatek = sys::read_plain_start(sciezka, 512);
        if (!poczatek) {
            // No start could be read as a plain file, so the file is shown as blocked and cannot
            // be taken.
            p.blad = "PLIK BLOKOWANY";
        } else if (konczy_sie(e.name, ".XML")) {
            p.xml = true;
            int wynik = SPRAWDZ_EFAKTURE(sciezka, false);
            // Codes 2 and 6 of the e-invoice check get their own texts. Any other nonzero code is
            // shown with two digits, so 7 becomes "PLIK BŁĘDNY 07".
            if (wynik == 2) {
                p.blad = "PLIK BLOKOWANY";
            } else if (wynik == 6) {
                p.blad = std::string("PLIK ZA DUŻY"_mz);
            } else if (wynik != 0) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "%02d", wynik);
                p.blad = std::string("PLIK BŁĘDNY "_mz) + buf;
            } else if (auto n = naglowek_efaktury(sciezka); !n || n->nip.empty() || n->data.empty() || n->numer.empty()) {
                p.blad = std::string("ZŁY FORMAT (4)"_mz);
            } else {
                p.data = n->data;
                p.numer = n->numer;
                p.nadawca = n->nip;
            }
        } else {
            std::string l = *poczatek;
            if (l.rfind("\xEF\xBB\xBF", 0) == 0) l.erase(0, 3);  // a UTF-8 byte-order mark
            // Only the first line is judged, cut at its first CR or LF.
            std::size_t e2 = l.find_first_of("\r\n");
            if (e2 != std::string::npos) l.resize(e2);
            auto pola = pola_wiersza(l);
            auto pole = [&](std::size_t i) { return i < pola.size() ? pola[i] : std::string(); };
            std::size_t ost = l.rfind(':');
            // The checks run in order, so a line over 500 characters is format 1 even when its
            // fields are right. A line with no colon at or after position 15 is format 2, and a
            // blank field 0 or field 11 is format 3.
            if (l.size() > 500) p.blad = std::string("ZŁY FORMAT (1)"_mz);
            else if (ost == std::string::npos || ost < 15) p.blad = std::string("ZŁY FORMAT (2)"_mz);
            else if (core::ALLTRIM(pole(11)).empty() || core::ALLTRIM(pole(0)).empty())
                p.blad = std::string("ZŁY FORMAT (3)"_mz);
            else {
                // Field 1 gives the date, field 11 the number cut to 10, and field 0 the sender
                // cut to 13.
                p.data = pole(1);
                p.numer = pole(11).substr(0, 10);
                p.nadawca = pole(0).substr(0, 13);
            }
        }
        out.push_back(std::move(p));
    }
    // Rows are ordered by plain byte comparison of the file names.
    std::sort(out.begin(), out.end(), [](const PlikDowodow& a, const PlikDowodow& b) { return a.nazwa < b.nazwa; });
    return out;
}

std::optional<fs::path> PLIKI_DOWODOW() {
    auto katalog = katalog_dowodow();
    // The list is non-empty only when the directory was found, so the later dereferences of
    // katalog happen only when it holds a path.
    std::vector<PlikDowodow> pliki = katalog ? pliki_dowodow(*katalog) : std::vector<PlikDowodow>{};
    auto& s = console::console().screen();
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    int start = 1;
    std::optional<fs::path> wynik;
    for (;;) {
        if (pliki.empty()) {
            core::KOMUNIK({std::string("BRAK PLIKÓW W KATALOGU C:\\DOWODY"_mz)});
            break;
        }
        // The rows are rebuilt on every pass because F8 or a failed conversion replaces pliki.
        std::vector<std::string> wiersze;
        for (const auto& p : pliki) wiersze.push_back(wiersz(p));
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(3, 10, 21, 60, o);
        const auto kol = console::parse_colour("GR+/B");
        s.put(4, 12, "PLIK", kol);
        s.put(4, 25, "DATA", kol);
        s.put(4, 34, "NUMER", kol);
        s.put(4, 45, "DOSTAWCA", kol);
        core::PODPO("ENTER:Wczytanie dowodu z pliku  :F8:Likwidacja pliku    :F10:Rezygnacja i powrót"_mz);
        console::ListChooserOptions lo;
        lo.start = std::clamp(start, 1, static_cast<int>(wiersze.size()));
        // Only keys met in exception mode decide: Enter and F8 return the item, F10 and Esc return
        // 0, and anything else keeps the list running.
        lo.handler_fn = [](int tryb, int, int) {
            if (tryb != console::chooser::Exception) return 2;
            const int k = console::console().last_key();
            if (k == key::Enter || k == key::F8) return 1;
            if (k == key::F10 || k == key::Esc) return 0;
            return 2;
        };
        const int el = console::list_chooser(console::Region{5, 11, 20, 59}, wiersze, lo);
        const int k = console::console().last_key();
        if (el == 0) break;
        // Remembers the chosen row so the next pass opens on it; lo.start is clamped in case the
        // list has shrunk.
        start = el;
        const PlikDowodow& p = pliki[static_cast<std::size_t>(el - 1)];
        const fs::path sciezka = *katalog / p.nazwa;
        if (k == key::F8) {
            if (tak({"Usuwanie pliku: " + p.nazwa, std::string("KONTYNUOWAĆ ? [T/N]"_mz)})) {
                std::error_code ec;
                sys::remove_file(sciezka, ec);
                pliki = pliki_dowodow(*katalog);
            }
            continue;
        }
        // Every row with an error has an empty date, so this refuses any file the listing flagged.
        if (p.data.empty()) {
            core::KOMUNIK({"PLIK NIE POSIADA POPRAWNEJ STRUKTURY"});
            continue;
        }
        if (!p.xml) {
            wynik = sciezka;
            break;
        }
        const int sklep = core::WYBIERZ_SKLEP(false, false, 2);
        // A cancelled or out-of-range shop choice returns to the list without converting.
        if (sklep <= 0 || sklep > static_cast<int>(core::rs().TAB_S.size())) continue;
        if (EFAKTURA_NA_DOWODY(sciezka, core::rs().TAB_S[static_cast<std::size_t>(sklep - 1)].skrot)) {
            // On a successful conversion the delivery file made from the invoice is returned, not
            // the XML itself.
            wynik = plik_dowodow_efaktury(sciezka);
            break;
        }
        pliki = pliki_dowodow(*katalog);
    }
    core::REST_EK(calosc);
    return wynik;
}

}  // namespace torva::purchasing
