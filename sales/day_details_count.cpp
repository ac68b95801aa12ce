/*
 * Counts one day's receipts from the history, register by register, and builds the day's figures
 * from them. The constructor and od_nowa give every register an empty state, and licz then walks
 * the registers in order through licz_kase. The first count reads the whole day; later counts
 * resume after each register's last counted record and read its last receipt again. After a first
 * count, or when anything new was read, zbuduj rebuilds hour slots, value brackets and whole-zloty
 * amounts from every receipt held. wg_czasu and ostatnie hand out pointers into the registers'
 * receipt vectors, so a later count can leave them dangling.
 */
#include "sales/day_details_count.h"

#include "sales/day_end_tables.h"

#include <algorithm>
#include <tuple>

namespace torva::sales {

using core::Zaokraglenie;

// Digits '1'..'9' keep their value; '0' and any other character go to slot 10.
int slot_kasy(char kasa) {
    if (kasa >= '1' && kasa <= '9') return kasa - '0';
    return 10;
}

char kasa_slotu(int slot) { return slot >= 1 && slot <= 9 ? static_cast<char>('0' + slot) : '0'; }

int ParagonDnia::godz() const {
    // A short time or a non-digit first character gives 0. A non-digit second character counts as
    // 0, so "7:" gives 70, which is out of range and so also 0.
    if (godzina.size() < 2 || godzina[0] < '0' || godzina[0] > '9') return 0;
    const int g = (godzina[0] - '0') * 10 + (godzina[1] >= '0' && godzina[1] <= '9' ? godzina[1] - '0' : 0);
    return g >= 0 && g <= 23 ? g : 0;
}

// Works in grosze. For example, 12.34 gives 1234, whose first limit not below it is 1500, so the
// bracket is 3.
int przedzial_wartosci(Decimal sprzedaz) {
    const std::int64_t g = sprzedaz.in(2);
    for (std::size_t i = 0; i < kGranicePrzedzialow.size(); ++i)
        if (g <= kGranicePrzedzialow[i]) return static_cast<int>(i);
    return static_cast<int>(kGranicePrzedzialow.size()) - 1;
}

LiczenieDnia::LiczenieDnia(std::string data, std::vector<char> kasy) : data_(std::move(data)), kasy_(std::move(kasy)) {
    od_nowa();
}

// Setting rekordy_ to 0 makes the next licz a first count, and zbuduj empties every figure.
void LiczenieDnia::od_nowa() {
    stan_.clear();
    for (char k : kasy_) stan_.push_back({k, 0, {}});
    rekordy_ = 0;
    zbuduj();
}

namespace {

// The history's fields, looked up once per count.
struct Pola {
    int data, kasa, paragon, fiskalny, godzina, wartosc, ilosc, cena, ster;
    explicit Pola(const xbase::Table& h)
        : data(h.field_or_throw("DATA")), kasa(h.field_or_throw("KASA")), paragon(h.field_or_throw("PARAGON")),
          fiskalny(h.field_or_throw("FISKALNY")), godzina(h.field_or_throw("GODZINA")),
          wartosc(h.field_or_throw("WARTOSC")), ilosc(h.field_or_throw("ILOSC")), cena(h.field_or_throw("CENA")),
          ster(h.field_or_throw("STER")) {}
};

// Builds the value from the field's scaled integer at the field's own number of decimals.
Decimal liczba(const xbase::Table& h, int pole) {
    return Decimal(h.scaled(pole), static_cast<int>(h.fields()[static_cast<std::size_t>(pole)].decimals));
}

}  // namespace

bool LiczenieDnia::licz_kase(xbase::Table& h, Kasa& k, const std::function<void(int)>& postep) {
    const Pola p(h);
    const std::string klucz = data_ + k.kasa;
    // The loop stops at the first record of another date or register, so the table must be in
    // order HISTORIA.
    auto moja = [&] {
        return !h.eof() && h.raw(p.data) == data_ && !h.raw(p.kasa).empty() && h.raw(p.kasa)[0] == k.kasa;
    };
    // The bar of a whole count: the day's lines lie between the register's
    // first one and the end of the history, appended as the imports came.
    std::uint32_t od = 0, zakres = 0;
    int pokazane = 0;
    if (k.ostatni == 0) {
        h.seek(klucz, true);
        if (!moja()) return false;
        if (postep) {
            od = h.recno();
            // Counts the records from the register's first line to the end of the table,
            // inclusive. For example, od 101 in 300 records gives 200.
            zakres = h.record_count() - od + 1;
            postep(0);
        }
    } else {
        h.go(k.ostatni);
        // Nothing past the last counted line returns false before any receipt is touched.
        h.skip();
        if (!moja()) return false;
        // The register's last receipt is read again whole: its lines may go on.
        if (!k.paragony.empty()) {
            h.go(k.paragony.back().pierwszy);
            // The dropped receipt is rebuilt whole by the loop below, so lines added since the
            // last count join it.
            k.paragony.pop_back();
        }
    }
    ParagonDnia* biezacy = nullptr;
    for (; moja(); h.skip()) {
        // A deleted line (a day re-sent with fewer lines, not yet packed
        // away) counts nowhere; the count goes on past it all the same.
        if (h.deleted()) {
            k.ostatni = h.recno();
            continue;
        }
        const std::string_view par = h.raw(p.paragon), fis = h.raw(p.fiskalny), godz = h.raw(p.godzina);
        // Only consecutive lines with the same three texts make one receipt.
        if (!biezacy || biezacy->paragon != par || biezacy->fiskalny != fis || biezacy->godzina != godz) {
            ParagonDnia n;
            n.kasa = k.kasa;
            n.paragon = std::string(par);
            n.fiskalny = std::string(fis);
            n.godzina = std::string(godz);
            n.pierwszy = h.recno();
            k.paragony.push_back(std::move(n));
            // push_back may move the vector, so the pointer is taken again after each push.
            biezacy = &k.paragony.back();
        }
        const Decimal wartosc = liczba(h, p.wartosc);
        Decimal w = wartosc;
        // For example, WARTOSC 0 with quantity 3 and price 1.25 gives 3.75. suma still adds the
        // stored WARTOSC.
        if (w.rounded(2).is_zero()) w = (liczba(h, p.ilosc) * liczba(h, p.cena)).rounded(2, Zaokraglenie::PolowaOdZera);
        biezacy->rekordy.push_back(h.recno());
        biezacy->suma += wartosc;
        const std::string_view ster = h.raw(p.ster);
        // A packaging line of -0.50 adds 0.50 to skup. Packaging lines do not count as positions.
        if (!ster.empty() && ster[0] == 'O') {
            if (w.sign() >= 0) biezacy->kaucje += w;
            else biezacy->skup -= w;
        } else {
            biezacy->sprzedaz += w;
            ++biezacy->pozycje;
        }
        k.ostatni = h.recno();
        if (zakres) {
            // For example, record 200 with od 101 and zakres 200 gives 20·100/200 = 10. postep is
            // called only when the bar grows.
            const int z = static_cast<int>(std::min<std::uint64_t>(20, 20ull * (h.recno() - od + 1) / zakres));
            if (z > pokazane) postep(pokazane = z);
        }
    }
    // Fills the bar when the register's lines end before the table does.
    if (zakres && pokazane < 20) postep(20);
    return true;
}

bool LiczenieDnia::licz(xbase::Table& historia, const Postep& postep) {
    // Taken before rekordy_ is overwritten.
    const bool pierwszy = rekordy_ == 0;
    rekordy_ = historia.record_count();
    historia.set_order("HISTORIA");
    bool nowe = false;
    for (std::size_t i = 0; i < stan_.size(); ++i) {
        std::function<void(int)> p;
        if (postep) p = [&postep, i](int z) { postep(i, z); };
        // The call comes first so every register is counted; with `nowe ||` first, the calls would
        // stop once one register returned true.
        nowe = licz_kase(historia, stan_[i], p) || nowe;
    }
    if (nowe || pierwszy) zbuduj();
    return nowe;
}

void LiczenieDnia::zbuduj() {
    godziny_ = {};
    przedzialy_ = {};
    kwoty_.clear();
    for (const Kasa& k : stan_) {
        const int s = slot_kasy(k.kasa);
        for (const ParagonDnia& p : k.paragony) {
            // Each receipt is added to its register's slot and to the shop slot, each at its own
            // hour and at 24.
            for (int slot : {s, kSlotSklepu})
                for (int g : {p.godz(), 24}) {
                    SlotGodziny& h = godziny_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(g)];
                    h.sprzedaz += p.sprzedaz;
                    h.kaucje += p.kaucje;
                    h.skup += p.skup;
                    ++h.paragony;
                    // First and last follow counting order, register after register, not time.
                    if (h.pierwszy.empty()) h.pierwszy = p.paragon;
                    h.ostatni = p.paragon;
                }
            for (int b : {przedzial_wartosci(p.sprzedaz), 12}) {
                PrzedzialWartosci& pr = przedzialy_[static_cast<std::size_t>(b)];
                ++pr.paragony;
                pr.wartosc += p.sprzedaz;
                if (b < 12) pr.lista.push_back(&p);
                ++pr.kasy_ilosc[static_cast<std::size_t>(s)];
                pr.kasy_wartosc[static_cast<std::size_t>(s)] += p.sprzedaz;
            }
            // The amount is rounded up to whole zlotys, and zero or less goes to 0. For example,
            // 12.01 gives 13 and 12.00 gives 12.
            KwotaZlotych& kw = kwoty_[detail::przedzial(p.sprzedaz)];
            ++kw.paragony;
            kw.wartosc += p.sprzedaz;
        }
    }
}

std::vector<const ParagonDnia*> LiczenieDnia::wg_czasu(int slot) const {
    std::vector<const ParagonDnia*> out;
    for (const Kasa& k : stan_)
        if (slot == kSlotSklepu || slot_kasy(k.kasa) == slot)
            for (const ParagonDnia& p : k.paragony) out.push_back(&p);
    // The order compares the stored texts. Receipts that compare equal keep their counting order.
    std::stable_sort(out.begin(), out.end(), [](const ParagonDnia* a, const ParagonDnia* b) {
        return std::tie(a->godzina, a->kasa, a->paragon) < std::tie(b->godzina, b->kasa, b->paragon);
    });
    return out;
}

std::vector<const ParagonDnia*> LiczenieDnia::ostatnie(std::size_t n, int slot) const {
    std::vector<const ParagonDnia*> w = wg_czasu(slot);
    // Keeps the last n receipts; n of 0 leaves none.
    if (w.size() > n) w.erase(w.begin(), w.end() - static_cast<std::ptrdiff_t>(n));
    return w;
}

}  // namespace torva::sales
