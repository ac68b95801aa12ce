// Goods, prices and barcodes to a Posnet register (kind "P"): the same
// operations as the register tools' for the sending, each on a connection of
// its own that is closed again; a failing status is shown with the Posnet
// texts.
#pragma once

#include "devices/goods_record.h"
#include "devices/goods_transfer.h"
#include "devices/posnet.h"

#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

// The register as the Posnet layer takes it.
KasaPosnet kasa_posnet(const UrzadzenieKasowe& u);

// The card's goods (or packaging) record; Stop on any failure.
WynikWysylki wyslij_towar_posnet(const UrzadzenieKasowe& u, const KartaKasy& k, const KontekstRekordu& kx);
// The card's new price (a packaging record is read and written back with it).
WynikWysylki wyslij_cene_posnet(const UrzadzenieKasowe& u, const KartaKasy& k);

// Goods to delete: the code, and for packaging its code in the register.
struct TowarDoUsuniecia {
    std::string kod, opakowanie;
};
// Deletes the goods (a packaging record by its code, other goods by PLU);
// false after the first failing status.
bool usun_towary_posnet(const UrzadzenieKasowe& u, const std::vector<TowarDoUsuniecia>& towary);

// Deletes one additional barcode; 0 or the status (shown).
long usun_kod_posnet(const UrzadzenieKasowe& u, std::string_view kod);
// Writes the barcodes of one PLU (joined by two line feeds); 0 or the status
// (shown). With `polacz` false the register is connected already.
long zapisz_kody_posnet(const UrzadzenieKasowe& u, long plu, const std::string& kody, bool polacz = true);

// The name of goods group `numer` (1-16): groups 1-8 are sold by the piece
// and 9-16 by weight, each at the rate at its place (1-8) of the rate list;
// padded to 19.
std::string grupa_posnet(int numer, const std::vector<std::string>& stawki);
// The sale-field configuration, units 1-10 (blank ones skipped) and the 16
// goods groups; false after the first failing status (shown).
bool jednostki_posnet(const UrzadzenieKasowe& u, const std::vector<std::string>& jednostki,
                      const std::vector<std::string>& stawki);

}  // namespace torva::devices
