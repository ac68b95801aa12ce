// The main menu, its submenus and the main loop of ZIREZU.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::zirezu {

// What an item does besides calling its routine.
enum class Rodzaj {
    Akcja,            // right letter, shop where asked, then the routine
    Podmenu,          // opens the submenu `podmenu`
    Koniec,           // the end-of-work dialogue
    LaczeKasy,        // main item 5: the shop's register link, then submenu 5
    Skomputeryzowane, // main item 14: the computerised shops' exchange
    Odtworzenie,      // main item 11: restore from a backup copy
    Dostawca,         // main item 8: the small supplier menu
    PetlaSklepow,     // the per-shop loop of submenu 2
    OdczytSklepow,    // submenu 2 items 2 and 14: only without a background register job
    Punkty,           // submenu 2 items 17-19: only where the loyalty points are on
    BledyTransmisji,  // submenu 18 item 8: one shop after another until all or leave
    Inwentaryzacja,   // submenu 3 items 2-9
    Nic,              // no routine behind it: "not available in this version"
};

struct Pozycja {
    std::string tekst;          // Mazovia, beginning with a blank
    char prawo = 0;             // right letter checked first; 0 none
    int maska = 0;              // shop chooser mask; 0 no shop
    bool wszystkie = false;     // the chooser offers all shops
    std::string akcja;          // routine of the dispatch table
    std::string arg;            // its argument
    std::string akcja_wszystkie;  // routine for all shops (when it differs)
    Rodzaj rodzaj = Rodzaj::Akcja;
    int podmenu = 0;            // main item number of the submenu
};

struct Menu {
    int numer = 0;              // 0 the main menu, else the main item it belongs to
    int hnr = 1;                // help number
    std::string htytul;         // help title
    std::vector<Pozycja> pozycje;
    std::vector<bool> dostepne; // items that can be chosen
};

// The menus as they stand now (files present, the station's settings).
Menu menu_glowne();
Menu podmenu(int numer);

// Dispatches one item of a menu (the screen is saved and restored around it).
void wykonaj(const Menu& menu, int pozycja);

// A submenu's own loop, until the operator leaves it. Every pass closes all
// tables but the one open under `zachowany` (the shop's link record that
// main item 5 holds locked for the whole conversation).
void PODMENU(int numer, std::string_view zachowany = {});

// The menus' helpers: whether the dispatch table holds a routine, calling
// one ("not available" when it does not), and the shop chooser of an item
// (the chosen shop made current; 0 when the operator left, 100 for all).
bool jest_akcja(std::string_view nazwa);
void wywolaj(std::string_view nazwa, std::string_view arg);
int wybierz_sklep(int maska, bool wszystkie);

// CZYNNE_ZIREZU rebuilt: the shops of TAB_S with their communication configured.
void sklepy_z_lacznoscia();


// The main loop; returns only through the end of the program.
[[noreturn]] void PETLA_GLOWNA();

// The end-of-work dialogue: returns when the operator goes back to work (F2).
void KONIEC_PRACY();

// The menus' cursor (main menu item and window row, submenu item and row).
struct KursorMenu {
    int POZ = 1, OKNO = 0;
    int P_KURSOR_1 = 1, P_KURSOR_2 = 0;
};
KursorMenu& kursor();

}  // namespace torva::zirezu
