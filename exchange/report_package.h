// The report package of a shop for a period, for the sibling report system:
// TORVA\VEDUV.QL holding VEDUV.OBR (the goods lines), VEDUV.DOW (the
// documents), VEDUV.OB1 and VEDUV.OB2 (the report rows) and DATA_KOP.QL,
// packed with the archive password, and TORVA\VEDUV.TXT with the period.
#pragma once

#include <string>

namespace torva::exchange {

enum class WynikRaportu { Gotowe, Rezygnacja, BrakDanych, BrakOznaczenia, Blad };

// KOPIUJ_RAPORT for the selected shop: the period od..do_ (yyyymmdd) when
// `podany`, else asked. Each document of the period gives its rows by its
// counterpart: "VEDUV" a "W" row ("--W--", "RAP.FISKAL", goods at retail
// plus the difference) and, when its services are not zero, a "Y" row;
// "ZWROT" "Z"; "KAUCJ" "O"; "SKUP " "S"; "RABAT" "R" (these three with the
// packaging value and VAT "ZW"); "ZM_CE" and "PRZEC" a "*" row with a line
// per repriced item; a supplier's document its own row with a line per
// stock operation, under the supplier's code in the report system
// (SKROT_2: a supplier without one stops the export); any other nothing.
WynikRaportu KOPIUJ_RAPORT(bool podany, const std::string& od = {}, const std::string& do_ = {});

}  // namespace torva::exchange
