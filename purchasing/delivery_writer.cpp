/*
 * Builds the delivery file lines of an issue document for an outside recipient and puts them on a
 * medium. wiersz_wydania maps one position into a core::WierszDowodu, using the station's code
 * page for the names. DOWODY_DLA_ODBIORCY asks the operator, writes all lines to a temporary
 * station file, copies it through core::kopiuj_dowody_na_nosnik and then removes it.
 */
#include "purchasing/delivery_writer.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/carrier.h"
#include "core/delivery_line.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::purchasing {

namespace fs = std::filesystem;
namespace key = console::key;
using namespace text::literals;

namespace {
// The station's POLSKA_TYP when it is a valid code page, otherwise page 2.
int strona_stacji() { return text::valid_code_page(core::rs().POLSKA_TYP) ? core::rs().POLSKA_TYP : 2; }
}  // namespace

std::string wiersz_wydania(const DowodWydania& d, const PozycjaWydania& p) {
    core::WierszDowodu w;
    w.nadawca = core::ALLTRIM(d.skrot_sklepu);
    w.data = d.data;
    const std::string kod = core::ALLTRIM(p.kod);
    // A trimmed barcode of 6 characters or fewer is written as empty.
    w.kod = kod.size() > 6 ? kod : std::string();
    // Compares the year as text: "20021231" gives "2002" and the SWW symbol, while "20030101"
    // gives the PKWiU symbol.
    w.symbol = core::ALLTRIM(d.data.substr(0, 4) <= "2002" ? p.sww : p.pkwiu);
    // The names go in the code page the line declares.
    w.nazwa = text::convert_letters(core::ALLTRIM(p.nazwa), text::CodePage::Mazovia,
                                    static_cast<text::CodePage>(strona_stacji()));
    w.rodzaj = p.rodzaj;
    w.cena_z = p.cena_z.rounded(2).text();
    w.cena_d = p.cena_d.rounded(2).text();
    w.ilosc = core::ALLTRIM(p.ilosc);
    w.vat = core::ALLTRIM(p.vat);
    w.numer = core::ALLTRIM(d.numer);
    w.kierunek = "+";
    w.rodzaj_dowodu = d.rodzaj;
    w.odbiorca = core::ALLTRIM(d.odbiorca);
    // Records the same page the names were converted to, so a reader can convert them back.
    w.strona_kodowa = std::to_string(strona_stacji());
    return core::wiersz_dowodu(w);
}

bool DOWODY_DLA_ODBIORCY(const DowodWydania& d) {
    auto& r = core::rs();
    // The recipient is compared with every non-blank shop short code; a match ends here with false
    // and no question.
    for (const auto& s : r.TAB_S)
        if (!core::ALLTRIM(s.skrot).empty() && core::ALLTRIM(s.skrot) == core::ALLTRIM(d.odbiorca)) return false;
    {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::SavedArea pod = core::RAMKA(10, 27, 13, 52, o);
        auto& s = console::console().screen();
        s.put(11, 29, "Kopiować na nośnik dla"_mz, console::parse_colour("W+/B"));
        s.put(12, 29, "odbiorcy ( T/N )?", console::parse_colour("W+/B"));
        int k = 0;
        for (;;) {
            k = console::console().wait_key(-1);
            // Esc and F10 end the question like N; every other key beeps.
            if (k == 't' || k == 'T' || k == 'n' || k == 'N' || k == key::Esc || k == key::F10) break;
            core::SOUND(1000, 1);
        }
        core::REST_EK(pod);
        if (k != 't' && k != 'T') return false;
    }
    const fs::path plik = sys::resolve_path(r.STACJA + ".TXT");
    std::string tekst;
    for (const auto& p : d.pozycje) tekst += wiersz_wydania(d, p);
    try {
        sys::write_whole(plik, tekst);
    } catch (const std::exception&) {
        core::KOMUNIK({std::string("Brak możliwości kopiowania"_mz)});
        return false;
    }
    // The temporary file is removed whether or not the copy succeeded, and any error from the
    // removal is ignored.
    const bool ok = core::kopiuj_dowody_na_nosnik(plik);
    std::error_code ec;
    sys::remove_file(plik, ec);
    return ok;
}

}  // namespace torva::purchasing
