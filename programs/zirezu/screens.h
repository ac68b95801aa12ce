// The screens of the start-up and the main screen: the title screen, the
// main-screen background with the menu panel, the disk box and the date line.
#pragma once

#include "sys/clock.h"

#include <string>
#include <string_view>

namespace torva::zirezu {

// "yyyy.mm.dd"
std::string data_tekst(const sys::Date& d);

// Today's date at row 0 column 0 ("GR+/B").
void data_w_wierszu_0();

// The main-screen background: the product word and the bar under it.
void BAJER();

// The whole main screen: background, key legend, firm name, menu panel.
void EKRAN_GLOWNY();

// The title screen with the build date and the optional start password;
// ends the program (QUIT1) on Esc, F10 or a wrong password, and when the
// build is dated after today.
void TYTUL();

// The disk box: always with `zawsze` (F12 and Shift+F10 in the menus, then
// with the system date, the running clock and the time correction), else
// only when 2000 kB or less are free.
void I_MIEJSC(bool zawsze = false);
// The box itself for a capacity and free space in kB (tests give their own);
// `zegar`: with the date and the clock.
void pokaz_miejsce(unsigned long long pojemnosc_kb, unsigned long long wolne_kb, bool zegar = false);
// The time of day "hh:mm:ss" at (row, column) in `kolor`; the cursor stays.
void CZAS_EKRAN(int wiersz, int kolumna, std::string_view kolor);

}  // namespace torva::zirezu
