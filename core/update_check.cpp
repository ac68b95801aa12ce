/*
 * Checks the server for a newer build of the program and downloads it on request, all driven from
 * SPRAWDZ_WERSJE. That call needs the file kPlikKontaktu and a server address from the
 * environment, asks for consent, and finds the file on the server; over FTP this means listing the
 * folder. It then compares the file's date with rs().XEXE, asks again, and downloads into the
 * working directory. The gauge state lives in the file-level pasek_: SPRAWDZ_WERSJE sets its total
 * and position before the download, and the transfer callback feeds FTPPROGRESS from it. Each
 * net::NetError is turned into a message box according to its failure kind.
 */
#include "core/update_check.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/internet_option.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/net.h"

#include <cstdlib>
#include <filesystem>

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;
namespace net = torva::sys::net;

namespace {

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view k) { return console::parse_colour(k); }

// Width of the gauge in characters; the share done is scaled to this many blanks.
constexpr int kDlugoscPaska = 40;
struct Pasek {
    int wiersz = 5, kolumna = 1;
    // A total of 0 means the size is unknown, and FTPPROGRESS then paints nothing.
    std::uint64_t razem = 0;
} pasek_;

std::string ustawienie(const char* nazwa) {
    // An unset variable and an empty one both come back as an empty string, so callers treat both
    // as not configured.
    const char* v = std::getenv(nazwa);
    return v ? std::string(v) : std::string();
}

// A box at the top left of `szerokosc` columns with centred lines.
void okno(const std::vector<std::pair<std::string, std::string>>& linie, std::string_view kolor, int szerokosc = 41) {
    RamkaOptions o;
    o.colour = std::string(kolor);
    o.shadow = true;
    // The frame's bottom row is one below the last text row, because text starts at row 1; four
    // lines give frame rows 0 to 5.
    int dol = static_cast<int>(linie.size()) + 1;
    RAMKA(0, 0, dol, szerokosc, o);
    for (std::size_t i = 0; i < linie.size(); ++i) {
        const std::string& t = linie[i].first;
        // Centres inside the frame and clamps to column 1 for text too long to fit; width 41 and a
        // 27-character line give x = 1 + (40 - 27) / 2 = 7.
        int x = 1 + std::max(0, (szerokosc - 1 - static_cast<int>(t.size())) / 2);
        // A line with an empty colour of its own takes the box colour.
        ekran().put(1 + static_cast<int>(i), x, t, kol(linie[i].second.empty() ? kolor : linie[i].second));
    }
    console::console().refresh();
}

// T, N (either case), Esc and F10 only; true for T.
bool tak_nie() {
    for (;;) {
        // Every other key is ignored, and the loop waits for the next one.
        int k = console::console().wait_key(-1);
        if (k == 'T' || k == 't') return true;
        if (k == 'N' || k == 'n' || k == key::Esc || k == key::F10) return false;
    }
}

std::string data_pliku(const net::RemoteFile& f) {
    // An unknown modification time gives an empty date, which SPRAWDZ_WERSJE treats as a build
    // worth offering.
    return f.modified ? sys::local_time(*f.modified).date.text() : std::string();
}

void blad_polaczenia(const net::NetError& e, bool ponownie) {
    // The short message is for a failed connection during the download; the long one with advice
    // is for the first contact.
    if (ponownie) {
        KOMUNIK({std::string("Błąd otwarcia połączenia."_mz), e.what()}, "gr+/r");
        return;
    }
    KOMUNIK({std::string("Nie nawiązano połączenia z serwerem !"_mz), std::string("Sprawdź poprawność podłączenia"_mz),
             std::string("do sieci Internet i spróbuj ponownie."_mz), "", std::string("Błąd otwarcia połączenie"_mz),
             e.what()},
            "gr+/r");
}

// The file's address on the server: over FTP its name is looked up in the
// folder without regard to case; nothing when the folder does not hold it.
std::optional<std::string> adres_pliku(const std::string& folder, const std::string& nazwa, const net::Options& o) {
    // Only an all-lower or all-upper prefix counts, and "ftps" matches too, so FTPS addresses also
    // go through the listing. Any other scheme gets the name appended as given.
    bool ftp = folder.rfind("ftp", 0) == 0 || folder.rfind("FTP", 0) == 0;
    if (!ftp) return folder + nazwa;
    for (const std::string& n : net::list_names(folder, o))
        if (sys::same_name(n, nazwa)) return folder + n;
    return std::nullopt;
}

}  // namespace

bool EKRAN_STARTOWY_POBIERANIA() {
    okno({{"Sprawdzanie wersji programu", ""}, {std::string("dostępnej na stronie producenta."_mz), ""}, {"", ""},
          {std::string("Kontynuować [T/N]"_mz), ""}},
         "B/W*");
    return tak_nie();
}

void FTPPROGRESS(std::uint64_t zrobione) {
    // The share is scaled to the bar: a total of 1000 and 250 done give 250 * 40 / 1000 = 10
    // blanks. The cap stops a count above the total from running past the bar.
    std::uint64_t n = pasek_.razem == 0 ? 0 : zrobione * kDlugoscPaska / pasek_.razem;
    if (n > kDlugoscPaska) n = kDlugoscPaska;
    ekran().put(pasek_.wiersz, pasek_.kolumna, std::string(static_cast<std::size_t>(n), ' '), kol("W/B"));
    console::console().refresh();
}

void SPRAWDZ_WERSJE(std::string_view program, std::string_view wersja) {
    Wykonywana w("SPRAWDZ_WERSJE", __LINE__);
    ZachowanyObszar zapis(0, 0, 24, 79);
    // Without this file nothing is asked and no server is contacted.
    if (!sys::file_exists(kPlikKontaktu)) {
        KOMUNIK({std::string("Brak dostępu do internetu !"_mz), "", "Aktualizacja oprogramowania",
                 std::string("jest możliwa tylko przy włączonej"_mz), std::string("opcji \"DOSTĘP DO INTERNETU\"."_mz)},
                "GR+/R");
        return;
    }
    // The program and version are joined directly: "TORVA" and "5" give "TORVA5.EXE".
    const std::string nazwa = std::string(program) + std::string(wersja) + ".EXE";
    if (!EKRAN_STARTOWY_POBIERANIA()) return;

    std::string folder = ustawienie("TORVA_AKTUALIZACJA_ADRES");
    // A value of only blanks counts as unset, because the test is on the trimmed text.
    if (ALLTRIM(folder).empty()) {
        KOMUNIK({"Aktualizacja oprogramowania", "nie jest skonfigurowana", "(TORVA_AKTUALIZACJA_ADRES)"}, "GR+/R");
        return;
    }
    folder = ALLTRIM(folder);
    // The folder is known not to be empty here, so back() is valid. The slash makes folder + name
    // a full address.
    if (folder.back() != '/') folder += '/';
    net::Options o = net::options_from_settings();
    // The login comes from the environment and replaces whatever options_from_settings supplied.
    o.user = ustawienie("TORVA_AKTUALIZACJA_UZYTKOWNIK");
    o.password = ustawienie("TORVA_AKTUALIZACJA_HASLO");

    auto nie_ma = [] { KOMUNIK({"NIE ZNALEZIONO PROGRAMU NA SERWERZE!"}); };
    auto laczenie = [] {
        okno({{std::string("Nawiązywanie połączenia z serwerem."_mz), ""}, {std::string("Proszę czekać..."_mz), ""}},
             "B/W*");
    };
    std::string adres;
    net::RemoteFile plik;
    laczenie();
    try {
        auto a = adres_pliku(folder, nazwa, o);
        if (!a) return nie_ma();
        adres = *a;
        plik = net::stat(adres, o);
    } catch (const net::NetError& e) {
        // A missing file reported by stat gives the same "not found" message as a name absent from
        // the listing; any other failure gives the long connection message.
        if (e.failure() == net::Failure::NotFound) return nie_ma();
        blad_polaczenia(e, false);
        return;
    }
    const std::string data = data_pliku(plik);
    // The dates are compared as text, and a build dated on or before rs().XEXE ends the check.
    if (!data.empty() && data <= rs().XEXE) {
        KOMUNIK({std::string("Aktualnie posiadasz najnowszą"_mz), std::string("wersję systemu."_mz)}, "r/w*");
        return;
    }
    okno({{std::string("Dostępna jest nowa wersja systemu!"_mz), "R/W*"},
          {"", ""},
          {"Nazwa programu : " + nazwa, ""},
          {"Wersja z dnia  : " + data, ""},
          {"", ""},
          {std::string("Pobrać plik z serwera ? [T/N]"_mz), ""}},
         "B/W*");
    if (!tak_nie()) return;

    laczenie();
    // The size from stat may be unknown (0); the callback replaces it with the transfer's own
    // total whenever that is above 0.
    pasek_.razem = plik.size.value_or(0);
    const fs::path cel = sys::resolve_path(fs::path(".") / nazwa);
    try {
        // The three-line box puts its last text row at row 3, which is where the gauge is drawn:
        // 40 characters from column 1 inside the width of 41.
        okno({{"Pobieranie programu z serwera", ""}, {"", ""}, {"", ""}}, "B/W*", 41);
        pasek_.wiersz = 3;
        pasek_.kolumna = 1;
        std::string bar;
        for (int i = 0; i < kDlugoscPaska; ++i) bar += '\xB2';
        ekran().put(pasek_.wiersz, pasek_.kolumna, bar, kol("W/B"));
        // The lambda captures nothing and works only through the global pasek_.
        net::download(adres, cel, o, [](std::uint64_t zrobione, std::uint64_t razem) {
            if (razem > 0) pasek_.razem = razem;
            FTPPROGRESS(zrobione);
        });
    } catch (const net::NetError& e) {
        // A Connect failure gets the short connection message; every other failure gets the
        // download error with its text.
        if (e.failure() == net::Failure::Connect) blad_polaczenia(e, true);
        else KOMUNIK({std::string("Błąd pobierania pliku z serwera."_mz), e.what()});
        return;
    }
    // Saved, never started: the operator is told where the file is.
    okno({{std::string("Najnowsza wersja systemu została"_mz), ""},
          {"pobrana z serwera i zapisana", ""},
          {std::string("w bieżącym katalogu programu."_mz), ""},
          {"", ""},
          {std::string("Przed instalacją koniecznie opuść"_mz), "R/W*"},
          {"program na innych stanowiskach!!!", "R/W*"},
          {"", ""},
          {"Plik: " + cel.filename().string(), ""},
          {std::string("Instalację wykonuje administrator."_mz), ""}},
         "B/W*", 45);
    // Holds the final box until any key is pressed.
    console::console().wait_key(-1);
}

}  // namespace torva::core
