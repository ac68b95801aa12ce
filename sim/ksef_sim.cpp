/*
 * Simulates the first-generation national e-invoice service behind an HTTPS server: the
 * constructor creates an RSA key pair in the folder and registers answer as the request handler,
 * which picks an endpoint by path and checks method, headers, session token and body before
 * building a JSON reply. All mutable state (challenge, sessions, script position, elements,
 * received documents, refusals, counters, fault) sits behind m_, which answer holds for the whole
 * request and the setters and readers also take. A client must first ask for a challenge, then
 * send InitToken with that challenge and the token enciphered under the public key. Only the
 * session token returned then opens Status, Terminate, Send, the status list, Query and Get. One
 * counter_ feeds every generated challenge, reference, file name and number, so each differs from
 * the ones before it.
 */
#include "sim/ksef_sim.h"

#include "sim/fa2_schema.h"
#include "sys/clock.h"
#include "sys/crypto.h"
#include "sys/process.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>

namespace torva::sim {

namespace {

using json = nlohmann::ordered_json;

// The text between <name> and </name> ("" when missing).
std::string element(const std::string& xml, const std::string& name) {
    // Matches only a bare tag with no attributes, taking the first opening tag and the first
    // closing tag after it. So element(x, "ns2:Identifier") needs the prefix exactly as written,
    // and a missing closing tag gives "" just as a missing opening tag does.
    const std::string a = "<" + name + ">", b = "</" + name + ">";
    auto p = xml.find(a);
    if (p == std::string::npos) return {};
    p += a.size();
    auto e = xml.find(b, p);
    return e == std::string::npos ? std::string() : xml.substr(p, e - p);
}

// Turns an ISO time with milliseconds, such as 2024-05-06T10:11:12.345Z, into milliseconds since
// the epoch, read as UTC: timegm gives the whole seconds, which are multiplied by 1000 and then
// have 345 added. The trailing Z is not read.
std::int64_t millis_of(const std::string& t) {
    std::tm tm{};
    int ms = 0;
    std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                &tm.tm_min, &tm.tm_sec, &ms);
    // struct tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&tm)) * 1000 + ms;
}

// Upper-case hex padded with zeros to at least `digits`: hex(10, 10) is 000000000A, while hex(300,
// 2) is 12C, since the width is only a minimum.
std::string hex(int n, int digits) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*X", digits, n);
    return b;
}

// The current time from sys::now as yyyy-mm-ddThh:mm:ss.mmm with a literal Z, the form used for
// every timestamp in the answers.
std::string now_text() {
    const auto t = sys::now();
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.date.year, t.date.month, t.date.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return b;
}

// Deciphers `data` with the PEM private key using PKCS#1 v1.5 padding. The first EVP_PKEY_decrypt
// call, with a null buffer, only reports the largest output size into n. The second fills the
// buffer and sets n to the real length, hence the resize. Any failure gives an empty string, which
// the InitToken check can never accept because the expected text always contains '|'.
std::string rsa_decrypt(const std::filesystem::path& private_key, const std::string& data) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(private_key.c_str(), "rb"), std::fclose);
    if (!f) return {};
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr),
                                                      EVP_PKEY_free);
    if (!key) return {};
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
    std::size_t n = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &n, in, data.size()) != 1)
        return {};
    std::string out(n, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, in, data.size()) != 1) return {};
    out.resize(n);
    return out;
}

// Runs the openssl command line in `folder` to make a fresh 2048-bit RSA key, klucz_prywatny.pem,
// and then its public half, publicKey_TEST.pem, the file public_key() names. OPENSSL_CONF points
// at /dev/null so no configuration file of the machine is read. If either command ends with a
// nonzero status, runtime_error is thrown and construction fails.
void make_key(const std::filesystem::path& folder) {
    sys::ProcessOptions o;
    o.working_directory = folder;
    o.capture_output = true;
    o.environment = {{"OPENSSL_CONF", "/dev/null"}};
    if (sys::run_program({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                          "klucz_prywatny.pem"},
                         o)
                .exit_code != 0 ||
        sys::run_program({"openssl", "pkey", "-in", "klucz_prywatny.pem", "-pubout", "-out", "publicKey_TEST.pem"}, o)
                .exit_code != 0)
        throw std::runtime_error("the stand-in's key could not be made");
}

}  // namespace

// The key pair is made before the handler is registered, so by the time any request can be
// answered the private key file exists.
KsefSim::KsefSim(const std::filesystem::path& folder, std::string token, std::string nip)
    : folder_(folder), server_(folder), token_(std::move(token)), nip_(std::move(nip)) {
    make_key(folder_);
    server_.handle([this](const HttpRequest& r) { return answer(r); });
}

void KsefSim::challenge_time(std::string t) {
    std::lock_guard<std::mutex> l(m_);
    challenge_time_ = std::move(t);
}
// Resetting the position makes the new script start from its first code at the next status call.
void KsefSim::status_script(std::vector<int> codes) {
    std::lock_guard<std::mutex> l(m_);
    script_ = std::move(codes);
    script_pos_ = 0;
}
// Lets a token work without InitToken; sessions_opened does not count it.
void KsefSim::known_session(const std::string& session_token, const std::string& reference) {
    std::lock_guard<std::mutex> l(m_);
    sessions_[session_token] = reference;
}
// Same as next_code(450).
void KsefSim::reject_next() { next_code(450); }

void KsefSim::next_code(int code) {
    std::lock_guard<std::mutex> l(m_);
    next_code_ = code;
}
// Upper bound on PageSize in the session status list only; the period query ignores it.
void KsefSim::max_page(int n) {
    std::lock_guard<std::mutex> l(m_);
    max_page_ = n;
}
// The server is told to refuse connections exactly when the fault is Refuse. Every fault except
// Slow and SendHangs, the two whose answers carry a delay, also calls end_delays on the server.
void KsefSim::fault(Fault f) {
    std::lock_guard<std::mutex> l(m_);
    fault_ = f;
    server_.refuse(f == Fault::Refuse);
    if (f != Fault::Slow && f != Fault::SendHangs) server_.end_delays();
}
void KsefSim::add_received(Received r) {
    std::lock_guard<std::mutex> l(m_);
    received_.push_back(std::move(r));
}
int KsefSim::refusals() const {
    std::lock_guard<std::mutex> l(m_);
    return static_cast<int>(refusals_.size());
}
std::vector<std::string> KsefSim::refusal_reasons() const {
    std::lock_guard<std::mutex> l(m_);
    return refusals_;
}
int KsefSim::sessions_opened() const {
    std::lock_guard<std::mutex> l(m_);
    return opened_;
}
int KsefSim::terminated() const {
    std::lock_guard<std::mutex> l(m_);
    return terminated_;
}
std::vector<KsefSim::Element> KsefSim::elements() const {
    std::lock_guard<std::mutex> l(m_);
    return elements_;
}
void KsefSim::add_element(Element e) {
    std::lock_guard<std::mutex> l(m_);
    elements_.push_back(std::move(e));
}
std::string KsefSim::last_session_token() const {
    std::lock_guard<std::mutex> l(m_);
    return last_token_;
}

// Called from answer with m_ held, since it appends to refusals_ without locking. The exception
// code is 21001 for the default status 400 and otherwise the HTTP status itself, so refuse(why,
// 405) answers 405 with exceptionCode 405.
HttpAnswer KsefSim::refuse(const std::string& why, int status) {
    refusals_.push_back(why);
    return exception(status == 400 ? 21001 : status, why, status);
}

// Builds the error body with fixed service fields, an empty referenceNumber and a single detail
// entry holding `code` and `description`. It records nothing, so exceptions raised by content
// checks are not counted as refusals.
HttpAnswer KsefSim::exception(int code, const std::string& description, int status) {
    json j;
    j["exception"]["serviceCtx"] = "srvTEMFA";
    j["exception"]["serviceCode"] = "20240506-EX-0000000001-0000000001-01";
    j["exception"]["serviceName"] = "online.session.session.status";
    j["exception"]["timestamp"] = now_text();
    j["exception"]["referenceNumber"] = "";
    j["exception"]["exceptionDetailList"] = json::array({{{"exceptionCode", code}, {"exceptionDescription", description}}});
    return HttpAnswer{status, j.dump()};
}

std::string KsefSim::session_reference(const std::string& token) const {
    auto it = sessions_.find(token);
    return it == sessions_.end() ? std::string() : it->second;
}

// The lock is held for the whole request, so one answer's state changes never interleave with
// another request or a setter. ServerError and NotJson answer before the path is looked at, so
// they hit every request, unknown ones included, and record no refusal. The Slow delay of 4000 ms
// reaches only answers passed through with_delay; refusals and several exceptions return at once.
std::optional<HttpAnswer> KsefSim::answer(const HttpRequest& r) {
    std::lock_guard<std::mutex> l(m_);
    if (fault_ == Fault::ServerError) return HttpAnswer{500, "Internal Server Error", "text/plain"};
    if (fault_ == Fault::NotJson) return HttpAnswer{200, "<html><body>Przerwa techniczna</body></html>", "text/html"};
    std::chrono::milliseconds delay{fault_ == Fault::Slow ? 4000 : 0};
    auto with_delay = [&](HttpAnswer a) {
        a.delay = delay;
        return a;
    };

    const std::string path = r.path();
    const std::string today = sys::today().text();
    const bool wants_json = r.header("accept") == "application/json";
    // Three outcomes: nullopt when the sessiontoken header is absent (callers refuse with 401), an
    // empty string for a token not in sessions_ (callers answer exception 21170), and otherwise
    // the session's reference.
    auto session = [&]() -> std::optional<std::string> {
        if (!r.has_header("sessiontoken")) return std::nullopt;
        auto it = sessions_.find(r.header("sessiontoken"));
        if (it == sessions_.end()) return std::string();
        return it->second;
    };

    if (path == "/api/online/Session/AuthorisationChallenge") {
        if (r.method != "POST") return refuse("AuthorisationChallenge: method " + r.method, 405);
        if (r.header("content-type") != "application/json" || !wants_json) return refuse("AuthorisationChallenge: headers", 415);
        json in = json::parse(r.body, nullptr, false);
        if (in.is_discarded() || !in.contains("contextIdentifier")) return refuse("AuthorisationChallenge: body");
        if (in["contextIdentifier"].value("type", "") != "onip") return refuse("AuthorisationChallenge: type");
        // Remembered so InitToken can require that the challenge was asked for with the configured
        // NIP.
        challenge_nip_ = in["contextIdentifier"].value("identifier", "");
        ++counter_;
        // With counter_ 1 the challenge is today followed by -CR-0000000001-0000000007-01.
        challenge_ = today + "-CR-" + hex(counter_, 10) + "-" + hex(counter_ * 7, 10) + "-" + hex(counter_ % 256, 2);
        json j{{"timestamp", challenge_time_}, {"challenge", challenge_}};
        return with_delay({201, j.dump()});
    }
    if (path == "/api/online/Session/InitToken") {
        if (r.method != "POST") return refuse("InitToken: method " + r.method, 405);
        if (r.header("content-type") != "application/octet-stream" || !wants_json) return refuse("InitToken: headers", 415);
        const std::string& x = r.body;
        // The checks run in order: challenge, subject identifier, form code, then the token. An
        // empty challenge_ means none is pending, so InitToken without a preceding
        // AuthorisationChallenge fails with 21401.
        if (challenge_.empty() || element(x, "Challenge") != challenge_)
            return exception(21401, "Nieprawidłowe wyzwanie autoryzacyjne.");  // UTF-8 on purpose: the service answers in UTF-8
        if (element(x, "ns2:Identifier") != nip_ || challenge_nip_ != nip_)
            return exception(21401, "Nieprawidłowy identyfikator podmiotu.");  // UTF-8 on purpose: the service answers in UTF-8
        if (element(x, "ns2:SystemCode") != "FA (2)" || element(x, "ns2:SchemaVersion") != "1-0E" ||
            element(x, "ns2:Value") != "FA")
            return exception(21401, "Nieprawidłowy kod formularza.");  // UTF-8 on purpose: the service answers in UTF-8
        // The Token must decode from Base64 and decipher to token_, then '|', then
        // millis_of(challenge_time_); with the default time the suffix is the epoch seconds of
        // 2024-05-06T10:11:12 times 1000 plus 345. A Base64 failure yields an empty text and fails
        // the same check.
        const auto zaszyfrowany = sys::crypto::base64_decode(element(x, "Token"));
        const std::string jawny = zaszyfrowany ? rsa_decrypt(folder_ / "klucz_prywatny.pem", *zaszyfrowany) : "";
        if (jawny != token_ + "|" + std::to_string(millis_of(challenge_time_)))
            return exception(21301, "Brak autoryzacji.");
        // Clearing the challenge makes it single-use: a second InitToken with the same challenge
        // fails with 21401 until a new challenge is asked for.
        challenge_.clear();
        ++opened_;
        ++counter_;
        const std::string reference = today + "-SE-" + hex(counter_, 10) + "-" + hex(counter_ * 13, 10) + "-" +
                                      hex(counter_ % 256, 2);
        // The session token is the SHA-256 hex of the reference followed by the counter. It is
        // stored in sessions_ and kept in last_token_ for tests.
        last_token_ = sys::crypto::sha256_hex(reference + std::to_string(counter_));
        sessions_[last_token_] = reference;
        // Each new session reads the status script from its start.
        script_pos_ = 0;
        json j{{"timestamp", now_text()},
               {"referenceNumber", reference},
               {"sessionToken",
                {{"token", last_token_},
                 {"context",
                  {{"contextIdentifier", {{"type", "onip"}, {"identifier", nip_}}},
                   {"contextName", {{"type", "fn"}, {"fullName", "Sklep"}}},
                   {"credentialsRoleList",
                    json::array({{{"type", "token"}, {"roleType", "invoice_write"}, {"roleDescription", "Wystawianie"}}})}}}}}};
        return with_delay({201, j.dump()});
    }
    if (path == "/api/online/Session/Status") {
        if (r.method != "GET" || !wants_json) return refuse("Session/Status: method or accept", 405);
        auto ref = session();
        if (!ref) return refuse("Session/Status: no SessionToken", 401);
        if (ref->empty()) return with_delay(exception(21170, "Sesja wygasła lub nie istnieje."));  // UTF-8 on purpose: the service answers in UTF-8
        // The position stops at the last code: with script {300, 315} the calls answer 300, then
        // 315, 315 and so on, and an empty script answers 315. Only 315 gets the open-session
        // description; any other code gets the other one.
        const int code = script_.empty() ? 315 : script_[std::min(script_pos_, script_.size() - 1)];
        ++script_pos_;
        json j{{"timestamp", now_text()}, {"referenceNumber", *ref}, {"processingCode", code},
               {"processingDescription", code == 315 ? "Sesja interaktywna otwarta" : "Trwa autoryzacja"}};
        return with_delay({200, j.dump()});
    }
    if (path == "/api/online/Session/Terminate") {
        if (r.method != "GET" || !wants_json) return refuse("Terminate: method or accept", 405);
        auto ref = session();
        if (!ref) return refuse("Terminate: no SessionToken", 401);
        if (ref->empty()) return with_delay(exception(21170, "Sesja wygasła lub nie istnieje."));  // UTF-8 on purpose: the service answers in UTF-8
        // The token is removed, so any later request carrying it gets exception 21170.
        sessions_.erase(r.header("sessiontoken"));
        ++terminated_;
        json j{{"timestamp", now_text()}, {"referenceNumber", *ref}, {"processingCode", 200},
               {"processingDescription", "Sesja zamknięta"}};  // UTF-8 on purpose: the service answers in UTF-8
        return with_delay({200, j.dump()});
    }
    if (path == "/api/online/Invoice/Send") {
        if (r.method != "PUT") return refuse("Invoice/Send: method " + r.method, 405);
        if (r.header("content-type") != "application/json" || !wants_json) return refuse("Invoice/Send: headers", 415);
        auto ref = session();
        if (!ref) return refuse("Invoice/Send: no SessionToken", 401);
        if (ref->empty()) return exception(21170, "Sesja wygasła lub nie istnieje.");  // UTF-8 on purpose: the service answers in UTF-8
        // Checks run in this order: the JSON body, the Base64 payload of type plain, the hash
        // fields against the SHA-256 of the decoded bytes, fileSize, then the FA (2) schema. Every
        // failure after the body check is an exception with code 21405, sent without delay.
        json in = json::parse(r.body, nullptr, false);
        if (in.is_discarded()) return refuse("Invoice/Send: body is not JSON");
        const auto dokument = sys::crypto::base64_decode(in["invoicePayload"].value("invoiceBody", ""));
        if (!dokument || in["invoicePayload"].value("type", "") != "plain") return exception(21405, "Błąd dekodowania faktury.");  // UTF-8 on purpose: the service answers in UTF-8
        const auto& hash = in["invoiceHash"];
        if (hash["hashSHA"].value("algorithm", "") != "SHA-256" || hash["hashSHA"].value("encoding", "") != "Base64" ||
            hash["hashSHA"].value("value", "") != sys::crypto::base64(sys::crypto::sha256(*dokument)))
            return exception(21405, "Niezgodny skrót faktury.");  // UTF-8 on purpose: the service answers in UTF-8
        if (!hash["fileSize"].is_number() || hash["fileSize"].get<std::size_t>() != dokument->size())
            return exception(21405, "Niezgodny rozmiar faktury.");
        // The document is written to send_<n>.xml in the folder because sprawdz_fa2 takes a file
        // path. This increment of counter_ also numbers the element reference and national number
        // built below.
        const auto plik = folder_ / ("send_" + std::to_string(++counter_) + ".xml");
        std::ofstream(plik, std::ios::binary) << *dokument;
        std::string opis;
        // Only a Niewazny result rejects the document; the reason from sprawdz_fa2 goes into
        // refusals_, and no element is stored.
        if (sprawdz_fa2(plik, &opis) == WynikFa2::Niewazny) {
            refusals_.push_back("Invoice/Send: document not valid: " + opis);
            return exception(21405, "Błąd weryfikacji pliku faktury ze schemą.");  // UTF-8 on purpose: the service answers in UTF-8
        }
        Element e;
        e.session_reference = *ref;
        // With counter_ 3 the element reference is today-EE-0000000003-000000005D-03, and the
        // national number is nip_-today-003009-005FFD-03 (3*4099 is 12297, hex 3009; 3*8191 is
        // 24573, hex 5FFD).
        e.element_reference = today + "-EE-" + hex(counter_, 10) + "-" + hex(counter_ * 31, 10) + "-" + hex(counter_ % 256, 2);
        e.invoice_number = element(*dokument, "P_2");
        e.ksef_number = nip_ + "-" + today + "-" + hex(counter_ * 4099, 6) + "-" + hex(counter_ * 8191, 6) + "-" +
                        hex(counter_ % 256, 2);
        e.acquired = now_text();
        e.hash = sys::crypto::base64(sys::crypto::sha256(*dokument));
        // next_code_ applies to this one document and then returns to 200, so reject_next or
        // next_code affects only the next send.
        e.code = next_code_;
        next_code_ = 200;
        // The element is stored before the fault branches, so under NoNumbers and SendHangs the
        // document still appears in the session status list, where a client can find it by its
        // hash.
        elements_.push_back(e);
        if (fault_ == Fault::NoNumbers)
            return HttpAnswer{202, json{{"timestamp", now_text()}, {"processingCode", 100}}.dump()};
        // This 30000 ms delay is set directly rather than through with_delay.
        if (fault_ == Fault::SendHangs) {
            HttpAnswer a{202, "{}"};
            a.delay = std::chrono::milliseconds(30000);
            return a;
        }
        json j{{"timestamp", now_text()},
               {"referenceNumber", *ref},
               {"processingCode", 100},
               {"processingDescription", "Proces przetwarzania dokumentu rozpoczęty"},  // UTF-8 on purpose: the service answers in UTF-8
               {"elementReferenceNumber", e.element_reference}};
        return with_delay({202, j.dump()});
    }
    if (path.rfind("/api/online/Session/Status/", 0) == 0) {
        if (r.method != "GET" || !wants_json) return refuse("Session/Status/ref: method or accept", 405);
        auto ref = session();
        if (!ref) return refuse("Session/Status/ref: no SessionToken", 401);
        if (ref->empty()) return with_delay(exception(21170, "Sesja wygasła lub nie istnieje."));  // UTF-8 on purpose: the service answers in UTF-8
        // The elements listed are those whose session reference equals the reference in the path,
        // whichever session the token itself opened.
        const std::string wanted = path.substr(std::string("/api/online/Session/Status/").size());
        std::vector<const Element*> list;
        for (const auto& e : elements_)
            if (e.session_reference == wanted) list.push_back(&e);
        // PageSize is clamped to 1..max_page_ and PageOffset to at least 0 (atoi gives 0 for
        // missing or non-numeric text), and the first item is at offset*size. With 5 elements,
        // PageSize 2 and PageOffset 2, the page starts at index 4 and holds one item, while
        // numberOfElements still reports 5.
        int size = std::max(1, std::atoi(r.query("PageSize").c_str()));
        size = std::min(size, max_page_);
        const int offset = std::max(0, std::atoi(r.query("PageOffset").c_str()));
        json items = json::array();
        for (std::size_t i = static_cast<std::size_t>(offset) * static_cast<std::size_t>(size);
             i < list.size() && items.size() < static_cast<std::size_t>(size); ++i) {
            const Element& e = *list[i];
            json it{{"invoiceNumber", e.invoice_number}};
            // Only elements with code 200 carry a national number and an acquisition time; under
            // BadNumber each such number gets a ../ prefix.
            if (e.code == 200)
                it["ksefReferenceNumber"] = fault_ == Fault::BadNumber ? "../" + e.ksef_number : e.ksef_number;
            it["elementReferenceNumber"] = e.element_reference;
            if (!e.hash.empty())
                it["invoiceHash"] = {{"hashSHA", {{"algorithm", "SHA-256"}, {"encoding", "Base64"}, {"value", e.hash}}}};
            it["processingCode"] = e.code;
            // Code 200 gets the accepted text, codes under 400 the processing text, and all others
            // the verification-error text.
            const char* opis = "Błąd weryfikacji semantyki dokumentu";  // UTF-8 on purpose: the service answers in UTF-8
            if (e.code == 200) opis = "Faktura przyjęta";  // UTF-8 on purpose: the service answers in UTF-8
            else if (e.code < 400) opis = "Trwa przetwarzanie dokumentu";
            it["processingDescription"] = opis;
            if (e.code == 200) it["acquisitionTimestamp"] = e.acquired;
            items.push_back(it);
        }
        json j{{"timestamp", now_text()},   {"referenceNumber", wanted},   {"processingCode", 200},
               {"processingDescription", "Sesja przetworzona"}, {"numberOfElements", list.size()},
               {"pageSize", size},          {"pageOffset", offset},        {"invoiceStatusList", items}};
        return with_delay({200, j.dump()});
    }
    if (path == "/api/online/Query/Invoice/Sync") {
        if (r.method != "POST") return refuse("Query: method " + r.method, 405);
        if (r.header("content-type") != "application/json" || !wants_json) return refuse("Query: headers", 415);
        auto ref = session();
        if (!ref) return refuse("Query: no SessionToken", 401);
        if (ref->empty()) return exception(21170, "Sesja wygasła lub nie istnieje.");  // UTF-8 on purpose: the service answers in UTF-8
        json in = json::parse(r.body, nullptr, false);
        if (in.is_discarded() || !in.contains("queryCriteria")) return refuse("Query: body");
        // Pages over received_ the same way the status list does, but without the max_page_ limit;
        // under BadNumber only the entry at index 0 gets the ../ prefix.
        const int size = std::max(1, std::atoi(r.query("PageSize").c_str()));
        const int offset = std::max(0, std::atoi(r.query("PageOffset").c_str()));
        json items = json::array();
        for (std::size_t i = static_cast<std::size_t>(offset) * static_cast<std::size_t>(size);
             i < received_.size() && items.size() < static_cast<std::size_t>(size); ++i) {
            const Received& e = received_[i];
            // The issuer identifier is the first 10 characters of the national number. The hash
            // and size are computed from the stored XML, and the acquisition time is the time of
            // this query, not of add_received.
            items.push_back(
                {{"invoiceReferenceNumber", e.invoice_number},
                 {"ksefReferenceNumber", fault_ == Fault::BadNumber && i == 0 ? "../" + e.ksef_number : e.ksef_number},
                 {"invoiceHash", {{"hashSHA", {{"algorithm", "SHA-256"}, {"encoding", "Base64"},
                                               {"value", sys::crypto::base64(sys::crypto::sha256(e.xml))}}},
                                  {"fileSize", e.xml.size()}}},
                 {"subjectBy", {{"issuedByIdentifier", {{"type", "onip"}, {"identifier", e.ksef_number.substr(0, 10)}}},
                                {"issuedByName", {{"type", "fn"}, {"fullName", e.seller_name}}}}},
                 {"subjectTo", {{"issuedToIdentifier", {{"type", "onip"}, {"identifier", nip_}}},
                                {"issuedToName", {{"type", "fn"}, {"fullName", e.buyer_name}}}}},
                 {"invoicingDate", e.invoicing_date},
                 {"acquisitionTimestamp", now_text()},
                 {"gross", e.gross},
                 {"currency", "PLN"}});
        }
        json j{{"timestamp", now_text()}, {"referenceNumber", *ref}, {"numberOfElements", received_.size()},
               {"pageSize", size}, {"pageOffset", offset}, {"invoiceHeaderList", items}};
        return with_delay({200, j.dump()});
    }
    if (path.rfind("/api/online/Invoice/Get/", 0) == 0) {
        if (r.method != "GET") return refuse("Invoice/Get: method " + r.method, 405);
        // This endpoint requires an Accept of octet-stream, not JSON, and answers 406 otherwise.
        if (r.header("accept") != "application/octet-stream") return refuse("Invoice/Get: accept", 406);
        auto ref = session();
        if (!ref) return refuse("Invoice/Get: no SessionToken", 401);
        if (ref->empty()) return exception(21170, "Sesja wygasła lub nie istnieje.");  // UTF-8 on purpose: the service answers in UTF-8
        const std::string number = path.substr(std::string("/api/online/Invoice/Get/").size());
        // Serves the XML of the first received document whose national number equals the rest of
        // the path, as octet-stream. No match gives exception 21164 with HTTP 404.
        for (const auto& e : received_)
            if (e.ksef_number == number) return with_delay({200, e.xml, "application/octet-stream"});
        return exception(21164, "Faktura o podanym identyfikatorze nie istnieje.", 404);
    }
    // Any other path is refused with 404 and recorded, whatever its method.
    return refuse("unknown request " + r.method + " " + r.target, 404);
}

}  // namespace torva::sim
