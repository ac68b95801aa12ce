// A small FTP server over TLS (implicit, "ftps://") on 127.0.0.1 for the
// tests of what downloads over FTP: the test CA and certificate of
// HttpsServer, one login, one control connection at a time on a thread,
// passive data connections (EPSV) under TLS too, and the commands a client
// uses to find, date and fetch a file: CWD, PWD, NLST, MDTM, SIZE, RETR.
#pragma once

#include "tests/sys/https_server.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace torva::testing {

// Runs one TLS control session at a time on a background thread. put() and commands() can be
// called from the test thread while a session runs, so files_ and commands_ are guarded by m_.
class FtpsServer {
public:
    FtpsServer(const std::filesystem::path& folder, std::string user, std::string password)
        : user_(std::move(user)), password_(std::move(password)) {
        // The certificates of the HTTPS stand-in, made in the same way.
        https_ = std::make_unique<HttpsServer>(folder);
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, (folder / "srv.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, (folder / "srv.key").c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("TLS context");
        SSL_CTX_set_session_id_context(ctx_, reinterpret_cast<const unsigned char*>("ftps"), 4);
        // The listener is bound before the thread starts, so url() already has the real port when
        // the constructor returns.
        listen_ = gniazdo(port_);
        // The thread reads ctx_, listen_ and stop_, so it is started only after they are set.
        thread_ = std::thread([this] { serve(); });
    }
    ~FtpsServer() {
        // Closing listen_ makes a blocked accept4 in serve() fail, so the join can finish. ctx_ is
        // freed only after the join because sessions use it.
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        if (thread_.joinable()) thread_.join();
        SSL_CTX_free(ctx_);
    }
    // A file at its full path ("/public_html/pliki/X.EXE").
    void put(const std::string& path, ServedFile f) {
        std::lock_guard<std::mutex> l(m_);
        // A file at the same path is replaced. Folders are not stored; they exist only as prefixes
        // of file paths.
        files_[path] = std::move(f);
    }
    std::string url(const std::string& path = "/") const { return "ftps://127.0.0.1:" + std::to_string(port_) + path; }
    std::filesystem::path ca() const { return https_->ca(); }
    // The commands received, in order (the password as "PASS ***").
    std::vector<std::string> commands() const {
        std::lock_guard<std::mutex> l(m_);
        return commands_;
    }

private:
    static int gniazdo(int& port) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0)
            throw std::runtime_error("listen");
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        return s;
    }
    static void send(SSL* ssl, const std::string& line) {
        std::string l = line + "\r\n";
        SSL_write(ssl, l.data(), static_cast<int>(l.size()));
    }
    // `buf` keeps bytes read past a CRLF for the next call, so several commands in one TLS record
    // come out one by one. Returns false if the peer closes or fails before a full line arrives.
    static bool read_line(SSL* ssl, std::string& buf, std::string& line) {
        while (buf.find("\r\n") == std::string::npos) {
            char b[512];
            int n = SSL_read(ssl, b, sizeof b);
            if (n <= 0) return false;
            buf.append(b, static_cast<std::size_t>(n));
        }
        std::size_t p = buf.find("\r\n");
        line = buf.substr(0, p);
        buf.erase(0, p + 2);
        return true;
    }
    // UTC in the MDTM form YYYYMMDDHHMMSS; t = 0 gives "19700101000000".
    static std::string mdtm(std::time_t t) {
        char b[32];
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        std::strftime(b, sizeof b, "%Y%m%d%H%M%S", &tm);
        return b;
    }
    // Relative arguments are joined to cwd without a double slash: cwd "/" and "a" give "/a", and
    // cwd "/pub" and "a" give "/pub/a".
    std::string path_of(const std::string& cwd, const std::string& arg) const {
        if (!arg.empty() && arg[0] == '/') return arg;
        return (cwd == "/" ? "" : cwd) + "/" + arg;
    }
    // True when some file path starts with p plus '/'. The trailing slash keeps "/pub" from
    // matching "/public/x", and "/" matches any file.
    bool is_folder(const std::string& p) const {
        std::lock_guard<std::mutex> l(m_);
        for (const auto& [k, f] : files_)
            if (k.rfind(p == "/" ? "/" : p + "/", 0) == 0) return true;
        return false;
    }
    // Sends `data` over the passive connection `d` under TLS.
    void send_data(int d, const std::string& data) {
        // Each data connection gets its own TLS handshake. If the handshake fails, nothing is
        // sent, but the socket is still closed.
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, d);
        if (SSL_accept(ssl) == 1) {
            if (!data.empty()) SSL_write(ssl, data.data(), static_cast<int>(data.size()));
            // The end of the connection marks the end of the data, since no length is sent on it.
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(d);
    }
    void serve() {
        while (!stop_) {
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            // accept4 fails once the destructor closes listen_, which ends the thread.
            if (c < 0) return;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, c);
            // Sessions run inline, so a second client waits in the backlog until the first one
            // quits or disconnects.
            if (SSL_accept(ssl) == 1) session(ssl);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(c);
        }
    }
    void session(SSL* ssl) {
        send(ssl, "220 TORVA test server");
        std::string buf, line, cwd = "/";
        bool user_ok = false, logged = false;
        // `data` holds at most one accepted passive connection. It is used by the next NLST or
        // RETR and then reset to -1.
        int pasv = -1, data = -1;
        while (read_line(ssl, buf, line)) {
            // The command is the text up to the first space, and arg is all the rest: "RETR a b"
            // gives arg "a b".
            std::string cmd = line.substr(0, line.find(' ')), arg;
            if (line.size() > cmd.size() + 1) arg = line.substr(cmd.size() + 1);
            for (auto& ch : cmd) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            {
                std::lock_guard<std::mutex> l(m_);
                // Recorded before dispatch, so rejected and unknown commands are listed too.
                commands_.push_back(cmd == "PASS" ? "PASS ***" : line);
            }
            if (cmd == "USER") {
                user_ok = arg == user_;
                send(ssl, "331 password please");
            } else if (cmd == "PASS") {
                // PASS fails even with the right password unless the last USER matched.
                logged = user_ok && arg == password_;
                send(ssl, logged ? "230 logged in" : "530 login incorrect");
            } else if (cmd == "QUIT") {
                send(ssl, "221 bye");
                break;
            } else if (!logged) {
                send(ssl, "530 not logged in");
            } else if (cmd == "PBSZ" || cmd == "PROT" || cmd == "TYPE") {
                send(ssl, "200 ok");
            } else if (cmd == "PWD") {
                send(ssl, "257 \"" + cwd + "\"");
            } else if (cmd == "CWD") {
                std::string p = path_of(cwd, arg);
                if (is_folder(p)) {
                    cwd = p;
                    send(ssl, "250 ok");
                } else {
                    send(ssl, "550 no such folder");
                }
            } else if (cmd == "EPSV") {
                int port = 0;
                pasv = gniazdo(port);
                send(ssl, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
                // Blocks until the client connects, so the client must open the data connection
                // before sending its next command. The listener is closed at once, which allows
                // one connection per EPSV.
                data = ::accept4(pasv, nullptr, nullptr, SOCK_CLOEXEC);
                ::close(pasv);
            } else if (cmd == "MDTM" || cmd == "SIZE" || cmd == "RETR" || cmd == "NLST") {
                std::optional<ServedFile> f;
                std::string names;
                {
                    std::lock_guard<std::mutex> l(m_);
                    // One locked pass serves all four commands. It finds the file at the
                    // argument's path and lists the names directly in cwd (no further '/' after
                    // the prefix), each ending in CRLF. NLST ignores its argument.
                    auto it = files_.find(path_of(cwd, arg));
                    if (it != files_.end()) f = it->second;
                    const std::string prefix = cwd == "/" ? "/" : cwd + "/";
                    for (const auto& [k, v] : files_)
                        if (k.rfind(prefix, 0) == 0 && k.find('/', prefix.size()) == std::string::npos)
                            names += k.substr(prefix.size()) + "\r\n";
                }
                // RETR of a missing file skips the data connection and gets the 550 reply below.
                if (cmd == "NLST" || (cmd == "RETR" && f)) {
                    if (data < 0) {
                        send(ssl, "425 no data connection");
                        continue;
                    }
                    send(ssl, "150 opening data connection");
                    send_data(data, cmd == "NLST" ? names : f->body);
                    data = -1;
                    send(ssl, "226 done");
                } else if (!f) {
                    send(ssl, "550 no such file");
                } else if (cmd == "MDTM") {
                    send(ssl, "213 " + mdtm(f->modified));
                } else {
                    // The size is the body length in bytes; a body of "hello" gives "213 5".
                    send(ssl, "213 " + std::to_string(f->body.size()));
                }
            } else if (cmd == "REST") {
                // The offset is not kept, so a later RETR still sends the whole body.
                send(ssl, "350 ok");
            } else {
                send(ssl, "502 not here");
            }
        }
        // A passive connection that was opened but never used is closed here.
        if (data >= 0) ::close(data);
    }

    std::unique_ptr<HttpsServer> https_;
    std::string user_, password_;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex m_;
    std::map<std::string, ServedFile> files_;
    std::vector<std::string> commands_;
};

}  // namespace torva::testing
