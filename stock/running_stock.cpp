#include "stock/running_stock.h"

#include "console/colour.h"
#include "console/console.h"
#include "core/goods_codes.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "sys/files.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace torva::stock {

using core::Decimal;
using core::Zaokraglenie;
using namespace text::literals;

namespace {

constexpr double kBlokada = 5;

bool spis(char ro) { return ro == 'S' || ro == 's'; }
bool przychod(char ro) { return ro == 'P' || ro == 'p'; }
bool rozchod(char ro) { return ro == 'R' || ro == 'r'; }
char rodzaj(const xbase::Table& t, int pole) {
    auto v = t.raw(pole);
    return v.empty() ? ' ' : v[0];
}

// Whole-number arithmetic of the running stock; a figure outside 64 bits
// fails as Decimal's does.
std::int64_t potega10(unsigned n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}
std::int64_t razy(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("decimal value out of range");
    return r;
}
std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("decimal value out of range");
    return r;
}

std::int64_t minus(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw std::overflow_error("decimal value out of range");
    return r;
}

xbase::Table& otwarta(std::string_view alias) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t) throw std::logic_error("stock operations: table " + std::string(alias) + " is not open");
    return *t;
}

// Writes `zapis` into the current record of the selected area's table:
// straight when the caller holds the locks (or the table is exclusive),
// else under a quiet record lock of 5 s that is released again. False when
// the record stayed locked.
template <class F>
bool zapisz_rekord(xbase::Table& t, bool bez_blokad, F&& zapis) {
    if (bez_blokad || !t.shared() || t.file_locked() || t.record_locked(t.recno())) {
        zapis();
        return true;
    }
    if (!core::CHRON_REK(kBlokada, true)) return false;
    zapis();
    std::uint32_t n = t.recno();
    t.commit();
    t.unlock_record(n);
    return true;
}

void zapisz_pominiete(const xbase::Table& t, const std::vector<std::uint32_t>& rekordy, std::string_view kod) {
    auto plik = t.path().parent_path() / "STANY.LOG";
    sys::FileWriter f(plik, sys::WriteMode::Append);
    auto teraz = sys::now();
    for (auto r : rekordy)
        f << teraz.date.text() << ' ' << teraz.time_text() << ' ' << core::rs().XSTACJA << ' '
          << t.path().filename().string() << " rekord " << r << " kod " << core::ALLTRIM(kod)
          << ": STAN nie zapisany, rekord zablokowany\r\n";
    f.finish();
}

// The stocktaking date of the shop header `alias` as its 8 bytes (blanks
// when empty or when the header is not open).
std::string data_spisu(std::string_view alias) {
    xbase::Table* h = core::obszary().table(alias);
    if (!h) return std::string(8, ' ');
    if (h->eof() || h->recno() == 0) h->go_top();
    if (h->eof()) return std::string(8, ' ');
    return std::string(h->raw(h->field_or_throw("DATAR")));
}

// The walk under the turnover's whole-file lock when it is free and this
// station holds none of its records (as ZLICZ walks): no index lock pair at
// each step, and the rows rewritten reach the file together when it is let
// go. Else the walk goes as it stands, each changed row under its own lock.
class CalaTabela {
public:
    explicit CalaTabela(xbase::Table& t) : t_(t) {
        wziete_ = t.shared() && !t.file_locked() && t.locked_records().empty() &&
                  t.lock_file() == xbase::LockStatus::Ok;
    }
    CalaTabela(const CalaTabela&) = delete;
    CalaTabela& operator=(const CalaTabela&) = delete;
    // Writes what was gathered and lets the table go.
    void pusc() {
        if (!wziete_) return;
        wziete_ = false;
        t_.unlock_all();
    }
    ~CalaTabela() {
        try {
            pusc();
        } catch (...) {
            // An error on the way is being reported already; the lock goes
            // with the table's close at the latest.
        }
    }

private:
    xbase::Table& t_;
    bool wziete_ = false;
};

}  // namespace

bool ZMIENIAJ_STANY(const core::OpcjeStanow& o) {
    auto& r = core::rs();
    const std::string ob = o.obrot.empty() ? r.OBROT : o.obrot;
    const std::string mg = o.maga.empty() ? r.MAGA : o.maga;
    r.XMAGA = mg;
    xbase::Table& t = otwarta(ob);
    if (t.eof() || t.recno() == 0) return true;
    const std::string D = data_spisu(mg);

    const int fKOD = t.field_or_throw("KOD"), fDATA = t.field_or_throw("DATA"), fRO = t.field_or_throw("RO"),
              fILOSC = t.field_or_throw("ILOSC"), fSTAN = t.field_or_throw("STAN");
    const std::string g(t.raw(fKOD)), d(t.raw(fDATA));
    const bool po = !(d <= D) || (spis(rodzaj(t, fRO)) && d == D);

    Wybrany wybrany(ob);
    Polozenie polozenie(t);
    CalaTabela cala(t);
    // The main order is named after the table, which may be open under another alias.
    if (!t.set_order(ob) && !t.set_order(t.path().stem().string()))
        throw std::logic_error("stock operations: " + ob + " has no order " + ob);
    t.set_scope(xbase::Value::of_text(g), xbase::Value::of_text(g));
    t.seek(g + d, true);
    if (t.eof()) return true;
    const std::uint32_t poczatek = t.recno();

    // The stock is counted in units of 10^-S, S the most decimals of STAN,
    // ILOSC and the three of a quantity: every figure is exact, and the row's
    // fields are read straight from the record bytes.
    const auto& pola = t.fields();
    const unsigned dSTAN = pola[std::size_t(fSTAN)].decimals, dIL = pola[std::size_t(fILOSC)].decimals;
    const unsigned S = std::max({3u, dSTAN, dIL});
    const std::int64_t mSTAN = potega10(S - dSTAN), mIL = potega10(S - dIL);
    const std::size_t oDATA = pola[std::size_t(fDATA)].offset, oRO = pola[std::size_t(fRO)].offset;
    const std::size_t lDATA = pola[std::size_t(fDATA)].length;
    auto data_wiersza = [&] { return t.record_bytes().substr(oDATA, lDATA); };
    auto rodzaj_wiersza = [&] { return t.record_bytes()[oRO]; };

    // The stock before the first row walked: that of the last earlier row of
    // the same period. On the stocktaking date the counts open the new
    // period and the day's other rows close the old one, in whatever order
    // the rows of the date stand.
    std::int64_t stan = 0;
    for (t.skip(-1); !t.bof(); t.skip(-1)) {
        std::string_view pd = data_wiersza();
        if (pd != D || spis(rodzaj_wiersza()) == po) {
            if (!po || pd >= D) stan = razy(t.scaled(fSTAN), mSTAN);
            break;
        }
    }
    t.go(poczatek);

    std::vector<std::uint32_t> pominiete;
    for (; !t.eof(); t.skip()) {
        std::string_view rd = data_wiersza();
        char k = rodzaj_wiersza();
        if (!po && rd > D) break;
        if (rd == D && spis(k) != po) continue;
        if (przychod(k) || spis(k))
            stan = plus(stan, razy(t.scaled(fILOSC), mIL));
        else if (rozchod(k))
            stan = minus(stan, razy(t.scaled(fILOSC), mIL));
        if (razy(t.scaled(fSTAN), mSTAN) == stan) continue;
        if (!zapisz_rekord(t, o.bez_blokad, [&] { Decimal(stan, int(S)).to_field(t, fSTAN); }))
            pominiete.push_back(t.recno());
    }
    cala.pusc();
    if (!pominiete.empty()) zapisz_pominiete(t, pominiete, g);
    return pominiete.empty();
}

bool ZMIENIAJ_STANY(bool bez_blokad) {
    core::OpcjeStanow o;
    o.bez_blokad = bez_blokad;
    return ZMIENIAJ_STANY(o);
}

// --- today's sold quantities ------------------------------------------------------

namespace {

// The window of a long walk: a title and a bar of `komorek` cells.
class Postep {
public:
    Postep(std::string_view tytul, int komorek) : komorek_(komorek) {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        pod_ = core::RAMKA(10, 28, 14, 29 + komorek_, o);
        auto& s = console::console().screen();
        s.put(11, 29 + std::max(0, (komorek_ - static_cast<int>(tytul.size())) / 2), tytul,
              console::parse_colour("GR+/B"));
        s.put(13, 29, std::string(static_cast<std::size_t>(komorek_), '\xB0'), console::parse_colour("W/B"));
        console::console().refresh();
    }
    ~Postep() { core::REST_EK(pod_); }
    void krok(std::uint64_t zrobione, std::uint64_t wszystkie) {
        if (wszystkie == 0) return;
        int ile = static_cast<int>(std::min<std::uint64_t>(zrobione * komorek_ / wszystkie, komorek_));
        if (ile == pokazane_) return;
        pokazane_ = ile;
        console::console().screen().put(13, 29, std::string(static_cast<std::size_t>(ile), '\xDB'),
                                        console::parse_colour("GR+/B"));
        console::console().refresh();
    }

private:
    int komorek_;
    int pokazane_ = -1;
    core::SavedArea pod_;
};

// Opens a shop table shared in a free area under `alias`, quietly.
bool otworz_w_tle(const std::string& plik, const std::string& alias) {
    core::obszary().select(0);
    auto o = core::otwarcie_w_tle();
    o.alias = alias;
    o.indeks = true;
    return core::OTWORZ_DBF(plik, true, kBlokada, o);
}

}  // namespace

void NAPRAW_DZISIAJ(bool zeruj) {
    auto& r = core::rs();
    auto& wa = core::obszary();
    const int przed = wa.selected();
    const std::string aMa = "DZIS_MA", aHi = "DZIS_HI";
    struct Zamknij {
        std::string a, b;
        int przed;
        ~Zamknij() noexcept(false) {
            core::obszary().select(przed);
            core::obszary().close_each({core::obszary().area_of(a), core::obszary().area_of(b)});
        }
    } zamknij{aMa, aHi, przed};
    if (!otworz_w_tle(r.SCIEZKA + r.KARTOTEKA, aMa)) return;
    if (!otworz_w_tle(r.SCIEZKA + "HISTORIA", aHi)) return;
    xbase::Table& ma = otwarta(aMa);
    xbase::Table& hi = otwarta(aHi);
    const int fDZ = ma.field_or_throw("DZISIAJ");

    Postep okno("KONTROLA SPRZEDAŻY"_mz, 18);
    if (zeruj) {
        wa.select(aMa);
        if (!core::CHRON_DBF(kBlokada)) return;
        const auto n = ma.record_count();
        ma.set_order(0);
        std::uint64_t i = 0;
        for (ma.go_top(); !ma.eof(); ma.skip()) {
            if (!Decimal::from_field(ma, fDZ).is_zero()) Decimal(0, 3).to_field(ma, fDZ);
            okno.krok(++i, n);
        }
        core::ODBLOK(aMa);
    }

    if (!ma.set_order(r.KODY_KASA)) return;
    if (!hi.set_order("H_10")) return;
    const int hKOD = hi.field_or_throw("KOD"), hIL = hi.field_or_throw("ILOSC");
    const std::string dzis = sys::today().text();
    hi.set_scope(xbase::Value::of_text(dzis), xbase::Value::of_text(dzis));
    hi.go_top();
    wa.select(aMa);
    while (!hi.eof()) {
        const std::string kod(hi.raw(hKOD));
        Decimal suma(0, 3);
        for (; !hi.eof() && hi.raw(hKOD) == kod; hi.skip()) suma += Decimal::from_field(hi, hIL);
        if (ma.seek(kod, false, true)) zapisz_rekord(ma, false, [&] { suma.to_field(ma, fDZ); });
    }
    hi.clear_scope();
}

// --- purchase price onto later sales ------------------------------------------------

namespace {

struct Sprzedaz {
    std::uint32_t rekord;
    std::string data;
};

// Adds `roznica` to the numeric field of the record found by `klucz` in the
// alias's order, under a quiet record lock; nothing when not found or locked.
void dodaj(std::string_view alias, std::string_view porzadek, const std::string& klucz, std::string_view pole,
           Decimal roznica) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t) return;
    Wybrany w(alias);
    if (!t->set_order(porzadek) || !t->seek(klucz)) return;
    int f = t->field_or_throw(pole);
    zapisz_rekord(*t, false, [&] { (Decimal::from_field(*t, f) + roznica).to_field(*t, f); });
}

// The first barcode of the goods code (KODY, tag KOD_Z) that the document's
// supplier offers, or nothing.
std::optional<std::string> oferowany(std::string_view kod) {
    auto& wa = core::obszary();
    xbase::Table* kody = wa.table("KODY");
    xbase::Table* oferty = wa.table("OFERTY");
    xbase::Table* kto = wa.table("KTO");
    if (!kody || !oferty || !kto || kto->eof()) return std::nullopt;
    const std::string dostawca(kto->raw(kto->field_or_throw("DOSTAWCA")));
    Polozenie pk(*kody), po(*oferty);
    if (!kody->set_order("KOD_Z") || !oferty->set_order("KOD")) return std::nullopt;
    const int fZ = kody->field_or_throw("KOD_Z"), fK = kody->field_or_throw("KOD_K");
    const std::string z = core::pad_right(core::ALLTRIM(kod), 5);
    for (kody->seek(z, false, true); !kody->eof() && kody->raw(fZ) == z; kody->skip()) {
        std::string kk(kody->raw(fK));
        if (core::ALLTRIM(kk).empty()) continue;
        if (oferty->seek(kk + dostawca, false, true)) return kk;
    }
    return std::nullopt;
}

}  // namespace

bool W_OFERTACH(std::string_view kod) { return oferowany(kod).has_value(); }

void ZMIEN_ZAKUP() {
    auto& r = core::rs();
    xbase::Table& t = otwarta(r.OBROT);
    if (t.eof() || t.recno() == 0) return;
    const int fKOD = t.field_or_throw("KOD"), fDATA = t.field_or_throw("DATA"), fRO = t.field_or_throw("RO"),
              fTRESC = t.field_or_throw("TRESC"), fIL = t.field_or_throw("ILOSC"), fCZ = t.field_or_throw("CENA_Z");
    const std::uint32_t R = t.recno();
    const std::string g(t.raw(fKOD)), d(t.raw(fDATA));
    Decimal P = Decimal::from_field(t, fCZ);

    {
        auto& wa = core::obszary();
        Wybrany wybrany(r.OBROT);
        Polozenie pt(t);
        std::optional<Polozenie> pg, pd;
        if (auto* x = wa.table("GODZINY")) pg.emplace(*x);
        // The documents' scope is cleared meanwhile and put back at the end.
        if (xbase::Table* dowody = wa.table("DOWODY")) {
            pd.emplace(*dowody);
            dowody->clear_scope();
        }

        // The end date: tomorrow, or the day after the stocktaking when the
        // row lies on or before it.
        std::string E = sys::today().plus_days(1).text();
        const std::string D = data_spisu(r.MAGA);
        if (D >= d && !core::ALLTRIM(D).empty())
            if (auto dd = sys::Date::parse(D)) E = dd->plus_days(1).text();

        if (!t.set_order(r.OBROT)) throw std::logic_error("stock operations: no order " + r.OBROT);
        t.set_scope(xbase::Value::of_text(g), xbase::Value::of_text(g));
        auto inny_przychod = [&] {
            return przychod(rodzaj(t, fRO)) && t.raw(fTRESC) != "PRZEC" && !Decimal::from_field(t, fIL).is_zero() &&
                   Decimal::from_field(t, fCZ).sign() > 0;
        };
        // A removed line (quantity 0): the price of the nearest earlier receipt.
        t.go(R);
        if (Decimal::from_field(t, fIL).is_zero()) {
            for (t.skip(-1); !t.bof(); t.skip(-1))
                if (inny_przychod()) {
                    P = Decimal::from_field(t, fCZ);
                    break;
                }
        }

        std::vector<Sprzedaz> sprzedaze;
        bool karta = true;
        for (t.seek(g + d, true); !t.eof() && std::string_view(t.raw(fDATA)) < E; t.skip()) {
            char k = rodzaj(t, fRO);
            if (rozchod(k) && t.raw(fTRESC) == "VEDUV") {
                sprzedaze.push_back({t.recno(), std::string(t.raw(fDATA))});
                continue;
            }
            if (t.recno() == R || !inny_przychod()) continue;
            if (t.raw(fDATA) == d && t.recno() < R) continue;
            E = std::string(t.raw(fDATA));
            karta = false;
            break;
        }

        for (const auto& s : sprzedaze) {
            if (s.data == E) continue;
            t.go(s.rekord);
            Decimal stara = Decimal::from_field(t, fCZ);
            if (stara.rounded(2) == P.rounded(2)) continue;
            Decimal roznica = ((P - stara) * Decimal::from_field(t, fIL)).rounded(2, Zaokraglenie::PolowaOdZera);
            if (!zapisz_rekord(t, false, [&] { P.to_field(t, fCZ); })) continue;
            if (roznica.is_zero()) continue;
            dodaj("GODZINY", "GODZINY", s.data, "ZAKUP", roznica);
            dodaj("DOWODY", "D_KONTRA", "VEDUV" + s.data, "TOWARY_Z", roznica);
        }

        if (karta) {
            if (xbase::Table* ma = wa.table(r.KARTOTEKA)) {
                Wybrany wm(r.KARTOTEKA);
                Polozenie pm(*ma);
                if (ma->set_order(r.KODY) && ma->seek(core::klucz_numeru(g), false, true)) {
                    int f = ma->field_or_throw("CENA_Z");
                    if (Decimal::from_field(*ma, f).rounded(2) != P.rounded(2))
                        zapisz_rekord(*ma, false, [&] { P.to_field(*ma, f); });
                }
            }
        }
    }
    BLEDY_DOSTAW();
}

void BLEDY_DOSTAW() {
    auto& r = core::rs();
    if (!r.JEST_OFERTA) return;
    auto& wa = core::obszary();
    xbase::Table& t = otwarta(r.OBROT);
    if (t.eof() || t.recno() == 0) return;
    const int fCZ = t.field_or_throw("CENA_Z"), fSTER = t.field_or_throw("STER"),
              fROZ = t.field_or_throw("ROZNICA"), fKOD = t.field_or_throw("KOD");
    const Decimal cena = Decimal::from_field(t, fCZ);
    std::string znak = " ";
    Decimal roznica(0, 2);

    std::string kod = r.KOD_WCZYTANY;
    bool ocen = true;
    if (core::ALLTRIM(kod).empty()) {
        std::string kasa;
        if (xbase::Table* ma = wa.table(r.KARTOTEKA); ma && !ma->eof())
            kasa = core::ALLTRIM(ma->raw(ma->field_or_throw("KOD_KASA")));
        if (kasa.size() < 8) return;
        if (auto k = oferowany(t.raw(fKOD)))
            kod = *k;
        else {
            znak = "B";
            ocen = false;
        }
    }
    if (ocen) {
        xbase::Table* oferty = wa.table("OFERTY");
        xbase::Table* kto = wa.table("KTO");
        if (!oferty || !kto) return;
        kod = core::pad_right(core::ALLTRIM(kod), 13);
        const std::string dostawca(kto->eof() ? std::string(5, ' ') : std::string(kto->raw(kto->field_or_throw("DOSTAWCA"))));
        Polozenie po(*oferty);
        if (!oferty->set_order("KOD")) return;
        const int oKOD = oferty->field_or_throw("KOD"), oCENA = oferty->field_or_throw("CENA");
        // The cheapest offer of any supplier.
        std::optional<Decimal> najtansza;
        for (oferty->seek(kod); !oferty->eof() && oferty->raw(oKOD) == kod; oferty->skip()) {
            Decimal c = Decimal::from_field(*oferty, oCENA);
            if (!najtansza || c < *najtansza) najtansza = c;
        }
        if (oferty->seek(kod + dostawca, false, true)) {
            int fS1 = oferty->field_index("STER_1");
            std::string_view s1 = fS1 >= 0 ? oferty->raw(fS1) : std::string_view(" ");
            Decimal oferta = Decimal::from_field(*oferty, oCENA);
            if (s1 == "Z" || s1 == "z") {
                znak = "Z";
                if (najtansza && *najtansza < cena) roznica = cena - *najtansza;
            } else if (oferta < cena) {
                znak = "W";
                roznica = cena - oferta;
            }
        } else if (!najtansza || *najtansza < cena) {
            znak = "K";
        }
    }
    if (t.raw(fSTER) == znak && Decimal::from_field(t, fROZ) == roznica.rounded(2)) return;
    Wybrany w(r.OBROT);
    zapisz_rekord(t, false, [&] {
        t.set_text(fSTER, znak);
        roznica.to_field(t, fROZ);
    });
}

}  // namespace torva::stock
