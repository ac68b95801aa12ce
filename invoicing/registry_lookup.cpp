/*
 * Looks a contractor up by tax number. POBIERZ_GUS asks for the number in a framed form, checks
 * its ten digits, builds the request address for today's date and fetches the answer. The fetch
 * goes through the hook set by ustaw_pobranie_rejestru, or through the HTTPS client when the hook
 * is empty. odczytaj_odpowiedz_rejestru turns the JSON answer into name, postcode, town and street
 * in the internal code page. POBIERZ_KONTRAHENTA writes that result into a form's name, address
 * and number buffers. The hook lives in one function-local static, so setting it changes every
 * later lookup.
 */
#include "invoicing/registry_lookup.h"

#include "console/form.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "invoicing/address_parts.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/tax_number.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "sys/net.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::pad_right;
namespace key = console::key;

namespace {

constexpr const char* kRejestr = "https://wl-api.mf.gov.pl/api/search/nip/";

// One hook for the whole program, built on first use and empty until ustaw_pobranie_rejestru gives
// it a callable; POBIERZ_GUS then calls it in place of sys::net::fetch.
PobranieRejestru& pobranie() {
    static PobranieRejestru p;
    return p;
}

// A text of the answer in the internal code page, cut to `n` characters.
std::string tekst(const nlohmann::json& j, const char* klucz, std::size_t n) {
    // A missing key, or a value that is not a string (null, number, object), gives an empty text
    // instead of throwing.
    const auto it = j.find(klucz);
    if (it == j.end() || !it->is_string()) return {};
    std::string t = ALLTRIM(text::utf8_to_mazovia(it->get<std::string>()));
    // Control characters left after conversion, such as tab or newline, become spaces so the text
    // cannot break a screen or printed line; the cut to n comes after trimming.
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return t.substr(0, n);
}

}  // namespace

// KOLEJNY_REKORD_GUS: the result's fields in turn (name, postcode, town,
// street), taken from the registry's answer.
std::optional<DaneRejestru> odczytaj_odpowiedz_rejestru(std::string_view json) {
    // With exceptions off, malformed input gives a discarded value instead of throwing, and each
    // step down to result and then subject checks the type, so an answer of another shape ends in
    // nullopt.
    const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto wynik = j.find("result");
    if (wynik == j.end() || !wynik->is_object()) return std::nullopt;
    const auto firma = wynik->find("subject");
    if (firma == wynik->end() || !firma->is_object()) return std::nullopt;
    DaneRejestru d;
    d.nazwa = tekst(*firma, "name", 64);
    std::string adres = tekst(*firma, "workingAddress", 128);
    // The working address comes first; the residence address is used only when the working one is
    // missing or empty.
    if (adres.empty()) adres = tekst(*firma, "residenceAddress", 128);
    const CzesciAdresu c = EWYODREBNIJ_ADRES(adres);
    d.kod = c.kod.substr(0, 6);
    d.miasto = c.miejsce.substr(0, 30);
    std::string ulica = ALLTRIM(c.ulica);
    // The house number joins the street with a space and the flat with a slash: street "Długa",
    // house "15" and flat "3" give "Długa 15/3", and with no street the result is "15/3".
    if (!ALLTRIM(c.dom).empty()) ulica += (ulica.empty() ? "" : " ") + ALLTRIM(c.dom);
    if (!ALLTRIM(c.lokal).empty()) ulica += "/" + ALLTRIM(c.lokal);
    d.ulica = ulica.substr(0, 64);
    // A subject counts as no firm only when it has neither a name nor any address; a name alone
    // still yields a result with empty town, postcode and street.
    if (d.nazwa.empty() && adres.empty()) return std::nullopt;
    return d;
}

std::string adres_zapytania(std::string_view cyfry, std::string_view dzien) {
    const char* s = std::getenv("TORVA_REJESTR_NIP");
    std::string baza = s && *s ? s : kRejestr;
    // An unset or empty variable falls back to the built-in base, and a missing trailing slash is
    // added, so the result is base, digits, "?date=" and the day.
    if (!baza.empty() && baza.back() != '/') baza += '/';
    return baza + std::string(cyfry) + "?date=" + std::string(dzien);
}

void ustaw_pobranie_rejestru(PobranieRejestru p) { pobranie() = std::move(p); }

std::vector<std::string> POBIERZ_GUS() {
    // The buffer is 14 wide so a number can be typed with separators; only its digits are checked
    // below.
    std::string numer(14, ' ');
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(10, 17, 12, 62, o);
    core::PODPO("Wpisz szukany numer NIP kontrahenta");
    std::vector<console::Field> f{console::Field::character(11, 19, numer)};
    f[0].label = "Podaj numer NIP kontrahenta ";
    // An empty field is refused, so the form can only be left empty through Esc or F10.
    f[0].valid = [&] { return !ALLTRIM(numer).empty(); };
    const auto w = console::read_form(f);
    core::REST_EK(e);
    if (w.last_key == key::Esc || w.last_key == key::F10) return {"", ""};
    const std::string wpisany = ALLTRIM(numer);
    const std::string c = cyfry(wpisany);
    // The typed text keeps its separators in the result, while the request uses only the ten
    // digits; a wrong count or a failed check returns before any network call.
    if (c.size() != 10 || !POPRAWNY_NIP(c)) {
        core::KOMUNIK({"NIEPOPRAWNY NUMER NIP"});
        return {wpisany, ""};
    }
    core::SavedArea czekaj = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(11, 28, 13, 51, o);
    pisz(12, 30, "Czekaj cierpliwie...");
    console::console().refresh();
    std::string odpowiedz;
    // sys::today().text() is sliced as yyyymmdd and rearranged into yyyy-mm-dd for the query.
    const std::string url = adres_zapytania(c, sys::today().text().substr(0, 4) + "-" +
                                                   sys::today().text().substr(4, 2) + "-" +
                                                   sys::today().text().substr(6, 2));
    std::string blad;
    try {
        // Only NetError is caught: a not-found failure gets its own message and every other
        // NetError reports no answer from the server.
        if (pobranie()) odpowiedz = pobranie()(url);
        else odpowiedz = sys::net::fetch(url, sys::net::options_from_settings());
    } catch (const sys::net::NetError& x) {
        blad = x.failure() == sys::net::Failure::NotFound ? "NIE ZNALEZIONO TAKIEGO NUMERU NIP." : "BRAK ODPOWIEDZI SERWERA";
    }
    core::REST_EK(czekaj);
    if (!blad.empty()) {
        core::KOMUNIK({blad});
        return {wpisany, ""};
    }
    // An answer that parsed but names no firm is reported to the operator with the same message as
    // a not-found failure.
    const auto d = odczytaj_odpowiedz_rejestru(odpowiedz);
    if (!d) {
        core::KOMUNIK({"NIE ZNALEZIONO TAKIEGO NUMERU NIP."});
        return {wpisany, ""};
    }
    // The five elements come in the order number, name, town, postcode, street;
    // POBIERZ_KONTRAHENTA reads them by these positions.
    return {wpisany, d->nazwa, d->miasto, d->kod, d->ulica};
}

bool POBIERZ_KONTRAHENTA(std::string& nazwa, std::string& adres, std::string& numer, std::size_t szer) {
    const std::vector<std::string> w = POBIERZ_GUS();
    // Every failure result has two elements, so the buffers stay untouched and false tells the
    // caller nothing was filled.
    if (w.size() < 5) return false;
    numer = pad_right(w[0], szer).substr(0, szer);
    // On success an empty name keeps the name the form already held, while the number and the
    // address are overwritten.
    if (!ALLTRIM(w[1]).empty()) nazwa = pad_right(w[1], 64).substr(0, 64);
    // The address is postcode, town, comma and street: "12-345", "Miasto" and "Długa 15/3" give
    // "12-345 Miasto, Długa 15/3", padded or cut to 64.
    adres = pad_right(ALLTRIM(w[3]) + " " + ALLTRIM(w[2]) + ", " + ALLTRIM(w[4]), 64).substr(0, 64);
    return true;
}

}  // namespace torva::invoicing
