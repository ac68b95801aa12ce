// The maker of the sibling systems' directories that TORVA reads: the
// personnel system (KADRY) and the customer-card system (KARTA), written by
// our own code with the tables and fields that TORVA uses and our own tags
// of the orders it names. Tests and the demo tree use it; a later reader of
// these systems adds what it needs here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torva::sim {

struct Pracownik {
    int nrewid = 0;               // register number (NREWID)
    std::string nazwisko, imiona;
    std::string komorka;          // organisational unit
    int wymiar = 8;               // working time in eighths (WYMIARZATR)
    std::string od = "20200101";  // employed from
    std::string do_ = "";         // employed until (blank: still employed)
};

// The personnel system's directory: SPISKADR.DBF (tag NREWID), ETAT.DBF with
// ETAT.CDX (tags KOM_AKT and ETATKOM), _KADRY.DBF and, when a password is
// given, its password file VESTRAN. scrambled through KODUJ.
void utworz_kadry(const std::filesystem::path& katalog, const std::vector<Pracownik>& ludzie,
                  const std::optional<std::string>& haslo = std::nullopt);

struct Czlonek {
    int nr_ident = 0;  // the card holder
    int nr_czlon = 0;  // member number (0: not a member)
    int nrewid = 0;    // the holder's employee number (0: none)
    std::string nazwisko, imiona;
    std::vector<int> karty;  // card numbers of the holder
};

// The card system's directory: _KARTA.DBF, ADRES (tags NR_CZLON, NR_IDENT),
// KARTY (NR_KARTY), PLAC, BRAKI and RACH (SYMBOL each), PLAC holding the
// shops' short codes given.
void utworz_system_kart(const std::filesystem::path& katalog, const std::vector<Czlonek>& osoby,
                        const std::vector<std::string>& placowki = {});

// The report system's directory (DO_RAPORTU): FINANSE (the fields of
// RAP_FIN, tag VEDUV + DATA + LITERA) and KASY (the fields of RAP_KAS, key
// DATA + VEDUV + KASA) with their .CDX, and the program Q.EXE as a marker.
void utworz_system_raportow(const std::filesystem::path& katalog);

}  // namespace torva::sim
