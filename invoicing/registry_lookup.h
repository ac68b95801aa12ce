// The look-up of a firm by its tax number in a public registry over HTTPS:
// the finance ministry's list of VAT payers answers by tax number without a
// key. Its address is the setting TORVA_REJESTR_NIP; the request goes
// through the one HTTPS client (sys/net.h) with its settings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::invoicing {

// What the registry answered, in the internal code page, cut to the form's
// widths: the name (64), town (30), postcode (6) and street with house and
// flat ("Długa 15/3").
struct DaneRejestru {
    std::string nazwa, miasto, kod, ulica;
};

// The registry's answer (JSON) read; nullopt when it names no firm or is
// not an answer at all. Never throws.
std::optional<DaneRejestru> odczytaj_odpowiedz_rejestru(std::string_view json);

// The address asked for a tax number's digits on a day ("yyyy-mm-dd").
std::string adres_zapytania(std::string_view cyfry, std::string_view dzien);

// How the request is made (tests put in a stand-in); empty: the HTTPS client.
using PobranieRejestru = std::function<std::string(const std::string& url)>;
void ustaw_pobranie_rejestru(PobranieRejestru p);

// POBIERZ_GUS: asks the tax number and looks it up. Esc or any failure
// gives two elements, the typed number kept in the first; success gives
// five: the number as typed, the name, town, postcode and street.
std::vector<std::string> POBIERZ_GUS();

// POBIERZ_KONTRAHENTA: fills a form from the look-up: the number (`szer`
// wide), the name when one came (64), the address from postcode, town and
// street (64). An empty result changes nothing; false then.
bool POBIERZ_KONTRAHENTA(std::string& nazwa, std::string& adres, std::string& numer, std::size_t szer);

}  // namespace torva::invoicing
