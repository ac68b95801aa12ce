/*
 * Keeps a day log of text lines. The path is built from today's date under EFAKTURY\LOGI and
 * resolved. Each write creates the folder if needed, then appends one CR LF line.
 */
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
        sys::append_file(plik, std::string(linia) + "\r\n");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace torva::invoicing
