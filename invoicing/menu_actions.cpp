/*
 * Registers the invoicing's menu routines with the dispatcher under their action names, and gives
 * the sales, catalogue and purchasing screens the invoicing routines they call back: invoices, the
 * seller address test, the contractor look-up and the seller-data editors.
 */
#include "invoicing/menu_actions.h"

#include "catalogue/contractors.h"
#include "invoicing/address_parts.h"
#include "invoicing/einvoice_client.h"
#include "invoicing/firm_editors.h"
#include "invoicing/purchase_vat_register.h"
#include "invoicing/invoice_review.h"
#include "invoicing/registry_lookup.h"
#include "invoicing/sales_register.h"
#include "invoicing/sales_structure.h"
#include "purchasing/seller_data.h"
#include "invoicing/sales_invoice.h"
#include "invoicing/simplified_invoice.h"
#include "sales/receipt_invoicing.h"
#include "sales/shop_sales.h"

namespace torva::invoicing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("KONF_DODATKOWE_INFO", [](std::string_view) { KONF_DODATKOWE_INFO(); });
    rejestruj("EFAKTURY_USTAW_TOKEN", [](std::string_view) { EFAKTURY_USTAW_TOKEN(); });
    sales::ustaw_test_adresu_sprzedawcy([](const xbase::Table& firma) { return poprawny_adres_rekordu(firma); });
    sales::ustaw_faktury({[](bool rabat) { FAKTURA(rabat); }, [] { FAKTURA_UPROSZCZONA(); }});
    catalogue::ustaw_pobranie_kontrahenta([](std::string& nazwa, std::string& adres, std::string& nip) {
        // The contractor look-up fills the name, address and tax number through the caller's
        // strings and returns what POBIERZ_KONTRAHENTA returns.
        return POBIERZ_KONTRAHENTA(nazwa, adres, nip, 13);
    });
    // The four seller-data editors are filled into one structure and moved in by a single call,
    // each lambda passing the screen's table, text, row and column straight on.
    purchasing::EdytoryDanychFirmy e;
    e.adres = [](xbase::Table& t, std::string& l, int w, int k) { return EFAKTURY_ODBIORCA(&t, l, w, k); };
    e.bank = [](xbase::Table& t, std::string& l, int w, int k) { return EFAKTURY_BANK(t, l, w, k); };
    e.inne = [](xbase::Table& t, std::string& l, int w, int k) { return EFAKTURY_TELEFON(t, l, w, k); };
    e.rejestry = [](xbase::Table& t) { EFAKTURY_REJESTRY(t); };
    purchasing::ustaw_edytory_danych_firmy(std::move(e));
    // Main items 21 and 22: the sales register ("S") and the purchase register ("Z").
    rejestruj("REJESTRY_SPRZEDAZY", [](std::string_view arg) { arg == "Z" ? REJESTR_ZAKUPU() : VAT(); });
    rejestruj("STRUKTURA_SPRZEDAZY", [](std::string_view) { STRUKTURA_SPRZEDAZY(); });
    // The menu's argument is passed to the invoice review unchanged.
    rejestruj("PRZEGLAD", [](std::string_view arg) { PRZEGLAD(arg); });
}

}  // namespace torva::invoicing
