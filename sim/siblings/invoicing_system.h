// The maker of the sibling invoicing system's directory ("FAKTURY"): the
// tables TORVA reads and writes there, made by our own code with the fields
// it uses and our own tags of the orders it names. Tests and the demo tree
// use it.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torva::sim {

struct DostawcaFaktur {
    std::string konto;   // account, as "999 999 999"
    std::string nip;     // tax number as the system keeps it
    std::string nazwa, adres;
    // Banks and accounts of the six slots (BANK/RACHUNEK, BANK2/RACHUNEK2, ...).
    std::array<std::pair<std::string, std::string>, 6> banki{};
    std::optional<int> dni;  // negotiated payment days (STER1), none when empty
};

struct SystemFaktur {
    std::string sposob = "0";              // SPOSOB.DBF: the printing mode ("1": the register by receipt date)
    std::vector<std::string> operatorzy;   // OPERATOR.DBF: NAZWISKO of each
    std::vector<DostawcaFaktur> dostawcy;  // DOSTAWCA.DBF
    std::vector<std::string> placowki;     // PLACOWKI.DBF: NAZWA of each outlet
    std::optional<std::vector<std::string>> dalsze;  // DALSZE.DBF when given: the further registers
    bool pelny_nr = true;                  // FAKTURY.DBF carries PELNY_NR
};

// Makes the directory: FAKTURY.DBF with FAKTURY.CDX (tags FAKTURY: account +
// issue date + number; POZYCJA: register date + register + outlet + position,
// the register date being the receipt date in printing mode "1"), DOSTAWCA.DBF
// with DOSTAWCA.CDX (tags DOSTAWCA: account; NIP: the tax number), PLACOWKI,
// DALSZE when asked, SPOSOB, OPERATOR and an empty FAKTURY.EXE.
void utworz_system_faktur(const std::filesystem::path& katalog, const SystemFaktur& system);

}  // namespace torva::sim
