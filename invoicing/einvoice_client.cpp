/*
 * Talks to the e-invoice service over its online JSON interface and records the outcome in the
 * invoice headers. EFAKTURY_START_POLACZENIA is the entry: it checks the header's state, holds the
 * KSEF_UST settings record, unseals the firm's token and reuses or opens a session through a
 * Wymiana that carries the server, the token, the session token and the reference. It then runs
 * one job: wyslij sends an invoice file, status_sesji reads a session's status list, pobierz_okres
 * downloads a period's invoices. The parsing helpers turn answers into UpoWiersz and FakturaKsef
 * rows, and EFAKTURY_SCAL_UPO writes a status list back into FAKTURY under record locks.
 */
#include "invoicing/einvoice_client.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "invoicing/address_parts.h"
#include "invoicing/einvoice_log.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/crypto.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/net.h"
#include "sys/process.h"
#include "xbase/table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <unordered_map>

namespace torva::invoicing {

using namespace text::literals;

namespace {

using json = nlohmann::ordered_json;

// Turns a literal's view into an owned string so it can be joined with other texts.
std::string tekst_mz(std::string_view s) { return std::string(s); }

// A setting from the environment wins when it is set and not empty; otherwise the built-in default
// is used.
std::string ustawienie(const char* nazwa, const char* domyslna) {
    const char* v = std::getenv(nazwa);
    return v && *v ? v : domyslna;
}

// Members nested deeper than this are not looked into (the service's answers
// are a few levels deep; a hostile answer must not exhaust the stack).
constexpr int kGlebokosc = 64;

// A depth-first search that returns the first member named `klucz` in document order, checking
// each member's key before looking inside its value. In {"a":{"token":1},"token":2} it finds 1,
// not the shallower 2. Past the depth limit it gives nothing instead of recursing further.
const json* szukaj(const json& j, std::string_view klucz, int glebokosc = 0) {
    if (glebokosc > kGlebokosc) return nullptr;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == klucz) return &it.value();
            if (const json* r = szukaj(it.value(), klucz, glebokosc + 1)) return r;
        }
    } else if (j.is_array()) {
        for (const auto& e : j)
            if (const json* r = szukaj(e, klucz, glebokosc + 1)) return r;
    }
    return nullptr;
}

// Strings come back with their double quotes turned into single quotes, numbers and booleans as
// their JSON text (200, true), and objects, arrays and null as empty text.
std::string tekst_wartosci(const json& v) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        std::replace(s.begin(), s.end(), '"', '\'');
        return s;
    }
    if (v.is_number() || v.is_boolean()) return v.dump();
    return {};
}

// Parses without throwing: a malformed text gives a discarded value, which the callers here check
// before use.
json parsuj(std::string_view tekst) { return json::parse(tekst.begin(), tekst.end(), nullptr, false); }

std::string czas() { return sys::time_text(); }

void loguj(const std::string& s) { zapisz_w_logu_efaktur(s); }

// The session reference of the service: date, kind and three hexadecimal groups.
bool numer_sesji_poprawny(std::string_view s) {
    // Only a whole match counts. Anything else, such as an answer body left in place of the
    // number, is refused before it goes into a request path.
    static const std::regex r("[0-9]{8}-[A-Z]{2}-[0-9A-F]{10}-[0-9A-F]{10}-[0-9A-F]{2}");
    return std::regex_match(s.begin(), s.end(), r);
}

std::string utf8_na_mazovie(std::string_view s) { return text::utf8_to_mazovia(s, ' '); }

}  // namespace

// --- the answers ------------------------------------------------------------

std::string ODCZYTAJ_ELEMENT_JSON(std::string_view tekst, std::string_view klucz, bool liczba) {
    (void)liczba;  // a number is read as written either way
    // Returns the first member of that name anywhere in the answer, as text. An unparsable answer,
    // a missing member and a non-scalar value all give empty text, so callers cannot tell them
    // apart from an empty string value.
    const json j = parsuj(tekst);
    if (j.is_discarded()) return {};
    const json* v = szukaj(j, klucz);
    return v ? tekst_wartosci(*v) : std::string();
}

std::string EFAKTURY_OPIS_BLEDU(std::string_view tekst) {
    // The service's error description is converted from UTF-8 to the Mazovia code page, with
    // characters it cannot map turned into spaces, and then cut to 38 characters to fit the
    // message line.
    std::string s = utf8_na_mazovie(ODCZYTAJ_ELEMENT_JSON(tekst, "exceptionDescription"));
    return s.substr(0, std::min<std::size_t>(s.size(), 38));
}

bool numer_ksef_poprawny(std::string_view s) {
    // The number is a ten-character identifier in one of three shapes, a dash, an eight-digit
    // year-month-day group, then hexadecimal groups, and only a whole match counts. The year and
    // month therefore always sit at characters 11-16 and the full day at 11-18, which the two save
    // functions below rely on.
    static const std::regex r(
        "([1-9]((\\d[1-9])|([1-9]\\d))\\d{7}|M\\d{9}|[A-Z]{3}\\d{7})-(20[2-9][0-9]|2[1-9][0-9]{2}|[3-9][0-9]{3})"
        "(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])-([0-9A-F]{6})-?([0-9A-F]{6})-([0-9A-F]{2})");
    return std::regex_match(s.begin(), s.end(), r);
}

// Rows without a processing code or an element reference are dropped. A KSeF number that fails the
// pattern is logged, cut to 80 characters, and cleared, but its row is kept, so its status still
// counts. A "value" found anywhere under invoiceHash becomes the row's hash.
std::vector<UpoWiersz> EFAKTURY_UPO_DO_TABLICY(std::string_view tekst) {
    std::vector<UpoWiersz> out;
    const json j = parsuj(tekst);
    if (j.is_discarded()) return out;
    const json* lista = szukaj(j, "invoiceStatusList");
    if (!lista || !lista->is_array()) return out;
    out.reserve(lista->size());
    for (const auto& e : *lista) {
        if (!e.is_object()) continue;
        // Reads only the row's direct members, unlike FAKTURY_DO_TABLICY, which searches a row's
        // whole subtree.
        auto pole = [&](const char* k) { return e.contains(k) ? tekst_wartosci(e[k]) : std::string(); };
        UpoWiersz w{pole("processingCode"), pole("elementReferenceNumber"), pole("invoiceNumber"),
                    pole("ksefReferenceNumber"), pole("acquisitionTimestamp"), {}};
        if (w.kod.empty() || w.element.empty()) continue;
        if (e.contains("invoiceHash"))
            if (const json* v = szukaj(e["invoiceHash"], "value")) w.skrot = tekst_wartosci(*v);
        if (!w.nr_ksef.empty() && !numer_ksef_poprawny(w.nr_ksef)) {
            loguj(tekst_mz("Niepoprawny numer KSEF pominięty: "_mz) + w.nr_ksef.substr(0, 80) + " " + czas());
            w.nr_ksef.clear();
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The numbers must be equal, and the hashes must agree unless either side has none; a row without
// a hash matches any header with that number.
bool EFAKTURA_TA_SAMA(const UpoWiersz& e, std::string_view numer, std::string_view skrot) {
    return e.numer_faktury == numer && (skrot.empty() || e.skrot.empty() || e.skrot == skrot);
}

// ESTATUS decides first: the sending marker means a sending in flight, a numeric status of 400 or
// more a refusal, and any other status an invoice at the service. With no status, a session plus
// an element also mean at the service, and otherwise the invoice is new. A missing field reads as
// empty.
StanEfaktury stan_efaktury(const xbase::Table& t) {
    auto pole = [&](const char* nazwa) {
        const int f = t.field_index(nazwa);
        return f < 0 ? std::string() : core::ALLTRIM(t.raw(f));
    };
    const std::string status = pole("ESTATUS");
    if (status == kWysylana) return StanEfaktury::Wysylana;
    if (!status.empty() && std::atoi(status.c_str()) >= 400) return StanEfaktury::Odrzucona;
    if (!status.empty() || (!pole("N_SESJI").empty() && !pole("N_ELEMENT").empty())) return StanEfaktury::Przeslana;
    return StanEfaktury::Nowa;
}

// Walks every FAKTURY record, settles those of session `sesja` from the list and returns how many
// it wrote. Each candidate is judged without a lock, then locked and judged again, so a record
// held elsewhere is reported and skipped, and one settled meanwhile is left alone.
int EFAKTURY_SCAL_UPO(xbase::Table& faktury, std::string_view sesja, const std::vector<UpoWiersz>& wiersze) {
    std::unordered_map<std::string_view, const UpoWiersz*> po_elemencie;
    po_elemencie.reserve(wiersze.size());
    // The map is keyed by element reference; with duplicate elements emplace keeps the first row.
    // The keys view strings owned by `wiersze`, which must outlive the loop below.
    for (const auto& w : wiersze) po_elemencie.emplace(w.element, &w);
    const int f_sesja = faktury.field_index("N_SESJI"), f_element = faktury.field_index("N_ELEMENT"),
              f_status = faktury.field_index("ESTATUS"), f_ksef = faktury.field_index("NR_KSEF"),
              f_numer = faktury.field_index("NUMER"), f_skrot = faktury.field_index("E_SKROT");
    // Without any of these four fields the table cannot record a result, so nothing is changed and
    // 0 is returned; NUMER and E_SKROT are optional.
    if (f_sesja < 0 || f_element < 0 || f_status < 0 || f_ksef < 0) return 0;
    const std::string szukana = core::ALLTRIM(sesja);
    // The row of the list that settles the header as it is read (nothing
    // when none does or nothing would change). A sending begun and never
    // answered has no element yet: the service's row of its number and
    // document's hash settles it, as the next sending would.
    auto rozstrzygnij = [&](bool& wysylana) -> const UpoWiersz* {
        wysylana = false;
        // Only headers of the given session are considered, and both sides are trimmed before
        // comparing.
        if (core::ALLTRIM(faktury.raw(f_sesja)) != szukana) return nullptr;
        const std::string element = core::ALLTRIM(faktury.raw(f_element));
        // The rows are scanned in order: a later match replaces the chosen one until an accepted
        // row is held. For rows with codes 400, 200 and 440 and the same number, the 200 row is
        // picked.
        const UpoWiersz* w = nullptr;
        if (element.empty() && stan_efaktury(faktury) == StanEfaktury::Wysylana) {
            if (f_numer < 0) return nullptr;
            wysylana = true;
            // The header's number is stored in the Mazovia code page; it is converted to UTF-8 to
            // compare with the service's invoiceNumber.
            const std::string numer = text::mazovia_to_utf8(core::ALLTRIM(faktury.raw(f_numer)));
            const std::string skrot = f_skrot < 0 ? std::string() : core::ALLTRIM(faktury.raw(f_skrot));
            // An accepted row goes before a refused one of the same number.
            for (const auto& e : wiersze)
                if (EFAKTURA_TA_SAMA(e, numer, skrot) && (!w || w->kod != "200")) w = &e;
            return w;
        }
        if (auto it = po_elemencie.find(element); it != po_elemencie.end()) w = it->second;
        // A row that would write the same three-character status and the same KSeF number changes
        // nothing, so it is skipped and does not add to the count.
        if (w && core::ALLTRIM(faktury.raw(f_status)) == w->kod.substr(0, 3) &&
            core::ALLTRIM(faktury.raw(f_ksef)) == w->nr_ksef)
            return nullptr;
        return w;
    };
    int zmienione = 0;
    for (faktury.go_top(); !faktury.eof(); faktury.skip()) {
        bool wysylana = false;
        if (!rozstrzygnij(wysylana)) continue;
        // A record locked by another station is reported to the operator and left for a later
        // merge; the walk goes on with the next record.
        if (faktury.lock_record() != xbase::LockStatus::Ok) {
            loguj(tekst_mz("Błąd ochrony zbioru FAKTURY - "_mz) + czas());
            core::KOMUNIK({tekst_mz("FAKTURA "_mz) + core::ALLTRIM(f_numer < 0 ? std::string() : std::string(faktury.raw(f_numer))),
                           tekst_mz("ZAJĘTA NA INNYM STANOWISKU,"_mz), tekst_mz("POTWIERDZENIE NIE ZAPISANE."_mz)});
            continue;
        }
        // The header again, read under the lock: another station may have
        // settled it, or sent it again, since the list was read.
        const UpoWiersz* w = rozstrzygnij(wysylana);
        if (!w) {
            faktury.unlock_record(faktury.recno());
            continue;
        }
        // A sending in flight gets the element the service reports, so later status lists match it
        // by element like any other header.
        if (wysylana) {
            loguj(tekst_mz("Faktura znaleziona w KSEF: "_mz) + w->element + " " + czas());
            faktury.set_text(f_element, w->element);
        }
        // Only the code's first three characters are stored. The KSeF number is written even when
        // the row has none, which leaves it empty.
        faktury.set_text(f_status, w->kod.substr(0, 3));
        faktury.set_text(f_ksef, w->nr_ksef);
        // Committed before unlocking, so another station reading under the lock sees the new
        // values.
        faktury.commit();
        faktury.unlock_record(faktury.recno());
        ++zmienione;
    }
    return zmienione;
}

// Each header row is searched through its whole subtree for its fields, while the buyer's name is
// looked for only under subjectTo. Rows without a KSeF number are dropped silently; rows whose
// number fails the pattern are dropped and logged.
std::vector<FakturaKsef> FAKTURY_DO_TABLICY(std::string_view tekst) {
    std::vector<FakturaKsef> out;
    const json j = parsuj(tekst);
    if (j.is_discarded()) return out;
    const json* lista = szukaj(j, "invoiceHeaderList");
    if (!lista || !lista->is_array()) return out;
    for (const auto& e : *lista) {
        if (!e.is_object()) continue;
        auto pole = [&](const char* k) {
            const json* v = szukaj(e, k);
            return v ? tekst_wartosci(*v) : std::string();
        };
        FakturaKsef f;
        f.numer = pole("invoiceReferenceNumber");
        if (e.contains("subjectTo")) {
            const json* n = szukaj(e["subjectTo"], "fullName");
            if (n) f.nabywca = tekst_wartosci(*n);
        }
        f.brutto = pole("gross");
        f.nr_ksef = pole("ksefReferenceNumber");
        f.data = pole("invoicingDate");
        if (f.nr_ksef.empty()) continue;
        if (!numer_ksef_poprawny(f.nr_ksef)) {
            loguj(tekst_mz("Niepoprawny numer KSEF pominięty: "_mz) + f.nr_ksef.substr(0, 80) + " " + czas());
            continue;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// --- the steps ----------------------------------------------------------------

std::optional<SerwerKsef> USTAW_SERWER_KSEF(std::string_view u) {
    // Only settings "1" and "2" are known; anything else, including an empty setting, gives no
    // server. The address gets a trailing slash so request paths can be appended directly. The key
    // path is filled only when its file exists, and the caller treats an empty key as a wrong
    // setting.
    SerwerKsef s;
    std::string plik;
    const std::string n = core::ALLTRIM(u);
    if (n == "1") {
        s.adres = ustawienie("TORVA_KSEF_SERWER_1", "https://ksef-test.mf.gov.pl/");
        plik = "publicKey_TEST.pem";
    } else if (n == "2") {
        s.adres = ustawienie("TORVA_KSEF_SERWER_2", "https://ksef-demo.mf.gov.pl/");
        plik = "publicKey_DEMO.pem";
    } else {
        return std::nullopt;
    }
    if (s.adres.back() != '/') s.adres += '/';
    if (sys::file_exists(plik)) s.klucz = sys::resolve_path(plik);
    return s;
}

std::string TEKST_DO_SZYFROWANIA(std::string_view token, std::string_view c) {
    const std::string t(c);
    auto liczba = [&](std::size_t od, std::size_t ile) {
        return od + ile <= t.size() ? std::atoi(t.substr(od, ile).c_str()) : 0;
    };
    std::tm tm{};
    tm.tm_year = liczba(0, 4) - 1900;
    tm.tm_mon = liczba(5, 2) - 1;
    tm.tm_mday = liczba(8, 2);
    tm.tm_hour = liczba(11, 2);
    tm.tm_min = liczba(14, 2);
    tm.tm_sec = liczba(17, 2);
    const std::int64_t ms = static_cast<std::int64_t>(::timegm(&tm)) * 1000 + liczba(20, 3);
    return std::string(token) + "|" + std::to_string(ms);
}

// Builds the InitToken request with tab indentation and CRLF line ends. The challenge, the
// encrypted token and the tax number go into it as given, and `c` plays no part in the text.
std::string PLIK_XML_INICJALIZACJI(std::string_view c, std::string_view wyzwanie, std::string_view token_szyfr,
                                   std::string_view nip) {
    (void)c;
    std::string x;
    auto w = [&](int poziom, const std::string& s) {
        x.append(static_cast<std::size_t>(poziom), '\t');
        x += s + "\r\n";
    };
    w(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
    w(0, "<ns3:InitSessionTokenRequest xmlns=\"http://ksef.mf.gov.pl/schema/gtw/svc/online/types/2021/10/01/0001\" "
         "xmlns:ns2=\"http://ksef.mf.gov.pl/schema/gtw/svc/types/2021/10/01/0001\" "
         "xmlns:ns3=\"http://ksef.mf.gov.pl/schema/gtw/svc/online/auth/request/2021/10/01/0001\">");
    w(1, "<ns3:Context>");
    w(2, "<Challenge>" + std::string(wyzwanie) + "</Challenge>");
    w(2, "<Identifier xsi:type=\"ns2:SubjectIdentifierByCompanyType\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
    w(3, "<ns2:Identifier>" + std::string(nip) + "</ns2:Identifier>");
    w(2, "</Identifier>");
    w(2, "<DocumentType>");
    w(3, "<ns2:Service>KSeF</ns2:Service>");
    w(3, "<ns2:FormCode>");
    w(4, "<ns2:SystemCode>FA (2)</ns2:SystemCode>");
    w(4, "<ns2:SchemaVersion>1-0E</ns2:SchemaVersion>");
    w(4, "<ns2:TargetNamespace>http://crd.gov.pl/wzor/2023/06/29/12648/</ns2:TargetNamespace>");
    w(4, "<ns2:Value>FA</ns2:Value>");
    w(3, "</ns2:FormCode>");
    w(2, "</DocumentType>");
    w(2, "<Token>" + std::string(token_szyfr) + "</Token>");
    w(1, "</ns3:Context>");
    w(0, "</ns3:InitSessionTokenRequest>");
    return x;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives no value, and an empty
// file gives an empty string.
std::optional<std::string> ODCZYTAJ_PLIK(const std::filesystem::path& plik) {
    std::ifstream in(sys::resolve_path(plik), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns hexadecimal text into its bytes, two digits each, so "ff01" gives the bytes 255 and 1. A
// lone last digit is ignored, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::string ZAMIEN_SHA_32_16(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// Returns the text between the first opening tag of exactly that name and the next closing tag
// after it. A tag with attributes or a prefix does not match, and a missing tag gives empty text.
// Nesting is not tracked, so it suits leaf elements, or a block such as Podmiot1 that is searched
// again.
std::string JPK_ELEMENT(std::string_view nazwa, std::string_view xml) {
    const std::string a = "<" + std::string(nazwa) + ">", b = "</" + std::string(nazwa) + ">";
    auto p = xml.find(a);
    if (p == std::string_view::npos) return {};
    p += a.size();
    auto e = xml.find(b, p);
    return e == std::string_view::npos ? std::string() : std::string(xml.substr(p, e - p));
}

// Drops every dash, so YYYY-MM-DD becomes YYYYMMDD; any other text passes through with only its
// dashes removed.
std::string ZAMIEN_DATE_XML(std::string_view d) {
    std::string s;
    for (char c : d)
        if (c != '-') s += c;
    return s;
}

// The file goes to EFAKTURY/<year and month from the number>/<number>.XML. The pattern check comes
// first, so characters 11-16 exist and the number can only form a plain file name.
bool EFAKTURY_ZAPISZ_DO_XML(std::string_view numer, std::string_view xml) {
    if (!numer_ksef_poprawny(numer)) return false;
    try {
        const std::string n(numer);
        const auto katalog = sys::resolve_path(std::filesystem::path("EFAKTURY") / n.substr(11, 6));
        sys::make_directories(katalog);
        sys::write_whole(katalog / (n + ".XML"), xml);
        return true;
    } catch (const std::exception& e) {
        loguj(tekst_mz("Błąd zapisu faktury "_mz) + std::string(numer) + ": " + e.what() + " " + czas());
        return false;
    }
}

// Appends one colon-separated line per invoice to Faktury_KSEF.txt: the seller's tax number, name
// and address from Podmiot1, two fixed fields, P_2, the date twice, the due date, and the
// P_13/P_14 amounts as they stand in the XML. Text fields are converted to the Mazovia code page.
bool EFAKTURY_ZAPISZ_FAKTURE_DO_PLIKU(std::string_view numer, std::string_view xml) {
    const std::string p1 = JPK_ELEMENT("Podmiot1", xml);
    auto m = [](const std::string& s) { return text::utf8_to_mazovia(s, ' '); };
    const std::string n(numer);
    // The date comes from characters 11-18 of the KSeF number when they parse as a date, else from
    // P_1 without its dashes; a missing Termin repeats that date.
    std::string data = n.size() >= 19 ? n.substr(11, 8) : std::string();
    if (!sys::Date::parse(data)) data = ZAMIEN_DATE_XML(JPK_ELEMENT("P_1", xml));
    std::string termin = ZAMIEN_DATE_XML(JPK_ELEMENT("Termin", xml));
    if (termin.empty()) termin = data;
    std::string linia;
    for (const std::string& pole :
         {JPK_ELEMENT("NIP", p1), m(JPK_ELEMENT("Nazwa", p1)), m(JPK_ELEMENT("AdresL1", p1)), std::string("2"),
          m(JPK_ELEMENT("P_2", xml)), std::string("V"), data, data, termin, JPK_ELEMENT("P_13_1", xml),
          JPK_ELEMENT("P_14_1", xml), JPK_ELEMENT("P_13_2", xml), JPK_ELEMENT("P_14_2", xml), JPK_ELEMENT("P_13_3", xml),
          JPK_ELEMENT("P_14_3", xml), JPK_ELEMENT("P_13_6_1", xml), JPK_ELEMENT("P_13_7", xml)})
        linia += pole + ":";
    linia += "\r\n";
    return core::zapisz_plik(sys::resolve_path("Faktury_KSEF.txt"), linia, sys::WriteMode::Append);
}

// --- the token ----------------------------------------------------------------

namespace {
// The sealing key comes from TORVA_KSEF_KLUCZ when set, else from the built-in default; a token
// sealed under one key cannot be opened under another.
std::string klucz_tokenu() { return ustawienie("TORVA_KSEF_KLUCZ", "Tiv58Rabe07"); }
// The smallest TOKEN width accepted; a narrower field is widened by otworz_ksef_ust before use.
constexpr std::uint32_t kSzerokoscTokenu = 160;
}  // namespace

std::string zaszyfruj_token(std::string_view token) { return sys::crypto::seal(klucz_tokenu(), token); }

// Empty stored text, a text that does not unseal, and one that unseals to blanks all count as no
// token.
std::optional<std::string> odszyfruj_token(std::string_view zapisany) {
    const std::string s = core::ALLTRIM(zapisany);
    if (s.empty()) return std::nullopt;
    auto t = sys::crypto::unseal(klucz_tokenu(), s);
    if (!t || core::ALLTRIM(*t).empty()) return std::nullopt;
    return t;
}

// True when something is stored but yields no token, the case where the operator must enter the
// token again.
bool token_pod_innym_kluczem(std::string_view zapisany) {
    return !core::ALLTRIM(zapisany).empty() && !odszyfruj_token(zapisany);
}

// Opens KSEF_UST in the root directory, creating it only with `tworz`. With `czekaj` the file is
// held through core::trzymaj_wylacznie and every failure is shown to the operator; without it the
// file is opened plainly and failures stay silent. A TOKEN field narrower than 160 is widened by a
// rebuild and a reopen, and an empty table gets one blank record, so callers find a record at the
// top.
std::unique_ptr<xbase::Table> otworz_ksef_ust(bool tworz, bool czekaj) {
    bool zajety = false;
    try {
        const auto katalog = sys::resolve_path(".");
        const store::TableSpec* spec = store::find_table(store::Home::Root, "KSEF_UST");
        if (!spec) return nullptr;
        if (!store::table_exists(katalog, *spec)) {
            if (!tworz) return nullptr;
            store::create_table(katalog, *spec, store::Chain{});
        }
        const auto plik = store::table_file(katalog, *spec);
        auto otworz = [&]() -> std::unique_ptr<xbase::Table> {
            if (!czekaj) return xbase::Table::open(plik, {false, false, true}).table;
            sys::OpenStatus stan = sys::OpenStatus::Ok;
            auto t = core::trzymaj_wylacznie(plik, &stan);
            // A busy file is remembered to pick the "used on another station" message below.
            zajety = !t && stan == sys::OpenStatus::Busy;
            return t;
        };
        auto t = otworz();
        if (t) {
            const int f = t->field_index("TOKEN");
            // The rebuild takes ownership of the table, so it is reopened afterwards with the same
            // mode.
            if (f >= 0 && t->fields()[static_cast<std::size_t>(f)].length < kSzerokoscTokenu) {
                auto s = t->structure();
                for (auto& p : s)
                    if (core::ALLTRIM(p.name) == "TOKEN") p.length = kSzerokoscTokenu;
                core::przebuduj_tabele(std::move(t), s, core::OpcjePrzebudowy{});
                t = otworz();
            }
        }
        if (t) {
            t->go_top();
            if (t->eof()) {
                // If the blank record cannot be added, the table is dropped, which then counts as
                // a failure to open.
                if (t->append_blank() != xbase::LockStatus::Ok) t.reset();
                else t->commit();
            }
        }
        // A success returns here; without `czekaj` a failure returns null with no log or message.
        if (t || !czekaj) return t;
    } catch (const std::exception& e) {
        loguj(tekst_mz("Błąd otwarcia zbioru KSEF_UST - "_mz) + czas() + " " + e.what());
        if (czekaj) core::KOMUNIK({tekst_mz("BŁĄD OTWARCIA ZBIORU KSEF_UST"_mz)});
        return nullptr;
    }
    // The operator learns why nothing goes to the service.
    if (zajety) {
        loguj(tekst_mz("Błąd otwarcia zbioru KSEF_UST - "_mz) + czas() + tekst_mz(" używany na innym stanowisku"_mz));
        core::KOMUNIK({tekst_mz("KSEF UŻYWANY NA INNYM STANOWISKU,"_mz), tekst_mz("SPRÓBUJ PÓŹNIEJ"_mz)});
    } else {
        loguj(tekst_mz("Błąd otwarcia zbioru KSEF_UST - "_mz) + czas());
        core::KOMUNIK({tekst_mz("BŁĄD OTWARCIA ZBIORU KSEF_UST"_mz)});
    }
    return nullptr;
}

// --- the exchange -------------------------------------------------------------

namespace {

// The window of the exchange: the step on its fourth line.
class Okno {
public:
    // The area under the frame is kept in zapis_ before the frame and the title are drawn.
    Okno() : zapis_(7, 14, 14, 66) {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::RAMKA(7, 14, 14, 66, ro);
        napisz(9, "KOMUNIKACJA Z SERWEREM KSEF"_mz);
    }
    void krok(std::string_view tekst) { napisz(11, tekst); }

private:
    // Centres at most 49 characters within columns 15-65, blanking the whole row first so a
    // shorter step leaves nothing of the last one; 29 characters start at column 15 + (51 - 29) /
    // 2 = 26.
    void napisz(int wiersz, std::string_view tekst) {
        auto& con = console::console();
        std::string t(tekst.substr(0, std::min<std::size_t>(tekst.size(), 49)));
        const int lewa = 15 + (51 - static_cast<int>(t.size())) / 2;
        con.screen().put(wiersz, 15, std::string(51, ' '), console::parse_colour("W+/B"));
        con.screen().put(wiersz, lewa, t, console::parse_colour("W+/B"));
        con.refresh();
    }
    core::ZachowanyObszar zapis_;
};

// Thrown when the transport fails. EFAKTURY_START_POLACZENIA catches it and shows one message, and
// wyslij releases its header lock before passing it on.
struct BrakOdpowiedzi {};

// The service's requests wait TORVA_KSEF_CZAS seconds (default 60) each, not
// the transfer time of the file downloads: KSEF_UST is held meanwhile.
sys::net::Options opcje_uslugi() {
    sys::net::Options o = sys::net::options_from_settings();
    long s = std::atol(ustawienie("TORVA_KSEF_CZAS", "60").c_str());
    // A value of zero, a negative value or a non-numeric value falls back to 60 seconds; the
    // connect timeout is then clipped so it never exceeds the total.
    if (s <= 0) s = 60;
    o.total_timeout = std::chrono::seconds(s);
    o.connect_timeout = std::min(o.connect_timeout, o.total_timeout);
    return o;
}

// Carries one exchange's server, firm token, session token and session reference. Every request
// goes through zapytanie, which adds the session header when asked and logs the masked answer.
class Wymiana {
public:
    Wymiana(SerwerKsef serwer, std::string token, std::string sesja)
        : serwer_(std::move(serwer)), token_(std::move(token)), sesja_(std::move(sesja)),
          opcje_(opcje_uslugi()) {}

    // Only transport failures throw; any HTTP status is returned for the caller to judge. Requests
    // made before a session exists pass z_sesja false, so no SessionToken header is sent.
    sys::net::Response zapytanie(const std::string& metoda, const std::string& sciezka,
                                 std::vector<std::pair<std::string, std::string>> naglowki, const std::string& tresc = {},
                                 bool z_sesja = true) {
        sys::net::Request r;
        r.method = metoda;
        if (z_sesja) naglowki.emplace_back("SessionToken", sesja_);
        r.headers = std::move(naglowki);
        r.body = tresc;
        sys::net::Response a;
        try {
            a = sys::net::request(serwer_.adres + sciezka, r, opcje_);
        } catch (const sys::net::NetError& e) {
            loguj(tekst_mz("Serwer KSEF nie odpowiada "_mz) + czas() + " " + e.what());
            throw BrakOdpowiedzi{};
        }
        char st[8];
        // The status is logged as three digits, such as 202, or 000 for a zero status.
        std::snprintf(st, sizeof st, "%03ld", a.status);
        loguj(tekst_mz("Odpowiedź serwera: "_mz) + st + " " + zamaskuj(a.body));
        return a;
    }
    std::string& sesja() { return sesja_; }
    // The reference number of the session (from its status or its opening).
    std::string& referencja() { return referencja_; }
    const SerwerKsef& serwer() const { return serwer_; }

    // The answer's text with the firm's and the session's tokens masked.
    std::string zamaskuj(std::string s) const {
        // Every occurrence of the firm token and the current session token is replaced by eight
        // asterisks, but only when that token has 8 characters or more. A "token" member of the
        // answer itself, as InitToken returns before it becomes the session, is then masked the
        // same way.
        for (const std::string* t : {&token_, &sesja_}) {
            if (t->size() < 8) continue;
            for (std::size_t p; (p = s.find(*t)) != std::string::npos;) s.replace(p, t->size(), "********");
        }
        // A session token the log has not met yet (the InitToken answer).
        const json j = parsuj(s);
        if (!j.is_discarded()) {
            const std::string nowy = ODCZYTAJ_ELEMENT_JSON(s, "token");
            if (nowy.size() >= 8)
                for (std::size_t p; (p = s.find(nowy)) != std::string::npos;) s.replace(p, nowy.size(), "********");
        }
        return s;
    }

private:
    SerwerKsef serwer_;
    std::string token_;
    std::string sesja_;
    std::string referencja_;
    sys::net::Options opcje_;
};

// The accept header of the plain JSON GET requests.
const std::vector<std::pair<std::string, std::string>> kJson = {{"accept", "application/json"}};

// Shows the given heading and a second line with the HTTP status and the service's shortened error
// description.
void blad(const std::string& naglowek, const sys::net::Response& a) {
    core::KOMUNIK({naglowek, std::to_string(a.status) + " " + EFAKTURY_OPIS_BLEDU(a.body)});
}

// Empty text maps to -1, so a missing processingCode matches none of the codes it is compared
// with: "" gives -1 and "315" gives 315.
int kod_liczba(const std::string& s) { return s.empty() ? -1 : std::atoi(s.c_str()); }

// The status of the session, into `wynik` (whole list, every page).
bool status_sesji(Wymiana& w, Okno& okno, std::string& numer) {
    // `numer` goes in as the session reference and comes out as the answer's JSON text, with
    // invoiceStatusList holding the rows of all pages. The first request reads numberOfElements,
    // then pages of that size are fetched until the list reaches the count or a page is empty.
    okno.krok("Pobieranie danych UPO ..."_mz);
    loguj(tekst_mz("Pobieranie danych UPO "_mz) + czas());
    // The reference is checked before it goes into the request path.
    if (!numer_sesji_poprawny(numer)) {
        loguj(tekst_mz("Niepoprawny numer sesji pominięty: "_mz) + numer.substr(0, 80) + " " + czas());
        core::KOMUNIK({tekst_mz("BŁĄD odczytu UPO:"_mz), tekst_mz("NIEPOPRAWNY NUMER SESJI"_mz)});
        return false;
    }
    const std::string baza = "api/online/Session/Status/" + numer;
    auto a = w.zapytanie("GET", baza + "?PageSize=10&PageOffset=0", kJson);
    if (a.status != 200) {
        blad(tekst_mz("BŁĄD odczytu UPO:"_mz), a);
        return false;
    }
    const int ile = std::atoi(ODCZYTAJ_ELEMENT_JSON(a.body, "numberOfElements", true).c_str());
    // With no elements the first answer is handed back as it stands.
    if (ile <= 0) {
        numer = a.body;
        return true;
    }
    // A page of at least the whole count normally brings everything at offset 0; 37 elements give
    // PageSize=37 and one more request, and 4 elements give PageSize=10.
    const int strona = std::max(ile, 10);
    json calosc;
    json lista = json::array();
    for (int nr = 0; static_cast<int>(lista.size()) < ile; ++nr) {
        a = w.zapytanie("GET", baza + "?PageSize=" + std::to_string(strona) + "&PageOffset=" + std::to_string(nr), kJson);
        if (a.status != 200) {
            blad(tekst_mz("BŁĄD odczytu UPO:"_mz), a);
            return false;
        }
        json j = parsuj(a.body);
        // A page that cannot be read or has no rows ends the loop, so a list shorter than the
        // announced count is returned instead of looping for ever.
        if (j.is_discarded() || !j.contains("invoiceStatusList") || !j["invoiceStatusList"].is_array() ||
            j["invoiceStatusList"].empty())
            break;
        for (auto& e : j["invoiceStatusList"]) lista.push_back(e);
        // The first page's other members are kept, and its list is replaced by the combined one
        // below.
        if (nr == 0) calosc = j;
    }
    calosc["invoiceStatusList"] = lista;
    numer = calosc.dump();
    return true;
}

// Queries the invoices received in the period, 10 per page, after writing the query to DANE.TXT.
// It then downloads each listed invoice in reverse list order, appending its line to
// Faktury_KSEF.txt and storing its XML. An empty period shows a message and still counts as
// success.
bool pobierz_okres(Wymiana& w, Okno& okno, const OkresKsef& okres) {
    okno.krok("Pobieranie listy faktur ..."_mz);
    loguj(tekst_mz("Pobieranie listy faktur "_mz) + czas());
    // For a period ending today the upper bound is the current time, otherwise the end of its last
    // day.
    const std::string do_czasu = okres.do_ == sys::today() ? sys::time_text() : "23:59:59";
    auto data = [](const sys::Date& d) {
        char b[16];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
        return std::string(b);
    };
    const std::string tresc = "{\"queryCriteria\": {\"subjectType\": \"subject2\", \"type\": \"incremental\", "
                              "\"acquisitionTimestampThresholdFrom\": \"" +
                              data(okres.od) + "T00:00:00\", \"acquisitionTimestampThresholdTo\": \"" + data(okres.do_) +
                              "T" + do_czasu + "\"}}";
    if (!core::zapisz_plik(sys::resolve_path("DANE.TXT"), tresc)) return false;
    std::vector<FakturaKsef> faktury;
    int ile = 0;
    for (int strona = 0;; ++strona) {
        auto a = w.zapytanie("POST", "api/online/Query/Invoice/Sync?PageSize=10&PageOffset=" + std::to_string(strona),
                             {{"accept", "application/json"}, {"Content-Type", "application/json"}}, tresc);
        if (a.status != 200) {
            blad(tekst_mz("BŁĄD odczytu ilości faktur:"_mz), a);
            return false;
        }
        ile = std::atoi(ODCZYTAJ_ELEMENT_JSON(a.body, "numberOfElements", true).c_str());
        for (auto& f : FAKTURY_DO_TABLICY(a.body)) faktury.push_back(std::move(f));
        // Stops once the pages read cover numberOfElements: 23 elements take pages 0, 1 and 2,
        // since 30 >= 23, and a count of 0 stops after the first page.
        if (10 * (strona + 1) >= ile) break;
    }
    if (ile == 0 || faktury.empty()) {
        core::KOMUNIK({tekst_mz("BRAK FAKTUR W OKRESIE !!!"_mz)});
        return true;
    }
    // The import file is emptied before the downloads, so it holds only this period's lines.
    if (!core::zapisz_plik(sys::resolve_path("Faktury_KSEF.txt"), "")) {
        core::KOMUNIK({tekst_mz("Błąd tworzenia pliku importu"_mz), "FAKTURY_KSEF.TXT"});
        return false;
    }
    int n = 0;
    for (auto it = faktury.rbegin(); it != faktury.rend(); ++it) {
        okno.krok(tekst_mz("Pobieranie faktur z KSEF: "_mz) + std::to_string(++n) + "/" + std::to_string(faktury.size()));
        auto a = w.zapytanie("GET", "api/online/Invoice/Get/" + it->nr_ksef, {{"accept", "application/octet-stream"}});
        if (a.status != 200) {
            core::KOMUNIK({tekst_mz("Błąd pobierania faktury : "_mz) + std::to_string(a.status)});
            return false;
        }
        // Each download appends its line and stores its XML file; a failed store does not stop the
        // loop.
        EFAKTURY_ZAPISZ_FAKTURE_DO_PLIKU(it->nr_ksef, a.body);
        EFAKTURY_ZAPISZ_DO_XML(it->nr_ksef, a.body);
    }
    return true;
}

// A missing field reads as empty, and ustaw_pole below skips it, so tables lacking a field still
// work.
std::string pole_tabeli(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : core::ALLTRIM(t.text(f));
}

void ustaw_pole(xbase::Table& t, const char* nazwa, const std::string& wartosc) {
    const int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, wartosc);
}

// The element of the session `sesja` that holds the invoice `numer` with the
// document's hash `skrot` (a listed hash must be that one); nothing when the
// service does not know it. False when the service could not be asked.
bool szukaj_wyslanej(Wymiana& w, Okno& okno, const std::string& sesja, const std::string& numer,
                     const std::string& skrot, std::optional<UpoWiersz>& wynik) {
    // An empty session means the sending never got a reference, so nothing can be found and the
    // search counts as done.
    wynik.reset();
    if (sesja.empty()) return true;
    // status_sesji takes the reference and hands back the answer text in the same string.
    std::string odpowiedz = sesja;
    if (!status_sesji(w, okno, odpowiedz)) return false;
    // An accepted row goes before a refused one of the same document.
    for (auto& e : EFAKTURY_UPO_DO_TABLICY(odpowiedz))
        if (EFAKTURA_TA_SAMA(e, numer, skrot) && (!wynik || wynik->kod != "200")) wynik = std::move(e);
    return true;
}

void juz_przeslana() { core::KOMUNIK({tekst_mz("FAKTURA ZOSTAŁA JUŻ PRZESŁANA DO KSEF!"_mz)}, "W+/B"); }

// Whether the header as it stands lets a sending go on: an invoice at the
// service is not sent again, nor a refused one without the operator's word.
bool wolno_wyslac(StanEfaktury stan, bool ponownie) {
    // A sending in flight may go on because wyslij first asks the service whether it already holds
    // the invoice.
    return stan == StanEfaktury::Nowa || stan == StanEfaktury::Wysylana || (stan == StanEfaktury::Odrzucona && ponownie);
}

// Locks the header, judges its state again, and for a sending in flight first looks for it at the
// service. Otherwise it marks the header as being sent, sends the file, and records the session,
// element and status on 202, or clears the marks on any other status. The lock is released on
// every return, and before a transport failure is passed on.
bool wyslij(Wymiana& w, Okno& okno, const std::filesystem::path& plik, xbase::Table* faktury, const std::string& serwer,
            bool ponownie) {
    okno.krok("Wysyłanie faktury ..."_mz);
    loguj(tekst_mz("Wysyłanie faktury "_mz) + czas());
    if (faktury && faktury->lock_record() != xbase::LockStatus::Ok) {
        loguj(tekst_mz("Błąd ochrony zbioru FAKTURY - "_mz) + czas());
        core::KOMUNIK({tekst_mz("FAKTURA ZAJĘTA NA INNYM STANOWISKU"_mz), tekst_mz("Nie została wysłana, spróbuj później."_mz)});
        return false;
    }
    auto pusc = [&] {
        if (faktury) faktury->unlock_record(faktury->recno());
    };
    // The header as it is now, read under the lock: another station may
    // have sent the invoice (or sent a refused one again) since this one
    // asked. A refused invoice sent again keeps its refused element until
    // the new sending is recorded in its place below.
    const StanEfaktury stan = faktury ? stan_efaktury(*faktury) : StanEfaktury::Nowa;
    if (!wolno_wyslac(stan, ponownie)) {
        loguj(tekst_mz("Faktura już przesłana z innego stanowiska - "_mz) + czas());
        pusc();
        juz_przeslana();
        return false;
    }
    if (stan == StanEfaktury::Odrzucona)
        loguj(tekst_mz("Ponowne wysłanie odrzuconej faktury, element "_mz) + pole_tabeli(*faktury, "N_ELEMENT") + " " +
              czas());
    const auto tresc = ODCZYTAJ_PLIK(plik);
    if (!tresc || tresc->empty()) {
        loguj(tekst_mz("Błąd odczytu pliku z fakturą - "_mz) + czas());
        pusc();
        core::KOMUNIK({tekst_mz("BŁĄD ODCZYTU PLIKU Z FAKTURĄ"_mz)});
        return false;
    }
    // The hash is the SHA-256 of the file's bytes, turned from hex into raw bytes and then base64;
    // this same text goes into the request and into E_SKROT.
    const std::string skrot = sys::crypto::base64(ZAMIEN_SHA_32_16(sys::crypto::sha256_hex(*tresc)));
    // P_2 of the file is the number compared with invoiceNumber in the status rows.
    const std::string numer = JPK_ELEMENT("P_2", *tresc);
    // Writes the sending's four fields and the server setting, then commits; it needs a header
    // table, which the sending below checks first.
    auto zapisz = [&](const std::string& sesja, const std::string& element, const std::string& status,
                      const std::string& skrot_) {
        ustaw_pole(*faktury, "N_SESJI", sesja);
        ustaw_pole(*faktury, "N_ELEMENT", element);
        ustaw_pole(*faktury, "ESTATUS", status);
        ustaw_pole(*faktury, "E_SKROT", skrot_);
        ustaw_pole(*faktury, "SERW_KSEF", serwer);
        faktury->commit();
    };

    // A sending begun before and never answered: the service may hold it.
    if (stan == StanEfaktury::Wysylana) {
        std::optional<UpoWiersz> jest;
        // False means the status could not be read; nothing is sent then, since the service may
        // already hold the invoice.
        if (!szukaj_wyslanej(w, okno, pole_tabeli(*faktury, "N_SESJI"), numer, pole_tabeli(*faktury, "E_SKROT"), jest)) {
            pusc();
            return false;
        }
        if (jest) {
            loguj(tekst_mz("Faktura znaleziona w KSEF: "_mz) + jest->element + " " + czas());
            // The found row settles the header with its element and status while the session and
            // hash stay; the KSeF number is written only when the row has one.
            zapisz(pole_tabeli(*faktury, "N_SESJI"), jest->element, jest->kod.substr(0, 3), pole_tabeli(*faktury, "E_SKROT"));
            if (!jest->nr_ksef.empty()) ustaw_pole(*faktury, "NR_KSEF", jest->nr_ksef);
            faktury->commit();
            pusc();
            juz_przeslana();
            return true;
        }
        okno.krok("Wysyłanie faktury ..."_mz);
    }
    // The request carries the hash, the file's byte size and the whole file in base64.
    const std::string body = "{\"invoiceHash\": {\"hashSHA\": {\"algorithm\": \"SHA-256\",\r\n\"encoding\": \"Base64\",\r\n"
                             "\"value\": \"" + skrot + "\"},\r\n\"fileSize\": " + std::to_string(tresc->size()) +
                             "},\r\n\"invoicePayload\": {\"type\": \"plain\",\r\n\"invoiceBody\": \"" +
                             sys::crypto::base64(*tresc) + "\"}}";
    // Recorded before the request: whatever becomes of the answer, the next
    // sending asks the service first.
    if (faktury) zapisz(w.referencja(), "", kWysylana, skrot);
    sys::net::Response a;
    try {
        a = w.zapytanie("PUT", "api/online/Invoice/Send", {{"accept", "application/json"}, {"Content-Type", "application/json"}},
                        body);
    } catch (const BrakOdpowiedzi&) {
        pusc();
        throw;
    }
    if (faktury) sys::fault_point("efaktura:odpowiedz", faktury->path());
    // Clearing all four fields returns the header to the new state, so it may be sent again
    // without the operator's word.
    if (a.status != 202) {
        // Refused: the service holds nothing of it.
        if (faktury) zapisz("", "", "", "");
        pusc();
        blad(tekst_mz("BŁĄD WYSYŁANIA FAKTURY:"_mz), a);
        return false;
    }
    const std::string sesja = ODCZYTAJ_ELEMENT_JSON(a.body, "referenceNumber");
    const std::string element = ODCZYTAJ_ELEMENT_JSON(a.body, "elementReferenceNumber");
    // The header stays marked as being sent under the current reference, so the next sending
    // searches that session first.
    if (sesja.empty() || element.empty()) {
        loguj(tekst_mz("Odpowiedź bez numerów faktury - "_mz) + czas());
        pusc();
        core::KOMUNIK({tekst_mz("BRAK NUMERÓW W ODPOWIEDZI KSEF !"_mz), tekst_mz("Przy następnym wysłaniu faktura"_mz),
                       tekst_mz("zostanie najpierw odszukana w KSEF."_mz)});
        return false;
    }
    if (faktury) {
        // processingCode becomes the status; when the answer has none, ESTATUS is left empty,
        // which with a session and an element still reads as being at the service.
        zapisz(sesja, element, ODCZYTAJ_ELEMENT_JSON(a.body, "processingCode", true), skrot);
        pusc();
    }
    core::KOMUNIK({tekst_mz("FAKTURA ZOSTAŁA PRZESŁANA DO KSEF."_mz)}, "W+/B");
    return true;
}

}  // namespace

// Runs one job: sending plik_xml when given, else reading the session in *sesja, else downloading
// *okres. With none of them it only opens or checks the session. It returns true only when all the
// steps and that job succeed.
bool EFAKTURY_START_POLACZENIA(const std::string& nip, const std::filesystem::path& plik_xml, int pytaj,
                               std::string* sesja, std::optional<OkresKsef> okres, xbase::Table* faktury,
                               bool ponownie) {
    // At once, before the question, as the header reads now; the sending
    // decides again under the header's lock.
    if (!plik_xml.empty() && faktury && !wolno_wyslac(stan_efaktury(*faktury), ponownie)) {
        // The early refusal asks nothing; its message shows only when the operator would have been
        // asked, or has asked for a resend.
        if (pytaj > 0 || ponownie) juz_przeslana();
        return false;
    }
    if (!efaktury_wlaczone()) return false;
    if (pytaj > 0) {
        const auto hint = core::PODPO("Zdecyduj, czy wysłać przygotowaną fakturę na serwer KSEF"_mz, true, true);
        const int k = core::KOMUNIK({tekst_mz("Wysłać fakturę na serwer KSEF ? [T/N]"_mz)}, "W+/B");
        core::REST_EK(hint);
        if (k != 'T' && k != 't') return false;
    }
    // Both public key files must exist, even though only one server is used.
    if (!sys::file_exists("publicKey_TEST.pem") || !sys::file_exists("publicKey_DEMO.pem")) {
        core::KOMUNIK({tekst_mz("BRAK BIBLIOTEK SZYFRUJĄCYCH !"_mz)});
        return false;
    }
    // A separator line in the log marks each exchange; if the log cannot be written, nothing is
    // attempted.
    if (!zapisz_w_logu_efaktur(czas() + " -----------------------------")) {
        core::KOMUNIK({tekst_mz("Błąd otwarcia pliku logu!"_mz)});
        return false;
    }
    // Held by another station's exchange: a visible wait the operator may
    // leave, then a message.
    auto ust = otworz_ksef_ust(false, true);
    // ust stays open until the call returns, so KSEF_UST stays held for the whole exchange and the
    // saved session token is read and written by one station at a time.
    if (!ust) return false;
    const std::string ustawienie_serwera = pole_tabeli(*ust, "SERWER");
    const auto serwer = USTAW_SERWER_KSEF(ustawienie_serwera);
    // A server whose key file is missing counts as wrongly set.
    if (!serwer || serwer->klucz.empty()) {
        loguj(tekst_mz("Błędne ustawienie serwera KSEF - "_mz) + czas());
        core::KOMUNIK({tekst_mz("BŁĘDNE USTAWIENIE SERWERA KSEF"_mz), tekst_mz("Wskaż serwer:"_mz),
                       tekst_mz("PARAMETRY PRACY SYSTEMU,"_mz), tekst_mz("USTAWIENIA KSEF"_mz)});
        return false;
    }
    const std::string zapisany = pole_tabeli(*ust, "TOKEN");
    const auto token = odszyfruj_token(zapisany);
    if (!token) {
        // A token sealed under another key cannot be sealed again: the key
        // it was sealed under is kept nowhere. The operator enters it anew.
        if (token_pod_innym_kluczem(zapisany)) {
            loguj(tekst_mz("Token firmy nie otwiera się kluczem TORVA_KSEF_KLUCZ (zapisany pod innym kluczem), "_mz
                           "wpisz go ponownie w USTAWIENIACH KSEF - "_mz) + czas());
            core::KOMUNIK({tekst_mz("TOKENA FIRMY NIE MOŻNA ODCZYTAĆ:"_mz), tekst_mz("zapisano go pod innym kluczem"_mz),
                           "TORVA_KSEF_KLUCZ.", tekst_mz("Wpisz token ponownie:"_mz),
                           tekst_mz("PARAMETRY PRACY SYSTEMU,"_mz), tekst_mz("USTAWIENIA KSEF"_mz)});
        } else {
            loguj(tekst_mz("Brak uzupełnionego Tokena firmy - "_mz) + czas());
            core::KOMUNIK({tekst_mz("BRAK UZUPEŁNIONEGO TOKENA FIRMY"_mz), tekst_mz("Wpisz token:"_mz),
                           tekst_mz("PARAMETRY PRACY SYSTEMU,"_mz), tekst_mz("USTAWIENIA KSEF"_mz)});
        }
        return false;
    }
    Okno okno;
    // The session token saved by an earlier exchange is tried first.
    Wymiana w(*serwer, *token, pole_tabeli(*ust, "SESJA"));
    // Keeps the session token both in the exchange and in KSEF_UST's top record for the next
    // exchange; an empty value forces a new session below.
    auto zapisz_sesje = [&](const std::string& s) {
        w.sesja() = s;
        ust->go_top();
        ustaw_pole(*ust, "SESJA", s);
        ust->commit();
    };
    try {
        bool czekaj = false;
        if (!w.sesja().empty()) {
            okno.krok("Sprawdzanie statusu połączenia ..."_mz);
            loguj(tekst_mz("Sprawdzanie statusu połączenia "_mz) + czas());
            // The saved session's status decides whether it is reused, waited for, closed or
            // dropped.
            auto a = w.zapytanie("GET", "api/online/Session/Status?PageSize=10&PageOffset=0&IncludeDetails=false", kJson);
            bool stara = false;
            if (a.status == 200) {
                const std::string kod = ODCZYTAJ_ELEMENT_JSON(a.body, "processingCode");
                // Codes are compared as text: "415" stops here while "315" and "400" do not, and
                // codes shorter than three characters are never errors.
                if (kod.size() >= 3 && kod > "400") {
                    blad(tekst_mz("BŁĄD SPRAWDZANIA SESJI:"_mz), a);
                    return false;
                }
                // Codes 100, 305 and 310 set the wait below, and 315 reuses the session at once.
                // The reference's first eight characters are read as a date, and a session from an
                // earlier day is terminated and replaced.
                if (kod == "100" || kod == "305" || kod == "310" || kod == "315") {
                    czekaj = kod != "315";
                    const std::string ref = ODCZYTAJ_ELEMENT_JSON(a.body, "referenceNumber");
                    w.referencja() = ref;
                    const auto d = sys::Date::parse(ref.substr(0, std::min<std::size_t>(ref.size(), 8)));
                    stara = d && *d < sys::today();
                } else {
                    zapisz_sesje("");
                }
            } else if (a.status == 400 && ODCZYTAJ_ELEMENT_JSON(a.body, "exceptionCode", true) == "21170") {
                // Exception code 21170 drops the saved session so a new one is opened; any other
                // answer stops the exchange.
                zapisz_sesje("");
            } else {
                blad(tekst_mz("BŁĄD SPRAWDZANIA SESJI:"_mz), a);
                return false;
            }
            if (stara) {
                okno.krok("Zamykanie starego połączenia ..."_mz);
                loguj(tekst_mz("Zamykanie starego połączenia "_mz) + czas());
                auto t = w.zapytanie("GET", "api/online/Session/Terminate", kJson);
                if (t.status != 200) {
                    blad(tekst_mz("BŁĄD ZAMYKANIA POŁĄCZENIA:"_mz), t);
                    return false;
                }
                zapisz_sesje("");
                czekaj = false;
            }
        }
        if (w.sesja().empty()) {
            okno.krok("Nawiązywanie połączenia ..."_mz);
            loguj(tekst_mz("Nawiązywanie połączenia "_mz) + czas());
            // The challenge request carries the firm's tax number and no session header.
            auto a = w.zapytanie("POST", "api/online/Session/AuthorisationChallenge",
                                 {{"accept", "application/json"}, {"Content-Type", "application/json"}},
                                 "{\"contextIdentifier\": {\"type\": \"onip\",\"identifier\": \"" + nip + "\" }}", false);
            if (a.status != 201) {
                blad(tekst_mz("BŁĄD NAWIĄZYWANIA POŁĄCZENIA:"_mz), a);
                return false;
            }
            const std::string znacznik = ODCZYTAJ_ELEMENT_JSON(a.body, "timestamp");
            const std::string wyzwanie = ODCZYTAJ_ELEMENT_JSON(a.body, "challenge");
            okno.krok("Szyfrowanie tokena autoryzacyjnego..."_mz);
            loguj(tekst_mz("Szyfrowanie tokena autoryzacyjnego "_mz) + czas());
            std::string szyfr;
            try {
                // The token, joined to the challenge's timestamp in milliseconds, is encrypted
                // with the server's public key and base64-encoded. An encryption error leaves
                // szyfr empty, which is reported below.
                szyfr = sys::crypto::base64(sys::crypto::rsa_encrypt(serwer->klucz, TEKST_DO_SZYFROWANIA(*token, znacznik)));
            } catch (const sys::crypto::CryptoError& e) {
                loguj(tekst_mz("Błąd szyfrowania tokena - "_mz) + czas() + " " + e.what());
            }
            if (szyfr.empty() || wyzwanie.empty()) {
                loguj(tekst_mz("Błąd pliku innicjalizacji"_mz));
                core::KOMUNIK({tekst_mz("BŁĄD TWORZENIA PLIKU INICJALIZACJI."_mz)});
                return false;
            }
            const std::string inicjuj = PLIK_XML_INICJALIZACJI(znacznik, wyzwanie, szyfr, nip);
            try {
                // INICJUJ.XML holds the same request that is posted next.
                sys::write_whole(sys::resolve_path("INICJUJ.XML"), inicjuj);
            } catch (const std::exception&) {
                loguj(tekst_mz("Błąd pliku innicjalizacji"_mz));
                core::KOMUNIK({tekst_mz("BŁĄD TWORZENIA PLIKU INICJALIZACJI."_mz)});
                return false;
            }
            okno.krok("Nawiązywanie sesji ..."_mz);
            loguj(tekst_mz("Nawiązywanie sesji "_mz) + czas());
            a = w.zapytanie("POST", "api/online/Session/InitToken",
                            {{"accept", "application/json"}, {"Content-Type", "application/octet-stream"}}, inicjuj, false);
            if (a.status != 201) {
                blad(tekst_mz("BŁĄD INICJALIZACJI SESJI:"_mz), a);
                return false;
            }
            // The new session token is saved before the wait for authorisation, so a later
            // exchange finds it even when this one stops while waiting.
            zapisz_sesje(ODCZYTAJ_ELEMENT_JSON(a.body, "token"));
            w.referencja() = ODCZYTAJ_ELEMENT_JSON(a.body, "referenceNumber");
            czekaj = true;
        }
        if (czekaj) {
            okno.krok("Oczekiwanie na autoryzację sesji ..."_mz);
            loguj(tekst_mz("Oczekiwanie na autoryzację sesji "_mz) + czas());
            // Polls for about 20 seconds at most. Codes 100, 305 and 310 wait 2 seconds between
            // polls; anything else, including a non-200 answer, waits 0.5 seconds. Code 200 or 315
            // in a 200 answer ends the wait.
            const std::uint64_t koniec = sys::ticks_ms() + 20000;
            for (;;) {
                if (sys::ticks_ms() > koniec) {
                    core::KOMUNIK({tekst_mz("PRZEKROCZONY CZAS OCZEKIWANIA !"_mz)});
                    return false;
                }
                auto a = w.zapytanie("GET", "api/online/Session/Status?PageSize=10&PageOffset=0&IncludeDetails=false", kJson);
                const int kod = kod_liczba(ODCZYTAJ_ELEMENT_JSON(a.body, "processingCode", true));
                if (a.status == 200 && kod >= 400) {
                    blad(tekst_mz("BŁĄD SPRAWDZANIA SESJI:"_mz), a);
                    return false;
                }
                if (a.status == 200 && (kod == 200 || kod == 315)) {
                    if (const std::string ref = ODCZYTAJ_ELEMENT_JSON(a.body, "referenceNumber"); !ref.empty())
                        w.referencja() = ref;
                    break;
                }
                sys::sleep_ms(kod == 100 || kod == 305 || kod == 310 ? 2000 : 500);
            }
        }
        bool ok = true;
        // The header table is passed only to the sending; the other jobs do not touch FAKTURY.
        if (!plik_xml.empty()) ok = wyslij(w, okno, plik_xml, faktury, ustawienie_serwera, ponownie);
        else if (sesja) ok = status_sesji(w, okno, *sesja);
        else if (okres) ok = pobierz_okres(w, okno, *okres);
        return ok;
    } catch (const BrakOdpowiedzi&) {
        // Any transport failure of any step ends here with one message, after the request was
        // logged.
        core::KOMUNIK({tekst_mz("SERWER KSEF NIE ODPOWIADA"_mz)});
        return false;
    }
}

// --- the settings screen ------------------------------------------------------

std::optional<std::string> EFAKTURY_TOKEN_ZE_SCHOWKA() {
    // Runs the program named by TORVA_SCHOWEK with "wklej" and a 5-second timeout. Without that
    // program, or on a non-zero exit, there is no text. Trailing line ends are dropped and the
    // text is padded to the 65-wide field.
    const char* pomocnik = std::getenv("TORVA_SCHOWEK");
    if (!pomocnik || !*pomocnik) return std::nullopt;
    sys::ProcessOptions o;
    o.capture_output = true;
    o.timeout = std::chrono::milliseconds(5000);
    auto r = sys::run_program({pomocnik, "wklej"}, o);
    if (r.exit_code != 0) return std::nullopt;
    std::string t = r.output;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return core::pad_right(t, 65);
}

// Runs the same program with "kopiuj" and the text as an argument; false when none is set or it
// exits with an error.
bool do_schowka(std::string_view tekst) {
    const char* pomocnik = std::getenv("TORVA_SCHOWEK");
    if (!pomocnik || !*pomocnik) return false;
    sys::ProcessOptions o;
    o.capture_output = true;
    o.timeout = std::chrono::milliseconds(5000);
    return sys::run_program({pomocnik, "kopiuj", std::string(tekst)}, o).exit_code == 0;
}

// Edits the token and server in KSEF_UST, creating the table when absent. F5 ends the form and
// reloads it with the clipboard text. Saving an empty token deletes the table and its index, and a
// token is stored sealed only after the test or demo server is chosen.
void EFAKTURY_USTAW_TOKEN() {
    auto ust = otworz_ksef_ust(true, true);
    if (!ust) return;
    auto& con = console::console();
    core::ZachowanyObszar zapis(6, 4, 16, 76);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(6, 4, 16, 76, ro);
    core::SROD(7, "USTAWIENIA KSEF"_mz);
    // A token that cannot be unsealed shows as an empty field.
    std::string token = core::pad_right(odszyfruj_token(pole_tabeli(*ust, "TOKEN")).value_or(""), 65);
    // The field shows empty then; left empty it would switch e-invoices off.
    if (token_pod_innym_kluczem(pole_tabeli(*ust, "TOKEN")))
        con.screen().put(8, 6, tekst_mz("Token zapisany pod innym kluczem TORVA_KSEF_KLUCZ: wpisz go ponownie"_mz),
                         console::parse_colour("GR+/B"));
    bool schowek = false;
    console::FormResult r;
    for (;;) {
        const auto hint = core::PODPO("Uzupełnij token autoryzujący KSEF, F5 - dane ze schowka"_mz, true, true);
        auto stare = con.hot_keys();
        // F5 pushes Esc to leave read_form; the schowek flag tells this exit from the operator's
        // own Esc. The previous hot keys are restored after each round.
        con.set_hot_key(console::key::F5, [&] {
            schowek = true;
            con.push_key(console::key::Esc);
        });
        con.screen().put(9, 7, tekst_mz("Token autoryzacyjny:"_mz), console::parse_colour("W+/B"));
        std::vector<console::Field> pola{console::Field::character(10, 7, token)};
        r = console::read_form(pola);
        con.set_hot_keys(stare);
        core::REST_EK(hint);
        if (!schowek) break;
        schowek = false;
        if (auto t = EFAKTURY_TOKEN_ZE_SCHOWKA()) token = *t;
        else core::KOMUNIK({tekst_mz("SCHOWEK NIE JEST DOSTĘPNY"_mz)});
    }
    // Leaving with Esc or F10 without saving stores nothing.
    if (!r.saved && (r.last_key == console::key::Esc || r.last_key == console::key::F10)) return;
    // An empty token removes the table file and its .CDX index, so no token is kept anywhere.
    if (core::ALLTRIM(token).empty()) {
        const auto plik = ust->path();
        ust->close();
        ust.reset();
        std::error_code ec;
        sys::remove_file(plik, ec);
        std::filesystem::path cdx = plik;
        sys::remove_file(cdx.replace_extension(".CDX"), ec);
        return;
    }
    const auto hint = core::PODPO("Wskaż serwer KSEF, na którym został wygenerowany token"_mz, true, true);
    core::SROD(11, "Wskaż serwer KSEF"_mz);
    const std::vector<std::string> pozycje{tekst_mz(" SERWER TESTOWY "_mz), tekst_mz(" SERWER DEMONSTRACYJNY "_mz),
                                           tekst_mz(" SERWER PRODUKCYJNY "_mz)};
    console::ListChooserOptions lo;
    // The production entry is shown but cannot be chosen. The cursor starts on the demo server
    // when the saved setting is "2", otherwise on the test server.
    lo.selectable = {true, true, false};
    const std::string teraz = pole_tabeli(*ust, "SERWER");
    lo.start = teraz == "2" ? 2 : 1;
    const int w = console::list_chooser({12, 27, 14, 53}, pozycje, lo);
    core::REST_EK(hint);
    // Any other result, such as leaving the list, stores nothing, not even the edited token.
    if (w != 1 && w != 2) return;
    ust->go_top();
    ustaw_pole(*ust, "SERWER", std::to_string(w));
    // The chosen server's number and the sealed token are written together to the top record.
    ustaw_pole(*ust, "TOKEN", zaszyfruj_token(core::ALLTRIM(token)));
    ust->commit();
}

}  // namespace torva::invoicing
