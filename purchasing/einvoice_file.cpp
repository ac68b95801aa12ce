/*
 * Turns a supplier's FA (2) e-invoice into a delivery file. czytaj parses the XML with pugixml,
 * ignoring namespace prefixes, and takes the seller's NIP, the date from P_1 and the number from
 * P_2. It checks the size bound before any parse. SPRAWDZ_EFAKTURE checks only the file's kind,
 * its size and three marker strings in its first 2000 bytes. EFAKTURA_NA_DOWODY parses the whole
 * document and converts each FaWiersz line's texts into the station's code page with
 * nazwa_z_efaktury. It writes the lines to the path from plik_dowodow_efaktury.
 */
#include "purchasing/einvoice_file.h"

#include "core/delivery_line.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <pugixml.hpp>

#include <cstring>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace torva::purchasing {

namespace fs = std::filesystem;
using namespace text::literals;

namespace {

// The element's name without its namespace prefix.
std::string_view lokalna(const pugi::xml_node& n) {
    // Only the part after the first colon counts, so "tns:Fa" and "Fa" both give "Fa", whatever
    // prefix the file binds to its namespace.
    std::string_view s = n.name();
    std::size_t p = s.find(':');
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

// The first element of that local name among the children / below.
pugi::xml_node dziecko(const pugi::xml_node& n, std::string_view nazwa) {
    // Searches direct children only and skips text and comment nodes; on a null node it finds
    // nothing, so the chained lookups in czytaj never fail, they just yield null.
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && lokalna(c) == nazwa) return c;
    return {};
}
// Unlike dziecko, this searches the whole subtree depth-first, so a NIP nested at any depth under
// Podmiot1 is found.
pugi::xml_node potomek(const pugi::xml_node& n, std::string_view nazwa) {
    return n.find_node([&](const pugi::xml_node& c) { return c.type() == pugi::node_element && lokalna(c) == nazwa; });
}

// The element's text, blanks around it dropped.
std::string wartosc(const pugi::xml_node& n) {
    // A null node or all-blank text gives ""; " 12\n" gives "12".
    if (!n) return {};
    std::string s = n.text().get();
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The xml document must outlive fa, which is only a handle into it, so both travel together.
struct Dokument {
    pugi::xml_document xml;
    pugi::xml_node fa;
    NaglowekEfaktury naglowek;
};

enum class Odczyt { Ok, Otwarcie, Dane, Duzy };

// Size comes first so an oversized file is never read into memory. A missing Podmiot1 or Fa still
// returns Ok with empty header texts, which EFAKTURA_NA_DOWODY then refuses.
Odczyt czytaj(const fs::path& plik, Dokument& d) {
    std::error_code ec;
    if (efaktura_za_duza(plik)) return Odczyt::Duzy;
    std::ifstream f(plik, std::ios::binary);
    if (!f || !fs::is_regular_file(plik, ec)) return Odczyt::Otwarcie;
    std::string tresc((std::istreambuf_iterator<char>(f)), {});
    if (!d.xml.load_buffer(tresc.data(), tresc.size(), pugi::parse_default, pugi::encoding_utf8)) return Odczyt::Dane;
    pugi::xml_node root = d.xml.document_element();
    pugi::xml_node podmiot = dziecko(root, "Podmiot1");
    d.fa = dziecko(root, "Fa");
    d.naglowek.nip = wartosc(potomek(podmiot, "NIP"));
    std::string data = wartosc(dziecko(d.fa, "P_1"));
    // Dashes are dropped, so a YYYY-MM-DD date becomes eight digits.
    for (char c : data)
        if (c != '-') d.naglowek.data.push_back(c);
    d.naglowek.numer = wartosc(dziecko(d.fa, "P_2"));
    return Odczyt::Ok;
}

// The rates of FA (2) written as the system's labels; the ones it has no
// label for are kept as they come and named to the operator.
std::string stawka(const std::string& p12, bool& obca) {
    // Only "zw" is relabelled. "oo" and every "np..." come back unchanged with obca set, and
    // numeric rates like "23" come back unchanged with obca cleared.
    if (p12 == "zw") return "ZW";
    obca = p12 == "oo" || p12.rfind("np", 0) == 0;
    return p12;
}

}  // namespace

std::optional<std::string> efaktura_za_duza(const fs::path& plik) {
    long mb = 50;
    // The variable counts only when set, non-empty and positive; "0", "-5" or text keep 50.
    if (const char* v = std::getenv("TORVA_EFAKTURA_MAKS_MB"); v && *v && std::atol(v) > 0) mb = std::atol(v);
    std::error_code ec;
    const std::uintmax_t rozmiar = fs::file_size(plik, ec);
    constexpr std::uintmax_t kMb = 1024 * 1024;
    // A size that cannot be read is not refused here.
    if (ec || rozmiar <= static_cast<std::uintmax_t>(mb) * kMb) return std::nullopt;
    // Rounds up to a tenth: 52,500,000 bytes against 50 MB gives ceil(525,000,000 / 1,048,576) =
    // 501, shown as "50.1".
    const std::uintmax_t dziesiate = (rozmiar * 10 + kMb - 1) / kMb;  // tenths of a megabyte, up
    return std::string("ZA DUŻY PLIK: "_mz) + std::to_string(dziesiate / 10) + "." + std::to_string(dziesiate % 10) +
           " MB (MAKS. " + std::to_string(mb) + " MB)";
}

int SPRAWDZ_EFAKTURE(const fs::path& plik, bool komunikaty) {
    const std::string nazwa = plik.string();
    std::error_code ec;
    if (!fs::exists(plik, ec)) {
        if (komunikaty) core::KOMUNIK({"Brak pliku:", nazwa});
        return 1;
    }
    // The kind first: an open of a FIFO would wait for a writer.
    if (!fs::is_regular_file(plik, ec)) {
        if (komunikaty) core::KOMUNIK({std::string("Nie można otworzyć pliku:"_mz), nazwa});
        return 2;
    }
    std::ifstream f(plik, std::ios::binary);
    if (!f) {
        if (komunikaty) core::KOMUNIK({std::string("Nie można otworzyć pliku:"_mz), nazwa});
        return 2;
    }
    // Checked after the open but before anything is read.
    if (auto duzy = efaktura_za_duza(plik)) {
        if (komunikaty) core::KOMUNIK({nazwa, *duzy});
        return 6;
    }
    std::string poczatek(2000, '\0');
    f.read(poczatek.data(), static_cast<std::streamsize>(poczatek.size()));
    // A file shorter than 2000 bytes keeps just what was read.
    poczatek.resize(static_cast<std::size_t>(f.gcount()));
    struct Wymog {
        const char* tekst;
        std::string_view blad;
    };
    const Wymog wymogi[] = {{"wersjaSchemy=\"1-0E\"", "Błąd odczytu wersji schemy."_mz},
                            {"kodSystemowy=\"FA (2)\"", "Błąd odczytu wersji formularza."_mz},
                            {">FA</KodFormularza>", "Błąd odczytu kodu formularza."_mz}};
    // The markers are literal text, so other quoting or spacing fails. The first one missing
    // decides the code: 3, 4 or 5.
    for (int i = 0; i < 3; ++i) {
        if (poczatek.find(wymogi[i].tekst) != std::string::npos) continue;
        if (komunikaty)
            core::KOMUNIK({nazwa, std::string("Plik ma niepoprawną strukturę"_mz),
                           std::string("i nie może być przetwarzany !"_mz), std::string(wymogi[i].blad)});
        return 3 + i;
    }
    return 0;
}

std::optional<NaglowekEfaktury> naglowek_efaktury(const fs::path& plik) {
    Dokument d;
    if (czytaj(plik, d) != Odczyt::Ok) return std::nullopt;
    return d.naglowek;
}

fs::path plik_dowodow_efaktury(const fs::path& plik) {
    std::string s = plik.string();
    // "FAKTURA.XML" becomes "FAKTURA.TXT". A path shorter than three characters just gets "TXT"
    // appended.
    if (s.size() >= 3) s.resize(s.size() - 3);
    return fs::path(s + "TXT");
}

std::string nazwa_z_efaktury(std::string_view u) {
    // The Polish letters in UTF-8 and their place in the fixed order Ą Ć Ę Ł Ń Ó Ś Ź Ż ą ć ę ł ń ó ś ź ż.
    static const char* const kLitery[text::kPolishLetterCount] = {
        "\xC4\x84", "\xC4\x86", "\xC4\x98", "\xC5\x81", "\xC5\x83", "\xC3\x93", "\xC5\x9A", "\xC5\xB9", "\xC5\xBB",
        "\xC4\x85", "\xC4\x87", "\xC4\x99", "\xC5\x82", "\xC5\x84", "\xC3\xB3", "\xC5\x9B", "\xC5\xBA", "\xC5\xBC"};
    // Code page 2 is used when POLSKA_TYP holds no valid page.
    const int strona = text::valid_code_page(core::rs().POLSKA_TYP) ? core::rs().POLSKA_TYP : 2;
    std::string out;
    for (std::size_t i = 0; i < u.size();) {
        unsigned char c = static_cast<unsigned char>(u[i]);
        if (c == '\\' && i + 1 < u.size() && u[i + 1] == '"') {
            out.push_back('"');
            i += 2;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, and the whole sequence becomes one character. A
        // stray continuation byte counts as length 1 and gives "?".
        std::size_t dl = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        bool litera = false;
        // Only two-byte sequences can be Polish letters: "Łódź" keeps all four letters, while the
        // three-byte "€" becomes a single "?".
        if (dl == 2 && i + 1 < u.size())
            for (int k = 0; k < text::kPolishLetterCount; ++k)
                if (u.compare(i, 2, kLitery[k]) == 0) {
                    out.push_back(static_cast<char>(text::polish_letter(static_cast<text::CodePage>(strona), k)));
                    litera = true;
                    break;
                }
        if (!litera) out.push_back('?');
        i += dl;
    }
    return out;
}

bool EFAKTURA_NA_DOWODY(const fs::path& plik, std::string_view skrot_sklepu) {
    Dokument d;
    switch (czytaj(plik, d)) {
        case Odczyt::Otwarcie:
            core::KOMUNIK({std::string("BŁĄD OTWARCIA PLIKU !"_mz)});
            return false;
        case Odczyt::Dane:
            core::KOMUNIK({std::string("BŁĘDNE DANE FAKTURY !"_mz)});
            return false;
        // The bound is asked again only to word the refusal.
        case Odczyt::Duzy:
            core::KOMUNIK({*efaktura_za_duza(plik)});
            return false;
        case Odczyt::Ok:
            break;
    }
    const NaglowekEfaktury& n = d.naglowek;
    // All three header texts are needed, since each line repeats them.
    if (n.nip.empty() || n.data.empty() || n.numer.empty()) {
        core::KOMUNIK({std::string("BŁĘDNE DANE FAKTURY !"_mz)});
        return false;
    }
    std::string tekst;
    std::vector<std::string> obce;
    int nr = 0;
    // Only direct FaWiersz children of Fa count; nr numbers them from 1 so the warning can name
    // lines.
    for (pugi::xml_node w = d.fa.first_child(); w; w = w.next_sibling()) {
        if (w.type() != pugi::node_element || lokalna(w) != "FaWiersz") continue;
        ++nr;
        // Every text goes into the file in the station's letters, as the
        // name does: the file declares its code page, and UTF-8 bytes would
        // be read as other letters there.
        const auto tekst_xml = [&](std::string_view pole) { return nazwa_z_efaktury(wartosc(dziecko(w, pole))); };
        core::WierszDowodu l;
        l.nadawca = nazwa_z_efaktury(n.nip);
        l.data = nazwa_z_efaktury(n.data);
        l.kod = tekst_xml("Indeks");
        l.symbol = tekst_xml("PKWiU");
        l.nazwa = tekst_xml("P_7");
        l.rodzaj = "T";
        l.cena_z = tekst_xml("P_9A");
        l.jednostka = tekst_xml("P_8A");
        l.ilosc = tekst_xml("P_8B");
        bool obca = false;
        const std::string p12 = tekst_xml("P_12");
        l.vat = stawka(p12, obca);
        // Example: a third line with rate "np I" is listed as "3 (np I)".
        if (obca) obce.push_back(std::to_string(nr) + " (" + p12 + ")");
        l.numer = nazwa_z_efaktury(n.numer);
        l.kierunek = "+";
        l.rodzaj_dowodu = "V";
        l.odbiorca = std::string(skrot_sklepu);
        l.strona_kodowa = "2";
        l.pkwiu = "";
        tekst += core::wiersz_dowodu(l);
    }
    const fs::path cel = plik_dowodow_efaktury(plik);
    if (nr == 0) {
        std::error_code ec;
        // Removes any delivery file of an earlier conversion so no stale lines stay for import; a
        // failed removal is ignored.
        sys::remove_file(cel, ec);
        core::KOMUNIK({"BRAK POZYCJI W PLIKU !"});
        return false;
    }
    try {
        // A write that throws is reported and nothing is returned as converted.
        sys::write_whole(cel, tekst);
    } catch (const std::exception&) {
        core::KOMUNIK({std::string("BŁĄT TWORZENIA PLIKU !"_mz)});
        return false;
    }
    // The file is already written; the rates without a label only raise a warning, and the result
    // stays true.
    if (!obce.empty()) {
        std::string lista;
        for (const auto& o : obce) lista += (lista.empty() ? "" : ", ") + o;
        core::KOMUNIK({std::string("Stawka VAT bez odpowiednika w systemie"_mz), "w pozycjach: " + lista,
                       std::string("Popraw ją przed rejestracją dowodu"_mz)});
    }
    return true;
}

}  // namespace torva::purchasing
