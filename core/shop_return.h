// A run over the shops that leaves the shop current at its start current
// again, however it ends.
#pragma once

namespace torva::core {

// Held for the length of a run over the shops: when it goes, every work area
// is closed and shop `sklep` (when above 0) is current again.
struct PowrotDoSklepu {
    int sklep;
    ~PowrotDoSklepu();
};

}  // namespace torva::core
