#include "devices/goods_transfer.h"

#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <fstream>

namespace torva::devices {

using namespace torva::text::literals;

namespace {

constexpr int kProby = 3;

std::function<void()>& wysylka_do_wag() {
    static std::function<void()> f;
    return f;
}

std::string kod5(std::string_view kod) { return core::pad_left(std::to_string(wartosc_cyfr(kod)), 5, '0'); }

int uruchom(const char* narzedzie, const char* wejscie, const char* wyjscie, const std::string& katalog) {
    WywolanieNarzedzia w;
    w.narzedzie = narzedzie;
    w.wejscie = wejscie;
    w.wyjscie = wyjscie;
    return URUCHOM_NARZEDZIE(w, katalog);
}

}  // namespace

bool weryfikacja_wlaczona() { return sys::file_exists("SPRAWDZ.") || sys::file_exists("SPRAWDZ"); }

void plik_wejscia(const std::string& katalog, const std::string& plik, int slot, const std::vector<std::string>& linie) {
    std::string t = "#" + std::to_string(slot) + "\r\n#\r\n#\r\n";
    for (const auto& l : linie) t += l + "\r\n";
    std::ofstream(sys::resolve_path(katalog + plik), std::ios::binary | std::ios::trunc) << t;
}

int odczytaj_towar(const UrzadzenieKasowe& u, std::string_view kod, std::string& linia, const std::string& katalog) {
    linia.clear();
    plik_wejscia(katalog, "WEJSCIE2.TXT", u.slot, {"$" + kod5(kod)});
    int wynik = uruchom("OTOWAR.EXE", "WEJSCIE2.TXT", "WYJSCIE.TXT", katalog);
    if (wynik != 0) return wynik;
    std::ifstream f(sys::resolve_path(katalog + "WYJSCIE.TXT"), std::ios::binary);
    std::string l;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty() && l[0] == '$') {
            linia = l;
            return 0;
        }
    }
    return -1;
}

WynikWysylki wyslij_cene(const UrzadzenieKasowe& u, const KartaKasy& k, const std::string& rekord,
                         const KontekstRekordu&, const std::string& katalog) {
    for (int proba = 1; proba <= kProby; ++proba) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {rekord});
        int wynik = uruchom("ZCTOWAR.EXE", "WEJSCIE.TXT", "", katalog);
        if (wynik != 0) {
            BLEDY(wynik, 0, "ZM_CEN");
            return WynikWysylki::Stop;
        }
        if (!weryfikacja_wlaczona()) return WynikWysylki::Przyjete;
        std::string linia;
        wynik = odczytaj_towar(u, k.kod, linia, katalog);
        if (wynik == -1) {
            core::KOMUNIK({"BRAK KODU NR " + core::ALLTRIM(k.kod) + " NA KASIE"});
            break;
        }
        if (wynik != 0) {
            BLEDY(wynik, 0, "ZM_CEN");
            return WynikWysylki::Stop;
        }
        if (wartosc_cyfr(ELEMENT(linia, 9)) == k.cena_d.in(2)) return WynikWysylki::Przyjete;
    }
    core::KOMUNIK({u.sprawdzarka() ? "NA SPRAWDZARCE " + std::to_string(u.slot - 7) + " CENA NIE ZAMIENIONA"
                                   : "NA KASIE " + std::to_string(u.slot) + " CENA NIE ZAMIENIONA"});
    return WynikWysylki::Stop;
}

WynikWysylki wyslij_towar(const UrzadzenieKasowe& u, const KartaKasy& k, const std::string& rekord,
                          const KontekstRekordu& kx, const std::string& katalog) {
    for (int proba = 1; proba <= kProby; ++proba) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {rekord});
        int wynik = uruchom("ZTOWAR.EXE", "WEJSCIE.TXT", "", katalog);
        if (wynik == 100) {
            core::KOMUNIK({"NOWA NAZWA LUB STAWKA TOWARU"});
            return WynikWysylki::Pominiete;
        }
        if (wynik == 109) {
            BLEDY(109, 109, "DO_ELZAB");
            core::KOMUNIK({" (" + core::ALLTRIM(k.kod_kasa) + ") - TOWAR NIEZAMIENIONY"});
            return WynikWysylki::Pominiete;
        }
        if (wynik != 0) {
            BLEDY(wynik, 0, "DO_ELZAB");
            return WynikWysylki::Stop;
        }
        if (!weryfikacja_wlaczona()) return WynikWysylki::Przyjete;
        std::string linia;
        wynik = odczytaj_towar(u, k.kod, linia, katalog);
        if (wynik == 202 || wynik == -1) continue;
        if (wynik != 0) {
            BLEDY(wynik, 0, "DO_ELZAB");
            return WynikWysylki::Pominiete;
        }
        if (zgodny_odczyt(linia, k, kx, u.sprawdzarka())) return WynikWysylki::Przyjete;
    }
    if (u.sprawdzarka())
        core::KOMUNIK({"TOWAR W SPRAWDZARCE NR " + std::to_string(u.slot - 7), std::string("NIE ZOSTAŁ ZAMIENIONY"_mz)});
    else
        core::KOMUNIK({"TOWAR W KASIE NR " + std::to_string(u.slot), std::string("NIE ZOSTAŁ ZAMIENIONY"_mz)});
    return WynikWysylki::Pominiete;
}

void ustaw_wysylke_do_wag(std::function<void()> wysylka) { wysylka_do_wag() = std::move(wysylka); }
void po_wysylce_karty() {
    if (wysylka_do_wag()) wysylka_do_wag()();
}

}  // namespace torva::devices
