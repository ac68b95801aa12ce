// The e-invoice service client: the firm's token in KSEF_UST.DBF (sealed),
// the interactive session (opened, reused, terminated), the sending of an
// FA (2) document, the status of a session with the national numbers of its
// invoices, the download of the invoices of a period, and the day log.
// KSEF_UST is held exclusively for the whole exchange.
#pragma once

#include "sys/clock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// --- the answers --------------------------------------------------------------

// The text of the first member of that name in document order, at any depth:
// a string (its quotes turned into apostrophes) or a number as written;
// empty for null, an object or array, a missing key or text that is no JSON.
std::string ODCZYTAJ_ELEMENT_JSON(std::string_view json, std::string_view klucz, bool liczba = false);

// The answer's "exceptionDescription", in the internal code page, cut to 38.
std::string EFAKTURY_OPIS_BLEDU(std::string_view json);

// A row of a session's status list.
struct UpoWiersz {
    std::string kod, element, numer_faktury, nr_ksef, czas;
    std::string skrot;  // the document's SHA-256 in Base64, when the list gives it
};
// The objects of "invoiceStatusList" that have a processing code and an
// element reference; a national number that is not of the schema's form is
// left empty (and logged).
std::vector<UpoWiersz> EFAKTURY_UPO_DO_TABLICY(std::string_view json);

// A row of the status list is the invoice of that number (as the document
// gives it) whose document's SHA-256 is `skrot`; an unknown hash on either
// side leaves the number to decide.
bool EFAKTURA_TA_SAMA(const UpoWiersz& wiersz, std::string_view numer, std::string_view skrot);

// F8's merge: for each invoice of the session `sesja` in `faktury` whose
// N_ELEMENT is an element of `wiersze`, ESTATUS and NR_KSEF take that
// element's code and national number when either differs (under a record
// lock). An invoice whose sending was begun and never answered ("WYS", no
// element) takes the element of its number and hash, as the next sending
// would. The number of invoices changed.
int EFAKTURY_SCAL_UPO(xbase::Table& faktury, std::string_view sesja, const std::vector<UpoWiersz>& wiersze);

// Where the invoice of the current header stands with the service, as every
// sending decides it (under the header's lock, from the header read there):
// never sent; a sending begun and not answered ("WYS": the service is asked
// first); refused (a status of 400 and above: it may be sent again once the
// operator agrees); at the service (its session's and element's numbers, or
// any other status).
enum class StanEfaktury { Nowa, Wysylana, Odrzucona, Przeslana };
StanEfaktury stan_efaktury(const xbase::Table& faktury);

// A row of the query of a period.
struct FakturaKsef {
    std::string numer, nabywca, brutto, nr_ksef, data;
};
// Entries without a national number of the schema's form are dropped (and
// logged).
std::vector<FakturaKsef> FAKTURY_DO_TABLICY(std::string_view json);

// True for a national e-invoice number of the schema's form (TNumerKSeF).
bool numer_ksef_poprawny(std::string_view numer);

// --- the steps ----------------------------------------------------------------

struct SerwerKsef {
    std::string adres;                 // base address, ending in "/"
    std::filesystem::path klucz;       // the public key file (empty when missing)
};
// "1" test, "2" demonstration (addresses from TORVA_KSEF_SERWER_1/_2, key
// files publicKey_TEST.pem / publicKey_DEMO.pem found in any case); nothing
// for "3" (no address in the system) and anything else.
std::optional<SerwerKsef> USTAW_SERWER_KSEF(std::string_view ustawienie);

// token "|" the milliseconds from 1970 to the challenge's time
// ("2024-05-06T10:11:12.345Z").
std::string TEKST_DO_SZYFROWANIA(std::string_view token, std::string_view czas);
// INICJUJ.XML's text.
std::string PLIK_XML_INICJALIZACJI(std::string_view czas, std::string_view wyzwanie, std::string_view token_szyfr,
                                   std::string_view nip);
// The whole file; nothing when it cannot be read.
std::optional<std::string> ODCZYTAJ_PLIK(const std::filesystem::path& plik);
// 64 hexadecimal digits as their 32 bytes.
std::string ZAMIEN_SHA_32_16(std::string_view hex);
// The text between the element's tags (its first occurrence), "" when none.
std::string JPK_ELEMENT(std::string_view nazwa, std::string_view xml);
// "2024-05-06" -> "20240506".
std::string ZAMIEN_DATE_XML(std::string_view data);

// A downloaded document: stored as it came under EFAKTURY\<yyyymmdd of its
// number>\<number>.XML; its line appended to Faktury_KSEF.txt.
bool EFAKTURY_ZAPISZ_DO_XML(std::string_view numer, std::string_view xml);
bool EFAKTURY_ZAPISZ_FAKTURE_DO_PLIKU(std::string_view numer, std::string_view xml);

// --- the token ----------------------------------------------------------------

// The token sealed for TOKEN (key: TORVA_KSEF_KLUCZ, default Tiv58Rabe07),
// and back (nothing when it does not open).
std::string zaszyfruj_token(std::string_view token);
std::optional<std::string> odszyfruj_token(std::string_view zapisany);
// A token is stored but does not open under the current key (the key was
// changed, or it was sealed the old way): it must be entered again.
bool token_pod_innym_kluczem(std::string_view zapisany);

// Opens KSEF_UST.DBF of the working directory exclusive, creating it when
// missing (readable by the group only) and widening an older TOKEN; with one
// record. Null when it cannot be had. With `czekaj` a table held by another
// station is waited for as any table (5 s, then the lock-conflict dialogue
// whose wait the operator may leave), and a failure is said on the screen
// ("KSEF UŻYWANY NA INNYM STANOWISKU, SPRÓBUJ PÓŹNIEJ" when it stayed held)
// and in the day log.
std::unique_ptr<xbase::Table> otworz_ksef_ust(bool tworz, bool czekaj = false);

// --- the exchange -------------------------------------------------------------

struct OkresKsef {
    sys::Date od, do_;
};

// ESTATUS of an invoice whose sending was begun (the document's hash in
// E_SKROT, the session in N_SESJI) and not yet answered: the service is asked
// for it before it is sent again.
inline constexpr const char* kWysylana = "WYS";

// Opens or reuses a session, then sends `plik_xml` (when given; `faktury`
// positioned at its invoice's header), or reads the status of the session
// `sesja` into it (when given), or downloads the invoices of `okres`.
// Every sending goes through here and decides under the header's lock: an
// invoice at the service is not sent (the operator is told so when asked);
// a refused one only with `ponownie` (the operator agreed to send it again),
// its refused element then replaced by the new sending in the same write.
bool EFAKTURY_START_POLACZENIA(const std::string& nip, const std::filesystem::path& plik_xml = {}, int pytaj = 0,
                               std::string* sesja = nullptr, std::optional<OkresKsef> okres = std::nullopt,
                               xbase::Table* faktury = nullptr, bool ponownie = false);

// Settings submenu item 27.
void EFAKTURY_USTAW_TOKEN();
// F5 of the token field: the clipboard's text padded to 65; nothing when
// there is no clipboard helper (TORVA_SCHOWEK) or it fails.
std::optional<std::string> EFAKTURY_TOKEN_ZE_SCHOWKA();
// Puts a text on the clipboard; false when there is no helper.
bool do_schowka(std::string_view tekst);

}  // namespace torva::invoicing
