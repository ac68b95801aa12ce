/*
 * Resolves the path to use for each outside program: its own environment variable when that is set
 * and not empty, else a fixed default. It can also check that the resolved program or library is
 * there.
 */
#include "sys/programs.h"

#include <cstdlib>
#include <system_error>

#include "sys/files.h"
#include "sys/process.h"

namespace torva::sys {

namespace {

struct Setting {
    const char* name;
    const char* fallback;
};

Setting setting_of(OutsideProgram p) {
    switch (p) {
        case OutsideProgram::Peldar: return {"TORVA_PELDAR", "peldar"};
        case OutsideProgram::PeldarU: return {"TORVA_PELDAR_U", "peldar_u"};
        case OutsideProgram::Rux: return {"TORVA_RUX", "rux"};
        case OutsideProgram::Dlookup: return {"TORVA_DLOOKUP", "./DLOOKUP.EXE"};
        case OutsideProgram::Zmodem: return {"TORVA_ZMODEM", "./ZMODEM.EXE"};
        case OutsideProgram::SmcDbf: return {"TORVA_SMC_DBF", "./SMC_DBF.DLL"};
    }
    return {"", ""};
}

}  // namespace

std::string outside_program(OutsideProgram p) {
    const Setting s = setting_of(p);
    const char* v = std::getenv(s.name);
    // An empty variable counts as unset: TORVA_RUX set to "" still gives "rux".
    return v != nullptr && *v != '\0' ? v : s.fallback;
}

bool outside_program_present(OutsideProgram p) {
    const std::string name = outside_program(p);
    // The library only has to exist as a file; it is not searched for as a program.
    if (p == OutsideProgram::SmcDbf) return file_exists(resolve_path(name));
    return program_exists(name);
}

}  // namespace torva::sys
