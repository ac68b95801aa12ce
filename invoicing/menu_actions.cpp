#include "invoicing/menu_actions.h"

#include "invoicing/address_parts.h"
#include "sales/shop_sales.h"

namespace torva::invoicing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    (void)rejestruj;
    sales::ustaw_test_adresu_sprzedawcy([](const xbase::Table& firma) { return poprawny_adres_rekordu(firma); });
}

}  // namespace torva::invoicing
