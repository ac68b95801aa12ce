/*
 * Raises the soft open-file limit to the hard one, and reports whether it covers a needed count;
 * the shop variant also tells the operator.
 */
#include "core/open_files.h"

#include "core/screen_kit.h"
#include "sys/mazovia.h"

#include <string>

#include <sys/resource.h>

namespace torva::core {

using namespace text::literals;

bool limit_plikow(std::size_t potrzeba) {
    rlimit r{};
    // When the limit cannot be read, the check passes rather than blocking the screen.
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return true;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
        ::getrlimit(RLIMIT_NOFILE, &r);
    }
    return r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= potrzeba;
}

bool limit_plikow_sklepow(std::size_t potrzeba) {
    if (limit_plikow(potrzeba)) return true;
    KOMUNIK({std::string("ZA MAŁY LIMIT OTWARTYCH PLIKÓW"_mz), std::string("DLA BAZ WSZYSTKICH SKLEPÓW."_mz),
             "Zwieksz limit (ulimit -n) i uruchom ponownie."});
    return false;
}

}  // namespace torva::core
