// The table lists of the description, one per family; all_tables() joins them.
#pragma once

#include <span>

#include "store/schema.h"

namespace torva::store::detail {

std::span<const TableSpec> common_tables();     // goods, partners, settings, totals, journal
std::span<const TableSpec> shop_goods_tables(); // header, cards, stock, documents, codes
std::span<const TableSpec> shop_sales_tables(); // receipts, hours, day ends, cash, cards
std::span<const TableSpec> shop_invoice_tables(); // invoices, numbering, firm, buyers

// Common structures that shops keep copies of.
std::span<const FieldSpec> buyer_fields();
std::span<const FieldChange> buyer_changes();
std::span<const TagSpec> buyer_tags();
std::span<const FieldSpec> group_fields();
std::span<const FieldChange> group_changes();
std::span<const FieldSpec> supplier_fields();
std::span<const FieldSpec> producer_fields();
std::span<const TagSpec> producer_tags();
std::span<const FieldSpec> goods_per_supplier_fields();
std::span<const TagSpec> goods_per_supplier_tags();

}  // namespace torva::store::detail
