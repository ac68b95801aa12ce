// A supplier's e-invoice (FA (2), XML in UTF-8) left in C:\DOWODY: its
// check, and its conversion into a delivery file DOWODY.TXT of the same
// path with the extension TXT, which the ordinary import then takes in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torva::purchasing {

// 0 a usable file; 1 it does not exist; 2 it cannot be opened; 3 no
// wersjaSchemy="1-0E", 4 no kodSystemowy="FA (2)", 5 no ">FA</KodFormularza>"
// within its first 2000 bytes; 6 larger than the bound of
// TORVA_EFAKTURA_MAKS_MB (megabytes, default 50). `komunikaty`: the operator
// is told why.
int SPRAWDZ_EFAKTURE(const std::filesystem::path& plik, bool komunikaty = true);

// The refusal of a file above the bound, with its size ("ZA DUŻY PLIK:
// 60.0 MB (MAKS. 50 MB)"); nothing for a file within it. No document is
// parsed before this says nothing.
std::optional<std::string> efaktura_za_duza(const std::filesystem::path& plik);

// What the listing of the inbox shows of an invoice: the seller's tax
// number, the issue date (eight digits) and the invoice number. Nothing when
// the document cannot be read or parsed; the texts may be empty.
struct NaglowekEfaktury {
    std::string nip, data, numer;
};
std::optional<NaglowekEfaktury> naglowek_efaktury(const std::filesystem::path& plik);

// Writes the delivery file for the recipient shop's short code; true when
// it was written. A document that does not parse, or lacks the tax number,
// date or number, gives "BŁĘDNE DANE FAKTURY !"; one without lines "BRAK
// POZYCJI W PLIKU !". Lines whose VAT rate the system has no label for are
// named to the operator, to be corrected before registration.
bool EFAKTURA_NA_DOWODY(const std::filesystem::path& plik, std::string_view skrot_sklepu);

// The delivery file the conversion writes: the path with its last three
// characters replaced by "TXT".
std::filesystem::path plik_dowodow_efaktury(const std::filesystem::path& plik);

// A name of the invoice (UTF-8) in the station's code page: the Polish
// letters kept, backslash + double quote as a double quote, any other
// character beyond ASCII "?".
std::string nazwa_z_efaktury(std::string_view utf8);

}  // namespace torva::purchasing
