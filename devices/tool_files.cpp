#include "devices/tool_files.h"

#include "core/run_state.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace torva::devices {

namespace fs = std::filesystem;

namespace {

std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void zapisz(const fs::path& p, std::string_view s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
}

}  // namespace

std::string biezacy_katalog() { return core::rs().SCIEZKA; }

void NAGLOWEK(std::string_view plik, std::string_view urzadzenie, std::string_view linia, const std::string& katalog) {
    std::string t = "#" + std::string(urzadzenie) + "\r\n#\r\n#\r\n";
    if (!linia.empty()) t += "$" + core::ALLTRIM(linia);
    zapisz(sys::resolve_path(katalog + std::string(plik)), t);
}

std::string ELEMENT(std::string_view linia, int n) {
    if (linia.empty() || n < 1) return {};
    std::size_t od = 1;
    for (int i = 1; i < n; ++i) {
        std::size_t tab = linia.find('\t', od);
        if (tab == std::string_view::npos) return {};
        od = tab + 1;
    }
    if (od > linia.size()) return {};
    std::size_t tab = linia.find('\t', od);
    return std::string(linia.substr(od, tab == std::string_view::npos ? std::string_view::npos : tab - od));
}

std::string tresc_serwkonf(const std::string& k) {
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
    for (const auto& [wartosc, opis] : wiersze) {
        if (!t.empty()) t += "\r\n";
        t += "$" + wartosc + "\t" + opis;
    }
    return t;
}

void TWORZ_SERWKONF(const std::string& katalog) {
    fs::path p = sys::resolve_path(katalog + "SERWKONF.TXT");
    if (sys::file_exists(p) || !sys::file_exists(sys::resolve_path(katalog))) return;
    zapisz(p, tresc_serwkonf(katalog));
}

int kod_raportu(std::string_view raport) {
    if (raport.empty()) return 0;
    std::size_t h = raport.find('#', 1);
    if (h == std::string_view::npos) return 0;
    std::size_t tab = raport.find('\t', h + 1);
    std::string liczba(raport.substr(h + 1, tab == std::string_view::npos ? std::string_view::npos : tab - h - 1));
    // As VAL: leading blanks, a sign and the digits that follow.
    std::size_t i = 0;
    while (i < liczba.size() && liczba[i] == ' ') ++i;
    bool minus = i < liczba.size() && liczba[i] == '-';
    if (i < liczba.size() && (liczba[i] == '-' || liczba[i] == '+')) ++i;
    long v = 0;
    while (i < liczba.size() && liczba[i] >= '0' && liczba[i] <= '9' && v < 100000000) v = v * 10 + (liczba[i++] - '0');
    return static_cast<int>(minus ? -v : v);
}

fs::path dziennik_dnia(const std::string& katalog) {
    return sys::resolve_path(katalog + "BLEDY/" + sys::today().text() + ".QL");
}

int ZAPISZ_RAPORT(const std::string& katalog) {
    fs::path p = sys::resolve_path(katalog + "RAPORT.TXT");
    if (!sys::file_exists(p)) return 0;
    std::string raport = czytaj(p);
    int kod = kod_raportu(raport);
    try {
        sys::make_directories(sys::resolve_path(katalog + "BLEDY"));
        std::ofstream f(dziennik_dnia(katalog), std::ios::binary | std::ios::app);
        if (f) f << raport << std::string(34, '-') << "\r\n";
    } catch (const std::exception&) {
        // A log that cannot be written is skipped: the result stands.
    }
    return kod;
}

int numer_w_raporcie(int slot) {
    if (slot == 6 || slot == 7) return slot + 15;
    if (slot == 8 || slot == 9) return slot + 3;
    return slot;
}

void zapisz_plik_grupy(const fs::path& plik, std::string_view tresc) {
    int fd = ::open(plik.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0) throw sys::SysError("open", plik, errno);
    ::fchmod(fd, 0660);
    std::size_t n = 0;
    while (n < tresc.size()) {
        ssize_t w = ::write(fd, tresc.data() + n, tresc.size() - n);
        if (w < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            throw sys::SysError("write", plik, e);
        }
        n += static_cast<std::size_t>(w);
    }
    ::close(fd);
}

}  // namespace torva::devices
