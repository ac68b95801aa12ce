#include "invoicing/menu_actions.h"

#include "invoicing/address_parts.h"
#include "invoicing/sales_invoice.h"
#include "invoicing/simplified_invoice.h"
#include "sales/receipt_invoicing.h"
#include "sales/shop_sales.h"

namespace torva::invoicing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("KONF_DODATKOWE_INFO", [](std::string_view) { KONF_DODATKOWE_INFO(); });
    sales::ustaw_test_adresu_sprzedawcy([](const xbase::Table& firma) { return poprawny_adres_rekordu(firma); });
    sales::ustaw_faktury({[](bool rabat) { FAKTURA(rabat); }, [] { FAKTURA_UPROSZCZONA(); }});
}

}  // namespace torva::invoicing
