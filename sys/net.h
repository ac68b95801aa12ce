// The one client for HTTPS and FTP (libcurl).
//
// Only encrypted transfers: "https://", "ftps://" (TLS from the start) and
// "ftp://" with TLS required on both channels (AUTH TLS); plain HTTP and FTP
// without TLS are refused, and redirects lead to HTTPS only. The server's
// certificate and host name are always checked, against the system's CA list
// or the bundle of the setting TORVA_CA_BUNDLE. Time-outs come from the
// settings TORVA_CZAS_POLACZENIA (connect, seconds, default 20) and
// TORVA_CZAS_TRANSFERU (the whole transfer, seconds, default 600).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace torva::sys::net {

struct Options {
    std::string user;                 // empty: no login
    std::string password;
    std::string ca_bundle;            // empty: the system's CA list
    std::chrono::milliseconds connect_timeout{20000};
    std::chrono::milliseconds total_timeout{600000};
};

// The options of the settings above (no user).
Options options_from_settings();

enum class Failure {
    Refused,    // a scheme that is not encrypted, or a malformed address
    Connect,    // no connection, TLS or certificate failed, login refused, time-out
    NotFound,   // the server has no such file
    Transfer,   // the transfer broke off, or the target could not be written
};

class NetError : public std::runtime_error {
public:
    NetError(Failure failure, const std::string& what) : std::runtime_error(what), failure_(failure) {}
    Failure failure() const { return failure_; }

private:
    Failure failure_;
};

struct RemoteFile {
    std::optional<std::uint64_t> size;
    std::optional<std::time_t> modified;  // seconds since the epoch
};

// Size and time of a file on the server, without its content. Throws NetError.
RemoteFile stat(const std::string& url, const Options& options);

// The names in an FTP folder (the address ends in "/"). Throws NetError.
std::vector<std::string> list_names(const std::string& folder_url, const Options& options);

// Bytes done and the whole size (0 when unknown) as a transfer goes on.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The body of a GET (HTTPS) or a file (FTP) in memory. Throws NetError.
std::string fetch(const std::string& url, const Options& options, const Progress& progress = {});

// Downloads a file into `target`: the bytes go to a new file beside it, which
// takes the name when the transfer is whole (a failure leaves an older file
// of that name as it was). The file is not made executable. Throws NetError.
void download(const std::string& url, const std::filesystem::path& target, const Options& options,
              const Progress& progress = {});

// An HTTPS request with a method, headers and a body.
struct Request {
    std::string method = "GET";  // "GET", "POST" or "PUT"
    std::vector<std::pair<std::string, std::string>> headers;  // {"accept", "application/json"}
    std::string body;            // sent with POST and PUT
};

struct Response {
    long status = 0;   // the HTTP status of the answer
    std::string body;
};

// Sends the request (HTTPS only, the same checks and time-outs as every
// transfer here) and returns the answer whatever its status. Throws NetError
// when no answer came (refused, no connection, time-out, broken off).
Response request(const std::string& url, const Request& request, const Options& options);

}  // namespace torva::sys::net
