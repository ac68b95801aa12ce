/*
 * Builds the ZIREZU menus as plain data: a main menu and its submenus, each a Menu whose items are
 * made by the helpers A (items that call a routine of the dispatch table) and R (items whose
 * behaviour rests on their kind). podmenu chooses the items by the number of the main item that
 * opens the submenu. Some items are enabled only when a file is present or a setting names a
 * sibling system. gotowe fills the availability vector parallel to the items, and after that
 * single entries are switched off by index. kursor hands out one cursor shared by every caller.
 */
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


// Builds an item that calls the routine akcja: rodzaj stays Akcja and podmenu stays 0; prawo 0
// asks for no right letter, maska 0 for no shop chooser, and an empty akcja_wszystkie means the
// all-shops choice needs no separate routine. The lambdas in podmenu start from A and then
// overwrite rodzaj.
Pozycja A(std::string_view t, char prawo, std::string_view akcja, int maska = 0, bool wszystkie = false,
          std::string_view arg = "", std::string_view akcja_wszystkie = "") {
    Pozycja p;
    p.tekst = std::string(t);
    p.prawo = prawo;
    p.akcja = std::string(akcja);
    p.maska = maska;
    p.wszystkie = wszystkie;
    p.arg = std::string(arg);
    p.akcja_wszystkie = std::string(akcja_wszystkie);
    return p;
}

// Builds an item defined by its kind: akcja, arg and maska stay empty or zero, so what it does
// rests on rodzaj and, for Podmenu and LaczeKasy, on podmenu.
Pozycja R(std::string_view t, Rodzaj r, char prawo = 0, int podmenu = 0) {
    Pozycja p;
    p.tekst = std::string(t);
    p.rodzaj = r;
    p.prawo = prawo;
    p.podmenu = podmenu;
    return p;
}

// Plain names such as "SPIS.QZT" are passed on as relative paths.
bool jest(const std::filesystem::path& p) { return sys::file_exists(p); }

// A file in a sibling system's directory of the station's settings (a
// Windows path, through the installation's drives): false when the setting
// is empty, its drive is not mapped or the file is not there.
bool jest_u_systemu(const std::string& lokalizacja, const char* plik) {
    // Trimming first means a setting of only blanks counts as empty.
    std::string k = core::ALLTRIM(lokalizacja);
    if (k.empty()) return false;
    auto katalog = core::sciezka_dysku(k);
    // The && short-circuits, so katalog is dereferenced only when the drive resolved.
    return katalog && jest(*katalog / plik);
}

// Fills only when empty, so a later call keeps entries already switched off; a menu can therefore
// call it twice, as submenus 2, 3 and 9 do, without re-enabling them. It must run after the item
// list is final, and any index set after it must be below pozycje.size().
void gotowe(Menu& m) {
    if (m.dostepne.empty()) m.dostepne.assign(m.pozycje.size(), true);
}

}  // namespace

// A function-local static: created on first call, one instance for the whole program, and the
// returned reference stays valid, so the menus' positions survive between passes of the loops.
KursorMenu& kursor() {
    static KursorMenu k;
    return k;
}

Menu menu_glowne() {
    Menu m;
    m.numer = 0;
    m.hnr = 1;
    // Text with Polish letters goes through _mz so that it is stored in Mazovia, as tekst
    // requires; plain ASCII text is the same in Mazovia and is left unconverted.
    m.htytul = std::string(" (1)  M E N U   G Ł Ó W N E  "_mz);
    // The podmenu number of each submenu item equals its 1-based position here: SZCZEGÓŁY is 2nd
    // and opens 2, PARAMETRY is 9th and opens 9, AUTOMATYCZNE is 16th and opens 16. Moving an item
    // means renumbering its podmenu and the matching case of podmenu().
    m.pozycje = {
        R(" PRZYCHODY, ROZCHODY, CENY, STANY", Rodzaj::Podmenu, 0, 1),
        R(" SZCZEGÓŁY SPRZEDAŻY / PARAGONY FISK."_mz, Rodzaj::Podmenu, 0, 2),
        R(" INWENTARYZACJA TOWARÓW"_mz, Rodzaj::Podmenu, 0, 3),
        A(" OCZEKUJĄ NA TRANSMISJĘ"_mz, 'L', "STATYS_ZMIAN"),
        R(" KOMUNIKACJA Z KASAMI", Rodzaj::LaczeKasy, 'L', 5),
        R(" ZESTAWIENIA STATYSTYCZNE", Rodzaj::Podmenu, 0, 6),
        A(" UZUPEŁNIANIE BAZY TOWARÓW"_mz, 'O', "DOLACZ_TOWARY"),
        R(" KTO DOSTARCZA OKREŚLONY TOWAR"_mz, Rodzaj::Dostawca, 'G'),
        R(" PARAMETRY PRACY SYSTEMU", Rodzaj::Podmenu, 0, 9),
        A(" INDEKSOWANIE BAZ DANYCH", 0, "INDE_S", 0, false, "TT"),
        R(" ODTWARZANIE DANYCH Z KOPII ZAPAS.", Rodzaj::Odtworzenie, 'N'),
        A(" NOTATNIK ŚWIĄTECZNY"_mz, 'C', "INFO", 3),
        A(" ZESTAWIENIE PRZERWAŃ PRACY SYSTEMU"_mz, 'G', "WYLECIAL"),
        R(" KOMUNIKACJA ZE SKLEPAMI SKOMPUTERYZ.", Rodzaj::Skomputeryzowane, 'L'),
        A(" CZAS PRACY PLACÓWEK HANDLOWYCH"_mz, 'C', "KONFIG_KAS", 0, false, "G"),
        R(" AUTOMATYCZNE ROZLICZENIE DNIA", Rodzaj::Podmenu, 0, 16),
        A(" KOPIOWANIE DO SYSTEMU \"TORVA-INFO\"", 'M', "TORVA_INFO"),
        R(" FUNKCJE SERWISOWE", Rodzaj::Podmenu, 0, 18),
        A(" UZUPEŁNIANIE BAZY POMOCNICZEJ"_mz, 'O', "BAZA_POMOCNICZA"),
        A(" BŁĘDY W DOSTAWACH DYSKIETKOWYCH"_mz, 'G', "BLEDY_DYSKIETKI"),
        A(" WYDRUK REJESTRÓW SPRZEDAŻY"_mz, 'H', "REJESTRY_SPRZEDAZY", 1, false, "S"),
        A(" WYDRUK REJESTRÓW ZAKUPÓW"_mz, 'H', "REJESTRY_SPRZEDAZY", 1, false, "Z"),
        A(" KOPIOWANIE DO SYSTEMU \"FAKTURY\"", 'M', "DO_FAKTUR", 1),
        A(" PRZYDZIAŁ UPRAWNIEŃ W SYSTEMIE"_mz, 0, "KTO_UPRAWNIONY"),
        R(" KONIEC PRACY", Rodzaj::Koniec),
    };
    // No main item is switched off here; every entry of dostepne is true.
    gotowe(m);
    return m;
}

// numer is the main item number; a number with no case gives a menu with no items, help number 1
// and no title, and its dostepne stays empty.
Menu podmenu(int numer) {
    Menu m;
    m.numer = numer;
    // Read once for the settings-dependent gates of submenus 2 and 9.
    const core::RunState& r = rs();
    switch (numer) {
    case 1: {
        // hnr is the help number, not the submenu number: submenu 1 shows help 100, submenu 9 help
        // 800.
        m.hnr = 100;
        m.htytul = std::string(" ( 100 ) REJESTRACJA PRZYCHODÓW TOWARÓW  "_mz);
        const std::string_view teksty[] = {
            " PRZYCHODY Z NOŚNIKA"_mz, " PRZYCHODY REJESTRACJA RĘCZNA"_mz, " ROZCHODY TOWARÓW"_mz,
            " STOSOWANE CENY TOWARÓW"_mz, " PRZEGLĄD KARTOTEK TOWARÓW W SKLEPIE"_mz, " PRZEGLĄD KARTOTEK BAZY WSPÓLNEJ"_mz,
            " PRZEGLĄD RAPORTU"_mz, " WYDRUK RAPORTU", " ZMIANY STANU ZAPASÓW"_mz, " ROTACJA",
            " SPRZEDAŻ I ZAPASY BIEŻĄCE"_mz, " OPERACJE W OKREŚLONYM CZASIE"_mz, " OPERACJE Z KONTRAHENTAMI",
            " GRUPY STATYSTYCZNE TOWARÓW"_mz, " WERYFIKACJA STANÓW KARTOTEKOWYCH"_mz, " KOREKTA OZNACZEŃ DOSTAWCÓW"_mz,
            " UZUPEŁNIANIE - KOREKTA PKWiU/CN"_mz, " SPRAWDZENIE TERMINÓW WAŻNOŚCI"_mz,
            " FINANSOWE SKUTKI PRZECEN TOWARÓW"_mz, " SKUTKI ZMIAN CEN TOWARÓW"_mz, " SKUTKI PRZECEN AUTOMATYCZNYCH",
            " WYDRUK DOWODÓW ZMIAN CEN"_mz, " CENY ZAKUPU NETTO", " OPAKOWANIA - KAUCJE I SKUP",
            " KONTROLA ILOŚCI DOSTARCZONYCH TOWARÓW"_mz, " ZAMAWIANIE TOWARÓW"_mz, " KONTROLA POPRAWNOŚCI DOWODÓW"_mz,
            " WERYFIKACJA STANÓW KARTOTEKOWYCH"_mz, " DOSTAWY KONKRETNEGO PRODUCENTA", " DOŁADOWANIA TELEFONÓW"_mz,
            " WYDRUK CENÓWEK Z KOLEKTORA"_mz, " KONTROLA STANÓW KOLEKTOREM"_mz, " ZESTAWIENIE KODÓW ZAKŁADOWYCH"_mz,
            " ZESTAWIENIE KODÓW DODATKOWYCH"_mz, " PRZYGOTOWANIE PROMOCJI CENOWYCH"};
        int i = 0;
        // The argument is the item's 1-based position as text: ++i on 0 gives "1" for the first
        // item and "35" for the last. MENU_PRZYCHODY tells items apart only by this number, so the
        // two WERYFIKACJA STANÓW KARTOTEKOWYCH entries receive "15" and "28". Inserting a text
        // shifts the number of every item after it.
        for (std::string_view t : teksty) m.pozycje.push_back(A(t, 0, "MENU_PRZYCHODY", 0, false, std::to_string(++i)));
        break;
    }
    case 2: {
        m.hnr = 20;
        m.htytul = std::string(" ( 20 ) SZCZEGÓŁY SPRZEDAŻY  "_mz);
        // Each shop-loop item calls SKLEP_ with a number that matches its own position in the
        // list: PRZEGLĄD PARAGONÓW is 3rd and gets "3", FAKTURY VAT is 10th and gets "10". The
        // skipped numbers (2, 8, 9 and others) are positions held by other kinds of item.
        auto petla = [](std::string_view t, char prawo, int maska, bool wszystkie, int nr) {
            Pozycja p = A(t, prawo, "SKLEP_", maska, wszystkie, std::to_string(nr));
            p.rodzaj = Rodzaj::PetlaSklepow;
            return p;
        };
        // Points items keep maska 0, so they offer no shop chooser; only their kind differs from a
        // plain A item.
        auto punkty = [](std::string_view t, char prawo, std::string_view akcja) {
            Pozycja p = A(t, prawo, akcja);
            p.rodzaj = Rodzaj::Punkty;
            return p;
        };
        // Reading items all carry the right letter 'L' and no shop mask; their routine and
        // argument differ.
        auto odczyt = [](std::string_view t, std::string_view akcja, std::string_view arg) {
            Pozycja p = A(t, 'L', akcja, 0, false, arg);
            p.rodzaj = Rodzaj::OdczytSklepow;
            return p;
        };
        m.pozycje = {
            petla(" SZCZEGÓŁY SPRZEDAŻY"_mz, 'G', 3, true, 1),
            odczyt(" ODCZYT SPRZEDAŻY ZE SKLEPÓW"_mz, "ODCZYT_SKLEPOW", ""),
            petla(" PRZEGLĄD PARAGONÓW"_mz, 'G', 3, false, 3),
            petla(" DOPISANIE PARAGONU", 'I', 2, false, 4),
            petla(" TOWAR NA PARAGONIE", 'G', 3, false, 5),
            petla(" WYSPRZEDAŻ DO \"ZERA\""_mz, 'G', 3, false, 6),
            petla(" SPRZEDAŻ NA \"KARTY KLIENTA\""_mz, 'G', 3, false, 7),
            A(" BRAKUJĄCE PARAGONY"_mz, 'J', "SPRAWDZ_BRAKI"),
            A(" ZWROTY REKLAMACJE", 'D', "PRZEG_ZWROTOW"),
            petla(" FAKTURY VAT / REKLAMACJE", 'D', 2, false, 10),
            petla(" DZIENNY WYDR. ZESTAWIENIA SPRZEDAŻY"_mz, 'I', 2, true, 11),
            A(" ZGODNOŚĆ PARAGONÓW Z ROZCHODAMI"_mz, 'J', "ZGODNE_ROZCHODY"),
            A(" SPRZEDAŻ DO OKREŚLONEJ GODZINY"_mz, 'G', "DO_GODZINY"),
            odczyt(" STAŁY ODCZYT SPRZEDAŻY"_mz, "LACZNIE_ZIREZU", "T"),
            A(" ZAKUPY NA KARTY PRZEZ PRACOWNIKÓW"_mz, 'G', "KTO_CO_NA_KARTY", 0, false, "P"),
            A(" ZAKUPY NA KARTY CZŁONKÓW"_mz, 'G', "KTO_CO_NA_KARTY", 0, false, "C"),
            punkty(" ZGROMADZONE PUNKTY KLIENTÓW"_mz, 'G', "JAKIE_PUNKTY"),
            punkty(" ZGROMADZONE PUNKTY NA SKLEPACH", 'G', "PUNKTY_S"),
            punkty(" KONTROLA ZGODNOŚCI PUNKTÓW"_mz, 'J', "POLICZ_PUNKTY"),
            A(" WERYFIKACJA Z SYSTEMEM \"KARTA\"", 'J', "KARTY_WERYFIKUJ"),
            A(" WERYFIKACJA PARAGONÓW"_mz, 'J', "WER_PARAGONY"),
            A(" SKRÓCONY ODCZYT SPRZEDAŻY"_mz, 'L', "SPRZED_STATYS", 0, false, "1"),
            A(" SKRÓCONY PODGLĄD SPRZEDAŻY"_mz, 'G', "SPRZED_STATYS", 0, false, "2"),
            A(" ZESTAWIENIE RAPORTÓW FISKALNYCH"_mz, 'G', "POKAZ_RAPORTY", 1),
            A(" PRZEGLĄD FAKTUR WG ODBIORCÓW"_mz, 'G', "PRZEGLAD", 1, false, "N"),
            A(" PRZEGLĄD FAKTUR W OKRESIE CZASU"_mz, 'G', "PRZEGLAD", 1, false, "C"),
            A(" STRUKTURA SPRZEDAŻY WG STAWEK VAT"_mz, 'G', "STRUKTURA_SPRZEDAZY", 1),
        };
        // gotowe has to run before the indexing below, which would otherwise touch an empty
        // vector. dostepne counts from zero: indices 14 and 15 are the 15th and 16th items, the
        // "P" and "C" variants of KTO_CO_NA_KARTY.
        gotowe(m);
        // The employees' purchases read the personnel system, the members'
        // the card system: each item is offered only where its system is.
        m.dostepne[14] = jest_u_systemu(r.DO_KADR, "ETAT.CDX");
        m.dostepne[15] = jest_u_systemu(r.DO_KARTY, "RACH.CDX");
        break;
    }
    case 3: {
        m.hnr = 300;
        m.htytul = std::string(" ( 300 ) INWENTARYZACJA  ");
        // Every inventory item shares the right letter 'E' and mask 3; the argument picks the mode
        // of the shared routine, for example BILANS with "0", "1" or "2", or WYDR6 with "1" or
        // "2".
        auto inw = [](std::string_view t, std::string_view akcja, std::string_view arg) {
            Pozycja p = A(t, 'E', akcja, 3, false, arg);
            p.rodzaj = Rodzaj::Inwentaryzacja;
            return p;
        };
        m.pozycje = {
            A(" SPOSÓB PRZEPROWADZ. INWENTARYZACJI"_mz, 'K', "SPOSOB_INWENTARYZACJI"),
            inw(" INWENTARYZACJA TOWARÓW"_mz, "BILANS", "0"),
            inw(" PROGRAMOWANIE INWENTARYZATORÓW"_mz, "BILANS", "1"),
            inw(" ODCZYT INWENT. Z SYSTEMU \"SPIS\"", "BILANS", "2"),
            inw(" WYDRUK STANÓW REMANENTOWYCH"_mz, "WYDR1", ""),
            inw(" ROZLICZENIE INWENTARYZACJI", "WYDR6", "1"),
            inw(" WYDRUK RÓŻNIC REMANENTOWYCH"_mz, "WYDR6", "2"),
            inw(" ANALIZA RÓŻNIC REMANENTOWYCH"_mz, "ROZNICE_REMANENTOWE", ""),
            inw(" ROZLICZENIE UBYTKÓW"_mz, "UBYTKI", ""),
            A(" DATY PRZEPROWADZONYCH REMANENTÓW"_mz, 'G', "DATY_INWENTARYZACJI"),
        };
        gotowe(m);
        // Item 4 imports from SPIS or, with collectors, reads their sheets
        // over the line link (BILANS mode 2 does either).
        m.dostepne[3] = jest("SPIS.QZT") || jest("PELDAR.QZT");
        break;
    }
    case 5: {
        m.hnr = 500;
        m.htytul = std::string(" ( 500 ) KOMUNIKACJA Z KASAMI FISKALNYMI  ");
        // Every item here has prawo 0 and maska 0, so none checks a right or asks for a shop
        // itself. The main item that opens this submenu has the kind LaczeKasy and carries the 'L'
        // right.
        m.pozycje = {
            A(" WERYFIKACJA TOWARÓW "_mz, 0, "WERYFIKACJA", 0, false, "1"),
            A(" WPROWADZENIE NOWYCH TOWARÓW "_mz, 0, "WERYFIKACJA", 0, false, "2"),
            A(" NOWE CENY W KASACH W CIĄGU DNIA "_mz, 0, "WERYFIKACJA", 0, false, "3"),
            A(" KOREKTA JEDNOSTEK MIARY ", 0, "JEDN_ELZAB"),
            A(" ZMIANA ILOŚCI DZWONKÓW "_mz, 0, "USTAW_DZWONKI"),
            A(" ZMIANA HASŁA KONTROLNEGO "_mz, 0, "USTAW_HASLO"),
            A(" ODCZYT LISTY TOWARÓW Z KASY"_mz, 0, "ODCZYT_TOW"),
            A(" ODCZYT POZYCJI SPRZEDAŻY"_mz, 0, "ODCZYT_HISTORII"),
            A(" PRZECENY KARTOTEKOWE", 0, "PRZECENA_1"),
            A(" PRZECENY CZĘŚCIOWE"_mz, 0, "PRZECENA_2"),
            A(" ZMIANA USTAWIEŃ KART RABATOWYCH"_mz, 0, "ZMIEN_KARTY"),
            A(" LIKWIDACJA KARTOTEK ZBĘDNYCH"_mz, 0, "KASUJ_W_KASACH"),
            A(" WERYFIKACJA KODÓW DODATKOWYCH"_mz, 0, "DODATKOWE_BARKODY"),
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
        m.htytul = std::string(" ( 60 ) ZESTAWIENIA STATYSTYCZNE  ");
        m.pozycje = {
            A(" ZBIORCZE WG PLACÓWEK"_mz, 'F', "ZBIORCZA_SPRZEDAZ"),
            A(" WG GODZIN HANDLU", 'F', "STATYS_GODZINY", 3, true, "", "SP_W_GODZINACH"),
            A(" W DNIACH NA TLE GODZIN SPRZEDAŻY"_mz, 'F', "UKLAD_DNIAMI", 3),
            A(" ASORTYMENT SPRZEDAŻY"_mz, 'F', "ASORT_SP", 3, false, "A"),
            A(" W GRUPACH TOWARÓW, WG DOSTAWCÓW"_mz, 'F', "SPRZEDAZ_GRUPY", 3),
            A(" SPRZEDAŻ NA KARTY KLIENTA"_mz, 'F', "SP_KARTY_KLIENTA", 3),
            A(" SPRZEDAŻ Z UDZIELONYM RABATEM"_mz, 'F', "SP_RABATY", 3),
            A(" MARŻA NA SPRZEDAŻY"_mz, 'F', "SPRZEDAZ_MARZA", 3),
            A(" ILOŚĆ KLIENTÓW, KOSZYK"_mz, 'F', "KLIENTAMI"),
            A(" TOWARY \"BIERNE\" ( BEZ SPRZEDAŻY )"_mz, 'F', "BIERNE", 3),
            A(" ZAPASY BIEŻACE"_mz, 'F', "ZAPASY", 3),
            A(" ROTACJA TOWARÓW"_mz, 'F', "ROTACJA_TOWAROW", 3),
            A(" STANY \"ZEROWE\"", 'F', "S_ZEROWE", 3),
            A(" ROZCHODY W KOSZTY DZIAŁALNOŚCI"_mz, 'F', "ASORT_SP", 3, false, "K"),
            A(" PROMOCJE", 'F', "PROMOCJE", 3),
            A(" WG WARTOŚCI PARAGONÓW"_mz, 'F', "WG_PRZEDZIALOW", 3, true, "", "WART_PARAGONAMI"),
            A(" STAN ASORTYMENTOWY TOWARÓW"_mz, 'F', "STANY_ZAPASOW", 3),
            A(" WYDAJNOŚĆ PRACY"_mz, 'F', "WYDAJNOSC"),
            A(" EKSPORT ZAPASÓW DO DOSTAWCY"_mz, 'F', "PLIK_DLA_DOSTAWCY"),
            A(" ZBIORCZO DLA GRUP / DOSTAWCÓW"_mz, 'F', "ZBIORCZO"),
            A(" ZESTAWIENIE ZAKŁADANYCH KARTOTEK"_mz, 'F', "KIEDY_KARTOTEKI", 4),
            A(" SPRZEDAŻ RABATOWA W GRUPACH"_mz, 'F', "RABATY_W_GRUPACH", 3),
            A(" DOSTAWY TOWARÓW"_mz, 'F', "DOSTAWY_TOWAROW", 3),
        };
        // This item is appended after the list, so it is the 24th item only when KOLBAN_X.EXE
        // exists. This case calls gotowe only at the end of podmenu, so dostepne is sized after
        // the optional item is added.
        if (jest("KOLBAN_X.EXE")) m.pozycje.push_back(A(" DANE DO ACNielsen", 'F', "KOLBAN_X"));
        break;
    }
    case 9: {
        m.hnr = 800;
        m.htytul = std::string(" ( 800 ) PARAMETRY PRACY SYSTEMU  ");
        m.pozycje = {
            A(" POLSKIE ZNAKI", 'K', "ZMIEN_PO", 0, false, "801"),
            A(" TRYB PRACY DRUKARKI", 'K', "ZMIEN_TR", 0, false, "802"),
            R(" PODZIAŁ KODÓW ZAKŁADOWYCH"_mz, Rodzaj::Nic, 'K'),
            A(" DEKRETACJA ROZCHODÓW \"KOSZTOWYCH\""_mz, 'K', "DEKRETY_KOSZTY"),
            A(" ZMIANA NUMERÓW FAKTUR I RACHUNKÓW"_mz, 'K', "NUMERY_DOK"),
            A(" DANE \"SPRZEDAWCY\"", 'K', "DANE_FIRMOWE", 2),
            A(" PARAMETRY KOMUNIKACJI Z KASAMI", 'K', "KONFIG_KAS", 0, false, "K"),
            A(" LOKALIZ. SYSTEMÓW WSPÓŁPRACUJĄCYCH"_mz, 'K', "LOKALIZUJ"),
            A(" SPOSÓB LICZENIA MARŻY"_mz, 'K', "JAKA_MARZA"),
            A(" SKRÓTY OKREŚLAJĄCE ZIREZU"_mz, 'K', "JAKIE_SKROTY"),
            A(" KONFIGURACJA KART RABATOWYCH", 'K', "KARTY_RABATOWE"),
            A(" OKRES PRZECHOWYWANIA PARAGONÓW"_mz, 'K', "CZAS_HISTORII"),
            A(" SPOSÓB PRZEPROWADZENIA INWENTAR."_mz, 'K', "SPOSOB_INWENTARYZACJI"),
            A(" LOKALIZACJA KOPII NA DYSKU", 'K', "KOPIE_DANYCH"),
            A(" PRZEBIEG INDEKSOWANIA", 'K', "PROCES_I"),
            A(" DEFINICJA SYSTEMU LOJALNOŚCIOWEGO"_mz, 'K', "KONF_PUNKTY"),
            A(" OBSŁUGA PRODUCENTÓW          "_mz, 'K', "CZY_PRODUCENT"),
            A(" SPOSÓB WYKONYWANIA ZMIAN CEN "_mz, 'K', "CZY_BEZ_CEN"),
            A(" ZNACZENIE MIN. I MAX. NA KARTOTECE ", 'K', "JAK_ZAMAWIAC"),
            A(" PARAMETRY WYDRUKU CENÓWEK "_mz, 'K', "USTAW_CENOWKI"),
            A(" DOSTĘPNE STACJE DYSKÓW"_mz, 'K', "DYSKI"),
            A(" DOŁADOWANIA TELEFONÓW W SKLEPACH"_mz, 'K', "JAK_DOLADOWANIA"),
            A(" DOSTĘP DO INTERNETU"_mz, 'K', "CZY_JEST_INTERNET"),
            A(" KONFIGURACJA ZAMÓWIEŃ"_mz, 'K', "KONF_ZAMOWIEN"),
            A(" DODATKOWE INFORMACJE NA FAKTURACH", 'K', "KONF_DODATKOWE_INFO"),
            A(" PRZYPISANIE SKLEPÓW DO OPERATORÓW"_mz, 'K', "ZIREZU_OPERATORA"),
            A(" USTAWIENIA KSEF", 'K', "EFAKTURY_USTAW_TOKEN"),
        };
        gotowe(m);
        // Index 19 is the 20th item, PARAMETRY WYDRUKU CENÓWEK. It is enabled when XDOS_WIN equals
        // 2 or when WYDR_WIN.QL is present.
        m.dostepne[19] = r.XDOS_WIN == 2 || jest("WYDR_WIN.QL");
        break;
    }
    case 16: {
        m.hnr = 150;
        m.htytul = std::string(" ( 150 ) AUTOMATYCZNE ROZLICZENIE DNIA  ");
        m.pozycje = {
            A(" ROZLICZENIE DNIA SPRZEDAŻY"_mz, 'I', "KONIEC_DNIA"),
            A(" PARAMETRY ROZLICZENIA DNIA", 'I', "PAR_ROZLICZENIA"),
            A(" RAPORT Z ZAKOŃCZENIA DNIA"_mz, 'I', "WYSWIETL_RAPORT"),
        };
        break;
    }
    case 18: {
        m.hnr = 170;
        m.htytul = std::string(" ( 170 ) FUNKCJE SERWISOWE  ");
        // Takes a finished A item by value and changes only its kind. The item keeps its mask 3,
        // its all-shops option and LACZNIE_BLEDY_TRANSMISJI as the routine for all shops.
        auto bledy = [](Pozycja p) {
            p.rodzaj = Rodzaj::BledyTransmisji;
            return p;
        };
        m.pozycje = {
            A(" SPRAWDZ. POPRAWNOŚCI KODÓW"_mz, 'P', "BLEDNE_KODY"),
            A(" ODTWORZENIE WOLNYCH KODÓW"_mz, 'P', "NAPRAW_KODY_ZWOLNIONE", 2),
            A(" POPRAWNOŚĆ PRZYPISANIA DO GRUP"_mz, 'P', "NAPRAW_GRUPY"),
            A(" POPRAWNOŚĆ ZBIORU \"KODY.DBF\""_mz, 'P', "POPRAW_ZBIOR_KODY", 2),
            A(" POPRAWNOŚĆ MARŻY ZREALIZOWANEJ"_mz, 'P', "MARZA_ZREALIZOWANA", 1, true),
            A(" WERSJE PROGRAMÓW NA SKLEPACH"_mz, 'P', "WERSJE_NA_SKLEPIE"),
            A(" PODGLĄD RAPORTÓW KASOWYCH"_mz, 'P', "R_KASOWY", 2),
            bledy(A(" RAPORT BŁĘDÓW KOMUNIKACJI Z KASAMI"_mz, 'P', "BLEDY_TRANSMISJI", 3, true, "",
                    "LACZNIE_BLEDY_TRANSMISJI")),
            A(" HISTORIA KOPIOWANIA DANYCH", 'P', "P_KOPIE"),
            A(" ZAJĘTOŚĆ PAMIĘCI FISKALNEJ KAS"_mz, 'P', "INFO_O_KASACH", 1, true, "", "ZBIORCZE_INFO_O_KASACH"),
            A(" ZESTAWIENIE KARTOTEK DO LIKWIDACJI", 'P', "CZYSC_MA"),
            A(" ZAJĘTOŚĆ KODÓW NA SKLEPACH"_mz, 'P', "WOLNE_KODY"),
            A(" AKTUALIZACJA OPROGRAMOWANIA", 'P', "SPRAWDZ_WERSJE"),
            A(" ZMIANY HASEŁ OPERATORÓW"_mz, 'P', "POKAZ_ZMIANY_OPERATOROW"),
            A(" LIKWIDACJA SPRZEDAŻY NA KARTY KL."_mz, 'P', "LIKWIDUJ_KARTY", 3),
            A(" KONTROLA POPRAWNOŚCI KARTOTEK"_mz, 'P', "POPRAWNOSC_KARTOTEK", 2),
        };
        break;
    }
    default:
        break;
    }
    // This call covers the cases that did not call gotowe (1, 5, 6, 16, 18), enabling all their
    // items. For 2, 3 and 9 it does nothing, so the entries they switched off stay off.
    gotowe(m);
    return m;
}

}  // namespace torva::zirezu
