/*
 * Wraps a raw file descriptor for CR LF text lines, erase and rename. The readers use pread at
 * explicit offsets and then set the descriptor's position with lseek, so each call starts where
 * the previous one left off. F_WRITELN puts the separator before a line, not after it, and decides
 * this from the position and a flag kept in the handle. Erase and rename first check through the
 * share layer whether another program holds the file.
 */
#include "core/file_lines.h"

#include "sys/files.h"
#include "sys/share.h"

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace torva::core {
namespace {

// Loops until every byte is out, because write may take only part of the buffer. An interrupted
// call is retried; any other error gives false.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// pread leaves the descriptor's position alone, so callers move it themselves with przesun.
ssize_t read_at(int fd, char* buf, std::size_t n, long pos) {
    for (;;) {
        ssize_t r = ::pread(fd, buf, n, pos);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

}  // namespace

PlikTekstowy PlikTekstowy::otworz(const std::filesystem::path& path, Tryb tryb) {
    // A file written to is never reached through a symbolic link.
    PlikTekstowy f;
    f.fd_ = tryb == Tryb::Odczyt ? ::open(sys::resolve_path(path).c_str(), O_RDONLY | O_CLOEXEC)
                                 : sys::open_in_place(path, tryb == Tryb::OdczytZapis, false);
    return f;
}

PlikTekstowy PlikTekstowy::utworz(const std::filesystem::path& path) {
    PlikTekstowy f;
    f.fd_ = sys::open_in_place(path, true, true);
    return f;
}

// The source's descriptor is set to -1 so that its destructor does not close the moved handle.
PlikTekstowy::PlikTekstowy(PlikTekstowy&& o) noexcept : fd_(o.fd_), wpisano_wiersz_(o.wpisano_wiersz_) { o.fd_ = -1; }

PlikTekstowy& PlikTekstowy::operator=(PlikTekstowy&& o) noexcept {
    if (this != &o) {
        // The handle's own file is closed before it takes the other's.
        zamknij();
        fd_ = o.fd_;
        wpisano_wiersz_ = o.wpisano_wiersz_;
        o.fd_ = -1;
    }
    return *this;
}

PlikTekstowy::~PlikTekstowy() { zamknij(); }

void PlikTekstowy::zamknij() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

long PlikTekstowy::pozycja() const { return fd_ < 0 ? 0 : static_cast<long>(::lseek(fd_, 0, SEEK_CUR)); }
void PlikTekstowy::przesun(long p) {
    if (fd_ >= 0) ::lseek(fd_, p, SEEK_SET);
}
long PlikTekstowy::koniec() { return fd_ < 0 ? 0 : static_cast<long>(::lseek(fd_, 0, SEEK_END)); }

std::string F_READLN(PlikTekstowy& f, std::size_t bajty) {
    if (!f.ok()) return {};
    // A read size of 0 falls back to 512.
    if (bajty == 0) bajty = 512;
    long start = f.pozycja();
    std::string line;
    std::vector<char> buf(bajty);
    long pos = start;
    for (;;) {
        ssize_t r = read_at(f.fd(), buf.data(), buf.size(), pos);
        if (r <= 0) break;
        std::size_t before = line.size();
        line.append(buf.data(), static_cast<std::size_t>(r));
        pos += r;
        // A CR of a CR LF may close the previous chunk.
        std::size_t from = before > 0 ? before - 1 : 0;
        auto crlf = line.find("\r\n", from);
        if (crlf != std::string::npos) {
            // The position goes just past the CR LF. For "AB\r\nCD" read from 0, crlf is 2, the
            // position becomes 4 and "AB" comes back.
            f.przesun(start + static_cast<long>(crlf) + 2);
            line.resize(crlf);
            return line;
        }
    }
    // With no CR LF the position lands past the bytes read, at the end of the file.
    f.przesun(pos);
    return line;
}

long F_WRITELN(PlikTekstowy& f, std::string_view text) {
    if (!f.ok()) return -1;
    std::string out;
    // The first line in an empty file gets no leading CR LF. After an empty line written at
    // position 0, the flag still makes the next line start with one.
    if (f.pozycja() > 0 || f.wpisano_wiersz_) out = "\r\n";
    out.append(text);
    if (!write_all(f.fd(), out.data(), out.size())) return -1;
    f.wpisano_wiersz_ = true;
    // The count includes the leading CR LF.
    return static_cast<long>(out.size());
}

long F_WRITE(PlikTekstowy& f, std::string_view text) { return F_WRITELN(f, text); }

bool F_EOF(PlikTekstowy& f) {
    if (!f.ok()) return true;
    struct stat st{};
    // A descriptor that fstat refuses counts as at the end.
    if (::fstat(f.fd(), &st) != 0) return true;
    return f.pozycja() >= st.st_size;
}

std::string F_OD_EOF(PlikTekstowy& f, std::size_t bajty) {
    if (!f.ok()) return {};
    if (bajty == 0) bajty = 512;
    long end = f.pozycja();
    if (end >= 2) {
        char two[2];
        // For "AB\r\nCD\r\n" at position 8, end drops to 6. The backward read then finds the CR LF
        // at 2, sets the position to 4 and returns "CD".
        if (read_at(f.fd(), two, 2, end - 2) == 2 && two[0] == '\r' && two[1] == '\n') end -= 2;
    }
    // Read backwards in chunks until a CR LF or the start of the file.
    std::string tail;  // bytes from `begin` to `end`
    long begin = end;
    std::vector<char> buf(bajty);
    while (begin > 0) {
        long chunk = std::min<long>(static_cast<long>(bajty), begin);
        begin -= chunk;
        // On a short read the loop stops. The position then goes to 0 and the bytes gathered so
        // far come back.
        if (read_at(f.fd(), buf.data(), static_cast<std::size_t>(chunk), begin) != chunk) break;
        tail.insert(0, buf.data(), static_cast<std::size_t>(chunk));
        auto crlf = tail.rfind("\r\n");
        if (crlf != std::string::npos) {
            long line_start = begin + static_cast<long>(crlf) + 2;
            f.przesun(line_start);
            return tail.substr(crlf + 2);
        }
    }
    f.przesun(0);
    return tail;
}

bool wolny_na_wylacznosc(const std::filesystem::path& path) {
    std::error_code ec;
    auto real = sys::resolve_path(path);
    return std::filesystem::exists(real, ec) && !sys::is_held(real);
}

int FERASE_(const std::filesystem::path& path) {
    std::error_code ec;
    auto real = sys::resolve_path(path);
    if (!std::filesystem::exists(real, ec)) return 0;
    // A file that exists but cannot be erased, or that another program holds, gives -1.
    return sys::erase_if_free(real) ? 0 : -1;
}

int FRENAME_(const std::filesystem::path& stara, const std::filesystem::path& nowa) {
    auto from = sys::resolve_path(stara);
    auto to = sys::resolve_path(nowa);
    std::error_code ec;
    // A target that another program holds stays as it is.
    std::optional<sys::File> guard;
    if (std::filesystem::exists(to, ec)) {
        // Holding the target open exclusively keeps other programs from opening it until the
        // rename is done. Once the function returns, the guard goes out of scope. Other failures
        // to open leave no guard, and the rename is still tried.
        auto r = sys::open_file(to, sys::Access::Read, sys::Share::Exclusive);
        if (r.status == sys::OpenStatus::Busy) return -1;
        if (r.status == sys::OpenStatus::Ok) guard = std::move(r.file);
    }
    sys::rename_replace(from, to, ec);
    return ec ? -1 : 0;
}

std::vector<std::string> linie_pliku(const std::filesystem::path& path) {
    std::vector<std::string> out;
    std::ifstream f(path, std::ios::binary);
    std::string l;
    // A last line without a line end is kept. An unreadable file makes the first getline fail, so
    // nothing comes back.
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace torva::core
