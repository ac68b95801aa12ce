// The per-station driver file <station>.MOD of a shop: one CRLF line per
// present device slot (1-5 registers, 6-7 scales, 8-9 price checkers) in
// one of three forms (modem, LAN, serial), which the session copies to
// KONFIG.TXT for the register tools. This is the one writer of the file.
//
// The lines carry the register modem's password: the file is readable and
// writable by the owner and the group only.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// The register modem's password written when KONFIG.HASLO is blank: the
// setting TORVA_HASLO_MODEMU, else "KRUMVELT".
std::string haslo_domyslne();

// The fields of a shop's KONFIG.DBF record that the driver file needs.
struct KonfigSklepu {
    std::array<std::string, 10> K, COM;          // slots 1-10 (index 0 = slot 1)
    std::array<std::string, 5> IP, PORT, SIGMA;  // registers 1-5
    std::string RS, PREDKOSC, HASLO;
    std::string kolumna_stacji;                  // the station's column (telephone number or "RS 232/LAN")
};

// This station's record of KONF_MOD.
struct ModemStacji {
    std::string COM, PREDKOSC = "9600", WYBIERANIE = "T", GLOSNOSC = "0";
};

// Reads the current record of an open KONFIG table (missing fields blank).
KonfigSklepu czytaj_konfig(const xbase::Table& t, const std::string& kolumna_stacji);

// The driver file's text; a blank password is taken as the default.
std::string tresc_sterownika(const KonfigSklepu& k, const ModemStacji& m);

// The driver file's text with the password of the lines of the given slots
// set to `haslo` (the modem and LAN forms carry one; others stay as they are).
std::string haslo_w_liniach(const std::string& tresc, const std::vector<int>& sloty, const std::string& haslo);

// The modem initialisation file MODKONF.TXT.
std::string tresc_modkonf();
// MODKONF.TXT in the root, written when missing.
void utworz_modkonf();

// Writes <S><station>.MOD (0660), the empty markers ODCZYTY/KASA.<n> of the
// present registers, and copies MODKONF.TXT of the root into the shop.
void ZAPISZ_STEROWNIK(const std::string& katalog, const std::string& xstacja, const KonfigSklepu& k,
                      const ModemStacji& m);

}  // namespace torva::devices
