// A small HTTPS server on 127.0.0.1 for the tests and the stand-ins of outside
// services: a test CA and a server certificate made by the openssl program in
// a scratch folder, one connection at a time on a thread. It serves GET and
// HEAD of the files it was given (with their Last-Modified) and passes every
// request (method, target, headers, body) to a handler first, which may
// answer with a status, a body and a delay. It records every request.
#pragma once

#include "sys/process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace torva::sim {

// A file served at its exact request target; `modified` is seconds since the epoch and is sent as
// Last-Modified in GMT.
struct ServedFile {
    std::string body;
    std::time_t modified = 0;
};

// Filled by answer() from one request: a repeated header name keeps its last value, with leading
// spaces cut.
struct HttpRequest {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The target up to the first '?', or the whole target when there is no query.
    std::string path() const { return target.substr(0, target.find('?')); }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    // A query parameter's value ("" when missing).
    std::string query(const std::string& name) const {
        const auto q = target.find('?');
        if (q == std::string::npos) return {};
        std::string rest = target.substr(q + 1);
        std::size_t p = 0;
        // After the last pair, p goes past the end, which ends the loop.
        while (p <= rest.size()) {
            std::size_t e = rest.find('&', p);
            if (e == std::string::npos) e = rest.size();
            std::string kv = rest.substr(p, e - p);
            // The whole name before '=' must match: for "/x?ab=1&a=2", query("a") skips "ab=1" and
            // returns "2". Values come back as sent, without decoding.
            if (kv.compare(0, name.size() + 1, name + "=") == 0) return kv.substr(name.size() + 1);
            p = e + 1;
        }
        return {};
    }
};

// What a handler returns in place of the served files.
struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::chrono::milliseconds delay{0};  // waited before the answer is written
    bool drop = false;                   // close the connection without an answer
};

// Asked for every request; nothing lets the files answer.
using HttpHandler = std::function<std::optional<HttpAnswer>(const HttpRequest&)>;

class HttpsServer {
public:
    // `folder` receives ca.pem (the CA to trust) and the server's files; the
    // certificate names `host` (an IP address or a DNS name).
    explicit HttpsServer(const std::filesystem::path& folder, const std::string& host = "127.0.0.1") : folder_(folder) {
        ::signal(SIGPIPE, SIG_IGN);  // a client that gives up mid-handshake must not end the test
        std::filesystem::create_directories(folder_);
        // The certificates must exist before the context loads srv.pem and srv.key from the
        // folder.
        make_certificates(host);
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, (folder_ / "srv.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, (folder_ / "srv.key").c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("TLS context");
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which is read back after bind.
        a.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0)
            throw std::runtime_error("listen");
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The thread starts last, once the context, the socket and the port are all set.
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpsServer() {
        {
            std::lock_guard<std::mutex> l(m_);
            stop_ = true;
        }
        // Wakes an answer that is waiting out its delay, so it sees stop_.
        wake_.notify_all();
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        // Shutting the socket makes accept fail, so serve returns; the thread is joined before the
        // context it uses is freed.
        if (thread_.joinable()) thread_.join();
        SSL_CTX_free(ctx_);
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Keyed by the full request target, query included, which is what answer() looks up.
    void put(const std::string& path, ServedFile f) {
        std::lock_guard<std::mutex> l(m_);
        files_[path] = std::move(f);
    }
    // Replaces the handler; a request already being answered keeps the copy it took.
    void handle(HttpHandler h) {
        std::lock_guard<std::mutex> l(m_);
        handler_ = std::move(h);
    }
    // Connections are accepted and closed at once, before TLS.
    void refuse(bool on) { refuse_ = on; }
    // An answer waiting out its delay is written at once.
    void end_delays() {
        {
            std::lock_guard<std::mutex> l(m_);
            // Each waiter remembers the generation it started under, so raising it ends every
            // current wait without affecting later ones.
            ++generation_;
        }
        wake_.notify_all();
    }

    std::string url(const std::string& path = "/") const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    std::filesystem::path ca() const { return folder_ / "ca.pem"; }
    // Counts the requests read completely, counted before any handler runs or delay is waited.
    int requests() const { return requests_; }
    std::vector<HttpRequest> recorded() const {
        std::lock_guard<std::mutex> l(m_);
        return recorded_;
    }

private:
    // OPENSSL_CONF points at /dev/null, so no system configuration applies. The program runs in
    // the folder, so the relative names below land there. Any failing step throws and ends
    // construction.
    void openssl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"openssl"};
        argv.insert(argv.end(), args.begin(), args.end());
        sys::ProcessOptions o;
        o.capture_output = true;
        o.working_directory = folder_;
        o.environment = {{"OPENSSL_CONF", "/dev/null"}};
        auto r = sys::run_program(argv, o);
        if (r.exit_code != 0) throw std::runtime_error("openssl " + args[0] + " failed");
    }
    void make_certificates(const std::string& host) {
        bool ip = host.find_first_not_of("0123456789.") == std::string::npos;
        std::ofstream(folder_ / "ext.cnf") << "subjectAltName=" << (ip ? "IP:" : "DNS:") << host << "\n";
        // Makes a self-signed CA, then a server key and a request named after the host, then the
        // server certificate signed by the CA with the subjectAltName from ext.cnf; both
        // certificates are valid for 2 days.
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=TORVA test CA"});
        openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "srv.key",
                 "-out", "srv.csr", "-subj", "/CN=" + host});
        openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                 "srv.pem", "-days", "2", "-extfile", "ext.cnf"});
    }
    // For example, 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
    static std::string http_date(std::time_t t) {
        char b[64];
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        std::strftime(b, sizeof b, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        return b;
    }
    // Reason phrases for a few fixed statuses; any other status of 500 or more gets "Server
    // Error", and anything else gets "Status".
    static std::string reason(int status) {
        switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 415: return "Unsupported Media Type";
        default: return status >= 500 ? "Server Error" : "Status";
        }
    }
    // One connection at a time: the next accept waits until the current request is answered, its
    // delay included. stop_ is checked only between connections.
    void serve() {
        while (!stop_) {
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            // accept fails once the destructor shuts the listening socket, which ends the thread.
            if (c < 0) return;
            if (refuse_) {
                ::close(c);
                continue;
            }
            // A 5-second receive timeout makes a silent client's reads fail instead of holding the
            // only serving thread.
            timeval tv{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) == 1) answer(ssl);
            // Shut down and freed whether or not the handshake or the answer succeeded.
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(c);
        }
    }
    static std::string lower(std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
    void answer(SSL* ssl) {
        std::string req;
        char buf[16384];
        // Reads until the blank line that ends the headers; a connection that closes or times out
        // before that gets no answer.
        while (req.find("\r\n\r\n") == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            req.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t head_end = req.find("\r\n\r\n");
        HttpRequest r;
        // The request line "GET /a?x=1 HTTP/1.1" gives method "GET" and target "/a?x=1".
        r.method = req.substr(0, req.find(' '));
        std::size_t p1 = req.find(' ') + 1;
        r.target = req.substr(p1, req.find(' ', p1) - p1);
        // Header lines start after the request line and stop at the blank line; lines without a
        // colon are skipped.
        std::size_t line = req.find("\r\n") + 2;
        while (line < head_end) {
            std::size_t e = req.find("\r\n", line);
            std::string h = req.substr(line, e - line);
            std::size_t colon = h.find(':');
            if (colon != std::string::npos) {
                std::string v = h.substr(colon + 1);
                v.erase(0, v.find_first_not_of(' '));
                r.headers[lower(h.substr(0, colon))] = v;
            }
            line = e + 2;
        }
        // Bytes already read past the headers start the body; more are read until Content-Length
        // is reached, which counts as 0 without the header.
        r.body = req.substr(head_end + 4);
        const std::size_t length = r.has_header("content-length") ? std::stoul(r.header("content-length")) : 0;
        while (r.body.size() < length) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            r.body.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        HttpHandler handler;
        {
            std::lock_guard<std::mutex> l(m_);
            recorded_.push_back(r);
            // The handler is copied under the lock and called without it, so it may itself call
            // put, handle or recorded.
            handler = handler_;
        }
        std::string out;
        std::optional<HttpAnswer> a;
        if (handler) a = handler(r);
        if (a) {
            if (a->delay.count() > 0) {
                std::unique_lock<std::mutex> l(m_);
                const int g = generation_;
                // Returns early when the server stops or end_delays raises the generation;
                // otherwise it returns after the full delay.
                wake_.wait_for(l, a->delay, [this, g] { return stop_.load() || generation_ != g; });
            }
            // Nothing is written; serve still shuts down and closes the connection.
            if (a->drop) return;
            out = "HTTP/1.1 " + std::to_string(a->status) + " " + reason(a->status) + "\r\nContent-Type: " +
                  a->content_type + "\r\nContent-Length: " + std::to_string(a->body.size()) +
                  "\r\nConnection: close\r\n\r\n" + a->body;
        } else {
            std::lock_guard<std::mutex> l(m_);
            // Looked up by the full target, so a target with a query string misses the file and
            // gets 404.
            auto it = files_.find(r.target);
            if (it == files_.end()) {
                out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.body.size()) +
                      "\r\nLast-Modified: " + http_date(it->second.modified) + "\r\nConnection: close\r\n\r\n";
                // Any method other than GET, HEAD included, gets the headers with the file's
                // length but no body.
                if (r.method == "GET") out += it->second.body;
            }
        }
        // The whole answer goes out in one write; serve then closes the connection, as Connection:
        // close announces.
        SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    }

    std::filesystem::path folder_;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    // stop_, refuse_ and requests_ are atomic because they are read and written across threads
    // without m_.
    std::atomic<bool> stop_{false};
    std::atomic<bool> refuse_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
    // Mutable so that const recorded() can lock it; it guards files_, handler_, recorded_ and
    // generation_.
    mutable std::mutex m_;
    std::condition_variable wake_;
    int generation_ = 0;
    std::map<std::string, ServedFile> files_;
    HttpHandler handler_;
    std::vector<HttpRequest> recorded_;
};

}  // namespace torva::sim
