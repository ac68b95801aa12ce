#include "statistics/chart_file.h"

#include "core/codepages.h"
#include "core/print_job.h"
#include "core/run_state.h"

#include <fstream>

namespace torva::statistics {

bool zapisz_wykres(const std::vector<std::string>& linie) {
    std::ofstream f(core::rs().STACJA + ".GRA", std::ios::binary | std::ios::trunc);
    if (!f) return false;
    for (const auto& l : linie) f << core::POL(l, 2, 3) << "\r\n";
    f.flush();
    return static_cast<bool>(f);
}

void WYKRES(const std::vector<std::string>& linie) {
    if (zapisz_wykres(linie)) core::P_WYKRES();
}

}  // namespace torva::statistics
