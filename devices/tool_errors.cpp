/*
 * Turns a register tool's result code into text and records it. tekst_bledu looks the code up in a
 * fixed table, and komentarz looks for a replacement text in WINEXE/KOMENT.TXT. zawin_bledu splits
 * long texts into box lines, and dopisz_komunikat appends a line to the shop's log. BLEDY uses
 * them in that order: a found comment replaces the built-in text after conversion and
 * upper-casing, and the log is written whether or not the box is shown. Apart from the static code
 * table, nothing is kept between calls.
 */
#include "devices/tool_errors.h"

#include "core/codepages.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/tool_files.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <fstream>
#include <map>

namespace torva::devices {

using namespace torva::text::literals;

namespace {

// Built once on the first call. Codes absent from the table, such as 45 to 100, 106 or 116 to 199,
// fall to the unknown-error text in tekst_bledu.
const std::map<int, std::string_view>& teksty() {
    static const std::map<int, std::string_view> t = {
        {1, "BRAK NAZWY PLIKU WEJŚCIOWEGO"_mz}, {2, "ZASTRZEŻONA NAZWA PLIKU WEJ."_mz},
        {3, "BRAK NAZWY PLIKU WYJŚCIOWEGO"_mz}, {4, "ZASTRZEŻONA NAZWA PLIKU WYJ."_mz},
        {5, "JEDNAKOWE NAZWY PLIKU WEJ. I WYJ."}, {6, "NIE MOŻNA OTWORZYĆ PLIKU WEJ."_mz},
        {7, "NIE MOŻNA OTWORZYĆ PLIKU KONF."_mz}, {8, "NIE MOŻNA OTWORZYĆ PLIKU WYJ."_mz},
        {9, "NIE MOŻNA OTWORZYĆ PLIKU RAP."_mz}, {10, "NIEKOMPLETNE DANE W PLIKU WEJ."},
        {11, "NIEPOPRAWNY FORMAT PLIKU WEJ."}, {12, "NIEPOPRAWNE DANE W PLIKU WEJ."},
        {13, "NIEKOMPLETNE DANE W PLIKU KONF."}, {14, "BRAK SKOJARZENIA W PLIKU KONF."},
        {15, "NIEPOPRAWNE DANE W PLIKU KONF."}, {16, "NIEPOPRAWNY FORMAT PLIKU KONF."},
        {17, "NIE MOŻNA PISAĆ DO PLIKU WYJ."_mz}, {18, "NIE MOŻNA PISAĆ DO PLIKU RAP."_mz},
        {19, "NUMER KASY POZA ZAKRESEM"}, {20, "TIMEAUT NADAWANIA"}, {21, "TIMEOUT ODBIERANIA"},
        {22, "BŁĘDNY NUMER KASY"_mz}, {23, "NIEPOPRAWNA ODPOWIEDŹ Z KASY"_mz},
        {24, "KASA ODPOWIEDZIAŁA NAK"_mz}, {25, "ROZKAZ NIEDOSTĘPNY"_mz},
        {26, "NIE USTAWIONY SERWIS Z PC"}, {27, "BRAK PLIKU KONF. MODEMU"},
        {28, "NIEPOPRAWNY FORMAT KONF. MODEMU"}, {29, "ZESTAWIONE POŁĄCZENIE MODEMOWE"_mz},
        {30, "BRAK POŁĄCZENIA MODEMÓW"_mz}, {31, "TIMEOUYT SEKWENCJI AT"},
        {32, "TIMEOUT NADAWANIA DO MODEMU"}, {33, "TIMEOUT ODBIERANIA Z MODEMU"},
        {34, "BŁĄD SUMY CRC W RAMCE MODEMU"_mz}, {35, "BŁĄD SUMY CRC W MODEMIE KAS."_mz},
        {36, "BŁĄD ROZKAZU DLA MODEMU KAS."_mz}, {37, "BŁĄD OCHRONY PAMIĘCI MOD. KAS."_mz},
        {38, "BŁĄD W PAMIĘCI KONF. MOD. KAS."_mz}, {39, "BRAK AUTORYZACJI DLA MODEMU KAS."},
        {40, "BRAK TIMEOUTU NAD.W MODEMIE KAS."}, {41, "BRAK TIMEOUTU ODB.W MODEMIE KAS."},
        {42, "BŁĄD PARZYSTOŚCI KASA-MODEM"_mz}, {43, "NIEZNANY BŁĄD MODEMU KASOWEGO"_mz},
        {44, "NIE MOŻNA ODBLOK TRANSM. W WIN"_mz}, {101, "PAMIĘĆ CMOS ZOSTAŁA SKASOWANA"_mz},
        {102, "BŁĄD W NAZWIE TOWARU"_mz}, {103, "BŁĄD W STAWCE PODATKOWEJ TOWARU"_mz},
        {104, "BRAK MIEJSCA NA OPAKOWNIE (MAX 64)"}, {105, "BŁĘDNY NUMER TOWARU"_mz},
        {107, "BRAK MIEJSCA NA TOWARY WIĄZANE"_mz}, {108, "ZA DUŻY KOD KRESKOWY"_mz},
        {109, "ZA DUŻA CENA"_mz}, {110, "NUMER GRUPY TOWAROWEJ POZA ZAKRESEM"},
        {111, "NUMER JEDNOSTKI POZA ZAKRESEM"}, {112, "BŁĘDNA ILOŚĆ MIEJSC PO PRZECINKU"_mz},
        {113, "BŁĄD W INFORMACJI O BLOKADZIE TOWARU"_mz}, {114, "BŁĄD W INFORMACJI O OPAKOWANIU"_mz},
        {115, "NUMER PŁATNOŚCI POZA ZAKRESEM"_mz}, {200, "TOWAR POSIADA NOWĄ NAZWĘ LUB STAWKĘ"_mz},
        {201, "NIE WSZYSTKIE DANE ZOSTAŁY PRZECZYTANE"_mz}, {202, "NUMER Z NIEZDEFINIOWANYM TOWAREM"},
        {203, "NUMER KASJERA POZA ZAKRESEM"}, {204, "NUMER Z NIEZDEFINIOWANYM KASJEREM"},
        {205, "KASJER DO SKASOWANIA MA OTWARTĄ ZMIANĘ"_mz}, {206, "NIEZROZUMIAŁY ZNAK TEKSTU"_mz},
        {207, "RABAT ZBYT DUŻY"_mz}, {208, "NUMER N POZA ZAKRESEM"},
        {209, "NIEZEROWA SPRZEDAŻ LUB ZWROTY"_mz}, {210, "LICZBA WIERSZY DO WYSUNIĘCIA ZA DUŻA"_mz},
        {211, "BRAK MIEJSCA NA KOD KRESKOWY"}, {212, "KASJER PRACUJE"},
        {215, "NUMER POJEMNIKA POZA ZAKRESEM"}, {217, "WAGA POJEMNIKA POZA ZAKRESEM"},
        {220, "NIWŁAŚCIWE ZNAKI W NAZWIE"_mz}, {221, "ZAJĘTY NUMER PLU"_mz},
        {222, "WPROWADZANA NAZWA JUŻ ISTNIEJE"_mz}, {223, "NIEZEROWY LICZNIK PARAGONÓW"_mz},
        {224, "TOWAR OZNACZONY JAKO NOWY"}, {225, "TOWAR OZNACZONY JAKO SKASOWANY"},
        {226, "TOWAR MA JUŻ RAZ ZMIENIONY VAT"_mz},
        {kNarzedziePrzerwane, "NARZĘDZIE PRZERWANE PO CZASIE"_mz},
        {kBrakNarzedzia, "BRAK PROGRAMU NARZĘDZIA"_mz},
        {kDrukarkaZajeta, "DRUKARKA KASY NADAL DRUKUJE"},
        {kNarzedzieBlad, "NARZĘDZIE ZAKOŃCZONE BŁĘDEM"_mz},
        {kNarzedzieZabite, "NARZĘDZIE ZAKOŃCZONE SYGNAŁEM"_mz},
        {kBrakRaportu, "BRAK RAPORTU NARZĘDZIA"_mz},
        {kZlyRaport, "NIEPOPRAWNY RAPORT NARZĘDZIA"_mz},
        {kZlyOdczyt, "NIEPOPRAWNE DANE ODCZYTANE Z KASY"_mz},
    };
    return t;
}

// Right-aligned in three places, so 7 gives "  7" and 123 stays "123"; komentarz matches this
// against a line's first three characters.
std::string trzy(int kod) { return core::pad_left(std::to_string(kod), 3); }

}  // namespace

std::string tekst_bledu(int kod) {
    auto it = teksty().find(kod);
    return std::string(it != teksty().end() ? it->second : "WYSTĄPIŁ NIEZNANY BŁĄD"_mz);
}

std::optional<std::string> komentarz(int kod) {
    std::ifstream f(sys::resolve_path("WINEXE/KOMENT.TXT"), std::ios::binary);
    // With no file, BLEDY keeps the built-in text.
    if (!f) return std::nullopt;
    std::string linia, klucz = trzy(kod);
    while (std::getline(f, linia)) {
        // The CR is stripped so CRLF files match like LF ones. The first empty line ends the
        // search even if matching lines follow it.
        if (!linia.empty() && linia.back() == '\r') linia.pop_back();
        if (linia.empty()) break;
        if (linia.compare(0, 3, klucz) == 0) return ELEMENT(linia, 2);
    }
    return std::nullopt;
}

std::vector<std::string> zawin_bledu(std::string_view tekst, std::size_t szerokosc) {
    std::vector<std::string> linie;
    std::string biezaca;
    std::size_t i = 0;
    while (i < tekst.size()) {
        while (i < tekst.size() && tekst[i] == ' ') ++i;
        if (i >= tekst.size()) break;
        std::size_t k = tekst.find(' ', i);
        std::string slowo(tekst.substr(i, k == std::string_view::npos ? std::string_view::npos : k - i));
        i = k == std::string_view::npos ? tekst.size() : k;
        // A word that no line can hold is cut into pieces that fit.
        while (slowo.size() + 1 >= szerokosc) {
            if (!biezaca.empty()) linie.push_back(biezaca);
            biezaca.clear();
            linie.push_back(" " + slowo.substr(0, szerokosc - 2));
            slowo.erase(0, szerokosc - 2);
        }
        if (slowo.empty()) continue;
        // The strict < keeps every line at most szerokosc-1 characters, counting its leading
        // blank.
        if (biezaca.size() + 1 + slowo.size() < szerokosc) {
            biezaca += " " + slowo;
        } else {
            linie.push_back(biezaca);
            biezaca = " " + slowo;
        }
    }
    if (!biezaca.empty()) linie.push_back(biezaca);
    return linie;
}

void dopisz_komunikat(const std::string& katalog, std::string_view tekst, std::string_view procedura, int linia) {
    // The eight-character yyyymmdd text of today is cut into yyyy.mm.dd.
    std::string d = sys::today().text();
    std::string data = d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
    try {
        // The BLEDY directory is created when absent, and each entry ends with CR LF.
        sys::make_directories(sys::resolve_path(katalog + "BLEDY"));
        sys::append_file(sys::resolve_path(katalog + "BLEDY/KOM_BL.TXT"),
                         data + "  " + sys::time_text() + "  " + std::string(tekst) + " -->PROCEDURA " +
                             std::string(procedura) + " LINIA " + core::pad_left(std::to_string(linia), 5) + "\r\n");
    } catch (const sys::SysError& e) {
        // The log of shown texts is a help for the service: a shop directory
        // that cannot take it does not stop the work, but is named.
        core::blad_zapisu(e);
    }
}

void BLEDY(int kod, int kodNiePokazywany, std::string_view procedura, int linia) {
    std::string tekst = tekst_bledu(kod);
    std::vector<std::string> linie;
    if (auto k = komentarz(kod)) {
        // A comment replaces the built-in text after POL conversion and upper-casing. Only texts
        // of 38 characters or more are wrapped, at the default width 38; shorter ones go to the
        // box as one line.
        tekst = core::mz_upper(core::POL(*k, 5, 2));
        if (tekst.size() >= 38) linie = zawin_bledu(tekst);
    }
    // With the default kodNiePokazywany of 0, every non-zero code is shown. Passing kod itself, as
    // quiet callers do, only logs.
    if (kod != kodNiePokazywany) {
        core::TON();
        core::KOMUNIK(linie.empty() ? std::vector<std::string>{tekst} : linie, "W+/R");
    }
    // The text that was or would have been shown is logged under biezacy_katalog() in every case.
    dopisz_komunikat(biezacy_katalog(), tekst, procedura, linia);
}

}  // namespace torva::devices
