#include "statistics/shop_records.h"

#include "core/goods_codes.h"
#include "core/run_state.h"
#include "stock/turnover_pass.h"
#include "xbase/dbf_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace torva::statistics {

namespace {

// Records read under one read lock of the index: other stations' writes
// wait at most that long; ranges whose keys alone are read under one.
constexpr std::size_t kPartiaRekordow = 2000;
constexpr std::size_t kZakresowNaPartie = 200;
// Records read through in the file's order between two calls of the
// caller's pause (no lock is held there).
constexpr std::size_t kPartiaPliku = 4096;

// Where a key field lies in the record.
struct Odcinek {
    std::uint32_t od, dlugosc;
};

std::vector<Odcinek> odcinki(const xbase::Table& t, const std::vector<std::string>& pola) {
    std::vector<Odcinek> out;
    for (const auto& p : pola) {
        const auto& f = t.fields()[static_cast<std::size_t>(t.field_or_throw(p))];
        out.push_back({f.offset, f.length});
    }
    return out;
}

// The record's key (its fields joined) against `wzor` over the pattern's
// length: below zero, zero or above. A pattern longer than the key
// fields sorts after every key that begins with them.
int porownaj(std::string_view rekord, const std::vector<Odcinek>& pola, std::string_view wzor) {
    std::size_t i = 0;
    for (const auto& p : pola) {
        if (i >= wzor.size()) return 0;
        const std::size_t n = std::min<std::size_t>(p.dlugosc, wzor.size() - i);
        if (const int c = std::memcmp(rekord.data() + p.od, wzor.data() + i, n)) return c;
        i += n;
    }
    return i < wzor.size() ? -1 : 0;
}

// `tekst` as field `pole` of `t` holds it in a key: cut or padded with
// blanks to the field's width.
std::string w_polu(std::size_t dlugosc, std::string_view tekst) {
    std::string k(tekst.substr(0, dlugosc));
    k.resize(dlugosc, ' ');
    return k;
}
std::string w_polu(const xbase::Table& t, const char* pole, std::string_view tekst) {
    return w_polu(t.fields()[static_cast<std::size_t>(t.field_or_throw(pole))].length, tekst);
}

bool w_zakresie(std::string_view rekord, const std::vector<Odcinek>& pola, std::string_view od, std::string_view do_) {
    return porownaj(rekord, pola, od) >= 0 && (do_.empty() || porownaj(rekord, pola, do_) <= 0);
}

// The controlling order given back when the walk ends.
class PorzadekPrzed {
public:
    explicit PorzadekPrzed(xbase::Table& t) : t_(t), byl_(t.order()), zakres_(t.scope()) {}
    ~PorzadekPrzed() {
        t_.clear_scope();
        t_.set_order(byl_);
        t_.restore_scope(zakres_);
    }
    PorzadekPrzed(const PorzadekPrzed&) = delete;
    PorzadekPrzed& operator=(const PorzadekPrzed&) = delete;

private:
    xbase::Table& t_;
    int byl_;
    xbase::Table::ScopeKeys zakres_;
};

}  // namespace

namespace {

// The entries a walk in record order found (record, range), in one buffer
// kept for the next walk while none is under way: a report that walks shop
// after shop takes the same memory again instead of growing a fresh one
// for each and having its pages faulted in anew. A walk started inside
// another's (from its caller's routine) takes a buffer of its own.
class Trafione {
public:
    Trafione() {
        v_.swap(zachowany());
        v_.clear();
    }
    ~Trafione() {
        // Kept up to a few MiB; a larger one goes back.
        if (v_.capacity() <= kNajwiecej) {
            v_.clear();
            v_.swap(zachowany());
        }
    }
    Trafione(const Trafione&) = delete;
    Trafione& operator=(const Trafione&) = delete;
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& operator*() { return v_; }

private:
    static constexpr std::size_t kNajwiecej = (std::size_t{4} << 20) / sizeof(std::pair<std::uint32_t, std::uint32_t>);
    static std::vector<std::pair<std::uint32_t, std::uint32_t>>& zachowany() {
        thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> v;
        return v;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> v_;
};

// The records of the ranges found by the tag's keys alone, then read in
// the file's order; false when the table has no such tag.
bool w_kolejnosci_rekordow(xbase::Table& t, const KluczTabeli& klucz, const std::vector<Odcinek>& pola,
                           const std::vector<Zakres>& zakresy,
                           const std::function<void(std::size_t, const xbase::Table&)>& rekord) {
    Trafione bufor;
    auto& trafione = *bufor;  // record, range
    {
        // Many short ranges share a read lock of the index, a stretch of
        // them at a time.
        std::optional<xbase::Table::ReadBatch> partia;
        for (std::size_t z = 0; z < zakresy.size(); ++z) {
            if (z % kZakresowNaPartie == 0) {
                partia.reset();
                partia.emplace(t);
            }
            if (!t.scan_keys(klucz.tag, zakresy[z].od, zakresy[z].do_, [&](std::string_view, std::uint32_t n) {
                    trafione.emplace_back(n, static_cast<std::uint32_t>(z));
                }))
                return false;
        }
    }
    std::sort(trafione.begin(), trafione.end());
    for (const auto& [n, z] : trafione) {
        t.go(n);
        // The record as it stands now: one another station changed since
        // the keys were read counts where its fields say.
        if (t.eof() || t.deleted() || !w_zakresie(t.record_bytes(), pola, zakresy[z].od, zakresy[z].do_)) continue;
        rekord(z, t);
    }
    return true;
}

// The walk of rekordy_zakresow, with at most `najwiecej` records a range
// and `przerwa` called between the stretches of records read under one lock.
void zakresy(xbase::Table& t, const KluczTabeli& klucz, const std::vector<Zakres>& zakresy, std::size_t najwiecej,
             const std::function<void(std::size_t, const xbase::Table&)>& rekord, const std::function<void()>& przerwa,
             Kolejnosc kolejnosc = Kolejnosc::Klucza) {
    const std::vector<Odcinek> pola = odcinki(t, klucz.pola);
    PorzadekPrzed porzadek(t);
    if (kolejnosc == Kolejnosc::Rekordow && w_kolejnosci_rekordow(t, klucz, pola, zakresy, rekord)) return;
    if (t.set_order(klucz.tag)) {
        // The read lock is let go after so many records or seeks.
        std::optional<xbase::Table::ReadBatch> partia;
        std::size_t n = 0;
        auto krok = [&] {
            if (n++ % kPartiaRekordow == 0) {
                partia.reset();
                if (przerwa) przerwa();
                partia.emplace(t);
            }
        };
        for (std::size_t z = 0; z < zakresy.size(); ++z) {
            const Zakres& zk = zakresy[z];
            std::size_t zostalo = najwiecej;
            krok();
            for (t.seek(zk.od, true); !t.eof() && zostalo > 0; t.skip(), krok()) {
                const std::string_view r = t.record_bytes();
                if (!zk.do_.empty() && porownaj(r, pola, zk.do_) > 0) break;
                if (t.deleted() || porownaj(r, pola, zk.od) < 0) continue;
                rekord(z, t);
                --zostalo;
            }
        }
        return;
    }
    // No such tag: the records of the ranges gathered and taken in key order.
    if (przerwa) przerwa();
    t.set_order(0);
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> rekordy(zakresy.size());
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string_view r = t.record_bytes();
        if (t.deleted()) continue;
        for (std::size_t z = 0; z < zakresy.size(); ++z) {
            if (!w_zakresie(r, pola, zakresy[z].od, zakresy[z].do_)) continue;
            std::string k;
            for (const auto& p : pola) k.append(r.substr(p.od, p.dlugosc));
            rekordy[z].emplace_back(std::move(k), t.recno());
        }
    }
    for (std::size_t z = 0; z < zakresy.size(); ++z) {
        auto& w = rekordy[z];
        std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < w.size() && i < najwiecej; ++i) {
            t.go(w[i].second);
            rekord(z, t);
        }
    }
}

// The live rows from record `pierwszy` to the end of the turnover dated from
// `od` to `do_` (prefixes, as w_zakresie takes them), each told to
// `wiersz` with its bytes while the table stands on it, in record order.
// The date is compared with the period only where it differs from the row
// before's (a day's rows lie together).
template <class F>
void wiersze_okresu(xbase::Table& ob, std::uint32_t pierwszy, const std::string& od, const std::string& do_,
                    F&& wiersz) {
    const std::vector<Odcinek> data = odcinki(ob, {"DATA"});
    const Odcinek d = data[0];
    PorzadekPrzed porzadek(ob);
    ob.set_order(0);
    InnaData inna;
    bool w_okresie = false;
    for (ob.go(pierwszy); !ob.eof(); ob.skip()) {
        const std::string_view r = ob.record_bytes();
        if (r[0] == xbase::dbf::kDeleted) continue;
        if (inna(r.substr(d.od, d.dlugosc))) w_okresie = w_zakresie(r, data, od, do_);
        if (w_okresie) wiersz(r);
    }
}

// The cards' codes as a row of the turnover holds them (all of one width),
// each with its places in `po_kodzie` (sorted by code; a code given twice
// has two), found by the code's bytes in an open table of the first place
// of each code: the code's first and last eight bytes compared as numbers,
// the bytes between them only in a code longer than sixteen.
class KodyKart {
public:
    explicit KodyKart(const std::vector<std::pair<std::string, std::size_t>>& po_kodzie) : po_kodzie_(po_kodzie) {
        std::size_t n = 16;
        while (n < 2 * po_kodzie.size()) n *= 2;
        miejsca_.assign(n, {0, 0, kPuste, 0});
        maska_ = n - 1;
        szer_ = po_kodzie.empty() ? 0 : po_kodzie[0].first.size();
        if (szer_ < 8) {
            std::uint64_t m = 0;
            std::memset(&m, 0xFF, szer_);
            maska_slowa_ = m;
        }
        for (std::size_t i = 0, j; i < po_kodzie.size(); i = j) {
            for (j = i + 1; j < po_kodzie.size() && po_kodzie[j].first == po_kodzie[i].first;) ++j;
            const Slowa s = slowa(po_kodzie[i].first.data());
            std::size_t m = skrot(s) & maska_;
            while (miejsca_[m].i != kPuste) m = (m + 1) & maska_;
            miejsca_[m] = {s.a, s.b, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)};
        }
    }
    // Tells `f` every place of the code at `kod` (none when no card has it);
    // `osiem_w_buforze`: eight bytes from `kod` may be read.
    template <class F>
    void dla(const char* kod, bool osiem_w_buforze, F&& f) const {
        const Slowa s = slowa(kod, osiem_w_buforze);
        for (std::size_t m = skrot(s) & maska_;; m = (m + 1) & maska_) {
            const Miejsce& x = miejsca_[m];
            if (x.i == kPuste) return;
            if (x.a != s.a || x.b != s.b || (szer_ > 16 && std::memcmp(po_kodzie_[x.i].first.data(), kod, szer_) != 0))
                continue;
            for (std::size_t j = x.i; j < x.koniec; ++j) f(j);
            return;
        }
    }

private:
    static constexpr std::uint32_t kPuste = 0xFFFFFFFFu;
    struct Slowa {
        std::uint64_t a, b;
    };
    // A code's places are i to koniec (past the last).
    struct Miejsce {
        std::uint64_t a, b;
        std::uint32_t i, koniec;
    };
    // A code shorter than eight bytes is read as the eight bytes from its
    // start where the caller says they lie in its buffer, the rest masked off.
    Slowa slowa(const char* k, bool osiem_w_buforze = false) const {
        Slowa s{0, 0};
        if (szer_ >= 8) {
            std::memcpy(&s.a, k, 8);
            std::memcpy(&s.b, k + szer_ - 8, 8);
        } else if (osiem_w_buforze) {
            std::memcpy(&s.a, k, 8);
            s.a &= maska_slowa_;
        } else {
            std::memcpy(&s.a, k, szer_);
        }
        return s;
    }
    static std::size_t skrot(const Slowa& s) {
        return static_cast<std::size_t>(((s.a * 0x9E3779B97F4A7C15ull) ^ (s.b * 0xC2B2AE3D27D4EB4Full)) >> 32);
    }
    const std::vector<std::pair<std::string, std::size_t>>& po_kodzie_;
    std::vector<Miejsce> miejsca_;
    std::size_t maska_ = 0, szer_ = 0;
    std::uint64_t maska_slowa_ = ~std::uint64_t{0};
};

}  // namespace

void rekordy_zakresu(xbase::Table& t, const KluczTabeli& klucz, std::string_view od, std::string_view do_,
                     const Rekord& rekord, std::size_t najwiecej, const std::function<void()>& przerwa) {
    // The bounds copied: they may lie in a record of this table.
    zakresy(t, klucz, {{std::string(od), std::string(do_)}}, najwiecej,
            [&](std::size_t, const xbase::Table& x) { rekord(x); }, przerwa);
}

void rekordy_zakresow(xbase::Table& t, const KluczTabeli& klucz, const std::vector<Zakres>& z,
                      const std::function<void(std::size_t, const xbase::Table&)>& rekord, Kolejnosc kolejnosc) {
    zakresy(t, klucz, z, static_cast<std::size_t>(-1), rekord, {}, kolejnosc);
}

// ---- GODZINY --------------------------------------------------------------------------

void dni_godzin(xbase::Table& g, std::string_view od, std::string_view do_,
                const std::function<void(const sys::Date&, const xbase::Table&)>& dzien) {
    const int fd = g.field_or_throw("DATA");
    rekordy_zakresu(g, {"GODZINY", {"DATA"}}, od, do_, [&](const xbase::Table& t) {
        if (const auto data = sys::Date::parse(t.raw(fd))) dzien(*data, t);
    });
}

bool rekord_dnia(xbase::Table& g, std::string_view dzien) {
    std::uint32_t rekord = 0;
    dni_godzin(g, dzien, dzien, [&](const sys::Date&, const xbase::Table& t) {
        if (rekord == 0) rekord = t.recno();
    });
    if (rekord == 0) {
        g.go(g.record_count() + 1);
        return false;
    }
    g.go(rekord);
    return true;
}

void dni_dob(xbase::Table& d, std::string_view od, std::string_view do_, const Rekord& rekord) {
    rekordy_zakresu(d, {"DOBY", {"DATA"}}, od, do_, rekord);
}

// ---- PRZECENY, P_CZESC ---------------------------------------------------------------

void przeceny_dni(xbase::Table& t, std::string_view od, std::string_view do_, const Rekord& rekord) {
    rekordy_zakresu(t, {"PRZECENY", {"DATA"}}, od, do_, rekord);
}

void czesciowe_przeceny_dni(xbase::Table& t, std::string_view od, std::string_view do_, const Rekord& rekord) {
    rekordy_zakresu(t, {"P_CZESC", {"DATA"}}, od, do_, rekord);
}

// ---- the goods cards ---------------------------------------------------------------------

void karty_grup(xbase::Table& ma, const std::vector<std::string>& grupy,
                const std::function<void(std::size_t, const xbase::Table&)>& karta) {
    const int szer = static_cast<int>(ma.fields()[static_cast<std::size_t>(ma.field_or_throw("NUMER"))].length);
    std::vector<std::pair<std::string, std::size_t>> formy;  // a form of a number -> its group
    for (std::size_t i = 0; i < grupy.size(); ++i)
        for (auto& f : core::formy_numeru(grupy[i], szer)) formy.emplace_back(std::move(f), i);
    std::stable_sort(formy.begin(), formy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    formy.erase(std::unique(formy.begin(), formy.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                formy.end());
    if (ma.record_count() <= kKartPrzez) {
        // Each live card's number looked up among the forms as it lies in
        // the record: as a number of its bytes where it has no more than
        // eight.
        const Odcinek numer = odcinki(ma, {"NUMER"})[0];
        const bool osiem = numer.dlugosc <= 8;
        auto liczba = [&](const char* p) {
            std::uint64_t x = 0;
            std::memcpy(&x, p, numer.dlugosc);
            return x;
        };
        std::vector<std::pair<std::uint64_t, std::size_t>> liczby;
        if (osiem) {
            for (const auto& [f, i] : formy) liczby.emplace_back(liczba(f.data()), i);
            std::sort(liczby.begin(), liczby.end());
        }
        PorzadekPrzed porzadek(ma);
        ma.set_order(0);
        for (ma.go_top(); !ma.eof(); ma.skip()) {
            const std::string_view r = ma.record_bytes();
            if (r[0] == xbase::dbf::kDeleted) continue;
            if (osiem) {
                const std::uint64_t x = liczba(r.data() + numer.od);
                const auto f = std::lower_bound(liczby.begin(), liczby.end(), std::pair{x, std::size_t{0}});
                if (f != liczby.end() && f->first == x) karta(f->second, ma);
                continue;
            }
            const std::string_view n = r.substr(numer.od, numer.dlugosc);
            const auto f = std::lower_bound(formy.begin(), formy.end(), n,
                                            [](const auto& a, std::string_view b) { return a.first < b; });
            if (f != formy.end() && f->first == n) karta(f->second, ma);
        }
        return;
    }
    std::vector<Zakres> z;
    for (const auto& [f, i] : formy) z.push_back({f, f});
    rekordy_zakresow(
        ma, {core::rs().WG_GRUP, {"NUMER"}}, z, [&](std::size_t n, const xbase::Table& t) { karta(formy[n].second, t); },
        Kolejnosc::Rekordow);
}

// ---- the turnover -------------------------------------------------------------------------

void obrot_karty(xbase::Table& ob, std::string_view kod, std::string_view od, std::string_view do_,
                 const Rekord& rekord) {
    const std::string k = w_polu(ob, "KOD", kod);
    rekordy_zakresu(ob, {core::rs().OBROT, {"KOD", "DATA"}}, k + std::string(od), k + std::string(do_), rekord);
}

void sprzedaz_kart(xbase::Table& ob, const std::vector<std::string>& kody, std::string_view od, std::string_view do_,
                   const std::function<void(std::size_t, const xbase::Table&)>& rekord, std::size_t kart) {
    if (kody.empty()) return;
    std::vector<std::pair<std::string, std::size_t>> po_kodzie;
    po_kodzie.reserve(kody.size());
    const auto szer = ob.fields()[static_cast<std::size_t>(ob.field_or_throw("KOD"))].length;
    for (std::size_t i = 0; i < kody.size(); ++i) po_kodzie.emplace_back(w_polu(szer, kody[i]), i);
    // The places are unique: no two pairs are equal, and the order is the stable one.
    std::sort(po_kodzie.begin(), po_kodzie.end());
    const int f_t = ob.field_or_throw("TRESC");
    // Many cards against the period's rows: their rows lie spread over the
    // whole stretch of the file the period holds, and a seek of each card
    // costs about what reading kWierszyNaKarte rows does and reads in index
    // pages besides, which the walk through the file never touches; cards
    // that are a good share of the register have rows on nearly every page
    // of the stretch, which their seeks read all the same. The stretch is
    // then read through once in the file's order, each sales row given to
    // the places of its code.
    const std::string od_(od), do__(do_);
    const std::uint32_t pierwszy = stock::pierwszy_rekord_okresu(ob, od_, do__);
    const std::uint32_t ile = ob.record_count();
    const std::uint64_t wierszy = pierwszy > ile ? 0 : ile - pierwszy + 1;
    if (wierszy <= kWierszyNaKarte * po_kodzie.size() || (kart > 0 && kCzescKart * po_kodzie.size() >= kart)) {
        const KodyKart karty(po_kodzie);
        const auto& f = ob.fields()[static_cast<std::size_t>(ob.field_or_throw("KOD"))];
        const auto& t = ob.fields()[static_cast<std::size_t>(f_t)];
        // The counterpart compared as a number of eight bytes, five of them
        // its own, where the field has five and the record room after it.
        const std::size_t dlugosc = ob.header().record_length;
        const bool piec = t.length == 5 && t.offset + 8 <= dlugosc, kod8 = f.offset + 8 <= dlugosc;
        std::uint64_t veduv = 0, piec_bajtow = 0;
        std::memcpy(&veduv, "VEDUV", 5);
        std::memset(&piec_bajtow, 0xFF, 5);
        wiersze_okresu(ob, pierwszy, od_, do__, [&](std::string_view r) {
            if (piec) {
                std::uint64_t x;
                std::memcpy(&x, r.data() + t.offset, 8);
                if ((x & piec_bajtow) != veduv) return;
            } else if (r.substr(t.offset, t.length) != "VEDUV") {
                return;
            }
            karty.dla(r.data() + f.offset, kod8, [&](std::size_t n) { rekord(po_kodzie[n].second, ob); });
        });
        return;
    }
    std::vector<Zakres> z;
    for (const auto& [k, i] : po_kodzie) z.push_back({k + od_, k + do__});
    const std::vector<xbase::OrderInfo> porzadki = ob.orders();
    const bool sprzedaz = std::any_of(porzadki.begin(), porzadki.end(), [](const xbase::OrderInfo& o) {
        return o.name == "SPRZEDAZ";
    });
    rekordy_zakresow(
        ob, {sprzedaz ? "SPRZEDAZ" : core::rs().OBROT, {"KOD", "DATA"}}, z,
        [&](std::size_t n, const xbase::Table& x) {
            if (x.raw(f_t) == "VEDUV") rekord(po_kodzie[n].second, x);
        },
        Kolejnosc::Rekordow);
}

void obrot_tresci(xbase::Table& ob, std::string_view tresc, std::string_view od, std::string_view do_,
                  const Rekord& rekord, Kolejnosc kolejnosc) {
    const std::string k = w_polu(ob, "TRESC", tresc);
    rekordy_zakresow(ob, {core::rs().SS, {"TRESC", "DATA", "RO", "DOWOD", "LP"}},
                     {{k + std::string(od), k + std::string(do_)}}, [&](std::size_t, const xbase::Table& x) { rekord(x); },
                     kolejnosc);
}

void obrot_okresu(xbase::Table& ob, std::string_view od, std::string_view do_, const Rekord& rekord) {
    const std::string od_(od), do__(do_);
    wiersze_okresu(ob, stock::pierwszy_rekord_okresu(ob, od_, do__), od_, do__,
                   [&](std::string_view) { rekord(ob); });
}

// ---- HISTORIA -------------------------------------------------------------------------------

void linie_dnia(xbase::Table& h, std::string_view dzien, const Rekord& rekord) {
    rekordy_zakresu(h, {"HISTORIA", {"DATA"}}, dzien, dzien, rekord);
}

void linie_godzin(xbase::Table& h, std::string_view dzien, std::string_view od, std::string_view do_,
                  const Rekord& rekord, std::size_t najwiecej) {
    const std::string d(dzien);
    rekordy_zakresu(h, {"PARAGONY", {"DATA", "GODZINA", "KASA", "PARAGON"}}, d + std::string(od), d + std::string(do_),
                    rekord, najwiecej);
}

void linie_towaru(xbase::Table& h, std::string_view dzien, std::string_view kod, const Rekord& rekord) {
    const std::string k = std::string(dzien) + std::string(kod);
    rekordy_zakresu(h, {"H_10", {"DATA", "KOD", "GODZINA"}}, k, k, rekord);
}

// ---- PARAGONY, KARTY_NR, ZWROTY, DOWODY ------------------------------------------------

namespace {

// True when the dates from `od` to `do_` (YYYYMMDD) cover a quarter or more
// of the days from the first to the last date of the tag `tag` (whose key
// begins with the date), by its first and last keys.
bool wiekszosc_dni(xbase::Table& t, const char* tag, std::string_view od, std::string_view do_) {
    PorzadekPrzed porzadek(t);
    if (!t.set_order(tag)) return false;
    const int f_data = t.field_or_throw("DATA");
    t.go_top();
    if (t.eof()) return false;
    const auto pierwszy = sys::Date::parse(t.raw(f_data));
    t.go_bottom();
    const auto ostatni = t.eof() ? std::nullopt : sys::Date::parse(t.raw(f_data));
    const auto a = sys::Date::parse(od), b = sys::Date::parse(do_);
    if (!pierwszy || !ostatni || !a || !b) return false;
    const std::int64_t od_dnia = std::max(a->day_number(), pierwszy->day_number()),
                       do_dnia = std::min(b->day_number(), ostatni->day_number());
    return do_dnia >= od_dnia && 4 * (do_dnia - od_dnia + 1) >= ostatni->day_number() - pierwszy->day_number() + 1;
}

}  // namespace

void pasma_dni(xbase::Table& p, std::string_view od, std::string_view do_, const Rekord& rekord,
               const std::function<void()>& przerwa) {
    if (!wiekszosc_dni(p, "PARAGONY", od, do_)) {
        rekordy_zakresu(p, {"PARAGONY", {"DATA", "KWOTA"}}, od, do_, rekord, static_cast<std::size_t>(-1), przerwa);
        return;
    }
    // Most of the table: read through in the file's order, `przerwa`
    // between stretches. The date is compared with the period only where it
    // differs from the record before's (a day's records lie together).
    const std::vector<Odcinek> data = odcinki(p, {"DATA"});
    const std::string od_(od), do__(do_);
    PorzadekPrzed porzadek(p);
    if (przerwa) przerwa();
    p.set_order(0);
    // The date before as its eight bytes (a DATA field of another width
    // is compared whole).
    const bool osiem = data[0].dlugosc == 8;
    std::uint64_t przed8 = 0;
    std::string przed;
    bool pierwszy = true, w_okresie = false;
    std::size_t n = 0;
    for (p.go_top(); !p.eof(); p.skip()) {
        if (++n % kPartiaPliku == 0 && przerwa) {
            const std::uint32_t tu = p.recno();
            przerwa();
            p.set_order(0);
            p.go(tu);
        }
        const std::string_view r = p.record_bytes();
        if (r[0] == xbase::dbf::kDeleted) continue;
        bool inna;
        if (osiem) {
            std::uint64_t d;
            std::memcpy(&d, r.data() + data[0].od, 8);
            inna = pierwszy || d != przed8;
            przed8 = d;
        } else {
            const std::string_view d = r.substr(data[0].od, data[0].dlugosc);
            inna = pierwszy || d != przed;
            if (inna) przed.assign(d);
        }
        if (inna) w_okresie = w_zakresie(r, data, od_, do__);
        pierwszy = false;
        if (w_okresie) rekord(p);
    }
}

void karty_dni(xbase::Table& k, const std::vector<Zakres>& dni, const Rekord& rekord) {
    rekordy_zakresow(k, {"KARTY_NR", {"DATA"}}, dni, [&](std::size_t, const xbase::Table& x) { rekord(x); },
                     Kolejnosc::Rekordow);
}

void zwroty_dni(xbase::Table& z, std::string_view od, std::string_view do_, const Rekord& rekord) {
    rekordy_zakresu(z, {"ZWROT_ZW", {"DATA_ZW"}}, od, do_, rekord);
}

void dowody_kontrahenta(xbase::Table& d, std::string_view kontrahent, std::string_view od, std::string_view do_,
                        const Rekord& rekord) {
    const std::string k = w_polu(d, "KONTRAHENT", kontrahent);
    rekordy_zakresu(d, {"D_KONTRA", {"KONTRAHENT", "DATA", "RO", "DOWOD"}}, k + std::string(od), k + std::string(do_),
                    rekord);
}

}  // namespace torva::statistics
