#include "sales/register_days.h"

#include "core/decimal.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <cctype>
#include <exception>
#include <iterator>

namespace torva::sales {

namespace {

std::string bez_spacji(std::string_view wyr) {
    std::string w;
    for (char c : wyr)
        if (c != ' ') w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

// The field's text trimmed, nothing when the table has no such field.
std::string pole(const xbase::Table& t, int f) { return f < 0 ? std::string() : core::ALLTRIM(t.raw(f)); }

}  // namespace

bool wiersz_odczytu(const xbase::Table& ob) {
    const int tr = ob.field_index("TRESC"), ro = ob.field_index("RO"), dw = ob.field_index("DOWOD"),
              lp = ob.field_index("LP");
    if (tr < 0 || ro < 0 || dw < 0) return false;
    return pole(ob, tr) == "VEDUV" && pole(ob, ro) == "r" && pole(ob, dw) == "1" && pole(ob, lp).empty();
}

std::set<std::string> dni_sprzedazy_z_paczki(const std::filesystem::path& dowody,
                                             const std::filesystem::path& obrot) {
    std::set<std::string> dni;
    try {
        // The dates of the shop's register-sales documents.
        if (!sys::file_exists(dowody)) return dni;
        {
            auto t = xbase::Table::open(dowody, {true, true, true}).table;
            if (!t) return dni;
            t->set_hide_deleted(true);
            const int k = t->field_index("KONTRAHENT"), d = t->field_index("DATA"), ro = t->field_index("RO");
            if (k < 0 || d < 0 || ro < 0) return dni;
            const bool z_tagu = t->set_order("D_KONTRA");
            for (bool b = z_tagu ? t->seek("VEDUV") : (t->go_top(), !t->eof()); b && !t->eof(); t->skip()) {
                const bool veduv = core::ALLTRIM(t->raw(k)) == "VEDUV";
                if (!veduv && z_tagu) break;
                if (veduv && core::ALLTRIM(t->raw(ro)) == "r") dni.insert(t->text(d));
            }
            t->close();
        }
        if (dni.empty() || !sys::file_exists(obrot)) return dni;
        // Those of them the import's rows carry with a quantity are the
        // registers' (the end of day here made their document).
        auto t = xbase::Table::open(obrot, {true, true, true}).table;
        if (!t) return dni;
        t->set_hide_deleted(true);
        const int d = t->field_index("DATA"), il = t->field_index("ILOSC");
        if (d < 0 || il < 0) return dni;
        auto z_ilosci = [&] { return wiersz_odczytu(*t) && core::Decimal::from_field(*t, il).in(3) != 0; };
        int ss = 0;
        const auto porzadki = t->orders();
        for (std::size_t i = 0; i < porzadki.size(); ++i)
            if (bez_spacji(porzadki[i].key) == "TRESC+DATA+RO+DOWOD+LP" && porzadki[i].condition.empty()) {
                ss = static_cast<int>(i) + 1;
                break;
            }
        if (ss > 0) {
            t->set_order(ss);
            for (auto it = dni.begin(); it != dni.end();) {
                const std::string klucz = "VEDUV" + *it + "r";
                bool odczyt = false;
                for (bool b = t->seek(klucz); b && !t->eof() && !odczyt; t->skip()) {
                    if (t->current_key().compare(0, klucz.size(), klucz) != 0) break;
                    odczyt = z_ilosci();
                }
                it = odczyt ? dni.erase(it) : std::next(it);
            }
        } else {
            for (t->go_top(); !t->eof(); t->skip())
                if (dni.count(t->text(d)) && z_ilosci()) dni.erase(t->text(d));
        }
        t->close();
    } catch (const std::exception&) {
        // Read as tables without such documents: the import then counts
        // the lines it stores as it always did.
        dni.clear();
    }
    return dni;
}

}  // namespace torva::sales
