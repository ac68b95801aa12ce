// The suppliers' offers that the outside offers system leaves in the common
// tables KTO and OD_KOGO: the goods admitted from each supplier, and the
// suppliers of one goods item.
#pragma once

namespace torva::purchasing {

// " DOPUSZCZONE TOWARY ": the suppliers known in KTO that have offers, and
// each one's offered goods with the other suppliers of the same barcode.
void DOPUSZCZONE_TOWARY();

// " KTO DOSTARCZA ": the offers for a typed barcode, cheapest first, with the
// name of the goods in the common base.
void KTO_DOSTARCZA();

}  // namespace torva::purchasing
