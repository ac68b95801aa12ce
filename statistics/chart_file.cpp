/*
 * Writes texts to the station's ".GRA" chart file, one CR LF line each after code-page conversion,
 * and runs the chart program only when the write succeeded.
 */
#include "statistics/chart_file.h"

#include "core/codepages.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/screen_kit.h"

#include <fstream>

namespace torva::statistics {

bool zapisz_wykres(const std::vector<std::string>& linie) {
    sys::FileWriter f(core::rs().STACJA + ".GRA", sys::WriteMode::Replace);
    for (const auto& l : linie) f << core::POL(l, 2, 3) << "\r\n";
    return core::zapisz_plik(f);
}

void WYKRES(const std::vector<std::string>& linie) {
    if (zapisz_wykres(linie)) core::P_WYKRES();
}

}  // namespace torva::statistics
