// What the stock analyses share: the tables they read (those already open
// used as they are, the others opened shared and closed at the end), the
// period line, framed lists and small menus, and the range question that
// the program hands in (it lives with the statistics).
#pragma once

#include "catalogue/data_range.h"
#include "sys/clock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::stock {

// Tables of one analysis. `otworz` gives the table open under `alias`, or
// opens `plik` (directory and name, no extension) shared under it; nothing
// when the file is missing or stays held. The tables it opened are closed
// when the object goes, and the selected area is put back.
class TabeleAnalizy {
public:
    TabeleAnalizy();
    ~TabeleAnalizy();
    TabeleAnalizy(const TabeleAnalizy&) = delete;
    TabeleAnalizy& operator=(const TabeleAnalizy&) = delete;
    xbase::Table* otworz(const std::string& plik, const std::string& alias, bool indeks = true);

private:
    int bylo_;
    std::vector<int> nasze_;
};

// The period line `tekst_od` date `tekst_do` date at row `wiersz`: both dates
// start as given; an empty end takes the start, an empty start or an end
// before the start asks again. False on Esc or F10.
bool okres(int wiersz, sys::Date& od, sys::Date& do_, const std::string& tekst_od = " OKRES OD ",
           const std::string& tekst_do = " DO ");

// An analysis over a period on the whole screen: the screen is saved,
// `tytul` centred on row 0, the period asked on row 3 (the texts as `okres`
// takes them) and `pokaz` run with it; the screen is put back afterwards,
// also when the operator leaves the period.
void analiza_okresu(const std::string& tytul, const std::function<void(const sys::Date&, const sys::Date&)>& pokaz,
                    const std::string& tekst_od = " OKRES OD ", const std::string& tekst_do = " DO ");

// The background of a period's list: rows 1 to 23 cleared, the period
// centred on row 1.
void tlo_okresu(const sys::Date& od, const sys::Date& do_);

// A framed list under its heading with a hint line. Enter and the keys of
// `klawisze` end it with the highlighted item and the key; Esc and F10 with
// item 0. A letter goes to the next row starting with it. `przy_ruchu` is
// told the highlighted item after every move.
struct WyborListy {
    int pozycja = 0;
    int klawisz = 0;
};
WyborListy lista(int gora, int lewa, int dol, int prawa, const std::string& naglowek,
                 const std::vector<std::string>& wiersze, const std::string& podpowiedz,
                 const std::vector<int>& klawisze = {}, int start = 1,
                 const std::function<void(int)>& przy_ruchu = {});

// A small framed menu with its title: the chosen item or 0 (Esc, F10).
int male_menu(int gora, int lewa, const std::string& tytul, const std::vector<std::string>& pozycje, int start = 1);

// The range question (groups or suppliers, one or all), installed by the
// program; nothing when the operator leaves it (or none is installed).
using PytanieZakresu = std::function<std::optional<catalogue::ZakresDanych>()>;
void ustaw_zakres_danych(PytanieZakresu pytanie);
std::optional<catalogue::ZakresDanych> zakres_danych();

// A date as the station shows it ("" for the empty date).
std::string data_pokaz(const sys::Date& d);
std::string data_pokaz(std::string_view yyyymmdd);

// True for the service codes 5000 to 5010, which the analyses leave out.
bool kod_uslugi(std::string_view kod);

}  // namespace torva::stock
