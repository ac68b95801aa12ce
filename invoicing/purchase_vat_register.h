// The purchase VAT register of the current shop (main item 22): the
// purchase invoices among the shop's delivery documents (DOWODY) of a period
// within one year, with the supplier's data from DOSTAWCA, printed in halves
// on a character printer or as wide pages through the Windows print program.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/register_pages.h"
#include "sys/clock.h"

#include <map>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// One DOWODY document as the register reads it.
struct DokumentZakupuRejestru {
    std::uint32_t rekord = 0;
    char rodzaj = ' ';       // CZY_V
    std::string numer, kontrahent, dod_jpk, ster;
    sys::Date data, data_fa;
    core::Decimal zakup_t{0, 2}, zakup_o{0, 2};
    // Per slot: 0 first rate (_22), 1 second (_7), 2 third (_3), 3 fourth (_17);
    // the invoice's own nets (FAKTURA_), the computed ones (KWOTA_), the taxes.
    core::Decimal faktura[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}}, kwota[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}},
        vat[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}};
    core::Decimal faktura_0{0, 2}, kwota_0{0, 2}, faktura_zw{0, 2}, kwota_zw{0, 2};

    // POLE_XFAKTURA: the net of a slot (0-3), of 0 % (4) or exempt (5): the
    // invoice's own field when not zero, else the computed one.
    core::Decimal POLE_XFAKTURA(int slot) const;
    // The six nets and the four taxes.
    core::Decimal brutto() const;
};

DokumentZakupuRejestru czytaj_dowod(const xbase::Table& t);

// The kinds the register takes: "V", and "D" too for the firm VESTRAN
// (`firma` is the chain's firm name).
bool rodzaj_rejestru_zakupu(char rodzaj, const std::string& firma);

// Whether a document takes part: dated in the period, STER blank, a purchase
// value of goods or packaging, a register kind.
bool w_rejestrze_zakupu(const DokumentZakupuRejestru& d, const sys::Date& od, const sys::Date& do_,
                        const std::string& firma);

// The documents of the period in date order (a temporary order of the table).
std::vector<DokumentZakupuRejestru> dokumenty_zakupu(xbase::Table& dowody, const sys::Date& od, const sys::Date& do_,
                                                     const std::string& firma);

struct DostawcaRejestru {
    std::string nazwa, adres, numer;
};

Rejestr rejestr_zakupu(const std::vector<DokumentZakupuRejestru>& dokumenty,
                       const std::map<std::string, DostawcaRejestru>& dostawcy, const sys::Date& od, const sys::Date& do_,
                       const core::TabVatu& tab, const std::string& podatnik);

// REJESTR_ZAKUPU: the dialogue and the printout.
void REJESTR_ZAKUPU();

}  // namespace torva::invoicing
