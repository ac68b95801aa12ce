/*
 * Runs HTTPS and FTP transfers through libcurl easy handles. Each transfer function passes its
 * address to prepare, which refuses unencrypted schemes and sets certificate checks, redirect
 * rules, time-outs and login on a new Handle. The caller then adds its own sink or progress
 * callback and runs the transfer, and libcurl or HTTP failures leave as NetError with a Failure
 * kind. The callbacks point at locals of the calling function, which outlive the transfer because
 * it ends before that function returns.
 */
#include "sys/net.h"

#include "sys/files.h"
#include "sys/share.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace torva::sys::net {

namespace {

// Runs libcurl's process-wide setup once, even when several threads start transfers together.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reads whole seconds from the environment and gives milliseconds, so "30" gives 30000. Trailing
// text such as "30s", zero, a negative number, an empty value or a missing variable all give the
// fallback.
std::chrono::milliseconds seconds_setting(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (v && *v) {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        if (end && *end == '\0' && n > 0) return std::chrono::milliseconds(n * 1000);
    }
    return std::chrono::milliseconds(fallback * 1000);
}

std::string scheme_of(const std::string& url) {
    std::size_t p = url.find("://");
    if (p == std::string::npos) return {};
    std::string s = url.substr(0, p);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Kept on the heap by prepare, so the error buffer that libcurl writes into keeps its address. ftp
// holds for both ftps and ftp addresses.
struct Handle {
    CURL* h = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    bool ftp = false;
    std::string url;
    ~Handle() {
        if (h) curl_easy_cleanup(h);
    }
};

// The scheme is checked before any handle is made. libcurl is also limited to the same three
// protocols, and redirects may lead to HTTPS only, never to plain HTTP or FTP.
std::unique_ptr<Handle> prepare(const std::string& url, const Options& o) {
    global_init();
    std::string scheme = scheme_of(url);
    if (scheme != "https" && scheme != "ftps" && scheme != "ftp")
        throw NetError(Failure::Refused, "not an encrypted address: " + url);
    auto handle = std::make_unique<Handle>();
    handle->h = curl_easy_init();
    if (!handle->h) throw NetError(Failure::Connect, "the transfer library could not start");
    handle->ftp = scheme != "https";
    handle->url = url;
    CURL* h = handle->h;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, handle->error);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,ftps,ftp");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Both FTP schemes demand TLS on the control and data channels, so a server without TLS fails
    // the transfer instead of continuing unencrypted.
    if (handle->ftp) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!o.ca_bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, o.ca_bundle.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(o.total_timeout.count()));
    if (!o.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, o.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, o.password.c_str());
    }
    return handle;
}

// Any code not named here, such as a time-out, TLS, certificate or login failure, counts as
// Connect. A short write from to_file arrives as CURLE_WRITE_ERROR and so becomes Transfer.
Failure failure_of(CURLcode rc) {
    switch (rc) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE: return Failure::NotFound;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return Failure::Refused;
    case CURLE_WRITE_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_ABORTED_BY_CALLBACK: return Failure::Transfer;
    default: return Failure::Connect;
    }
}

// libcurl's own message in the error buffer is preferred over the generic text for the code.
// libcurl succeeds on an HTTPS answer whatever its status, so the status is checked here: 404 and
// 410 mean NotFound, and any other status of 400 or above means Connect. FTP reply codes are left
// alone.
void perform(Handle& handle) {
    CURLcode rc = curl_easy_perform(handle.h);
    if (rc != CURLE_OK) {
        std::string why = handle.error[0] ? handle.error : curl_easy_strerror(rc);
        throw NetError(failure_of(rc), handle.url + ": " + why);
    }
    if (!handle.ftp) {
        long code = 0;
        curl_easy_getinfo(handle.h, CURLINFO_RESPONSE_CODE, &code);
        if (code == 404 || code == 410) throw NetError(Failure::NotFound, handle.url + ": HTTP " + std::to_string(code));
        if (code >= 400) throw NetError(Failure::Connect, handle.url + ": HTTP " + std::to_string(code));
    }
}

struct ProgressState {
    const Progress* progress = nullptr;
};

// dltotal is 0 until the size is known; returning 0 lets the transfer go on.
int xferinfo(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* s = static_cast<ProgressState*>(p);
    if (s->progress && *s->progress)
        (*s->progress)(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal));
    return 0;
}

// libcurl calls no progress function until NOPROGRESS is cleared. state must live until the
// transfer ends.
void with_progress(Handle& handle, ProgressState& state) {
    curl_easy_setopt(handle.h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle.h, CURLOPT_XFERINFOFUNCTION, &xferinfo);
    curl_easy_setopt(handle.h, CURLOPT_XFERINFODATA, &state);
}

// Claims all size*n bytes; a smaller return would stop libcurl with a write error.
std::size_t to_string(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

struct FileSink {
    File* file;
    std::uint64_t offset = 0;
    bool failed = false;
};

// Exceptions must not cross libcurl's C code. A failed write therefore returns 0, which ends the
// transfer with CURLE_WRITE_ERROR.
std::size_t to_file(char* data, std::size_t size, std::size_t n, void* out) {
    auto* sink = static_cast<FileSink*>(out);
    try {
        sink->file->write_at(sink->offset, data, size * n);
    } catch (const std::exception&) {
        sink->failed = true;
        return 0;
    }
    sink->offset += size * n;
    return size * n;
}

}  // namespace

// A TORVA_CA_BUNDLE that is set but empty leaves ca_bundle empty, so the system's list is used.
Options options_from_settings() {
    Options o;
    if (const char* ca = std::getenv("TORVA_CA_BUNDLE")) o.ca_bundle = ca;
    o.connect_timeout = seconds_setting("TORVA_CZAS_POLACZENIA", 20);
    o.total_timeout = seconds_setting("TORVA_CZAS_TRANSFERU", 600);
    return o;
}

// NOBODY skips the content and FILETIME asks for the file's time. A value libcurl does not know
// comes back as -1 and leaves its field empty.
RemoteFile stat(const std::string& url, const Options& options) {
    auto handle = prepare(url, options);
    curl_easy_setopt(handle->h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle->h, CURLOPT_FILETIME, 1L);
    perform(*handle);
    RemoteFile f;
    curl_off_t t = -1, size = -1;
    if (curl_easy_getinfo(handle->h, CURLINFO_FILETIME_T, &t) == CURLE_OK && t >= 0) f.modified = static_cast<std::time_t>(t);
    if (curl_easy_getinfo(handle->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK && size >= 0)
        f.size = static_cast<std::uint64_t>(size);
    return f;
}

// The reply is split at each newline, a trailing carriage return is dropped and empty lines are
// skipped, so "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> list_names(const std::string& folder_url, const Options& options) {
    auto handle = prepare(folder_url, options);
    if (!handle->ftp) throw NetError(Failure::Refused, "a folder is listed over FTP only: " + folder_url);
    std::string body;
    curl_easy_setopt(handle->h, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(handle->h, CURLOPT_WRITEFUNCTION, &to_string);
    curl_easy_setopt(handle->h, CURLOPT_WRITEDATA, &body);
    perform(*handle);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
        start = end + 1;
    }
    return names;
}

std::string fetch(const std::string& url, const Options& options, const Progress& progress) {
    auto handle = prepare(url, options);
    std::string body;
    ProgressState state{&progress};
    with_progress(*handle, state);
    curl_easy_setopt(handle->h, CURLOPT_WRITEFUNCTION, &to_string);
    curl_easy_setopt(handle->h, CURLOPT_WRITEDATA, &body);
    perform(*handle);
    return body;
}

// prepare runs first, so a refused address throws before any file exists.
void download(const std::string& url, const std::filesystem::path& target, const Options& options,
              const Progress& progress) {
    auto handle = prepare(url, options);
    std::filesystem::path where = resolve_path(target);
    // The scratch file sits in the target's own directory ("." for a bare name), so the final
    // rename stays on one file system.
    std::filesystem::path dir = where.parent_path().empty() ? std::filesystem::path(".") : where.parent_path();
    File file;
    try {
        file = create_unique(dir, "." + where.filename().string() + ".", 8, "");
    } catch (const std::exception& e) {
        throw NetError(Failure::Transfer, e.what());
    }
    std::filesystem::path scratch = file.path();
    auto drop = [&] {
        file.close();
        std::error_code ec;
        remove_file(scratch, ec);
    };
    FileSink sink{&file};
    ProgressState state{&progress};
    with_progress(*handle, state);
    curl_easy_setopt(handle->h, CURLOPT_WRITEFUNCTION, &to_file);
    curl_easy_setopt(handle->h, CURLOPT_WRITEDATA, &sink);
    try {
        // The file is synced and closed before the rename, so the target name only ever points at
        // a whole file. Exceptions other than NetError, such as a failed rename, become Transfer.
        perform(*handle);
        file.sync();
        file.close();
        rename_replace(scratch, where);
    } catch (const NetError&) {
        drop();
        throw;
    } catch (const std::exception& e) {
        drop();
        throw NetError(Failure::Transfer, e.what());
    }
}

// Returns the answer whatever its HTTP status; only a transfer that got no answer throws.
Response request(const std::string& url, const Request& r, const Options& options) {
    auto handle = prepare(url, options);
    if (handle->ftp) throw NetError(Failure::Refused, "a request is sent over HTTPS only: " + url);
    CURL* h = handle->h;
    Response answer;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &to_string);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
    // Methods are compared exactly, so "post" is refused. PUT goes as a renamed POST, so its body
    // is sent either way. POSTFIELDS keeps a pointer into r.body, which outlives the transfer.
    if (r.method == "POST" || r.method == "PUT") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        if (r.method == "PUT") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
        // The method is kept through a redirect.
        curl_easy_setopt(h, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    } else if (r.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        throw NetError(Failure::Refused, "method not supported: " + r.method);
    }
    // The list is freed on every way out, throws included. Each append returns the new head, so
    // the old head is released into the call and the result is held again.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, curl_slist_free_all);
    // No "Expect: 100-continue" wait before a body.
    list.reset(curl_slist_append(list.release(), "Expect:"));
    for (const auto& [name, value] : r.headers) {
        // Such a name or value could split one entry into extra header lines.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            throw NetError(Failure::Refused, "a header with a line break or colon in its name: " + name);
        list.reset(curl_slist_append(list.release(), (name + ": " + value).c_str()));
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        std::string why = handle->error[0] ? handle->error : curl_easy_strerror(rc);
        throw NetError(failure_of(rc), handle->url + ": " + why);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

}  // namespace torva::sys::net
