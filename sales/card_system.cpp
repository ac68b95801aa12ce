/*
 * Sends the shop's unsent customer-card receipts from KARTY_NR into the RACH and BRAKI tables of a
 * separate card system located through a setting, then marks each sent receipt with STER "*".
 * ZAPISZ_W_KARCIE first gathers the shop's symbol and the card-number pattern and checks that PLAC
 * knows the shop. It then loads card→holder and holder→person maps from KARTY and ADRES and walks
 * KARTY_NR under a file lock. Rachunki opens each target table exclusively on first use and keeps
 * a key→record map, so a resent receipt rewrites its row rather than adding a second. Every
 * problem goes through powiedz, which always logs and shows a message only to an attended console.
 */
#include "sales/card_system.h"

#include "console/console.h"
#include "core/decimal.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <unordered_map>

namespace torva::sales {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace do_karty_klienta {

using TabelaPtr = std::unique_ptr<xbase::Table>;

// Appends "date time station text" to BLEDY/KARTA.LOG, creating the directory if needed; any
// exception is swallowed, so logging can never stop a transfer.
void do_logu(std::string_view tekst) {
    try {
        const fs::path k = sys::resolve_path("BLEDY");
        fs::create_directories(k);
        const sys::DateTime t = sys::now();
        sys::append_log(k / "KARTA.LOG",
                        t.date.text() + ' ' + t.time_text() + ' ' + core::rs().STACJA + ' ' + std::string(tekst) + "\r\n");
    } catch (const std::exception&) {
        // Nowhere else to say it.
    }
}

// Joins the lines with " / " for the one-line log entry, e.g. {"A","B"} becomes "A / B".
void powiedz(const std::vector<std::string>& linie) {
    std::string l;
    for (const std::string& s : linie) l += (l.empty() ? "" : " / ") + s;
    do_logu(l);
    if (console::has_console() && !core::screen_kit().unattended) core::KOMUNIK(linie);
}

// Retries the open every 100 ms until `sekundy` have passed (5 s gives about 50 tries), but gives
// up at once when the file does not exist; the result is nullptr on both failures.
TabelaPtr otworz(const fs::path& p, bool wspolnie, double sekundy) {
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(sekundy * 1000));
    for (;;) {
        xbase::TableOptions o;
        o.shared = wspolnie;
        auto r = xbase::Table::open(p, o);
        if (r.table) return std::move(r.table);
        if (r.status == sys::OpenStatus::NotFound || std::chrono::steady_clock::now() >= koniec) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// tx, ust and liczba treat a field missing from the table as empty, ignored or zero rather than
// failing.
std::string tx(const xbase::Table& t, const char* p) {
    int f = t.field_index(p);
    return f < 0 ? std::string() : t.text(f);
}
void ust(xbase::Table& t, const char* p, std::string_view v) {
    int f = t.field_index(p);
    if (f >= 0) t.set_text(f, v);
}
std::int64_t liczba(const xbase::Table& t, const char* p) {
    int f = t.field_index(p);
    return f < 0 ? 0 : core::Decimal::from_field(t, f).in(0);
}
// Reads only the leading digits after trimming: "0123/7" gives 123, and "", "ABC" or "-5" give 0.
std::int64_t wartosc(std::string_view s) {
    std::int64_t n = 0;
    bool cyfra = false;
    for (char c : core::ALLTRIM(s)) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        cyfra = true;
    }
    return cyfra ? n : 0;
}
// Right-aligns in `w` places and never truncates, so 1234567 with width 6 stays seven characters.
std::string str(std::int64_t n, int w) {
    std::string s = std::to_string(n);
    return s.size() >= static_cast<std::size_t>(w) ? s : std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}
// "@Z 9999": blank for zero.
std::string zero_puste(std::int64_t n, int w) { return n == 0 ? std::string(static_cast<std::size_t>(w), ' ') : str(n, w); }

// A sibling table held exclusively, its index rebuilt in our byte order.
class Rachunki {
public:
    Rachunki(const fs::path& p, std::string nazwa) : p_(p), nazwa_(std::move(nazwa)) {}
    // The first call opens the table exclusively, waiting up to 5 s; a failure sets odmowa_, so
    // the busy message is shown once and every later call returns nullptr without waiting again.
    xbase::Table* tabela() {
        if (!t_ && !odmowa_) {
            t_ = otworz(p_, false, 5);
            if (!t_) {
                odmowa_ = true;
                powiedz({"Tabela " + nazwa_ + std::string(" systemu KARTA KLIENTA jest zajęta"_mz),
                         std::string("Paragony zostaną przekazane przy następnej aktualizacji"_mz)});
                return nullptr;
            }
            t_->reindex();
            const int fs_ = t_->field_index("SYMBOL"), fd = t_->field_index("DATA"), fk = t_->field_index("NR_KARTY"),
                      fr = t_->field_index("NR_RACH");
            // Keys are the raw texts of SYMBOL, DATA, NR_KARTY and NR_RACH joined together;
            // deleted rows are skipped, and of duplicate keys the first record wins.
            for (std::uint32_t r = 1; r <= t_->record_count(); ++r) {
                t_->go(r);
                if (!t_->deleted())
                    mapa_.emplace(t_->text(fs_) + t_->text(fd) + t_->text(fk) + t_->text(fr), r);
            }
        }
        return t_.get();
    }
    // The row of the receipt, updated or appended.
    bool zapisz(const std::string& symbol, const xbase::Table& kn, std::int64_t karta, std::int64_t rach) {
        xbase::Table* t = tabela();
        if (!t) return false;
        std::string sym = symbol;
        // The symbol is padded to SYMBOL's width and the numbers are right-aligned in six places
        // so this key can match the stored-text keys built in tabela().
        sym.resize(static_cast<std::size_t>(t->fields()[t->field_index("SYMBOL")].length), ' ');
        const std::string k = sym + tx(kn, "DATA") + str(karta, 6) + str(rach, 6);
        // A receipt already present is overwritten in place; a new one is appended and added to
        // the map, so a second call in the same run finds it.
        if (auto it = mapa_.find(k); it != mapa_.end()) t->go(it->second);
        else {
            t->append_blank();
            mapa_.emplace(k, t->recno());
        }
        ust(*t, "SYMBOL", symbol);
        core::Decimal::whole(karta).to_field(*t, t->field_index("NR_KARTY"));
        core::Decimal::whole(rach).to_field(*t, t->field_index("NR_RACH"));
        ust(*t, "DATA", tx(kn, "DATA"));
        // BRUTTO is the price before discount, WARTOSC + RABAT_KW, e.g. 90.00 + 10.00 = 100.00.
        const core::Decimal brutto = core::Decimal::from_field(kn, kn.field_index("WARTOSC")) +
                                     core::Decimal::from_field(kn, kn.field_index("RABAT_KW"));
        brutto.to_field(*t, t->field_index("BRUTTO"));
        core::Decimal::whole(liczba(kn, "RABAT_PR")).to_field(*t, t->field_index("PROCENT"));
        // Committed per receipt, so rows written before a later failure are kept.
        t->commit();
        return true;
    }
    void zamknij() {
        if (t_) t_->close();
        t_.reset();
    }

private:
    fs::path p_;
    std::string nazwa_;
    TabelaPtr t_;
    bool odmowa_ = false;
    std::unordered_map<std::string, std::uint32_t> mapa_;
};

}  // namespace do_karty_klienta

using namespace do_karty_klienta;

bool ZAPISZ_W_KARCIE(const std::string& ustawienie) {
    // A blank setting or a directory without _KARTA.DBF means no card system is in use; this
    // counts as success, not as an error.
    if (core::ALLTRIM(ustawienie).empty()) return true;
    const auto katalog = core::sciezka_dysku(core::ALLTRIM(ustawienie));
    if (!katalog || !sys::file_exists(*katalog / "_KARTA.DBF")) return true;
    const core::RunState& r = core::rs();
    const fs::path sc = sys::resolve_path(r.SCIEZKA);
    // The shop's short code.
    std::string symbol;
    if (auto xx = otworz(sc / ("XX" + std::to_string(r.NR_SKLEPU) + ".DBF"), true, 5)) {
        xx->go_top();
        if (!xx->eof()) symbol = core::ALLTRIM(tx(*xx, "SKROT"));
        xx->close();
    }
    // The card pattern: the run of "N"s from the first.
    std::string wzor;
    if (auto c = otworz(sys::resolve_path("CFGKART.DBF"), true, 5)) {
        c->go_top();
        if (!c->eof()) wzor = tx(*c, "WZOR");
        c->close();
    }
    // Example: pattern "XXNNNNNN" gives od 2 and ile 6, so the card number is read from characters
    // 2–7 of NUMER; with no "N" the whole NUMER is parsed.
    const std::size_t od = wzor.find('N');
    std::size_t ile = 0;
    while (od != std::string::npos && od + ile < wzor.size() && wzor[od + ile] == 'N') ++ile;
    // PLAC must know the shop.
    {
        auto plac = otworz(*katalog / "PLAC.DBF", true, 5);
        if (!plac) {
            powiedz({std::string("PLAC.DBF systemu KARTA KLIENTA nie otwiera się"_mz)});
            return false;
        }
        bool jest = false;
        // Only a non-deleted PLAC row whose trimmed SYMBOL equals the shop's symbol counts.
        for (plac->go_top(); !plac->eof() && !jest; plac->skip())
            jest = !plac->deleted() && core::ALLTRIM(tx(*plac, "SYMBOL")) == symbol;
        plac->close();
        if (!jest) {
            powiedz({std::string("Brak placówki o symbolu "_mz) + symbol, std::string("Uzupełnij placówkę w KARCIE KLIENTA"_mz)});
            return false;
        }
    }
    auto karty = otworz(*katalog / "KARTY.DBF", true, 5);
    auto adres = otworz(*katalog / "ADRES.DBF", true, 5);
    if (!karty || !adres) {
        powiedz({std::string("KARTY.DBF lub ADRES.DBF systemu KARTA KLIENTA nie otwiera się"_mz)});
        return false;
    }
    std::unordered_map<std::int64_t, std::int64_t> wlasciciel;  // card -> holder
    // emplace keeps the first row of a repeated card or holder number.
    for (karty->go_top(); !karty->eof(); karty->skip())
        if (!karty->deleted()) wlasciciel.emplace(liczba(*karty, "NR_KARTY"), liczba(*karty, "NR_IDENT"));
    struct Osoba {
        std::int64_t nrewid = 0, czlon = 0;
    };
    std::unordered_map<std::int64_t, Osoba> osoby;
    for (adres->go_top(); !adres->eof(); adres->skip())
        if (!adres->deleted()) osoby.emplace(liczba(*adres, "NR_IDENT"), Osoba{liczba(*adres, "NREWID"), liczba(*adres, "NR_CZLON")});
    karty->close();
    adres->close();
    // The shop's card receipts, under the file lock of KARTY_NR.
    auto kn = otworz(sc / "KARTY_NR.DBF", true, 5);
    if (!kn) {
        powiedz({std::string("KARTY_NR.DBF sklepu nie otwiera się"_mz)});
        return false;
    }
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Retries the lock every 100 ms for 5 s, so no other station changes STER while receipts are
    // being sent.
    while (kn->lock_file() != xbase::LockStatus::Ok) {
        if (std::chrono::steady_clock::now() >= koniec) {
            powiedz({std::string("KARTY_NR.DBF sklepu jest zajęty"_mz)});
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Rachunki rach(*katalog / "RACH.DBF", "RACH"), braki(*katalog / "BRAKI.DBF", "BRAKI");
    bool w = true;
    const int fster = kn->field_index("STER");
    // When KARTY_NR has no STER field nothing is sent and the result stays true.
    for (std::uint32_t rec = 1; fster >= 0 && rec <= kn->record_count(); ++rec) {
        kn->go(rec);
        // A non-blank STER marks a receipt already handled.
        if (kn->deleted() || !core::ALLTRIM(kn->raw(fster)).empty()) continue;
        const std::string numer = tx(*kn, "NUMER");
        const std::int64_t karta = od == std::string::npos || od >= numer.size() ? wartosc(numer)
                                                                                   : wartosc(numer.substr(od, ile));
        const std::int64_t paragon = wartosc(tx(*kn, "PARAGON"));
        auto it = wlasciciel.find(karta);
        // Receipts of cards unknown to KARTY go to BRAKI and are marked, so they are not sent
        // again.
        if (it == wlasciciel.end()) {
            if (!braki.zapisz(symbol, *kn, karta, paragon)) {
                // A failed write leaves STER blank, so the receipt is tried again on the next run,
                // and the result becomes false.
                w = false;
                continue;
            }
            kn->go(rec);
            ust(*kn, "STER", "*");
            continue;
        }
        if (!rach.zapisz(symbol, *kn, karta, paragon)) {
            w = false;
            continue;
        }
        auto os = osoby.find(it->second);
        // A card whose holder is missing from ADRES is already written to RACH but is left
        // unmarked, so it is sent again next time and rewrites the same row.
        if (os == osoby.end()) continue;
        // A zero NREWID or NR_CZLON is stored as blanks, four and five wide.
        ust(*kn, "PRACOWNIK", zero_puste(os->second.nrewid, 4));
        ust(*kn, "CZLONEK", zero_puste(os->second.czlon, 5));
        ust(*kn, "STER", "*");
    }
    // One commit covers all the STER, PRACOWNIK and CZLONEK changes made in the loop.
    kn->commit();
    rach.zamknij();
    braki.zamknij();
    kn->close();
    return w;
}

}  // namespace torva::sales
