/*
 * Keeps the import's resume point for one readout file and reads such a file backward. The marker
 * file beside the readout file holds a line's bytes and the offset just past that line.
 * po_znaczniku first checks that offset in place, and otherwise walks CzytnikWstecz from the
 * file's end to the line's last copy. odczyt_czeka scans forward from that point for a line that
 * opens with "$".
 */
#include "sales/readout_marker.h"

#include "sys/files.h"

#include <algorithm>
#include <charconv>

namespace torva::sales {
namespace {

constexpr std::size_t kBlok = 64 * 1024;

std::string nazwa_wielka(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

std::filesystem::path plik_znacznika(const std::filesystem::path& plik_odczytu) {
    const std::string nazwa = nazwa_wielka(plik_odczytu.filename().string());
    const std::string rozszerzenie = plik_odczytu.extension().string();  // ".<n>"
    // The prefix is tested on the upper-cased name, but the extension is kept as given:
    // "z_kasyp.3" gives "OSTATNIP.3", and "Z_KASY.3" gives "OSTATNI.3".
    const bool posnet = nazwa.rfind("Z_KASYP", 0) == 0;
    return plik_odczytu.parent_path() / ((posnet ? "OSTATNIP" : "OSTATNI") + rozszerzenie);
}

std::optional<Znacznik> czytaj_znacznik(const std::filesystem::path& plik_odczytu) {
    auto o = sys::open_file(plik_znacznika(plik_odczytu), sys::Access::Read, sys::Share::Shared);
    if (o.status != sys::OpenStatus::Ok) return std::nullopt;
    const std::string tresc = o.file.read_at(0, o.file.size());
    const std::size_t k = tresc.find("\r\n");
    // No CR LF at all, or one at offset 0, means there is no marker.
    if (k == std::string::npos || k == 0) return std::nullopt;
    Znacznik z;
    z.linia = tresc.substr(0, k);
    const std::size_t d = tresc.find("\r\n", k + 2);
    const std::string_view liczba = std::string_view(tresc).substr(k + 2, d == std::string::npos ? std::string::npos : d - k - 2);
    // The result is not checked, so a number that does not parse leaves koniec at 0. The in-place
    // check in po_znaczniku then fails and the backward search runs. Example: "ABC\r\n1234\r\n"
    // gives "ABC" and 1234.
    std::from_chars(liczba.data(), liczba.data() + liczba.size(), z.koniec);
    return z;
}

void zapisz_znacznik(const std::filesystem::path& plik_odczytu, const Znacznik& z) {
    sys::write_whole(plik_znacznika(plik_odczytu), z.linia + "\r\n" + std::to_string(z.koniec) + "\r\n");
}

CzytnikWstecz::CzytnikWstecz(const sys::File& plik) : plik_(plik) {
    std::uint64_t rozmiar = plik_.size();
    // The end of the last complete line.
    std::uint64_t p = rozmiar;
    // If the file has no LF, koniec_pelnych_ stays 0 and poprzednia gives nothing.
    while (p > 0) {
        std::uint64_t od = p > kBlok ? p - kBlok : 0;
        std::string b = plik_.read_at(od, p - od);
        std::size_t n = b.rfind('\n');
        if (n != std::string::npos) {
            koniec_pelnych_ = od + n + 1;
            break;
        }
        p = od;
    }
    pozycja_ = koniec_pelnych_;
    poczatek_bufora_ = koniec_pelnych_;
}

std::optional<CzytnikWstecz::Linia> CzytnikWstecz::poprzednia() {
    if (pozycja_ == 0) return std::nullopt;
    // bufor_ holds [poczatek_bufora_, pozycja_); the line ends at pozycja_
    // with its LF at pozycja_ - 1.
    const std::uint64_t koniec = pozycja_;
    std::size_t lf;
    for (;;) {
        std::size_t w_buforze = static_cast<std::size_t>(pozycja_ - poczatek_bufora_);
        // The buffer's last byte is this line's own LF, so the search for the previous LF starts
        // one byte before it.
        lf = w_buforze >= 2 ? bufor_.rfind('\n', w_buforze - 2) : std::string::npos;
        if (w_buforze < 2) lf = std::string::npos;
        if (lf != std::string::npos || poczatek_bufora_ == 0) break;
        // With more than 1026 bytes and no earlier LF, the held bytes are dropped. The line's
        // start is then sought without keeping any bytes, and the line comes back with empty text.
        if (w_buforze > kNajdluzszaLinia + 2) {  // longer than the longest line with its CR LF
            // An over-long line: only its start is sought, block by block.
            std::uint64_t p = poczatek_bufora_, start = 0;
            while (p > 0) {
                const std::uint64_t od = p > kBlok ? p - kBlok : 0;
                const std::string b = plik_.read_at(od, p - od);
                const std::size_t n = b.rfind('\n');
                if (n != std::string::npos) {
                    start = od + n + 1;
                    break;
                }
                p = od;
            }
            Linia l;
            l.poczatek = start;
            l.koniec = koniec;
            pozycja_ = start;
            poczatek_bufora_ = start;
            bufor_.clear();
            return l;
        }
        std::uint64_t od = poczatek_bufora_ > kBlok ? poczatek_bufora_ - kBlok : 0;
        bufor_ = plik_.read_at(od, poczatek_bufora_ - od) + bufor_.substr(0, w_buforze);
        poczatek_bufora_ = od;
    }
    const std::size_t w_buforze = static_cast<std::size_t>(pozycja_ - poczatek_bufora_);
    const std::size_t start = lf == std::string::npos ? 0 : lf + 1;
    Linia l;
    l.poczatek = poczatek_bufora_ + start;
    l.koniec = koniec;
    // Example: for the buffer "AB\r\nCD\r\n", the LF is at 3, so start is 4 and dl is 3. Dropping
    // the CR leaves 2, giving the text "CD".
    std::size_t dl = w_buforze - start - 1;  // without the LF
    if (dl > 0 && bufor_[start + dl - 1] == '\r') --dl;
    if (dl <= kNajdluzszaLinia) l.tekst = bufor_.substr(start, dl);
    pozycja_ = l.poczatek;
    // The bytes kept end with the previous line's LF, which is what the next call expects.
    bufor_.resize(start);
    return l;
}

std::optional<std::uint64_t> po_znaczniku(const sys::File& plik, const Znacznik& z) {
    // Where it last stood, when the file still holds it there.
    if (z.koniec >= z.linia.size() + 2) {
        const std::uint64_t od = z.koniec - z.linia.size() - 2;
        if (plik.read_at(od, z.linia.size() + 2) == z.linia + "\r\n" &&
            (od == 0 || plik.read_at(od - 1, 1) == "\n"))
            return z.koniec;
    }
    // The last copy of the line counts. Over-long lines come back with empty text, so they never
    // match the nonempty line that czytaj_znacznik gives.
    CzytnikWstecz w(plik);
    while (auto l = w.poprzednia())
        if (l->tekst == z.linia) return l->koniec;
    return std::nullopt;
}

bool odczyt_czeka(const std::filesystem::path& plik_odczytu) {
    auto o = sys::open_file(plik_odczytu, sys::Access::Read, sys::Share::Shared);
    // A file that exists but cannot be opened counts as waiting.
    if (o.status != sys::OpenStatus::Ok) return sys::file_exists(plik_odczytu);  // there but unreadable: kept
    const std::uint64_t rozmiar = o.file.size();
    std::uint64_t od = 0;
    if (const auto z = czytaj_znacznik(plik_odczytu))
        if (const auto po = po_znaczniku(o.file, *z)) od = *po;
    // A record line ("$" at a line's start) from there on; the rest the
    // import passes over.
    bool poczatek_linii = true;
    for (std::uint64_t p = od; p < rozmiar; p += kBlok) {
        const std::string b = o.file.read_at(p, std::min<std::uint64_t>(kBlok, rozmiar - p));
        for (char c : b) {
            if (poczatek_linii && c == '$') return true;
            poczatek_linii = c == '\n';
        }
    }
    return false;
}

}  // namespace torva::sales
