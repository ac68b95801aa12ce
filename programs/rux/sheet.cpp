/*
 * Reads a collected sheet for the joins and archives it afterwards. czytaj_arkusz takes the lines
 * from the collector reader and settles the first page number. A number sent by the collector
 * wins; otherwise a file under 2700 bytes, taken to be one page, makes the operator type the
 * number. A longer file keeps page 1 with znany false, and its pages are then not printed. The
 * line helpers take the quantity and the crew from fixed columns.
 */
#include "programs/rux/sheet.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "console/console.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "stock/collector_files.h"
#include "stock/collector_join.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace torva::rux {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

// A file shorter than this holds a single page.
constexpr std::uint64_t kJednaStrona = 2700;

// " PODAJ NUMER WCZYTYWANEGO ARKUSZA " with the note on older collector
// software; nothing on Esc or F10.
std::optional<int> zapytaj_o_numer() {
    auto& con = console::console();
    // The whole screen is saved and then restored on every way out, so the question box leaves
    // nothing behind.
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(7, 18, 16, 61, o);
    auto a = console::parse_colour("W+/R");
    con.screen().fill({8, 19, 15, 60}, ' ', a);
    con.screen().put(9, 20, " Posiadasz starą wersję oprogramowania"_mz, a);
    con.screen().put(10, 20, " kolektora. Nowa wersja automatycznie"_mz, a);
    con.screen().put(11, 20, " odsyła numer arkusza. Przed kolejną"_mz, a);
    con.screen().put(12, 20, " inwentaryzacją zaktualizuj ją."_mz, a);
    std::int64_t numer = 0;
    // Three digits and the check for more than zero bound the number to 1-999; the form repeats
    // until it holds a positive number or Esc or F10 ends it.
    std::vector<console::Field> pola{console::Field::numeric(14, 20, numer, 0, "999")};
    pola[0].label = " PODAJ NUMER WCZYTYWANEGO ARKUSZA ";
    pola[0].valid = [&numer] { return numer > 0; };
    for (;;) {
        console::FormResult w = console::read_form(pola, {"W+/R", "N/W", "W+/R"});
        if (w.last_key == key::Esc || w.last_key == key::F10) {
            core::REST_EK(pod);
            return std::nullopt;
        }
        if (numer > 0) break;
    }
    core::REST_EK(pod);
    return static_cast<int>(numer);
}

}  // namespace

core::Decimal ilosc_z_linii(std::string_view linia) {
    auto d = core::Decimal::parse(core::ALLTRIM(stock::kolumny(linia, 54, 65)));
    core::Decimal ilosc = d ? d->rounded(3) : core::Decimal(0, 3);
    // For example, a barcode 1234567 read as a quantity is far above 99999.000 and becomes 1.000;
    // text that does not parse counts as 0.000.
    if (ilosc > core::Decimal(99999000, 3)) ilosc = core::Decimal(1000, 3);
    return ilosc;
}

char zespol_z_linii(std::string_view linia) {
    char c = stock::kolumny(linia, 69, 69)[0];
    // The digit '3' gives the char with code 3, and a non-digit gives 0.
    return static_cast<char>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0);
}

std::optional<Arkusz> czytaj_arkusz(const fs::path& plik) {
    const fs::path sciezka = sys::resolve_path(plik);
    auto linie = stock::czytaj_kolektor(sciezka);
    if (!linie) {
        core::KOMUNIK({std::string("NIEMOŻLIWE OTWARCIE PLIKU"_mz), "Z DANYMI TERMINALA"});
        return std::nullopt;
    }
    Arkusz a;
    a.linie = std::move(*linie);
    const auto info = sys::file_info(sciezka);
    const int z_kolektora = stock::arkusz_kolektora(a.linie);
    if (z_kolektora > 0) {
        a.numer = z_kolektora;
        a.znany = true;
    } else if (info && info->size < kJednaStrona) {
        auto n = zapytaj_o_numer();
        if (!n) return std::nullopt;
        a.numer = *n;
        a.znany = true;
    }
    return a;
}

bool archiwizuj(const fs::path& plik, const fs::path& katalog, std::string_view data) {
    const fs::path dir = sys::resolve_path(katalog.empty() ? fs::path(".") : katalog);
    try {
        // Another station's archive may take the name meanwhile: the next one then.
        for (int proba = 0; proba < 10; ++proba)
            if (sys::rename_no_replace(sys::resolve_path(plik), dir / stock::archiwum_kolektora(dir, data))) return true;
    } catch (const std::exception&) {
    }
    return false;
}

}  // namespace torva::rux
