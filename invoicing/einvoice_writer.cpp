/*
 * Builds, saves and hands on an FA (2) e-invoice XML document. wejscie_z_tabel gathers the seller,
 * buyer, header amounts, rate labels and town from positioned tables into one input value.
 * dokument_efaktury checks the required seller fields and regroups the four VAT slots into schema
 * totals. It then writes every section in schema order through one DokumentXml and returns either
 * the text or a refusal reason. EFAKTURY_TWORZ_XML runs this with the current time, logs warnings
 * and refusals, writes the file under eFAKTURY\<year> and passes it to the service connection. The
 * identification, payment and footer helpers write into a DokumentXml in progress, so they must be
 * called between the right opening and closing blocks.
 */
#include "invoicing/einvoice_writer.h"

#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "invoicing/address_parts.h"
#include "invoicing/einvoice_client.h"
#include "invoicing/einvoice_log.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace torva::invoicing {

using namespace text::literals;

namespace {

constexpr const char* kNsFa2 = "http://crd.gov.pl/wzor/2023/06/29/12648/";
constexpr const char* kNsEtd = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/";
constexpr const char* kNsXsi = "http://www.w3.org/2001/XMLSchema-instance";

// The Union's codes (TKodyKrajowUE of the FA (2) schema).
constexpr std::string_view kKodyUE[] = {"AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
                                        "EL", "HR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL",
                                        "PL", "PT", "RO", "SK", "SI", "ES", "SE", "XI"};
// Every country code of the schema's base types (TKodKraju).
constexpr std::string_view kKodyKrajow[] = {
    "AF", "AX", "AL", "DZ", "AD", "AO", "AI", "AQ", "AG", "AN", "SA", "AR", "AM", "AW", "AU", "AT", "AZ",
    "BS", "BH", "BD", "BB", "BE", "BZ", "BJ", "BM", "BT", "BY", "BO", "BQ", "BA", "BW", "BR", "BN", "IO",
    "BG", "BF", "BI", "XC", "CL", "CN", "HR", "CW", "CY", "TD", "ME", "DK", "DM", "DO", "DJ", "EG", "EC",
    "ER", "EE", "ET", "FK", "FJ", "PH", "FI", "FR", "TF", "GA", "GM", "GH", "GI", "GR", "GD", "GL", "GE",
    "GU", "GG", "GY", "GF", "GP", "GT", "GN", "GQ", "GW", "HT", "ES", "HN", "HK", "IN", "ID", "IQ", "IR",
    "IE", "IS", "IL", "JM", "JP", "YE", "JE", "JO", "KY", "KH", "CM", "CA", "QA", "KZ", "KE", "KG", "KI",
    "CO", "KM", "CG", "CD", "KP", "XK", "CR", "CU", "KW", "LA", "LS", "LB", "LR", "LY", "LI", "LT", "LV",
    "LU", "MK", "MG", "YT", "MO", "MW", "MV", "MY", "ML", "MT", "MP", "MA", "MQ", "MR", "MU", "MX", "XL",
    "FM", "UM", "MD", "MC", "MN", "MS", "MZ", "MM", "NA", "NR", "NP", "NL", "DE", "NE", "NG", "NI", "NU",
    "NF", "NO", "NC", "NZ", "PS", "OM", "PK", "PW", "PA", "PG", "PY", "PE", "PN", "PF", "PL", "GS", "PT",
    "PR", "CF", "CZ", "KR", "ZA", "RE", "RU", "RO", "RW", "EH", "BL", "KN", "LC", "MF", "VC", "SV", "WS",
    "AS", "SM", "SN", "RS", "SC", "SL", "SG", "SK", "SI", "SO", "LK", "PM", "US", "SZ", "SD", "SS", "SR",
    "SJ", "SH", "SY", "CH", "SE", "TJ", "TH", "TW", "TZ", "TG", "TK", "TO", "TT", "TN", "TR", "TM", "TV",
    "UG", "UA", "UY", "UZ", "VU", "WF", "VA", "HU", "VE", "GB", "VN", "IT", "TL", "CI", "BV", "CX", "IM",
    "SX", "CK", "VI", "VG", "HM", "CC", "MH", "FO", "SB", "ST", "TC", "ZM", "CV", "ZW", "AE", "XI",
};

// Linear search of a fixed code table with an exact, case-sensitive match, so "de" is not found in
// a list holding "DE".
template <std::size_t N>
bool na_liscie(std::string_view kod, const std::string_view (&lista)[N]) {
    return std::find(std::begin(lista), std::end(lista), kod) != std::end(lista);
}

// Copies the year, month and day fields as they are, with no range checks, into the date type that
// core::data_tekst takes.
core::Date data_core(const sys::Date& d) {
    return std::chrono::year_month_day{std::chrono::year(d.year), std::chrono::month(static_cast<unsigned>(d.month)),
                                       std::chrono::day(static_cast<unsigned>(d.day))};
}

// Only a–z change; every other byte, including those above 127, is kept as it is.
std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The buyer's number split: a country code and the rest, when the number
// begins with two capitals and the rest holds at least four digits.
struct NumerKontrahenta {
    std::string numer;  // without blanks and dashes
    // kod and reszta are both empty when the number was not split; numer then holds the whole
    // cleaned number.
    std::string kod;    // "" when there is no country code
    std::string reszta;
};

// Trims the number and drops blanks and dashes. It splits only when the first two characters are
// capitals and the rest holds at least four digits. For example, "DE 123-456-789" gives numer
// DE123456789, kod DE and reszta 123456789. "AB12X" stays unsplit because it has only two digits.
NumerKontrahenta rozbierz_numer(std::string_view numer) {
    NumerKontrahenta n;
    n.numer = BEZ_KRESEK_JPK(core::ALLTRIM(numer));
    if (n.numer.size() > 2 && std::isupper(static_cast<unsigned char>(n.numer[0])) &&
        std::isupper(static_cast<unsigned char>(n.numer[1]))) {
        std::string reszta = n.numer.substr(2);
        auto cyfry = std::count_if(reszta.begin(), reszta.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (cyfry >= 4) {
            n.kod = n.numer.substr(0, 2);
            n.reszta = reszta;
        }
    }
    return n;
}

// True only for exactly `ile` ASCII digits. It is used to accept a PL-prefixed number as a
// ten-digit NIP.
bool same_cyfry(std::string_view s, std::size_t ile) {
    return s.size() == ile && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A blank-only text counts as empty, so optional elements and the required-field checks treat
// whitespace as missing.
bool pusty(std::string_view s) { return core::ALLTRIM(s).empty(); }

// Where an amount of a rate goes in FA (2): 1 (23/22), 2 (8/7), 3 (5),
// 4 (4); 0 for a rate the schema has no total for.
int pole_stawki(std::string_view etykieta) {
    // The label is trimmed first, so " 8" maps to total 2. Labels 22 and 7 share the totals of 23
    // and 8.
    const std::string s = core::ALLTRIM(etykieta);
    if (s == "23" || s == "22") return 1;
    if (s == "8" || s == "7") return 2;
    if (s == "5") return 3;
    if (s == "4") return 4;
    return 0;
}

// The three special labels become the lowercase forms written to P_12. Any other label, such as
// "23", passes through trimmed and uppercased.
std::string etykieta_p12(std::string_view vat) {
    std::string s = upper_ascii(core::ALLTRIM(vat));
    if (s == "ZW") return "zw";
    if (s == "OO") return "oo";
    if (s == "NP") return "np";
    return s;
}

std::string liczba(const core::Decimal& d) { return E_LICZBA(d); }

// Skips the element entirely for a blank value, so optional schema elements never appear empty.
void dodaj_jesli(DokumentXml& x, std::string_view nazwa, std::string_view wartosc) {
    if (!pusty(wartosc)) x.XML_ADD(nazwa, wartosc);
}

// The account's letters and digits only.
std::string numer_rachunku(std::string_view konto) {
    std::string s;
    // The text is uppercased first, so "pl 61 1090-1014" becomes "PL6110901014".
    for (char c : upper_ascii(std::string(konto)))
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) s += c;
    return s;
}

// A field the table lacks gives an empty text instead of failing, so tables without the e-invoice
// columns still yield input.
std::string tekst_pola(const xbase::Table& t, std::string_view nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : core::ALLTRIM(t.text(f));
}

// A field the table lacks gives zero with two decimals.
core::Decimal kwota_pola(const xbase::Table& t, std::string_view nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? core::Decimal(0, 2) : core::Decimal::from_field(t, f);
}

// Reads whatever record the table is positioned at; the table's position is not moved.
OdbiorcaEfaktury odbiorca_z_rekordu(const xbase::Table& t) {
    OdbiorcaEfaktury o;
    o.nazwa = tekst_pola(t, "NAZWA");
    o.adres = tekst_pola(t, "ADRES");
    o.numer = tekst_pola(t, "NUMER");
    o.bank = tekst_pola(t, "BANK");
    o.inne = tekst_pola(t, "INNE");
    o.ekod_p = tekst_pola(t, "EKOD_P");
    o.emiejsce = tekst_pola(t, "EMIEJSCE");
    o.enr_domu = tekst_pola(t, "ENR_DOMU");
    return o;
}

}  // namespace

// Reads the current records of the three tables. When the hand-over names a buyer record
// (platnosc.odbiorca > 0), ODBIORCA is moved to that record number. The record is read unless the
// move lands past the end, and the table then goes back to the remembered record, so the caller's
// position is kept.
WejscieEfaktury wejscie_z_tabel(xbase::Table& firma, xbase::Table& odbiorca, const xbase::Table& faktury,
                                const DaneEfaktury& dane) {
    WejscieEfaktury w;
    auto& f = w.firma;
    f.nazwa = tekst_pola(firma, "NAZWA");
    f.adres = tekst_pola(firma, "ADRES");
    f.numer = tekst_pola(firma, "NUMER");
    f.email = tekst_pola(firma, "EMAIL");
    f.etel = tekst_pola(firma, "ETEL");
    f.erach = tekst_pola(firma, "ERACH");
    f.ebank = tekst_pola(firma, "EBANK");
    f.ekrs = tekst_pola(firma, "EKRS");
    f.eregon = tekst_pola(firma, "EREGON");
    f.ebdo = tekst_pola(firma, "EBDO");
    w.odbiorca = odbiorca_z_rekordu(odbiorca);
    if (dane.platnosc.odbiorca > 0) {
        const auto byl = odbiorca.recno();
        odbiorca.go(static_cast<std::uint32_t>(dane.platnosc.odbiorca));
        if (!odbiorca.eof()) w.odbiorca_pozycji = odbiorca_z_rekordu(odbiorca);
        odbiorca.go(byl);
    }
    auto& n = w.naglowek;
    const std::string czy_v = tekst_pola(faktury, "CZY_V");
    // An empty CZY_V defaults to 'V', and only the first character counts. 'K' later selects a
    // correcting invoice.
    n.czy_v = czy_v.empty() ? 'V' : czy_v[0];
    n.numer = tekst_pola(faktury, "NUMER");
    // An unparsable DATA becomes a default sys::Date instead of an error.
    n.data = sys::Date::parse(tekst_pola(faktury, "DATA")).value_or(sys::Date{});
    // The four header slot fields in VAT-table order; pair i fills netto[i] and vat[i].
    const char* sloty[4][2] = {{"KWOTA_22", "VAT_22"}, {"KWOTA_7", "VAT_7"}, {"KWOTA_3", "VAT_3"}, {"KWOTA_12", "VAT_12"}};
    for (int i = 0; i < 4; ++i) {
        n.netto[static_cast<std::size_t>(i)] = kwota_pola(faktury, sloty[i][0]);
        n.vat[static_cast<std::size_t>(i)] = kwota_pola(faktury, sloty[i][1]);
    }
    n.kwota_0 = kwota_pola(faktury, "KWOTA_0");
    n.kwota_zw = kwota_pola(faktury, "KWOTA_ZW");
    n.razem = kwota_pola(faktury, "RAZEM");
    // The labels of the VAT table valid on the invoice date replace the default labels; slot 3's
    // label later decides where its amounts go.
    w.stawki = core::U_TAB_VATU(n.data.text()).stawki;
    w.miasto = core::rs().MIASTO;
    w.dane = dane;
    return w;
}

// Slashes and backslashes in the number become underscores, so the number cannot add folders. For
// example, kind V and number 12/A give eFAKTURY / <year> / V_12_A.XML, which is still relative
// here.
std::filesystem::path EFAKTURY_NAZWA_PLIKU_XML(const NaglowekEfaktury& n) {
    std::string numer = core::ALLTRIM(n.numer);
    std::replace(numer.begin(), numer.end(), '/', '_');
    std::replace(numer.begin(), numer.end(), '\\', '_');
    char rok[8];
    // The year is padded to four digits.
    std::snprintf(rok, sizeof rok, "%04d", n.data.year);
    return std::filesystem::path("eFAKTURY") / rok / (std::string(1, n.czy_v) + "_" + numer + ".XML");
}

// The fields are read as local time. mktime with tm_isdst -1 lets the C library decide daylight
// saving, and gmtime_r gives the UTC fields, formatted with a trailing Z.
std::string czas_utc(const sys::DateTime& l) {
    std::tm tm{};
    tm.tm_year = l.date.year - 1900;
    tm.tm_mon = l.date.month - 1;
    tm.tm_mday = l.date.day;
    tm.tm_hour = l.hour;
    tm.tm_min = l.minute;
    tm.tm_sec = l.second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm u{};
    ::gmtime_r(&t, &u);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &u);
    return b;
}

// Picks one identification form from rozbierz_numer. No number gives BrakID, and an unsplit number
// gives NIP as cleaned. PL with exactly ten digits gives NIP without the prefix. A Union code
// gives KodUE and NrVatUE, so PL with any other length lands here too. Another listed country
// gives KodKraju and NrID. An unknown prefix gives NrID with the whole number. The Union list is
// checked first because the wider list also holds those codes. The name follows when it is not
// blank.
void DODAJ_NIP_KONTRAHENTA(DokumentXml& x, const OdbiorcaEfaktury& o) {
    const NumerKontrahenta n = rozbierz_numer(o.numer);
    if (n.numer.empty()) {
        x.XML_ADD1("BrakID", "1");
    } else if (n.kod.empty()) {
        x.XML_ADD("NIP", n.numer);
    } else if (n.kod == "PL" && same_cyfry(n.reszta, 10)) {
        // A Polish buyer written with its country code is a Polish buyer.
        x.XML_ADD("NIP", n.reszta);
    } else if (na_liscie(n.kod, kKodyUE)) {
        x.XML_ADD("KodUE", n.kod);
        x.XML_ADD("NrVatUE", n.reszta);
    } else if (na_liscie(n.kod, kKodyKrajow)) {
        x.XML_ADD("KodKraju", n.kod);
        x.XML_ADD("NrID", n.reszta);
    } else {
        x.XML_ADD("NrID", n.numer);
    }
    dodaj_jesli(x, "Nazwa", o.nazwa);
}

// Uppercases the text and looks for the listed stems in order; the first one found gives its
// 1-based position as the form code. For example, "przelew 14 dni" gives 6. A text holding both
// GOTÓWK and PRZELEW gets 1. With no match, PlatnoscInna is written with the original text as its
// description. A blank text writes nothing.
void EFAKTURY_FORMA_PLATNOSCI(DokumentXml& x, std::string_view sposob) {
    if (pusty(sposob)) return;
    const std::string s = core::mz_upper(sposob);
    const std::string_view slowa[] = {"GOTÓWK"_mz, "KART", "BON", "CZEK", "KREDYT", "PRZELEW"};
    for (std::size_t i = 0; i < std::size(slowa); ++i) {
        if (s.find(slowa[i]) != std::string::npos) {
            x.XML_ADD1("FormaPlatnosci", std::to_string(i + 1));
            return;
        }
    }
    x.XML_ADD1("PlatnoscInna", "1");
    x.XML_ADD("OpisPlatnosci", sposob);
}

// Keeps at most the first three non-blank information texts. The Rejestry block is written only
// when KRS, REGON or BDO is non-blank, each without blanks and dashes. When there are no texts and
// no registers, no Stopka is written.
void EFAKTURY_STOPKA(DokumentXml& x, const FirmaEfaktury& f, const PlatnoscEfaktury& p) {
    std::vector<std::string> teksty;
    for (const auto& t : p.informacje)
        if (!pusty(t) && teksty.size() < 3) teksty.push_back(t);
    const bool rejestry = !pusty(f.ekrs) || !pusty(f.eregon) || !pusty(f.ebdo);
    if (teksty.empty() && !rejestry) return;
    x.XML_BLOK_P("Stopka");
    for (const auto& t : teksty) {
        x.XML_BLOK_P("Informacje");
        x.XML_ADD("StopkaFaktury", t);
        x.XML_BLOK_K("Informacje");
    }
    if (rejestry) {
        x.XML_BLOK_P("Rejestry");
        dodaj_jesli(x, "KRS", BEZ_KRESEK_JPK(f.ekrs));
        dodaj_jesli(x, "REGON", BEZ_KRESEK_JPK(f.eregon));
        dodaj_jesli(x, "BDO", BEZ_KRESEK_JPK(f.ebdo));
        x.XML_BLOK_K("Rejestry");
    }
    x.XML_BLOK_K("Stopka");
}

// Returns either tekst with blad empty, or blad with tekst empty; uwaga may come with a written
// document. Elements are written strictly in schema order, so a new element must be added at its
// schema position.
DokumentEfaktury dokument_efaktury(const WejscieEfaktury& w, const sys::DateTime& teraz) {
    DokumentEfaktury wynik;
    const auto& f = w.firma;
    const auto& n = w.naglowek;
    const auto& p = w.dane.platnosc;

    // Values the schema cannot do without.
    const std::string nip_sprzedawcy = BEZ_KRESEK_JPK(f.numer);
    // The cleaned seller NIP, the name and the address are required. The first blank one ends the
    // build with a refusal that names that element.
    for (auto [nazwa, wartosc] : {std::pair<const char*, std::string>{"NIP", nip_sprzedawcy},
                                  {"Nazwa", f.nazwa}, {"AdresL1", f.adres}}) {
        if (pusty(wartosc)) {
            wynik.blad = std::string("E-FAKTURA NIE ZAPISANA: BRAK DANYCH SPRZEDAWCY ("_mz) + std::string(nazwa) + ")";
            return wynik;
        }
    }
    // The totals per rate: the first three slots as they stand, the fourth
    // where FA (2) has a total for its rate.
    std::array<core::Decimal, 5> netto{}, vat{};
    // Index 0 of netto and vat is unused, and slots 0–2 go to totals 1–3. Slot 3 is placed by its
    // label: "4" goes to total 4, while "23" is added into total 1 together with slot 0. A label
    // with no total is skipped when both of its amounts are zero; otherwise the document is
    // refused.
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t pole = i + 1;
        if (i == 3) {
            pole = static_cast<std::size_t>(pole_stawki(w.stawki[3]));
            if (pole == 0) {
                if (n.netto[3].is_zero() && n.vat[3].is_zero()) continue;
                wynik.blad = std::string("E-FAKTURA NIE ZAPISANA: STAWKI VAT "_mz) + core::ALLTRIM(w.stawki[3]) +
                             std::string("% NIE MA WE WZORZE FA (2)"_mz);
                return wynik;
            }
        }
        netto[pole] += n.netto[i];
        vat[pole] += n.vat[i];
    }

    DokumentXml x;
    x.XML_START();
    // The root carries the FA (2) default namespace and the etd and xsi prefixes.
    x.XML_BLOK_P("Faktura", {{"xmlns", kNsFa2}, {"xmlns:etd", kNsEtd}, {"xmlns:xsi", kNsXsi}});
    x.XML_BLOK_P("Naglowek");
    x.XML_ADD("KodFormularza", "FA", {{"kodSystemowy", "FA (2)"}, {"wersjaSchemy", "1-0E"}});
    x.XML_ADD1("WariantFormularza", "2");
    // The creation time comes from the caller's `teraz`, so building the document never reads the
    // clock.
    x.XML_ADD1("DataWytworzeniaFa", czas_utc(teraz));
    x.XML_ADD1("SystemInfo", "System TORVA Vestran");
    x.XML_BLOK_K("Naglowek");

    x.XML_BLOK_P("Podmiot1");
    x.XML_BLOK_P("DaneIdentyfikacyjne");
    x.XML_ADD("NIP", nip_sprzedawcy);
    x.XML_ADD("Nazwa", f.nazwa);
    x.XML_BLOK_K("DaneIdentyfikacyjne");
    x.XML_BLOK_P("Adres");
    x.XML_ADD1("KodKraju", "PL");
    x.XML_ADD("AdresL1", f.adres);
    x.XML_BLOK_K("Adres");
    if (!pusty(f.email) || !pusty(f.etel)) {
        x.XML_BLOK_P("DaneKontaktowe");
        dodaj_jesli(x, "Email", f.email);
        dodaj_jesli(x, "Telefon", f.etel);
        x.XML_BLOK_K("DaneKontaktowe");
    }
    x.XML_BLOK_K("Podmiot1");

    // The buyer: the record of hand-over item 8 when it names one.
    const OdbiorcaEfaktury& nabywca = w.odbiorca_pozycji ? *w.odbiorca_pozycji : w.odbiorca;
    x.XML_BLOK_P("Podmiot2");
    x.XML_BLOK_P("DaneIdentyfikacyjne");
    DODAJ_NIP_KONTRAHENTA(x, nabywca);
    x.XML_BLOK_K("DaneIdentyfikacyjne");
    // The buyer's address is written only when postcode, town, house number and address line are
    // all filled, yet only the address line is written. The country is the number's prefix when it
    // is a listed country, and PL otherwise.
    if (!pusty(nabywca.ekod_p) && !pusty(nabywca.emiejsce) && !pusty(nabywca.enr_domu) && !pusty(nabywca.adres)) {
        const NumerKontrahenta nr = rozbierz_numer(nabywca.numer);
        x.XML_BLOK_P("Adres");
        x.XML_ADD1("KodKraju", !nr.kod.empty() && na_liscie(nr.kod, kKodyKrajow) ? nr.kod : "PL");
        x.XML_ADD("AdresL1", nabywca.adres);
        x.XML_BLOK_K("Adres");
    }
    x.XML_BLOK_K("Podmiot2");

    // A separate recipient.
    auto podmiot3 = [&](std::string_view nazwa, std::string_view adres) {
        x.XML_BLOK_P("Podmiot3");
        x.XML_BLOK_P("DaneIdentyfikacyjne");
        x.XML_ADD1("BrakID", "1");
        dodaj_jesli(x, "Nazwa", nazwa);
        x.XML_BLOK_K("DaneIdentyfikacyjne");
        if (!pusty(adres)) {
            x.XML_BLOK_P("Adres");
            x.XML_ADD1("KodKraju", "PL");
            x.XML_ADD("AdresL1", adres);
            x.XML_BLOK_K("Adres");
        }
        x.XML_ADD1("Rola", "2");
        x.XML_BLOK_K("Podmiot3");
    };
    // With a hand-over buyer, the invoice's own buyer becomes Podmiot3. With odbiorca == -1, the
    // BANK and INNE fields of the buyer record serve as the recipient's name and address.
    if (w.odbiorca_pozycji) podmiot3(w.odbiorca.nazwa, w.odbiorca.adres);
    else if (p.odbiorca == -1) podmiot3(w.odbiorca.bank, w.odbiorca.inne);

    x.XML_BLOK_P("Fa");
    x.XML_ADD1("KodWaluty", "PLN");
    x.XML_ADD("P_1", n.data);
    dodaj_jesli(x, "P_1M", w.miasto);
    // The hand-over number takes the place of the header number when it is not blank.
    x.XML_ADD("P_2", pusty(p.numer) ? n.numer : p.numer);
    std::optional<sys::Date> od, do_;
    // Each receipt with a number becomes a WZ element, with its date added when it has one. Dated
    // receipts widen the delivery range: one distinct date gives P_6, several give OkresFa from
    // the earliest to the latest, and none gives no delivery date.
    for (const auto& r : p.paragony) {
        if (!pusty(r.numer))
            x.XML_ADD("WZ", core::ALLTRIM(r.numer) + " " + (r.data.empty() ? std::string() : core::data_tekst(data_core(r.data))));
        if (r.data.empty()) continue;
        if (!od || r.data < *od) od = r.data;
        if (!do_ || r.data > *do_) do_ = r.data;
    }
    if (od && *od == *do_) {
        x.XML_ADD("P_6", *od);
    } else if (od) {
        x.XML_BLOK_P("OkresFa");
        x.XML_ADD("P_6_Od", *od);
        x.XML_ADD("P_6_Do", *do_);
        x.XML_BLOK_K("OkresFa");
    }
    // Only non-zero net totals are written, each with its VAT even when that VAT is zero.
    for (std::size_t i = 1; i <= 4; ++i) {
        if (netto[i].is_zero()) continue;
        x.XML_ADD1("P_13_" + std::to_string(i), liczba(netto[i]));
        x.XML_ADD1("P_14_" + std::to_string(i), liczba(vat[i]));
    }
    // The OO marking sends the zero-rate amount to P_13_10 and sets P_18 to 1.
    const bool oo = core::ALLTRIM(p.znacznik) == "OO";
    if (!n.kwota_0.is_zero()) {
        std::string pole = "P_13_10";
        // Without OO, the zero-rate element depends on VAT_WDT.QL. A missing file gives P_13_6_1.
        // A file whose bytes contain "11" anywhere gives P_13_6_3, and any other file gives
        // P_13_6_2.
        if (!oo) {
            if (!sys::file_exists("VAT_WDT.QL")) {
                pole = "P_13_6_1";
            } else {
                std::ifstream in(sys::resolve_path("VAT_WDT.QL"), std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                pole = ss.str().find("11") != std::string::npos ? "P_13_6_3" : "P_13_6_2";
            }
        }
        x.XML_ADD1(pole, liczba(n.kwota_0));
    }
    if (!n.kwota_zw.is_zero()) x.XML_ADD1("P_13_7", liczba(n.kwota_zw));
    // P_15 is the header's RAZEM, not a sum of the totals written above.
    x.XML_ADD1("P_15", liczba(n.razem));

    x.XML_BLOK_P("Adnotacje");
    x.XML_ADD1("P_16", "2");
    x.XML_ADD1("P_17", "2");
    x.XML_ADD1("P_18", oo ? "1" : "2");
    x.XML_ADD1("P_18A", core::ALLTRIM(p.znacznik) == "MPP" ? "1" : "2");
    x.XML_BLOK_P("Zwolnienie");
    // The basis text is taken as UTF-8 and converted to the internal code page, because XML_ADD
    // converts values back. P_19 is written only for exempt amounts with a non-blank basis. Exempt
    // amounts without a basis get P_19N and a day-log warning.
    const char* podstawa = std::getenv("TORVA_KSEF_ZWOLNIENIE");
    if (!n.kwota_zw.is_zero() && podstawa && !pusty(podstawa)) {
        x.XML_ADD1("P_19", "1");
        x.XML_ADD("P_19A", text::utf8_to_mazovia(podstawa));
    } else {
        x.XML_ADD1("P_19N", "1");
        if (!n.kwota_zw.is_zero())
            wynik.uwaga = std::string("Faktura "_mz) + core::ALLTRIM(n.numer) +
                          std::string(": sprzedaż zwolniona bez podstawy prawnej zwolnienia (TORVA_KSEF_ZWOLNIENIE)"_mz);
    }
    x.XML_BLOK_K("Zwolnienie");
    x.XML_BLOK_P("NoweSrodkiTransportu");
    x.XML_ADD1("P_22N", "1");
    x.XML_BLOK_K("NoweSrodkiTransportu");
    x.XML_ADD1("P_23", "2");
    x.XML_BLOK_P("PMarzy");
    x.XML_ADD1("P_PMarzyN", "1");
    x.XML_BLOK_K("PMarzy");
    x.XML_BLOK_K("Adnotacje");

    // A 'K' header writes KOR. The corrected-invoice block is added only when the hand-over holds
    // correction data.
    const bool korekta = n.czy_v == 'K';
    x.XML_ADD1("RodzajFaktury", korekta ? "KOR" : "VAT");
    if (korekta && w.dane.korekta) {
        const auto& k = *w.dane.korekta;
        dodaj_jesli(x, "PrzyczynaKorekty", k.przyczyna);
        x.XML_BLOK_P("DaneFaKorygowanej");
        x.XML_ADD("DataWystFaKorygowanej", k.data);
        x.XML_ADD("NrFaKorygowanej", k.numer);
        // With the corrected invoice's service number, the NrKSeF flag and the number are written;
        // otherwise only NrKSeFN.
        if (!pusty(k.nr_ksef)) {
            x.XML_ADD1("NrKSeF", "1");
            x.XML_ADD("NrKSeFFaKorygowanej", k.nr_ksef);
        } else {
            x.XML_ADD1("NrKSeFN", "1");
        }
        x.XML_BLOK_K("DaneFaKorygowanej");
    }

    int nr = 0;
    // Rows are numbered from 1 in hand-over order. On a correction, a negative quantity marks the
    // state before: quantity and value are written as absolute values, followed by StanPrzed.
    // Price kind 'Z' uses P_9A and P_11; any other kind uses P_9B and P_11A.
    for (const auto& poz : w.dane.pozycje) {
        const bool przed = korekta && poz.ilosc.sign() < 0;
        const bool netto_cena = poz.rodzaj_ceny == 'Z';
        x.XML_BLOK_P("FaWiersz");
        x.XML_ADD1("NrWierszaFa", std::to_string(++nr));
        dodaj_jesli(x, "P_7", poz.nazwa);
        dodaj_jesli(x, "PKWiU", poz.pkwiu);
        dodaj_jesli(x, "P_8A", poz.jm);
        // The quantity is written with three decimals.
        x.XML_ADD1("P_8B", E_LICZBA(przed ? poz.ilosc.abs() : poz.ilosc, false, true));
        x.XML_ADD1(netto_cena ? "P_9A" : "P_9B", liczba(poz.cena));
        x.XML_ADD1(netto_cena ? "P_11" : "P_11A", liczba(przed ? poz.wartosc.abs() : poz.wartosc));
        // Returnable packaging is outside the VAT sale: no rate.
        if (!poz.opakowanie) x.XML_ADD1("P_12", etykieta_p12(poz.vat));
        if (przed) x.XML_ADD1("StanPrzed", "1");
        x.XML_BLOK_K("FaWiersz");
    }

    const bool zaplacono = p.zaplacono;
    x.XML_BLOK_P("Platnosc");
    // When paid, the payment date is written, falling back to the invoice date. When unpaid with a
    // date, that date is the due date; when unpaid without one, no date is written.
    if (zaplacono) {
        x.XML_ADD1("Zaplacono", "1");
        x.XML_ADD("DataZaplaty", p.data.empty() ? n.data : p.data);
    } else if (!p.data.empty()) {
        x.XML_BLOK_P("TerminPlatnosci");
        x.XML_ADD("Termin", p.data);
        x.XML_BLOK_K("TerminPlatnosci");
    }
    EFAKTURY_FORMA_PLATNOSCI(x, p.sposob);
    const std::string rachunek = numer_rachunku(f.erach);
    // The account is written only when its letters and digits number 10 to 32; the bank name goes
    // only inside that block.
    if (rachunek.size() >= 10 && rachunek.size() <= 32) {
        x.XML_BLOK_P("RachunekBankowy");
        x.XML_ADD1("NrRB", rachunek);
        dodaj_jesli(x, "NazwaBanku", f.ebank);
        x.XML_BLOK_K("RachunekBankowy");
    }
    x.XML_BLOK_K("Platnosc");
    x.XML_BLOK_K("Fa");

    // The footer comes after Fa and before the root closes, as the schema orders them.
    EFAKTURY_STOPKA(x, f, p);
    x.XML_BLOK_K("Faktura");
    wynik.tekst = x.tekst();
    return wynik;
}

// Returns all-false with no file when e-invoices are off. A warning is logged but does not stop
// the write. A refusal is logged with the time and shown, and no file is written. A write error
// leaves plik set and is logged and shown with the file name. zapisany is set before sending, so a
// failed send leaves zapisany true and wyslany false.
WynikEfaktury EFAKTURY_TWORZ_XML(const WejscieEfaktury& w, int nAsk, xbase::Table* faktury) {
    WynikEfaktury wynik;
    if (!efaktury_wlaczone()) return wynik;
    const DokumentEfaktury d = dokument_efaktury(w, sys::now());
    if (!d.uwaga.empty()) zapisz_w_logu_efaktur(sys::time_text() + " " + d.uwaga);
    if (d.tekst.empty()) {
        wynik.blad = d.blad;
        zapisz_w_logu_efaktur(sys::time_text() + " " + d.blad);
        core::KOMUNIK({d.blad});
        return wynik;
    }
    // The relative name is resolved by sys::resolve_path before folders are made.
    wynik.plik = sys::resolve_path(EFAKTURY_NAZWA_PLIKU_XML(w.naglowek));
    try {
        sys::make_directories(wynik.plik.parent_path());
        sys::write_whole(wynik.plik, d.tekst);
    } catch (const std::exception& e) {
        wynik.blad = std::string("BŁĄD ZAPISU E-FAKTURY"_mz);
        zapisz_w_logu_efaktur(sys::time_text() + " " + wynik.blad + " " + e.what());
        core::KOMUNIK({wynik.blad, wynik.plik.filename().string()});
        return wynik;
    }
    wynik.zapisany = true;
    // The seller's number is passed without blanks and dashes, and the two optional arguments are
    // passed empty.
    wynik.wyslany = EFAKTURY_START_POLACZENIA(BEZ_KRESEK_JPK(w.firma.numer), wynik.plik, nAsk, nullptr, std::nullopt, faktury);
    return wynik;
}

}  // namespace torva::invoicing
