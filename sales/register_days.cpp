/*
 * Tells which register sales a shop package brought and what the history holds beyond them.
 * Register-sales DOWODY records give the package's days by date, their covered registers read from
 * the STER_1 mark or, when DOWODY has no STER_1, from the turnover lacking the import's own rows
 * with a quantity. The history functions then find the last day of sales here, the sales after a
 * package's cards, and the sales of registers a day does not cover; each one that moves a table
 * holds a Miejsce that gives back its order and record.
 */
#include "sales/register_days.h"

#include "core/decimal.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <cctype>
#include <exception>
#include <iterator>
#include <memory>

namespace torva::sales {

namespace {

// Index keys are compared with spaces removed and upper-cased, so "tresc + data" matches
// "TRESC+DATA".
std::string bez_spacji(std::string_view wyr) {
    std::string w;
    for (char c : wyr)
        if (c != ' ') w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

// The field's text trimmed, nothing when the table has no such field.
std::string pole(const xbase::Table& t, int f) { return f < 0 ? std::string() : core::ALLTRIM(t.raw(f)); }

// The table's order and record, given back when it goes.
class Miejsce {
public:
    explicit Miejsce(xbase::Table& t) : t_(t), porzadek_(t.order()), rekord_(t.recno()) {}
    ~Miejsce() {
        try {
            t_.set_order(porzadek_);
            // The record is restored only when still within the table; record 0 of an empty table
            // is left alone.
            if (rekord_ > 0 && rekord_ <= t_.record_count()) t_.go(rekord_);
        } catch (const std::exception&) {
            // The table stays where the look left it.
        }
    }
    Miejsce(const Miejsce&) = delete;
    Miejsce& operator=(const Miejsce&) = delete;

private:
    xbase::Table& t_;
    int porzadek_;
    std::uint32_t rekord_;
};

// The dates of `dni` whose import rows in the turnover carry a quantity
// (the end of day here made their document), taken out of it.
void bez_dni_odczytu(DniPaczki& dni, xbase::Table& t) {
    const int d = t.field_index("DATA"), il = t.field_index("ILOSC");
    if (d < 0 || il < 0) return;
    Miejsce m(t);
    auto z_ilosci = [&] { return wiersz_odczytu(t) && core::Decimal::from_field(t, il).in(3) != 0; };
    int ss = 0;
    const auto porzadki = t.orders();
    // ss is the 1-based order number of the unconditioned tag keyed TRESC+DATA+RO+DOWOD+LP, 0 when
    // there is none.
    for (std::size_t i = 0; i < porzadki.size(); ++i)
        if (bez_spacji(porzadki[i].key) == "TRESC+DATA+RO+DOWOD+LP" && porzadki[i].condition.empty()) {
            ss = static_cast<int>(i) + 1;
            break;
        }
    if (ss > 0) {
        t.set_order(ss);
        for (auto it = dni.begin(); it != dni.end();) {
            // TRESC, the date and RO lead the key, so each date's readout rows are sought as one
            // prefix and the walk breaks when the key leaves it.
            const std::string klucz = "VEDUV" + it->first + "r";
            bool odczyt = false;
            for (bool b = t.seek(klucz); b && !t.eof() && !odczyt; t.skip()) {
                if (t.current_key().compare(0, klucz.size(), klucz) != 0) break;
                odczyt = z_ilosci();
            }
            // A date is dropped as soon as one of its readout rows has a nonzero quantity.
            it = odczyt ? dni.erase(it) : std::next(it);
        }
    } else {
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (dni.count(t.text(d)) && z_ilosci()) dni.erase(t.text(d));
    }
}

}  // namespace

bool wiersz_odczytu(const xbase::Table& ob) {
    const int tr = ob.field_index("TRESC"), ro = ob.field_index("RO"), dw = ob.field_index("DOWOD"),
              lp = ob.field_index("LP");
    if (tr < 0 || ro < 0 || dw < 0) return false;
    // TRESC, RO and DOWOD must exist; a missing LP reads as empty and passes.
    return pole(ob, tr) == "VEDUV" && pole(ob, ro) == "r" && pole(ob, dw) == "1" && pole(ob, lp).empty();
}

bool dokument_sprzedazy(const xbase::Table& dowody) {
    // The counterpart is compared after mz_upper, so its letter case does not matter.
    return core::mz_upper(pole(dowody, dowody.field_index("KONTRAHENT"))) == "VEDUV" &&
           pole(dowody, dowody.field_index("RO")) == "r";
}

void oznacz_z_paczki(xbase::Table& dowody, const std::set<int>& kasy) {
    // A DOWODY without STER_1 gets no mark.
    if (const int f = dowody.field_index("STER_1"); f >= 0) dowody.set_text(f, znak_paczki(kasy));
}

bool z_paczki(const DniPaczki& dni, const std::string& data, int kasa) {
    auto it = dni.find(data);
    return it != dni.end() && it->second.obejmuje(kasa);
}

std::string znak_paczki(const std::set<int>& kasy) {
    int bity = 0;
    // Register k sets bit k-1: {1, 3} gives 1|4 = 5, so the mark is '@'+5 = "E"; numbers outside 1
    // to 5 add nothing.
    for (int k : kasy)
        if (k >= 1 && k <= 5) bity |= 1 << (k - 1);
    // Registers above 5 have no readout here: a package of those alone
    // leaves registers 1 to 5 to the readout ("@").
    if (kasy.empty()) return "*";
    return std::string(1, static_cast<char>('@' + bity));
}

std::optional<DzienPaczki> dzien_ze_znaku(std::string_view znak) {
    const std::string z = core::ALLTRIM(znak);
    if (z == "*") return DzienPaczki{};
    // One character from '@' to '@'+31 is accepted; a blank field trims to empty and gives
    // nothing, and "@" gives a day covering no register.
    if (z.size() != 1 || z[0] < '@' || z[0] > '@' + 31) return std::nullopt;
    DzienPaczki d;
    d.wszystkie = false;
    for (int k = 1; k <= 5; ++k)
        if ((z[0] - '@') & (1 << (k - 1))) d.kasy.insert(k);
    return d;
}

int numer_kasy(std::string_view kasa) {
    const std::string k = core::ALLTRIM(kasa);
    // Only the last character counts: "12" gives 2, "0" gives 10, a non-digit gives 0.
    if (k.empty() || !std::isdigit(static_cast<unsigned char>(k.back()))) return 0;
    const int n = k.back() - '0';
    return n == 0 ? 10 : n;
}

DniPaczki dokumenty_z_paczki(xbase::Table& t, xbase::Table* obrot, const std::string& data) {
    DniPaczki dni;
    const int k = t.field_index("KONTRAHENT"), d = t.field_index("DATA"), dw = t.field_index("DOWOD"),
              znak = t.field_index("STER_1");
    if (k < 0 || d < 0 || dw < 0) return dni;
    {
        Miejsce m(t);
        const bool z_tagu = t.set_order("D_KONTRA");
        if (!z_tagu) t.set_order(0);
        const std::string od = "VEDUV" + data;
        // Under D_KONTRA the walk starts at "VEDUV" plus the date and breaks at the first record
        // that no longer matches; without it the whole table is passed and mismatches skipped.
        for (bool b = z_tagu ? t.seek(od) : (t.go_top(), !t.eof()); b && !t.eof(); t.skip()) {
            const bool veduv = core::ALLTRIM(t.raw(k)) == "VEDUV" && (data.empty() || t.text(d) == data);
            if (!veduv && z_tagu) break;
            if (t.deleted() || !veduv || !dokument_sprzedazy(t)) continue;
            // Without the mark's field every register-sales document counts
            // here, the turnover telling below; with it, the marked one.
            std::optional<DzienPaczki> dzien = znak >= 0 ? dzien_ze_znaku(t.raw(znak)) : DzienPaczki{};
            if (!dzien) continue;
            dzien->dowod = t.text(dw);
            // emplace keeps the first document found for a date; later ones of that date are
            // ignored.
            dni.emplace(t.text(d), std::move(*dzien));
        }
    }
    // The turnover is consulted only when DOWODY has no STER_1 field.
    if (znak < 0 && obrot && !dni.empty()) bez_dni_odczytu(dni, *obrot);
    return dni;
}

DniPaczki dni_sprzedazy_z_paczki(const std::filesystem::path& dowody, const std::filesystem::path& obrot) {
    DniPaczki dni;
    try {
        if (!sys::file_exists(dowody)) return dni;
        auto d = xbase::Table::open(dowody, {true, true, true}).table;
        if (!d) return dni;
        d->set_hide_deleted(true);
        std::unique_ptr<xbase::Table> o;
        // The turnover is opened only when DOWODY lacks STER_1 and the file exists.
        if (d->field_index("STER_1") < 0 && sys::file_exists(obrot)) {
            o = xbase::Table::open(obrot, {true, true, true}).table;
            if (o) o->set_hide_deleted(true);
        }
        dni = dokumenty_z_paczki(*d, o.get());
        if (o) o->close();
        d->close();
    } catch (const std::exception&) {
        // Read as tables without such documents: the import then counts
        // the lines it stores as it always did.
        dni.clear();
    }
    return dni;
}

std::string data_stanu_kart(const std::filesystem::path& naglowek) {
    try {
        if (!sys::file_exists(naglowek)) return {};
        auto t = xbase::Table::open(naglowek, {true, true, false}).table;
        if (!t) return {};
        const int f = t->field_index("DATA_STAN");
        t->go_top();
        // The date is taken from the first record alone, trimmed; no field or no record gives
        // empty.
        std::string d = f < 0 || t->eof() ? std::string() : core::ALLTRIM(t->text(f));
        t->close();
        return d;
    } catch (const std::exception&) {
        // A header that cannot be read tells no date: the import moves the
        // card stock as it always did.
        return {};
    }
}

std::string ostatni_dzien_sprzedazy_tutaj(xbase::Table& h, const std::string& data_stanu) {
    std::string dzien = core::ALLTRIM(data_stanu);
    const int d = h.field_index("DATA");
    if (d < 0) return dzien;
    Miejsce m(h);
    // The history's tag leads with the date; without it a pass.
    if (h.set_order("HISTORIA")) {
        // Under HISTORIA, read from the bottom up, the first undeleted record holds the latest
        // date; "yyyymmdd" strings compare as the dates do, and max keeps DATA_STAN when it is
        // later.
        for (h.go_bottom(); !h.eof() && !h.bof(); h.skip(-1))
            if (!h.deleted()) {
                dzien = std::max(dzien, core::ALLTRIM(h.raw(d)));
                break;
            }
    } else {
        h.set_order(0);
        for (h.go_top(); !h.eof(); h.skip())
            if (!h.deleted()) dzien = std::max(dzien, core::ALLTRIM(h.raw(d)));
    }
    return dzien;
}

bool karty_paczki_nowsze(const std::string& dzien_paczki, const std::string& data_stanu) {
    // An empty package day is never newer; a day equal to DATA_STAN counts as newer.
    return !dzien_paczki.empty() && dzien_paczki >= core::ALLTRIM(data_stanu);
}

std::string klucz_linii(const xbase::Table& h) {
    std::string k;
    // Each trimmed part is followed by "|", so neighbouring parts cannot run together into the
    // same key.
    for (const char* p : {"DATA", "KASA", "PARAGON", "GODZINA", "POZYCJA"}) k += pole(h, h.field_index(p)) + "|";
    return k;
}

std::map<std::string, core::Decimal> sprzedaz_po_kartach_paczki(xbase::Table& h, const std::string& dzien,
                                                                 const DzienPaczki& pokrycie,
                                                                 const std::set<std::string>* linie) {
    std::map<std::string, core::Decimal> w;
    const int fd = h.field_index("DATA"), fk = h.field_index("KASA"), fp = h.field_index("PLU"),
              fi = h.field_index("ILOSC");
    if (fd < 0 || fk < 0 || fp < 0 || fi < 0) return w;
    Miejsce m(h);
    auto wez = [&] {
        if (h.deleted()) return;
        const std::string d = h.text(fd), plu = core::ALLTRIM(h.raw(fp));
        if (plu.empty() || d < dzien) return;
        // Days before `dzien` are skipped; on that day, lines held by the package's receipts are
        // skipped when `linie` is given, else lines of covered registers; every later day's line
        // counts.
        if (d == dzien && (linie ? linie->count(klucz_linii(h)) > 0 : pokrycie.obejmuje(numer_kasy(h.raw(fk))))) return;
        auto [it, nowy] = w.try_emplace(plu, core::Decimal(0, 3));
        it->second += core::Decimal::from_field(h, fi);
    };
    if (h.set_order("HISTORIA")) {
        h.seek(dzien, true);  // soft: on the first record at or after the day
        // The walk runs to the end of the file because every later day counts.
        for (; !h.eof(); h.skip()) wez();
    } else {
        h.set_order(0);
        for (h.go_top(); !h.eof(); h.skip()) wez();
    }
    return w;
}

bool sprzedaz_w_kartach(const std::string& data, int kasa, const std::string& data_stanu, const DniPaczki& dni) {
    return data < data_stanu || z_paczki(dni, data, kasa);
}

SprzedazKas sprzedaz_kas_spoza_paczki(xbase::Table& h, const std::string& data, const DzienPaczki& dzien) {
    SprzedazKas w;
    // A day covering every register leaves nothing outside the package.
    if (dzien.wszystkie) return w;
    const int fd = h.field_index("DATA"), fk = h.field_index("KASA"), fp = h.field_index("PLU"),
              fc = h.field_index("CENA"), fi = h.field_index("ILOSC");
    if (fd < 0 || fk < 0 || fp < 0 || fc < 0 || fi < 0) return w;
    Miejsce m(h);
    auto wez = [&] {
        if (h.deleted()) return;
        const int kasa = numer_kasy(h.raw(fk));
        const std::string plu = core::ALLTRIM(h.raw(fp));
        if (dzien.obejmuje(kasa) || plu.empty()) return;
        w.kasy.insert(kasa);
        // Key is PLU right-aligned in 5 plus price in 8.2: PLU "123" at 4.50 gives "  123
        // 4.50"; a PLU of 5 or more characters gets no padding.
        const std::string klucz = std::string(5 - std::min<std::size_t>(5, plu.size()), ' ') + plu +
                                  core::Decimal::from_field(h, fc).str(8, 2);
        auto [it, nowy] = w.ilosci.try_emplace(klucz, core::Decimal(0, 3));
        it->second += core::Decimal::from_field(h, fi);
    };
    if (h.set_order("HISTORIA")) {
        // Under HISTORIA the walk seeks the date and stops when the date changes.
        for (bool b = h.seek(data); b && !h.eof() && h.text(fd) == data; h.skip()) wez();
    } else {
        h.set_order(0);
        for (h.go_top(); !h.eof(); h.skip())
            if (h.text(fd) == data) wez();
    }
    return w;
}

}  // namespace torva::sales
