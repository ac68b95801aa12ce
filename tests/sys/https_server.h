// A small HTTPS server on 127.0.0.1 for the tests of the transfer client and
// of what uses it: a test CA and a server certificate made by the openssl
// program in a scratch folder, one connection at a time on a thread, GET and
// HEAD of the files it was given (with their Last-Modified), 404 for others.
#pragma once

#include "sys/process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace torva::testing {

struct ServedFile {
    std::string body;
    std::time_t modified = 0;
};

class HttpsServer {
public:
    // `folder` receives ca.pem (the CA to trust) and the server's files; the
    // certificate names `host` (an IP address or a DNS name).
    explicit HttpsServer(const std::filesystem::path& folder, const std::string& host = "127.0.0.1") : folder_(folder) {
        ::signal(SIGPIPE, SIG_IGN);  // a client that gives up mid-handshake must not end the test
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
        a.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0)
            throw std::runtime_error("listen");
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpsServer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        if (thread_.joinable()) thread_.join();
        SSL_CTX_free(ctx_);
    }
    void put(const std::string& path, ServedFile f) {
        std::lock_guard<std::mutex> l(m_);
        files_[path] = std::move(f);
    }
    std::string url(const std::string& path = "/") const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    std::filesystem::path ca() const { return folder_ / "ca.pem"; }
    int requests() const { return requests_; }

private:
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
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=TORVA test CA"});
        openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "srv.key",
                 "-out", "srv.csr", "-subj", "/CN=" + host});
        openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                 "srv.pem", "-days", "2", "-extfile", "ext.cnf"});
    }
    static std::string http_date(std::time_t t) {
        char b[64];
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        std::strftime(b, sizeof b, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        return b;
    }
    void serve() {
        while (!stop_) {
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) == 1) answer(ssl);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(c);
        }
    }
    void answer(SSL* ssl) {
        std::string req;
        char buf[4096];
        while (req.find("\r\n\r\n") == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            req.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        std::string method = req.substr(0, req.find(' '));
        std::size_t p1 = req.find(' ') + 1;
        std::string path = req.substr(p1, req.find(' ', p1) - p1);
        std::string head, body;
        {
            std::lock_guard<std::mutex> l(m_);
            auto it = files_.find(path);
            if (it == files_.end()) {
                head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.body.size()) +
                       "\r\nLast-Modified: " + http_date(it->second.modified) + "\r\nConnection: close\r\n\r\n";
                if (method == "GET") body = it->second.body;
            }
        }
        std::string out = head + body;
        SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    }

    std::filesystem::path folder_;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
    std::mutex m_;
    std::map<std::string, ServedFile> files_;
};

}  // namespace torva::testing
