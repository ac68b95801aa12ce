#include "invoicing/einvoice_log.h"

#include "sys/clock.h"
#include "sys/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace torva::invoicing {

std::filesystem::path plik_logu_efaktur() {
    return sys::resolve_path(std::filesystem::path("EFAKTURY") / "LOGI" / (sys::today().text() + ".TXT"));
}

bool zapisz_w_logu_efaktur(std::string_view linia) {
    try {
        const auto plik = plik_logu_efaktur();
        sys::make_directories(plik.parent_path());
        const int fd = ::open(plik.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
        if (fd < 0) return false;
        std::string s(linia);
        s += "\r\n";
        bool ok = ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
        ::close(fd);
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace torva::invoicing
