/*
 * Prepares and reads back the files that the register tools exchange in a shop directory. NAGLOWEK
 * and TWORZ_SERWKONF write the input header and the service configuration before a run. After the
 * run, ZAPISZ_RAPORT reads the head of RAPORT.TXT, uses kod_raportu to combine it with the
 * PrzebiegNarzedzia into one result code, and appends an entry to the day log that dziennik_dnia
 * names. Every path joins the shop directory prefix (such as "S_1/") directly to a file name and
 * then passes it through sys::resolve_path.
 */
#include "devices/tool_files.h"

#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/tool_errors.h"
#include "sys/mazovia.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>

namespace torva::devices {

namespace fs = std::filesystem;
using namespace torva::text::literals;

namespace {

// Errors from sys::write_whole are not caught here. ZAPISZ_RAPORT catches sys::SysError itself,
// while NAGLOWEK and TWORZ_SERWKONF let it reach their callers.
void zapisz(const fs::path& p, std::string_view s) { sys::write_whole(p, s); }

}  // namespace

// Because this is used as a default argument, it is evaluated again at each call, so a change of
// SCIEZKA between calls is picked up.
std::string biezacy_katalog() { return core::rs().SCIEZKA; }

void NAGLOWEK(std::string_view plik, std::string_view urzadzenie, std::string_view linia, const std::string& katalog) {
    // For device "3" this gives "#3\r\n#\r\n#\r\n". The "$" line gets no trailing CRLF.
    // slot_wejscia later reads the digit back from the first line, so it becomes the slot in the
    // report.
    std::string t = "#" + std::string(urzadzenie) + "\r\n#\r\n#\r\n";
    if (!linia.empty()) t += "$" + core::ALLTRIM(linia);
    zapisz(sys::resolve_path(katalog + std::string(plik)), t);
}

std::string ELEMENT(std::string_view linia, int n) {
    // An empty line or n below 1 gives the same empty string as a missing field, so callers cannot
    // tell an empty field from an absent one.
    if (linia.empty() || n < 1) return {};
    // Starting at 1 skips the leading "$". For "$A\tB\tC" and n=2, the loop finds the TAB at 2, so
    // od=3. The next TAB is at 4, which gives "B". With n=4 the loop runs out of TABs and returns
    // empty.
    std::size_t od = 1;
    for (int i = 1; i < n; ++i) {
        std::size_t tab = linia.find('\t', od);
        if (tab == std::string_view::npos) return {};
        od = tab + 1;
    }
    // A trailing TAB leaves od equal to the size, and the substr then yields an empty field.
    if (od > linia.size()) return {};
    std::size_t tab = linia.find('\t', od);
    return std::string(linia.substr(od, tab == std::string_view::npos ? std::string_view::npos : tab - od));
}

std::string tresc_serwkonf(const std::string& k) {
    // Only the KONFIG, RAPORT and ECRTBUF names carry the shop prefix k; the other values are
    // written as they stand.
    const std::pair<std::string, const char*> wiersze[] = {
        {"0DH:0AH", "<- separator linii w plikach"},
        {k + "KONFIG.TXT", "<- nazwa pliku konfiguracji"},
        {k + "RAPORT.TXT", "<- nazwa pliku raportu"},
        {"WINEXE\\KOMENT.TXT", "<- nazwa pliku komentarzy"},
        {"MODKONF.TXT", "<- nazwa pliku konfiguracji modemu"},
        {k + "ECRTBUF.TXT", "<- nazwa pliku buforujacego typy kas"},
        {"691528:506463", "<- numer komunikatu, identyfikator komunikatu (opcjonalnie)"},
        {"0", "<- czy wlaczyc tryb DEBUG (0/1)?"},
        {"0", "<- czy bezposrednio po uruchomieniu wejsc w tryb SUSPEND (0/1)?"},
        {"1", "<- czy pisac w raporcie nazwe pliku powodujacego blad (0/1)?"},
        {"0", "<- co ile odsylac licznik poslanych sekwencji (0 = nie odsylac automatycznie)"},
        {"0", "<- co ile odsylac licznik odczytanych linii (0 = nie odsylac automatycznie)"},
        {"0", "<- co ile odsylac licznik zapisanych linii (0 = nie odsylac automatycznie)"},
        {"1", "<- tryb wspoldzielenia pliku wyjsciowego: (0/1/2 = nie wspoldzielony/do odczytu dla "
              "wszystkich/do odczytu i zapisu dla wszystkich)"},
    };
    std::string t;
    // Lines are joined with CRLF between them and none after the last, so ELEMENT(line, 1) of each
    // line is its value.
    for (const auto& [wartosc, opis] : wiersze) {
        if (!t.empty()) t += "\r\n";
        t += "$" + wartosc + "\t" + opis;
    }
    return t;
}

void TWORZ_SERWKONF(const std::string& katalog) {
    fs::path p = sys::resolve_path(katalog + "SERWKONF.TXT");
    // An existing file is left untouched, which keeps any edits to it. A missing shop directory is
    // not created, and then no file is written.
    if (sys::file_exists(p) || !sys::file_exists(sys::resolve_path(katalog))) return;
    zapisz(p, tresc_serwkonf(katalog));
}

std::optional<int> kod_raportu(std::string_view raport) {
    if (raport.empty()) return std::nullopt;
    // The search starts at 1 so the "#" that opens the header line is skipped. In
    // "#21\tCOM...\r\n#5\tTEXT" it lands on the second line's "#", and the result is 5.
    std::size_t h = raport.find('#', 1);
    if (h == std::string_view::npos) return std::nullopt;
    std::size_t tab = raport.find('\t', h + 1);
    std::string_view liczba = raport.substr(h + 1, tab == std::string_view::npos ? std::string_view::npos : tab - h - 1);
    // Without a TAB the result runs to the end of its line.
    if (tab == std::string_view::npos) liczba = liczba.substr(0, liczba.find_first_of("\r\n"));
    std::string t = core::ALLTRIM(liczba);
    // At most three digits, so stoi cannot overflow. " 7 " is accepted after trimming; "-5" and
    // "7a" are refused.
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int v = std::stoi(t);
    // Values above the tools' range are refused, so they can never be mistaken for the program's
    // own codes.
    if (v > kNajwyzszyKodNarzedzi) return std::nullopt;
    return v;
}

fs::path dziennik_dnia(const std::string& katalog) {
    return sys::resolve_path(katalog + "BLEDY/" + sys::today().text() + ".QL");
}

namespace {

// The start of a file (at most `ile` bytes) and its whole length; -1 when
// there is no such file.
std::string poczatek_pliku(const fs::path& p, std::size_t ile, std::int64_t& dlugosc) {
    // Set first so that every early return reports -1, meaning no file.
    dlugosc = -1;
    std::error_code ec;
    // A directory or a missing path counts as no report.
    if (!fs::is_regular_file(p, ec)) return {};
    auto n = fs::file_size(p, ec);
    if (ec) return {};
    dlugosc = static_cast<std::int64_t>(n);
    std::ifstream f(p, std::ios::binary);
    // The buffer is sized to min(size, ile). The resize below shrinks it to what was actually
    // read, in case the file shrank or the read failed, while dlugosc keeps the size reported on
    // disk.
    std::string t(std::min<std::uintmax_t>(n, ile), '\0');
    f.read(t.data(), static_cast<std::streamsize>(t.size()));
    t.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, f.gcount())));
    return t;
}

// The first lines of a long report, whole lines only, and its length.
std::string skrot_raportu(const std::string& poczatek, std::int64_t dlugosc) {
    // The text is cut to kNajdluzszyWpis (4096) bytes and then back to the last newline, so no
    // half line is logged. With no newline in that span, all 4096 bytes are kept and a CRLF is
    // added.
    std::string t = poczatek.substr(0, kNajdluzszyWpis);
    if (auto k = t.find_last_of('\n'); k != std::string::npos) t.resize(k + 1);
    else t += "\r\n";
    return t + std::string("(RAPORT SKRÓCONY, DŁUGOŚĆ "_mz) + std::to_string(dlugosc) + std::string(" BAJTÓW)\r\n"_mz);
}

// What the tool did, in one line of our own report (never beginning with "#").
std::string opis_przebiegu(const PrzebiegNarzedzia& p, int kod, const std::string& raport, std::int64_t dlugosc) {
    // Only the program's own outcomes get a specific line. kZlyRaport falls through to quoting the
    // report.
    switch (kod) {
        case kBrakNarzedzia: return std::string("NIE URUCHOMIONO: WINEXE/"_mz) + p.narzedzie;
        case kNarzedziePrzerwane: return "ZATRZYMANE PO CZASIE";
        case kNarzedzieZabite: return std::string("ZAKOŃCZONE SYGNAŁEM "_mz) + std::to_string(p.sygnal);
        case kNarzedzieBlad: return std::string("KOD WYJŚCIA "_mz) + std::to_string(p.kod_wyjscia);
        case kBrakRaportu: return dlugosc < 0 ? "BRAK PLIKU RAPORT.TXT" : "PUSTY PLIK RAPORT.TXT";
        default: break;
    }
    // A report not understood: its start, on one line.
    std::string t = "RAPORT (" + std::to_string(dlugosc) + std::string(" BAJTÓW): "_mz);
    // Only the first 60 bytes are quoted, with CR, LF and TAB turned into blanks. The "RAPORT ("
    // prefix keeps the line from starting with "#".
    for (char c : raport.substr(0, 60)) t += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    return t;
}

}  // namespace

int ZAPISZ_RAPORT(const std::string& katalog, const PrzebiegNarzedzia& przebieg) {
    fs::path p = sys::resolve_path(katalog + "RAPORT.TXT");
    std::int64_t dlugosc = -1;
    // The extra 64 KiB beyond the log excerpt is how far kod_raportu can look for the result line;
    // a code lying later is not found.
    std::string raport = poczatek_pliku(p, kNajdluzszyWpis + 65536, dlugosc);
    // -1: no result the tools could have given.
    const int z_raportu = dlugosc > 0 ? kod_raportu(raport).value_or(-1) : -1;
    int kod = 0;
    // How the process ended is checked before the report. So a tool killed by a signal after
    // writing a valid report still yields kNarzedzieZabite. The report's code also outranks the
    // exit status: code 5 with exit status 1 returns 5, while code 0 with exit status 2 returns
    // kNarzedzieBlad.
    if (!przebieg.uruchomiony) kod = kBrakNarzedzia;
    else if (przebieg.przerwany) kod = kNarzedziePrzerwane;
    else if (przebieg.sygnal != 0) kod = kNarzedzieZabite;
    else if (dlugosc <= 0) kod = kBrakRaportu;
    else if (z_raportu < 0) kod = kZlyRaport;
    else if (z_raportu != 0) kod = z_raportu;
    else if (przebieg.kod_wyjscia != 0) kod = kNarzedzieBlad;

    std::string wpis;
    if (kod > kNajwyzszyKodNarzedzi) {
        // Our own report in the tools' form, so that the day log and the
        // link-quality reports count the run with its code.
        wpis = "#" + std::to_string(numer_w_raporcie(przebieg.slot)) + "\tCOM\t\t\t" + sys::time_text() + "\t" +
               przebieg.narzedzie + "\t\r\n#" + std::to_string(kod) + "\t" + tekst_bledu(kod) + "\r\n" +
               opis_przebiegu(przebieg, kod, raport, dlugosc) + "\r\n";
        try {
            // RAPORT.TXT is overwritten with this entry, so the tool's own text survives only in
            // the quoted line.
            zapisz(p, wpis);
        } catch (const sys::SysError& e) {
            // The result stands without the file, which is named.
            core::blad_zapisu(e);
        }
    } else if (dlugosc > static_cast<std::int64_t>(kNajdluzszyWpis)) {
        // Long tool reports are logged as an excerpt; shorter ones are logged whole, untouched.
        wpis = skrot_raportu(raport, dlugosc);
    } else {
        wpis = raport;
    }
    try {
        // The directory is created first, so the first log entry of a shop also creates BLEDY.
        sys::make_directories(sys::resolve_path(katalog + "BLEDY"));
        sys::append_file(dziennik_dnia(katalog), wpis + std::string(34, '-') + "\r\n");
    } catch (const sys::SysError& e) {
        // The result stands; the log that missed it is named.
        core::blad_zapisu(e);
    }
    // The code is returned even when writing the file or the log failed.
    return kod;
}

int numer_w_raporcie(int slot) {
    if (slot == 6 || slot == 7) return slot + 15;
    if (slot == 8 || slot == 9) return slot + 3;
    // Slot 0, from an input file without a device digit, also passes through as 0.
    return slot;
}

void zapisz_plik_grupy(const fs::path& plik, std::string_view tresc) {
    sys::write_whole(plik, tresc, true);
}

}  // namespace torva::devices
