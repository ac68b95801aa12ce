// The purchase value of a period's sales worked out anew from the delivery
// prices (MARZE_OBLICZ), and the service-menu repair that runs it over one
// shop or all of them (MARZA_ZREALIZOWANA).
#pragma once

#include <functional>
#include <string>

namespace torva::sales {

// MARZE_OBLICZ: over the current shop's shop-sales rows ("VEDUV") from `od`
// to `do_` ("yyyymmdd"), each row takes the purchase price of the item's
// last delivery up to its date (RO "P"/"p", not a repricing "PRZEC", a
// quantity, a purchase price above 0) where it differs; each day's purchase
// value (quantity × CENA_Z rounded to grosze, summed) goes into the day's
// GODZINY.ZAKUP and the ZAKUP_T of its "VEDUV" document where it differs,
// the period's last day included. A bar of `szerokosc` cells at (`wiersz`,
// `kolumna`), on a shaded ground with `cien`. False when a table cannot be
// opened.
bool MARZE_OBLICZ(int wiersz, int kolumna, int szerokosc, bool cien, const std::string& od, const std::string& do_);

// MARZA_ZREALIZOWANA: " POPRAWNOŚĆ MARŻY ZREALIZOWANEJ " asks the period (an
// empty end takes the start) and runs the computation (MARZE_OBLICZ unless
// another is given) for the current shop, or with every shop chosen
// (NR_SKLEPU 100) for each shop of the service list in turn, made current
// for it, the bar's shaded flag alternating from shop to shop.
using ObliczMarze = std::function<bool(int wiersz, int kolumna, int szerokosc, bool cien, const std::string& od,
                                       const std::string& do_)>;
void MARZA_ZREALIZOWANA(const ObliczMarze& oblicz = MARZE_OBLICZ);

}  // namespace torva::sales
