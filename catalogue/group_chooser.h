// The statistical-group chooser: the chain's goods groups listed by name for
// the operator to pick one, used by the goods-base browser and the
// stocktaking printouts.
#pragma once

namespace torva::catalogue {

// Lists the groups of the table open as GRUPY (the common GRUPY.DBF is
// opened there when no table is) and leaves it on the chosen group. True
// when a group was chosen. Without `bez_zakresu` the goods cards open as MA
// are scoped to the chosen group through their group tag (the shop's, named
// in WG_GRUP, for another shop's cards; the common base's WG_GRUP
// otherwise); a group without cards is refused with a message and the list
// is offered again.
bool G_STATYSTYCZNA(bool bez_zakresu = false);

}  // namespace torva::catalogue
