#include "programs/zirezu/menus.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/installation.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/screens.h"
#include "programs/zirezu/small_screens.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::rs;

namespace {

std::string mz(std::string_view utf8) { return text::utf8_to_mazovia(utf8); }

Pozycja A(std::string_view t, char prawo, std::string_view akcja, int maska = 0, bool wszystkie = false,
          std::string_view arg = "", std::string_view akcja_wszystkie = "") {
    Pozycja p;
    p.tekst = mz(t);
    p.prawo = prawo;
    p.akcja = std::string(akcja);
    p.maska = maska;
    p.wszystkie = wszystkie;
    p.arg = std::string(arg);
    p.akcja_wszystkie = std::string(akcja_wszystkie);
    return p;
}

Pozycja R(std::string_view t, Rodzaj r, char prawo = 0, int podmenu = 0) {
    Pozycja p;
    p.tekst = mz(t);
    p.rodzaj = r;
    p.prawo = prawo;
    p.podmenu = podmenu;
    return p;
}

bool jest(const std::filesystem::path& p) { return sys::file_exists(p); }

// A file in a sibling system's directory of the station's settings (a
// Windows path, through the installation's drives): false when the setting
// is empty, its drive is not mapped or the file is not there.
bool jest_u_systemu(const std::string& lokalizacja, const char* plik) {
    std::string k = core::ALLTRIM(lokalizacja);
    if (k.empty()) return false;
    auto katalog = core::sciezka_dysku(k);
    return katalog && jest(*katalog / plik);
}

void gotowe(Menu& m) {
    if (m.dostepne.empty()) m.dostepne.assign(m.pozycje.size(), true);
}

}  // namespace

KursorMenu& kursor() {
    static KursorMenu k;
    return k;
}

Menu menu_glowne() {
    Menu m;
    m.numer = 0;
    m.hnr = 1;
    m.htytul = mz(" (1)  M E N U   G Ł Ó W N E  ");
    m.pozycje = {
        R(" PRZYCHODY, ROZCHODY, CENY, STANY", Rodzaj::Podmenu, 0, 1),
        R(" SZCZEGÓŁY SPRZEDAŻY / PARAGONY FISK.", Rodzaj::Podmenu, 0, 2),
        R(" INWENTARYZACJA TOWARÓW", Rodzaj::Podmenu, 0, 3),
        A(" OCZEKUJĄ NA TRANSMISJĘ", 'L', "STATYS_ZMIAN"),
        R(" KOMUNIKACJA Z KASAMI", Rodzaj::LaczeKasy, 'L', 5),
        R(" ZESTAWIENIA STATYSTYCZNE", Rodzaj::Podmenu, 0, 6),
        A(" UZUPEŁNIANIE BAZY TOWARÓW", 'O', "DOLACZ_TOWARY"),
        R(" KTO DOSTARCZA OKREŚLONY TOWAR", Rodzaj::Dostawca, 'G'),
        R(" PARAMETRY PRACY SYSTEMU", Rodzaj::Podmenu, 0, 9),
        A(" INDEKSOWANIE BAZ DANYCH", 0, "INDE_S", 0, false, "TT"),
        R(" ODTWARZANIE DANYCH Z KOPII ZAPAS.", Rodzaj::Odtworzenie, 'N'),
        A(" NOTATNIK ŚWIĄTECZNY", 'C', "INFO", 3),
        A(" ZESTAWIENIE PRZERWAŃ PRACY SYSTEMU", 'G', "WYLECIAL"),
        R(" KOMUNIKACJA ZE SKLEPAMI SKOMPUTERYZ.", Rodzaj::Skomputeryzowane, 'L'),
        A(" CZAS PRACY PLACÓWEK HANDLOWYCH", 'C', "KONFIG_KAS", 0, false, "G"),
        R(" AUTOMATYCZNE ROZLICZENIE DNIA", Rodzaj::Podmenu, 0, 16),
        A(" KOPIOWANIE DO SYSTEMU \"TORVA-INFO\"", 'M', "TORVA_INFO"),
        R(" FUNKCJE SERWISOWE", Rodzaj::Podmenu, 0, 18),
        A(" UZUPEŁNIANIE BAZY POMOCNICZEJ", 'O', "BAZA_POMOCNICZA"),
        A(" BŁĘDY W DOSTAWACH DYSKIETKOWYCH", 'G', "BLEDY_DYSKIETKI"),
        A(" WYDRUK REJESTRÓW SPRZEDAŻY", 'H', "REJESTRY_SPRZEDAZY", 1, false, "S"),
        A(" WYDRUK REJESTRÓW ZAKUPÓW", 'H', "REJESTRY_SPRZEDAZY", 1, false, "Z"),
        A(" KOPIOWANIE DO SYSTEMU \"FAKTURY\"", 'M', "DO_FAKTUR", 1),
        A(" PRZYDZIAŁ UPRAWNIEŃ W SYSTEMIE", 0, "KTO_UPRAWNIONY"),
        R(" KONIEC PRACY", Rodzaj::Koniec),
    };
    gotowe(m);
    return m;
}

Menu podmenu(int numer) {
    Menu m;
    m.numer = numer;
    const core::RunState& r = rs();
    switch (numer) {
    case 1: {
        m.hnr = 100;
        m.htytul = mz(" ( 100 ) REJESTRACJA PRZYCHODÓW TOWARÓW  ");
        const char* teksty[] = {
            " PRZYCHODY Z NOŚNIKA", " PRZYCHODY REJESTRACJA RĘCZNA", " ROZCHODY TOWARÓW",
            " STOSOWANE CENY TOWARÓW", " PRZEGLĄD KARTOTEK TOWARÓW W SKLEPIE", " PRZEGLĄD KARTOTEK BAZY WSPÓLNEJ",
            " PRZEGLĄD RAPORTU", " WYDRUK RAPORTU", " ZMIANY STANU ZAPASÓW", " ROTACJA",
            " SPRZEDAŻ I ZAPASY BIEŻĄCE", " OPERACJE W OKREŚLONYM CZASIE", " OPERACJE Z KONTRAHENTAMI",
            " GRUPY STATYSTYCZNE TOWARÓW", " WERYFIKACJA STANÓW KARTOTEKOWYCH", " KOREKTA OZNACZEŃ DOSTAWCÓW",
            " UZUPEŁNIANIE - KOREKTA PKWiU/CN", " SPRAWDZENIE TERMINÓW WAŻNOŚCI",
            " FINANSOWE SKUTKI PRZECEN TOWARÓW", " SKUTKI ZMIAN CEN TOWARÓW", " SKUTKI PRZECEN AUTOMATYCZNYCH",
            " WYDRUK DOWODÓW ZMIAN CEN", " CENY ZAKUPU NETTO", " OPAKOWANIA - KAUCJE I SKUP",
            " KONTROLA ILOŚCI DOSTARCZONYCH TOWARÓW", " ZAMAWIANIE TOWARÓW", " KONTROLA POPRAWNOŚCI DOWODÓW",
            " WERYFIKACJA STANÓW KARTOTEKOWYCH", " DOSTAWY KONKRETNEGO PRODUCENTA", " DOŁADOWANIA TELEFONÓW",
            " WYDRUK CENÓWEK Z KOLEKTORA", " KONTROLA STANÓW KOLEKTOREM", " ZESTAWIENIE KODÓW ZAKŁADOWYCH",
            " ZESTAWIENIE KODÓW DODATKOWYCH", " PRZYGOTOWANIE PROMOCJI CENOWYCH"};
        int i = 0;
        for (const char* t : teksty) m.pozycje.push_back(A(t, 0, "MENU_PRZYCHODY", 0, false, std::to_string(++i)));
        break;
    }
    case 2: {
        m.hnr = 20;
        m.htytul = mz(" ( 20 ) SZCZEGÓŁY SPRZEDAŻY  ");
        auto petla = [](std::string_view t, char prawo, int maska, bool wszystkie, int nr) {
            Pozycja p = A(t, prawo, "SKLEP_", maska, wszystkie, std::to_string(nr));
            p.rodzaj = Rodzaj::PetlaSklepow;
            return p;
        };
        auto punkty = [](std::string_view t, char prawo, std::string_view akcja) {
            Pozycja p = A(t, prawo, akcja);
            p.rodzaj = Rodzaj::Punkty;
            return p;
        };
        auto odczyt = [](std::string_view t, std::string_view akcja, std::string_view arg) {
            Pozycja p = A(t, 'L', akcja, 0, false, arg);
            p.rodzaj = Rodzaj::OdczytSklepow;
            return p;
        };
        m.pozycje = {
            petla(" SZCZEGÓŁY SPRZEDAŻY", 'G', 3, true, 1),
            odczyt(" ODCZYT SPRZEDAŻY ZE SKLEPÓW", "ODCZYT_SKLEPOW", ""),
            petla(" PRZEGLĄD PARAGONÓW", 'G', 3, false, 3),
            petla(" DOPISANIE PARAGONU", 'I', 2, false, 4),
            petla(" TOWAR NA PARAGONIE", 'G', 3, false, 5),
            petla(" WYSPRZEDAŻ DO \"ZERA\"", 'G', 3, false, 6),
            petla(" SPRZEDAŻ NA \"KARTY KLIENTA\"", 'G', 3, false, 7),
            A(" BRAKUJĄCE PARAGONY", 'J', "SPRAWDZ_BRAKI"),
            A(" ZWROTY REKLAMACJE", 'D', "PRZEG_ZWROTOW"),
            petla(" FAKTURY VAT / REKLAMACJE", 'D', 2, false, 10),
            petla(" DZIENNY WYDR. ZESTAWIENIA SPRZEDAŻY", 'I', 2, true, 11),
            A(" ZGODNOŚĆ PARAGONÓW Z ROZCHODAMI", 'J', "ZGODNE_ROZCHODY"),
            A(" SPRZEDAŻ DO OKREŚLONEJ GODZINY", 'G', "DO_GODZINY"),
            odczyt(" STAŁY ODCZYT SPRZEDAŻY", "LACZNIE_ZIREZU", "T"),
            A(" ZAKUPY NA KARTY PRZEZ PRACOWNIKÓW", 'G', "KTO_CO_NA_KARTY", 0, false, "P"),
            A(" ZAKUPY NA KARTY CZŁONKÓW", 'G', "KTO_CO_NA_KARTY", 0, false, "C"),
            punkty(" ZGROMADZONE PUNKTY KLIENTÓW", 'G', "JAKIE_PUNKTY"),
            punkty(" ZGROMADZONE PUNKTY NA SKLEPACH", 'G', "PUNKTY_S"),
            punkty(" KONTROLA ZGODNOŚCI PUNKTÓW", 'J', "POLICZ_PUNKTY"),
            A(" WERYFIKACJA Z SYSTEMEM \"KARTA\"", 'J', "KARTY_WERYFIKUJ"),
            A(" WERYFIKACJA PARAGONÓW", 'J', "WER_PARAGONY"),
            A(" SKRÓCONY ODCZYT SPRZEDAŻY", 'L', "SPRZED_STATYS", 0, false, "1"),
            A(" SKRÓCONY PODGLĄD SPRZEDAŻY", 'G', "SPRZED_STATYS", 0, false, "2"),
            A(" ZESTAWIENIE RAPORTÓW FISKALNYCH", 'G', "POKAZ_RAPORTY", 1),
            A(" PRZEGLĄD FAKTUR WG ODBIORCÓW", 'G', "PRZEGLAD", 1, false, "N"),
            A(" PRZEGLĄD FAKTUR W OKRESIE CZASU", 'G', "PRZEGLAD", 1, false, "C"),
            A(" STRUKTURA SPRZEDAŻY WG STAWEK VAT", 'G', "STRUKTURA_SPRZEDAZY", 1),
        };
        gotowe(m);
        // The employees' purchases read the personnel system, the members'
        // the card system: each item is offered only where its system is.
        m.dostepne[14] = jest_u_systemu(r.DO_KADR, "ETAT.CDX");
        m.dostepne[15] = jest_u_systemu(r.DO_KARTY, "RACH.CDX");
        break;
    }
    case 3: {
        m.hnr = 300;
        m.htytul = mz(" ( 300 ) INWENTARYZACJA  ");
        auto inw = [](std::string_view t, std::string_view akcja, std::string_view arg) {
            Pozycja p = A(t, 'E', akcja, 3, false, arg);
            p.rodzaj = Rodzaj::Inwentaryzacja;
            return p;
        };
        m.pozycje = {
            A(" SPOSÓB PRZEPROWADZ. INWENTARYZACJI", 'K', "SPOSOB_INWENTARYZACJI"),
            inw(" INWENTARYZACJA TOWARÓW", "BILANS", "0"),
            inw(" PROGRAMOWANIE INWENTARYZATORÓW", "BILANS", "1"),
            inw(" ODCZYT INWENT. Z SYSTEMU \"SPIS\"", "BILANS", "2"),
            inw(" WYDRUK STANÓW REMANENTOWYCH", "WYDR1", ""),
            inw(" ROZLICZENIE INWENTARYZACJI", "WYDR6", "1"),
            inw(" WYDRUK RÓŻNIC REMANENTOWYCH", "WYDR6", "2"),
            inw(" ANALIZA RÓŻNIC REMANENTOWYCH", "ROZNICE_REMANENTOWE", ""),
            inw(" ROZLICZENIE UBYTKÓW", "UBYTKI", ""),
            A(" DATY PRZEPROWADZONYCH REMANENTÓW", 'G', "DATY_INWENTARYZACJI"),
        };
        gotowe(m);
        // Item 4 imports from SPIS or, with collectors, reads their sheets
        // over the line link (BILANS mode 2 does either).
        m.dostepne[3] = jest("SPIS.QZT") || jest("PELDAR.QZT");
        break;
    }
    case 5: {
        m.hnr = 500;
        m.htytul = mz(" ( 500 ) KOMUNIKACJA Z KASAMI FISKALNYMI  ");
        m.pozycje = {
            A(" WERYFIKACJA TOWARÓW ", 0, "WERYFIKACJA", 0, false, "1"),
            A(" WPROWADZENIE NOWYCH TOWARÓW ", 0, "WERYFIKACJA", 0, false, "2"),
            A(" NOWE CENY W KASACH W CIĄGU DNIA ", 0, "WERYFIKACJA", 0, false, "3"),
            A(" KOREKTA JEDNOSTEK MIARY ", 0, "JEDN_ELZAB"),
            A(" ZMIANA ILOŚCI DZWONKÓW ", 0, "USTAW_DZWONKI"),
            A(" ZMIANA HASŁA KONTROLNEGO ", 0, "USTAW_HASLO"),
            A(" ODCZYT LISTY TOWARÓW Z KASY", 0, "ODCZYT_TOW"),
            A(" ODCZYT POZYCJI SPRZEDAŻY", 0, "ODCZYT_HISTORII"),
            A(" PRZECENY KARTOTEKOWE", 0, "PRZECENA_1"),
            A(" PRZECENY CZĘŚCIOWE", 0, "PRZECENA_2"),
            A(" ZMIANA USTAWIEŃ KART RABATOWYCH", 0, "ZMIEN_KARTY"),
            A(" LIKWIDACJA KARTOTEK ZBĘDNYCH", 0, "KASUJ_W_KASACH"),
            A(" WERYFIKACJA KODÓW DODATKOWYCH", 0, "DODATKOWE_BARKODY"),
            A(" KOMUNIKACJA Z WAGAMI ELZAB", 0, "LADUJ_WAGI"),
            A(" KOMUNIKACJA Z WAGAMI ECOPRINT", 0, "TRANSMISJA_ECO_PRINT"),
            A(" KOMUNIKACJA Z WAGAMI DIBAL", 0, "DIBAL_SERIA_500"),
            A(" PODMIANA BAZY TOWAROWEJ SPRAWDZARKI", 0, "NAPRAW2_TOWARY"),
            A(" OPAKOWANIA W KASACH POSNET", 0, "OPAKOWANIA_POSNET"),
        };
        break;
    }
    case 6: {
        m.hnr = 60;
        m.htytul = mz(" ( 60 ) ZESTAWIENIA STATYSTYCZNE  ");
        m.pozycje = {
            A(" ZBIORCZE WG PLACÓWEK", 'F', "ZBIORCZA_SPRZEDAZ"),
            A(" WG GODZIN HANDLU", 'F', "STATYS_GODZINY", 3, true, "", "SP_W_GODZINACH"),
            A(" W DNIACH NA TLE GODZIN SPRZEDAŻY", 'F', "UKLAD_DNIAMI", 3),
            A(" ASORTYMENT SPRZEDAŻY", 'F', "ASORT_SP", 3, false, "A"),
            A(" W GRUPACH TOWARÓW, WG DOSTAWCÓW", 'F', "SPRZEDAZ_GRUPY", 3),
            A(" SPRZEDAŻ NA KARTY KLIENTA", 'F', "SP_KARTY_KLIENTA", 3),
            A(" SPRZEDAŻ Z UDZIELONYM RABATEM", 'F', "SP_RABATY", 3),
            A(" MARŻA NA SPRZEDAŻY", 'F', "SPRZEDAZ_MARZA", 3),
            A(" ILOŚĆ KLIENTÓW, KOSZYK", 'F', "KLIENTAMI"),
            A(" TOWARY \"BIERNE\" ( BEZ SPRZEDAŻY )", 'F', "BIERNE", 3),
            A(" ZAPASY BIEŻACE", 'F', "ZAPASY", 3),
            A(" ROTACJA TOWARÓW", 'F', "ROTACJA_TOWAROW", 3),
            A(" STANY \"ZEROWE\"", 'F', "S_ZEROWE", 3),
            A(" ROZCHODY W KOSZTY DZIAŁALNOŚCI", 'F', "ASORT_SP", 3, false, "K"),
            A(" PROMOCJE", 'F', "PROMOCJE", 3),
            A(" WG WARTOŚCI PARAGONÓW", 'F', "WG_PRZEDZIALOW", 3, true, "", "WART_PARAGONAMI"),
            A(" STAN ASORTYMENTOWY TOWARÓW", 'F', "STANY_ZAPASOW", 3),
            A(" WYDAJNOŚĆ PRACY", 'F', "WYDAJNOSC"),
            A(" EKSPORT ZAPASÓW DO DOSTAWCY", 'F', "PLIK_DLA_DOSTAWCY"),
            A(" ZBIORCZO DLA GRUP / DOSTAWCÓW", 'F', "ZBIORCZO"),
            A(" ZESTAWIENIE ZAKŁADANYCH KARTOTEK", 'F', "KIEDY_KARTOTEKI", 4),
            A(" SPRZEDAŻ RABATOWA W GRUPACH", 'F', "RABATY_W_GRUPACH", 3),
            A(" DOSTAWY TOWARÓW", 'F', "DOSTAWY_TOWAROW", 3),
        };
        if (jest("KOLBAN_X.EXE")) m.pozycje.push_back(A(" DANE DO ACNielsen", 'F', "KOLBAN_X"));
        break;
    }
    case 9: {
        m.hnr = 800;
        m.htytul = mz(" ( 800 ) PARAMETRY PRACY SYSTEMU  ");
        m.pozycje = {
            A(" POLSKIE ZNAKI", 'K', "ZMIEN_PO", 0, false, "801"),
            A(" TRYB PRACY DRUKARKI", 'K', "ZMIEN_TR", 0, false, "802"),
            R(" PODZIAŁ KODÓW ZAKŁADOWYCH", Rodzaj::Nic, 'K'),
            A(" DEKRETACJA ROZCHODÓW \"KOSZTOWYCH\"", 'K', "DEKRETY_KOSZTY"),
            A(" ZMIANA NUMERÓW FAKTUR I RACHUNKÓW", 'K', "NUMERY_DOK"),
            A(" DANE \"SPRZEDAWCY\"", 'K', "DANE_FIRMOWE", 2),
            A(" PARAMETRY KOMUNIKACJI Z KASAMI", 'K', "KONFIG_KAS", 0, false, "K"),
            A(" LOKALIZ. SYSTEMÓW WSPÓŁPRACUJĄCYCH", 'K', "LOKALIZUJ"),
            A(" SPOSÓB LICZENIA MARŻY", 'K', "JAKA_MARZA"),
            A(" SKRÓTY OKREŚLAJĄCE ZIREZU", 'K', "JAKIE_SKROTY"),
            A(" KONFIGURACJA KART RABATOWYCH", 'K', "KARTY_RABATOWE"),
            A(" OKRES PRZECHOWYWANIA PARAGONÓW", 'K', "CZAS_HISTORII"),
            A(" SPOSÓB PRZEPROWADZENIA INWENTAR.", 'K', "SPOSOB_INWENTARYZACJI"),
            A(" LOKALIZACJA KOPII NA DYSKU", 'K', "KOPIE_DANYCH"),
            A(" PRZEBIEG INDEKSOWANIA", 'K', "PROCES_I"),
            A(" DEFINICJA SYSTEMU LOJALNOŚCIOWEGO", 'K', "KONF_PUNKTY"),
            A(" OBSŁUGA PRODUCENTÓW          ", 'K', "CZY_PRODUCENT"),
            A(" SPOSÓB WYKONYWANIA ZMIAN CEN ", 'K', "CZY_BEZ_CEN"),
            A(" ZNACZENIE MIN. I MAX. NA KARTOTECE ", 'K', "JAK_ZAMAWIAC"),
            A(" PARAMETRY WYDRUKU CENÓWEK ", 'K', "USTAW_CENOWKI"),
            A(" DOSTĘPNE STACJE DYSKÓW", 'K', "DYSKI"),
            A(" DOŁADOWANIA TELEFONÓW W SKLEPACH", 'K', "JAK_DOLADOWANIA"),
            A(" DOSTĘP DO INTERNETU", 'K', "CZY_JEST_INTERNET"),
            A(" KONFIGURACJA ZAMÓWIEŃ", 'K', "KONF_ZAMOWIEN"),
            A(" DODATKOWE INFORMACJE NA FAKTURACH", 'K', "KONF_DODATKOWE_INFO"),
            A(" PRZYPISANIE SKLEPÓW DO OPERATORÓW", 'K', "ZIREZU_OPERATORA"),
            A(" USTAWIENIA KSEF", 'K', "EFAKTURY_USTAW_TOKEN"),
        };
        gotowe(m);
        m.dostepne[19] = r.XDOS_WIN == 2 || jest("WYDR_WIN.QL");
        break;
    }
    case 16: {
        m.hnr = 150;
        m.htytul = mz(" ( 150 ) AUTOMATYCZNE ROZLICZENIE DNIA  ");
        m.pozycje = {
            A(" ROZLICZENIE DNIA SPZREDAŻY", 'I', "KONIEC_DNIA"),
            A(" PARAMETRY ROZLICZENIA DNIA", 'I', "PAR_ROZLICZENIA"),
            A(" RAPORT Z ZAKOŃCZENIA DNIA", 'I', "WYSWIETL_RAPORT"),
        };
        break;
    }
    case 18: {
        m.hnr = 170;
        m.htytul = mz(" ( 170 ) FUNKCJE SERWISOWE  ");
        auto bledy = [](Pozycja p) {
            p.rodzaj = Rodzaj::BledyTransmisji;
            return p;
        };
        m.pozycje = {
            A(" SPRAWDZ. POPRAWNOŚCI KODÓW", 'P', "BLEDNE_KODY"),
            A(" ODTWORZENIE WOLNYCH KODÓW", 'P', "NAPRAW_KODY_ZWOLNIONE", 2),
            A(" POPRAWNOŚĆ PRZYPISANIA DO GRUP", 'P', "NAPRAW_GRUPY"),
            A(" POPRAWNOŚĆ ZBIORU \"KODY.DBF\"", 'P', "POPRAW_ZBIOR_KODY", 2),
            A(" POPRAWNOŚĆ MARŻY ZREALIZOWANEJ", 'P', "MARZA_ZREALIZOWANA", 1, true),
            A(" WERSJE PROGRAMÓW NA SKLEPACH", 'P', "WERSJE_NA_SKLEPIE"),
            A(" PODGLĄD RAPORTÓW KASOWYCH", 'P', "R_KASOWY", 2),
            bledy(A(" RAPORT BŁĘDÓW KOMUNIKACJI Z KASAMI", 'P', "BLEDY_TRANSMISJI", 3, true, "",
                    "LACZNIE_BLEDY_TRANSMISJI")),
            A(" HISTORIA KOPIOWANIA DANYCH", 'P', "P_KOPIE"),
            A(" ZAJĘTOŚĆ PAMIĘCI FISKALNEJ KAS", 'P', "INFO_O_KASACH", 1, true, "", "ZBIORCZE_INFO_O_KASACH"),
            A(" ZESTAWIENIE KARTOTEK DO LIKWIDACJI", 'P', "CZYSC_MA"),
            A(" ZAJĘTOŚĆ KODÓW NA SKLEPACH", 'P', "WOLNE_KODY"),
            A(" AKTUALIZACJA OPROGRAMOWANIA", 'P', "SPRAWDZ_WERSJE"),
            A(" ZMIANY HASEŁ OPERATORÓW", 'P', "POKAZ_ZMIANY_OPERATOROW"),
            A(" LIKWIDACJA SPRZEDAŻY NA KARTY KL.", 'P', "LIKWIDUJ_KARTY", 3),
            A(" KONTROLA POPRAWNOŚCI KARTOTEK", 'P', "POPRAWNOSC_KARTOTEK", 2),
        };
        break;
    }
    default:
        break;
    }
    gotowe(m);
    return m;
}

}  // namespace torva::zirezu
