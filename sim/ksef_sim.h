// A stand-in of the national e-invoice service (first-generation interface)
// on 127.0.0.1, over the HTTPS server of sim/https_server.h with its test CA.
// It holds the private key of its public key file (publicKey_TEST.pem in its
// folder) and answers the requests of the e-invoice client: the authorisation
// challenge, InitToken (the enciphered token and the challenge's time
// checked, the initialisation document checked), the session status from a
// script of codes, Terminate, Invoice/Send (hash, size and the document
// checked against the FA (2) schema), the status of a session with its
// elements (each with the hash of its document, so a client that lost an
// answer can find what it sent), the query of a period and Invoice/Get. A
// request with the wrong method or headers is refused and counted. Fault
// switches make it refuse connections, fail with 500, answer what is not
// JSON, answer late, give a malformed national number, take a document and
// answer 202 without its numbers, or take a document and never answer.
#pragma once

#include "sim/https_server.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace torva::sim {

class KsefSim {
public:
    // `folder`: the server's certificates and publicKey_TEST.pem.
    KsefSim(const std::filesystem::path& folder, std::string token, std::string nip);

    std::string url() const { return server_.url("/"); }          // the base address
    std::filesystem::path ca() const { return server_.ca(); }
    std::filesystem::path public_key() const { return folder_ / "publicKey_TEST.pem"; }

    // The time the challenge gives ("2024-05-06T10:11:12.345Z").
    void challenge_time(std::string t);
    // The codes the session status answers in turn; the last repeats.
    void status_script(std::vector<int> codes);
    // A session the service knows already (its reference gives its date).
    void known_session(const std::string& session_token, const std::string& reference);
    // The next invoice sent is rejected in the status list (code 450).
    void reject_next();
    // The code the next invoice sent stands at in the status list: 200
    // accepted (with its national number; the default), 100 still being
    // processed, 400 and above refused.
    void next_code(int code);
    // The largest page the status of a session gives.
    void max_page(int n);

    enum class Fault { None, Refuse, ServerError, NotJson, Slow, BadNumber, NoNumbers, SendHangs };
    void fault(Fault f);

    // A document the query of a period finds and Invoice/Get serves.
    struct Received {
        std::string ksef_number, invoice_number, seller_name, buyer_name, gross, invoicing_date, xml;
    };
    void add_received(Received r);

    // What happened.
    std::vector<HttpRequest> requests() const { return server_.recorded(); }
    int refusals() const;            // requests refused for their method or headers
    std::vector<std::string> refusal_reasons() const;
    int sessions_opened() const;
    int terminated() const;
    struct Element {
        std::string session_reference, element_reference, invoice_number, ksef_number, acquired;
        int code = 200;
        std::string hash;  // SHA-256 of the document, Base64
    };
    std::vector<Element> elements() const;
    // An element of a session added as if sent earlier (the merge tests).
    void add_element(Element e);
    std::string last_session_token() const;

private:
    std::optional<HttpAnswer> answer(const HttpRequest& r);
    HttpAnswer refuse(const std::string& why, int status = 400);
    HttpAnswer exception(int code, const std::string& description, int status = 400);
    std::string session_reference(const std::string& token) const;

    std::filesystem::path folder_;
    HttpsServer server_;
    std::string token_, nip_;
    mutable std::mutex m_;
    std::string challenge_time_ = "2024-05-06T10:11:12.345Z";
    std::string challenge_;
    std::string challenge_nip_;
    std::vector<int> script_{315};
    std::size_t script_pos_ = 0;
    std::map<std::string, std::string> sessions_;  // session token -> reference
    std::vector<Element> elements_;
    std::vector<Received> received_;
    std::vector<std::string> refusals_;
    int next_code_ = 200;
    int max_page_ = 100;
    int counter_ = 0;
    int opened_ = 0;
    int terminated_ = 0;
    std::string last_token_;
    Fault fault_ = Fault::None;
};

}  // namespace torva::sim
