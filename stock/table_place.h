// Helpers of the stock routines that walk a table in an order of their own
// and leave it as they found it.
#pragma once

#include "core/table_access.h"
#include "xbase/table.h"

#include <string_view>

namespace torva::stock {

// The record, order and scope of a table, put back when the scope ends.
class Polozenie {
public:
    explicit Polozenie(xbase::Table& t) : t_(t), rekord_(t.recno()), porzadek_(t.order()), zakres_(t.scope()) {}
    ~Polozenie() {
        t_.clear_scope();
        t_.set_order(porzadek_);
        t_.restore_scope(zakres_);
        if (rekord_ > 0 && rekord_ <= t_.record_count()) t_.go(rekord_);
    }
    Polozenie(const Polozenie&) = delete;
    Polozenie& operator=(const Polozenie&) = delete;

private:
    xbase::Table& t_;
    std::uint32_t rekord_;
    int porzadek_;
    xbase::Table::ScopeKeys zakres_;
};

// Selects the alias's work area for the scope (the lock routines work on the
// selected area) and selects the previous one again at its end.
class Wybrany {
public:
    explicit Wybrany(std::string_view alias) : przed_(core::obszary().selected()) { core::obszary().select(alias); }
    ~Wybrany() { core::obszary().select(przed_); }
    Wybrany(const Wybrany&) = delete;
    Wybrany& operator=(const Wybrany&) = delete;

private:
    int przed_;
};

}  // namespace torva::stock
