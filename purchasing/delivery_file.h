// The delivery file DOWODY.TXT as the import reads it, and the supplier
// document tables under DOWODY\ that take its lines: one table per
// supplier's exchange code and document date.
#pragma once

#include "core/decimal.h"
#include "xbase/dbf_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::purchasing {

// The fields of a line of the file (counted from 0), the last ":" supplied
// when it is missing.
std::vector<std::string> pola_wiersza(std::string_view wiersz);

// One position as the reader takes it.
struct PozycjaDowodu {
    std::string nadawca;      // 0, trimmed
    std::string data;         // 1 as given
    std::string kod_pliku;    // 2 trimmed and cut to 13, as the file gave it
    std::string kod;          // the same when the barcode check accepts it, else ""
    std::string pkwiu;        // 3 (or 16) when its third character is "."
    std::string nazwa;        // 4 in the station's code page, upper case, 30 characters
    std::string rodzaj;       // 5 first character
    core::Decimal cena_z;     // 6
    core::Decimal cena_d;     // 7
    core::Decimal ilosc;      // 9
    std::string vat;          // 10 leading blanks removed, 2 characters
    std::string dowod;        // 11 first 10 characters, one trailing "/" or "\" removed
    std::string pelny_nr;     // 11 whole, 30 characters
    std::string kierunek;     // 12
    std::string rodzaj_dowodu;// 13
    std::string odbiorca;     // 14 upper case
    bool liczby_dobre = true; // every number is a whole number field and fits its field of the table
    bool ujemne = false;      // a negative price or quantity
    bool data_dobra = true;   // the date is eight digits of a real date
    bool pelny = true;        // the line holds every field up to the recipient's
};

// Reads a line. `strona` is the sender's code page of the file's first line
// (field 15: "" none, "1".."4").
PozycjaDowodu czytaj_pozycje(std::string_view wiersz, std::string_view strona);

// A number as the file writes it: blanks around, a sign, digits, a point or
// a comma and decimals ("3,50" is 3.5). Nothing when the field holds anything
// else ("12.5zł", "1e3") or no digit at all.
std::optional<core::Decimal> liczba_pliku(std::string_view tekst);

// Is the text eight digits of a real date that a document table can be named by?
bool data_dowodu_dobra(std::string_view data);

// --- supplier document tables ---------------------------------------------------

// The table's eight-character name: the exchange code (5, each blank the
// byte 0xA0), then a character each for year (year - 1957), month and day
// (1..10 as "0".."9", 11 on as "A" on). Nothing for a date that is not
// eight digits of a real date, or for a code or a year that would put a
// slash, a backslash or a control character into the name.
std::optional<std::string> nazwa_tabeli_dowodow(std::string_view skrot, std::string_view data);
// The date ("yyyymmdd") a table's name stands for; nothing for a name that is not one.
std::optional<std::string> data_tabeli_dowodow(std::string_view nazwa);

// The layout of a supplier document table.
const std::vector<xbase::FieldSpec>& struktura_dowodow_dostawcy();

// Does the table lack a field of the layout (or is NAZWA narrower)?
bool tabela_dowodow_stara(const std::vector<xbase::FieldSpec>& struktura);

// Brings an existing table (its path, ".DBF" or no extension) up to the
// layout, through the one rebuild helper with the table held exclusively.
// `tylko_z_odbiorca`: records without a recipient are left out. True when
// the table has the layout now; false, after a message, when another
// station holds it (it is left as it is) or the rebuild failed.
bool dostosuj_tabele_dowodow(const std::filesystem::path& plik, bool tylko_z_odbiorca = false);

}  // namespace torva::purchasing
