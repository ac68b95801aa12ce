/*
 * Registers and finds buyers in the ODBIORCA table. nastepny_numer_odbiorcy scans every KOD for
 * the next number, and dopisz_odbiorce calls it inside the APPEND_B callback, so the number is
 * found under the append lock. It then fills the new record's fields and releases the lock with
 * ODBLOK. The two searches walk all records, skip deleted ones and put the table back on the
 * record it was on when that is a valid number.
 */
#include "invoicing/buyers.h"

#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "invoicing/tax_number.h"
#include "xbase/table.h"

#include <set>

namespace torva::invoicing {

using core::ALLTRIM;
using core::pole;
using core::ustaw_pole;

namespace {

// Only leading blanks are removed; trailing ones stay for the fixed-width field.
std::string lewo(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    return std::string(t.substr(i));
}

}  // namespace

long nastepny_numer_odbiorcy(xbase::Table& t) {
    // A table without a KOD field throws here.
    const int f = t.field_or_throw("KOD");
    std::set<long> zajete;
    long najwyzszy = 0;
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        const std::string k = ALLTRIM(t.text(f));
        if (k.empty()) continue;
        // atol reads the leading digits: "12A" counts as 12 and a non-numeric code as 0.
        const long n = std::atol(k.c_str());
        zajete.insert(n);
        najwyzszy = std::max(najwyzszy, n);
    }
    // With codes 1, 2 and 5 the next number is 6.
    long n = najwyzszy + 1;
    while (zajete.contains(n)) ++n;
    return n;
}

std::string tekst_poszukaj(std::string_view nazwa, std::string_view adres) {
    // "Kowalski" and "Polna 5" give "KOWALSKI POLNA 5"; an empty address leaves a trailing blank.
    return core::mz_upper(ALLTRIM(nazwa)) + " " + core::mz_upper(ALLTRIM(adres));
}

std::optional<long> dopisz_odbiorce(const NowyOdbiorca& o, double sekundy) {
    auto& wa = core::obszary();
    const int przed = wa.selected();
    if (!wa.select("ODBIORCA")) return std::nullopt;
    xbase::Table& t = *wa.table();
    long kod = 0;
    // The number is computed inside the append callback, that is, while the append lock is held.
    const bool ok = core::APPEND_B(sekundy, [&] {
        kod = nastepny_numer_odbiorcy(t);
        return true;
    });
    if (!ok) {
        wa.select(przed);
        return std::nullopt;
    }
    ustaw_pole(t, "KOD", static_cast<std::int64_t>(kod));
    ustaw_pole(t, "NAZWA", lewo(o.nazwa));
    ustaw_pole(t, "ADRES", lewo(o.adres));
    ustaw_pole(t, "BANK", lewo(o.bank));
    ustaw_pole(t, "INNE", lewo(o.inne));
    ustaw_pole(t, "IDENT", lewo(o.ident));
    ustaw_pole(t, "NUMER", lewo(o.numer));
    ustaw_pole(t, "POSZUKAJ", tekst_poszukaj(o.nazwa, o.adres));
    // Address parts are written only when given and while e-invoices are on.
    if (o.czesci && efaktury_wlaczone()) {
        ustaw_pole(t, "EKOD_P", o.czesci->kod);
        ustaw_pole(t, "EMIEJSCE", o.czesci->miejsce);
        ustaw_pole(t, "EULICA", o.czesci->ulica);
        ustaw_pole(t, "ENR_DOMU", o.czesci->dom);
        ustaw_pole(t, "ELOKAL", o.czesci->lokal);
    }
    // Releases the lock the append took; the table stays on the new record.
    core::ODBLOK();
    wa.select(przed);
    return kod;
}

std::vector<std::uint32_t> odbiorcy_po_nip(xbase::Table& t, std::string_view c, bool calosc) {
    std::vector<std::uint32_t> out;
    const std::string szukane(c);
    if (szukane.empty()) return out;
    const std::uint32_t byl = t.recno();
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        if (t.deleted()) continue;
        const std::string d = cyfry(pole(t, "NUMER"));
        // With calosc the digits must be equal; otherwise a part is enough, so "526" matches
        // "5261234567".
        if (calosc ? d == szukane : d.find(szukane) != std::string::npos) out.push_back(i);
    }
    if (byl >= 1 && byl <= t.record_count()) t.go(byl);
    return out;
}

std::vector<std::uint32_t> odbiorcy_po_fragmencie(xbase::Table& t, std::string_view fragment) {
    std::vector<std::uint32_t> out;
    const std::string f = core::mz_upper(ALLTRIM(fragment));
    const std::uint32_t byl = t.recno();
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        if (t.deleted()) continue;
        // Name, address and bank are joined with blanks, so a fragment can span the end of one and
        // the start of the next.
        const std::string tekst =
            core::mz_upper(pole(t, "NAZWA") + " " + pole(t, "ADRES") + " " + pole(t, "BANK"));
        if (tekst.find(f) != std::string::npos) out.push_back(i);
    }
    if (byl >= 1 && byl <= t.record_count()) t.go(byl);
    return out;
}

}  // namespace torva::invoicing
