#include "programs/peldar/settings.h"

#include <cstdlib>

namespace torva::peldar {

namespace {
std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}
}  // namespace

std::string rux_program() { return setting("TORVA_RUX", "rux"); }
std::string download_program() { return setting("TORVA_DLOOKUP", "./DLOOKUP.EXE"); }

}  // namespace torva::peldar
