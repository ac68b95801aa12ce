// The archive helpers of the business code: packing files by masks into a ZIP
// archive and unpacking one into a folder, with a progress row on screen and
// a message box for every failure (the work is done by sys/zip.h).
//
// Unpacking goes through a scratch folder of the working directory named
// after the station ("<STACJA>.ROZ"), so that stations do not meet there;
// each file then reaches its target folder as a new file that takes the old
// one's name in one step (FRENAME_): a failure leaves the old file whole, and
// a target that another program holds is not replaced.
#pragma once

#include "sys/zip.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// The progress row shared by an archive job: `dlugosc` cells at (wiersz,
// kolumna), "." for what is still to do and `znak` for what is done, in
// `kolor`. No row when `dlugosc` is 0.
struct PostepArchiwum {
    int dlugosc = 0;
    int wiersz = 0;
    int kolumna = 0;
    std::string znak = "*";
    std::string kolor;
};

using KazdyPlik = std::function<void(const std::string& nazwa)>;

// The password of the archives exchanged with the shops: the setting
// TORVA_HASLO_ARCHIWUM, "Tulm58" when it is not set.
std::string haslo_archiwum();

// Packs the files that the masks find ("S_1\*.DBF": the folder part up to the
// last "\" is put in front of each name found; files mask by mask in listing
// order) into a new archive, under their names without folders. `kazdy` is
// called with each file's name before it is packed. 0 done; 3 the archive
// cannot be created ("BŁĄD TWORZENIA PLIKU KOMPRESJI"); 4 a file could not
// be packed ("BŁĄD KOMPRESJI"). A failure leaves an older archive of that
// name as it was.
int R_CMPFILE(const std::vector<std::string>& maski, std::string_view archiwum, const PostepArchiwum& postep = {},
              std::string_view haslo = {}, const KazdyPlik& kazdy = {});
// R_CMPFILE with the files given one by one, each under the member name
// given (which may name folders: "REMANENT/20240315.REM").
int spakuj_pliki(const std::vector<sys::zip::PackItem>& pliki, std::string_view archiwum,
                 const PostepArchiwum& postep = {}, std::string_view haslo = {}, const KazdyPlik& kazdy = {});

// Unpacks the archive into the scratch folder and puts the named files
// (empty: all; a first name holding "*" stands for every file that matches
// it) into the target folder (the working directory when empty). 0 done;
// 5 no archive ("BRAK PLIKU DO ROZPAKOWANIA !"); 2 not an archive that opens
// ("BŁĄD OTWARCIA PLIKU KOMPRESJI"); 4 a member refused or not unpacked, or a
// file that could not be put in place ("BŁĄD DEKOMPRESJI", with the file).
// The scratch folder is emptied afterwards.
int R_DCMPFILE(std::string_view archiwum, const std::vector<std::string>& nazwy = {}, std::string_view cel = {},
               const PostepArchiwum& postep = {}, std::string_view haslo = {}, const KazdyPlik& kazdy = {});

// Hands an unpacking job to a sibling unpacker. The command text is the
// program's name, " 2 ", the archive's name in quotes, "," and the rest of
// the unpacking arguments ("SORVIK_B.EXE 2 'TORVA\ZIREZU.QL',{'A.TXT'},
// 'TORVA',22,3,1,'.','n/w*','<password>'"). An archive that begins with a
// ZIP local header goes to the unpacker of the setting TORVA_SORVIK_B, any
// other to that of TORVA_SORVIK_A (defaults SORVIK_B.EXE and SORVIK_A.EXE,
// found on PATH); it gets the arguments "2" and the rest of the text, and is
// waited for. A text that does not parse, a missing, unreadable or too short
// archive give "BŁĄD ROZPAKOWANIA !" with the reason and start nothing.
// True when the unpacker ran and ended with status 0; otherwise the message
// names the program, its status and the last line it wrote.
bool ROZPAKUJ(std::string_view polecenie);

// ROZPAKUJ without its message: the reason of a failure comes back (the
// program, its status and the last line it wrote, which names the member it
// refused) for a caller that shows it once and logs it.
struct WynikRozpakowania {
    bool ok = false;
    std::vector<std::string> powod;
};
WynikRozpakowania rozpakuj_programem(std::string_view polecenie);
// The message of ROZPAKUJ's failure: "BŁĄD ROZPAKOWANIA !" and the reason.
void pokaz_blad_rozpakowania(const std::vector<std::string>& powod);
// A reason as lines of a message and of a log: the last line of the text,
// folded at blanks into lines of at most 70 characters (a longer word is
// cut), at most three (the member's name and what was wrong with it stand at
// its start).
std::vector<std::string> powod_w_liniach(std::string_view tekst);

// What the archive library of other systems offered besides: no list, and
// the text unchanged.
std::vector<std::string> R_CMPLIST();
std::string R_CMPSTR(std::string_view tekst);
std::string R_DCMPSTR(std::string_view tekst);

}  // namespace torva::core
