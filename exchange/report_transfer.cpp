/*
 * Builds a shop's report rows for each given date into two queue tables, and moves queued rows
 * into the report system's FINANSE and KASY tables. RAP_KAS gets one row of amounts per register,
 * plus a returns row "Z". RAP_FIN gets one lettered amount per row. wiersze_raportu first deletes
 * the shop's earlier rows for each date, so rebuilding a day replaces it. W_RAPORCIE holds both
 * queues and each target exclusively, updates or appends the matching target row, then deletes and
 * packs the queue rows. A target that cannot be held leaves its queue for a later call.
 */
#include "exchange/report_transfer.h"

#include "console/console.h"
#include "core/decimal.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "exchange/package_merge.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <chrono>
#include <map>
#include <thread>
#include <unordered_map>

namespace torva::exchange {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace wiersze_dla_raportu {

// Reads a numeric field as an integer in hundredths, the unit ust_gr writes back through
// Decimal::grosze. A missing field reads as 0, so a table without the column adds nothing.
std::int64_t gr(const xbase::Table& t, const char* pole) {
    int f = t.field_index(pole);
    return f < 0 ? 0 : core::Decimal::from_field(t, f).in(2);
}
// A missing field reads as an empty string.
std::string tx(const xbase::Table& t, const char* pole) {
    int f = t.field_index(pole);
    return f < 0 ? std::string() : t.text(f);
}
// A missing field is silently skipped, so a target table without a column such as STER just gets
// no value there.
void ust(xbase::Table& t, const char* pole, std::string_view v) {
    int f = t.field_index(pole);
    if (f >= 0) t.set_text(f, v);
}
void ust_gr(xbase::Table& t, const char* pole, std::int64_t g) {
    int f = t.field_index(pole);
    if (f >= 0) core::Decimal::grosze(g).to_field(t, f);
}

// Appends one RAP_FIN row. append_blank leaves the new record current, which is why the ust calls
// that follow fill it.
void fin(xbase::Table& t, const std::string& data, const std::string& sklep, char litera, std::int64_t kwota) {
    t.append_blank();
    ust(t, "DATA", data);
    ust(t, "VEDUV", sklep);
    ust(t, "LITERA", std::string(1, litera));
    ust_gr(t, "KWOTA", kwota);
}

// Net amounts per VAT rate, the zero-rate and exempt amounts, and VAT per rate, all in hundredths.
// For example, n22=1000, v22=220 and zw=50 give brutto 1270.
struct Kwoty {
    std::int64_t n22 = 0, n12 = 0, n7 = 0, n3 = 0, k0 = 0, zw = 0, v22 = 0, v12 = 0, v7 = 0, v3 = 0;
    std::int64_t vat() const { return v22 + v12 + v7 + v3; }
    std::int64_t brutto() const { return n22 + n12 + n7 + n3 + k0 + zw + vat(); }
    Kwoty& operator+=(const Kwoty& o) {
        n22 += o.n22, n12 += o.n12, n7 += o.n7, n3 += o.n3, k0 += o.k0, zw += o.zw;
        v22 += o.v22, v12 += o.v12, v7 += o.v7, v3 += o.v3;
        return *this;
    }
};

// Appends one RAP_KAS row carrying all ten amounts of k.
void kas(xbase::Table& t, const std::string& data, const std::string& sklep, const std::string& kasa, const Kwoty& k) {
    t.append_blank();
    ust(t, "DATA", data);
    ust(t, "VEDUV", sklep);
    ust(t, "KASA", kasa);
    ust_gr(t, "KWOTA_22", k.n22);
    ust_gr(t, "KWOTA_12", k.n12);
    ust_gr(t, "KWOTA_7", k.n7);
    ust_gr(t, "KWOTA_3", k.n3);
    ust_gr(t, "KWOTA_0", k.k0);
    ust_gr(t, "KWOTA_ZW", k.zw);
    ust_gr(t, "VAT_22", k.v22);
    ust_gr(t, "VAT_12", k.v12);
    ust_gr(t, "VAT_7", k.v7);
    ust_gr(t, "VAT_3", k.v3);
}

// The records of a table whose field DATA equals the date, in record order.
std::vector<std::uint32_t> z_daty(xbase::Table* t, const std::string& data) {
    std::vector<std::uint32_t> w;
    // A null table yields no records, so the optional shop tables of TabeleRaportu are skipped.
    // The table is left on its last record, so callers must go(r) themselves.
    if (!t) return w;
    const int f = t->field_index("DATA");
    for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
        t->go(r);
        if (!t->deleted() && t->text(f) == data) w.push_back(r);
    }
    return w;
}

// A table held exclusively for this transfer, its index rebuilt in byte order.
std::unique_ptr<xbase::Table> trzymaj_wylacznie(const fs::path& p, double sekundy) {
    // Retries every 100 ms until the deadline, about 50 tries for 5 seconds. A missing file
    // returns null at once; any other failure returns null once the time is up.
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(sekundy * 1000));
    for (;;) {
        xbase::TableOptions o;
        o.shared = false;
        o.open_index = true;
        auto r = xbase::Table::open(p, o);
        if (r.table) return std::move(r.table);
        if (r.status == sys::OpenStatus::NotFound || std::chrono::steady_clock::now() >= koniec) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Always logs. The message box is shown only at a console that is not running unattended.
void odmowa(const std::string& tabela) {
    do_logu_scalania("system RAPORT: tabela " + tabela + std::string(" zajęta; wiersze czekają na następne scalanie"_mz));
    if (console::has_console() && !core::screen_kit().unattended)
        core::KOMUNIK({"Tabela " + tabela + std::string(" systemu RAPORT jest zajęta"_mz),
                       std::string("Dane zostaną przeniesione przy następnej aktualizacji"_mz)});
}

}  // namespace wiersze_dla_raportu

using namespace wiersze_dla_raportu;

void wiersze_raportu(const TabeleRaportu& t, const std::vector<std::string>& daty, const std::string& sklep) {
    xbase::Table& rk = *t.rap_kas;
    xbase::Table& rf = *t.rap_fin;
    for (const std::string& data : daty) {
        // An empty date would otherwise match blank DATA fields.
        if (data == "00000000") continue;
        // 1. The date's old rows of this shop go, from both queues: a day
        // merged again (a repeat, a package sent twice) is queued once.
        for (xbase::Table* q : {&rf, &rk}) {
            const int fd = q->field_index("DATA"), fv = q->field_index("VEDUV");
            for (std::uint32_t r = 1; r <= q->record_count(); ++r) {
                q->go(r);
                // Both the stored shop and sklep are trimmed, so differing padding still matches.
                if (!q->deleted() && q->text(fd) == data && core::ALLTRIM(q->raw(fv)) == core::ALLTRIM(sklep))
                    q->delete_record();
            }
        }
        // 2. One RAP_KAS row per register of the date.
        Kwoty suma;
        for (std::uint32_t r : z_daty(t.doby_vat, data)) {
            xbase::Table& d = *t.doby_vat;
            d.go(r);
            Kwoty k;
            k.v22 = gr(d, "VAT_22"), k.v12 = gr(d, "VAT_12"), k.v7 = gr(d, "VAT_7"), k.v3 = gr(d, "VAT_3");
            // DOBY_VAT holds gross amounts per rate, so net is gross minus VAT. For example,
            // KWOTA_22=12300 and VAT_22=2300 give n22=10000.
            k.n22 = gr(d, "KWOTA_22") - k.v22, k.n12 = gr(d, "KWOTA_12") - k.v12;
            k.n7 = gr(d, "KWOTA_7") - k.v7, k.n3 = gr(d, "KWOTA_3") - k.v3;
            k.k0 = gr(d, "KWOTA_0"), k.zw = gr(d, "KWOTA_ZW");
            std::string kasa = core::ALLTRIM(tx(d, "KASA"));
            // Register "10" is written to the report system as "0".
            if (kasa == "10") kasa = "0";
            kas(rk, data, sklep, kasa, k);
            suma += k;
        }
        // 3. The day's letters.
        std::int64_t kaucje = 0, skup = 0;
        if (t.dowody) {
            const int fk = t.dowody->field_index("KONTRAHENT");
            for (std::uint32_t r : z_daty(t.dowody, data)) {
                t.dowody->go(r);
                const std::string k = t.dowody->text(fk);
                if (k == "KAUCJ") kaucje += gr(*t.dowody, "OPAKOW_D");
                // "SKUP " keeps its trailing space to match the full field text.
                if (k == "SKUP ") skup += gr(*t.dowody, "OPAKOW_D");
            }
        }
        // F and G both carry the total VAT. Deposits go in negated as I; buy-backs stay positive
        // as J.
        const std::pair<char, std::int64_t> litery[] = {
            {'A', suma.n22}, {'a', suma.v22}, {'B', suma.n12}, {'b', suma.v12}, {'C', suma.n7},
            {'c', suma.v7},  {'S', suma.n3},  {'d', suma.v3},  {'D', suma.k0},  {'E', suma.zw},
            {'F', suma.vat()}, {'G', suma.vat()}, {'H', suma.brutto()}, {'I', -kaucje}, {'J', skup},
        };
        for (const auto& [l, k] : litery) fin(rf, data, sklep, l, k);
        // 4. The returns of the day end.
        if (auto doby = z_daty(t.doby, data); !doby.empty()) {
            xbase::Table& d = *t.doby;
            d.go(doby.front());
            Kwoty z;
            z.v22 = gr(d, "ZVAT_22"), z.v12 = gr(d, "ZVAT_17"), z.v7 = gr(d, "ZVAT_7"), z.v3 = gr(d, "ZVAT_3");
            z.n22 = gr(d, "ZKWOTA_22") - z.v22, z.n12 = gr(d, "ZKWOTA_17") - z.v12;
            z.n7 = gr(d, "ZKWOTA_7") - z.v7, z.n3 = gr(d, "ZKWOTA_3") - z.v3;
            z.k0 = gr(d, "ZKWOTA_0"), z.zw = gr(d, "ZKWOTA_ZW");
            kas(rk, data, sklep, "Z", z);
            const std::pair<char, std::int64_t> zwroty[] = {
                {'K', z.n22}, {'k', z.v22}, {'L', z.n12}, {'l', z.v12}, {'M', z.n7},       {'m', z.v7},
                {'T', z.n3},  {'t', z.v3},  {'N', z.k0},  {'O', z.zw},  {'P', z.vat()}, {'Q', z.vat()},
                {'R', z.brutto()},
            };
            for (const auto& [l, k] : zwroty) fin(rf, data, sklep, l, k);
        }
        // 5. The cash book's expenses.
        for (std::uint32_t r : z_daty(t.kasa, data)) {
            xbase::Table& k = *t.kasa;
            k.go(r);
            const std::int64_t rozchod = gr(k, "ROZCHOD");
            const std::string tresc = core::mz_upper(tx(k, "TRESC"));
            // Zero expenses are skipped, as are those whose uppercased text contains POGOTOWIE.
            // The letter for the rest comes from litera_kasy, given the text and the document.
            if (rozchod == 0 || tresc.find("POGOTOWIE") != std::string::npos) continue;
            fin(rf, data, sklep, litera_kasy(tx(k, "TRESC"), tx(k, "DOWOD")), rozchod);
        }
    }
    // Commits once, after every date is written.
    rk.commit();
    rf.commit();
}

bool W_RAPORCIE() {
    const std::string ustawienie = core::ALLTRIM(core::rs().DO_RAPORTU);
    if (ustawienie.empty()) return true;
    const auto katalog = core::sciezka_dysku(ustawienie);
    if (!katalog) return true;
    for (const char* plik : {"Q.EXE", "FINANSE.CDX", "KASY.CDX"})
        if (!sys::file_exists(*katalog / plik)) return true;
    auto rap_fin = trzymaj_wylacznie(sys::resolve_path("RAP_FIN.DBF"), 5);
    auto rap_kas = trzymaj_wylacznie(sys::resolve_path("RAP_KAS.DBF"), 5);
    // A queue that cannot be held returns false before any target is touched.
    if (!rap_fin || !rap_kas) return false;
    // The loops below visit every record number and test deleted() themselves.
    rap_fin->set_hide_deleted(false);
    rap_kas->set_hide_deleted(false);
    bool w = true;
    // 1. RAP_FIN into FINANSE.
    if (rap_fin->record_count() > 0) {
        auto finanse = trzymaj_wylacznie(*katalog / "FINANSE.DBF", 5);
        if (!finanse) {
            odmowa("FINANSE");
            w = false;
        } else {
            finanse->reindex();
            // A key can occur several times, for example two expense rows with the same letter on
            // one day. Each key therefore keeps the list of its existing FINANSE records.
            std::unordered_map<std::string, std::vector<std::uint32_t>> istniejace;
            auto klucz = [](const xbase::Table& t) { return tx(t, "VEDUV") + tx(t, "DATA") + tx(t, "LITERA"); };
            for (std::uint32_t r = 1; r <= finanse->record_count(); ++r) {
                finanse->go(r);
                if (!finanse->deleted()) istniejace[klucz(*finanse)].push_back(r);
            }
            std::unordered_map<std::string, std::size_t> uzyte;
            for (std::uint32_t r = 1; r <= rap_fin->record_count(); ++r) {
                rap_fin->go(r);
                if (rap_fin->deleted()) continue;
                // Rows with a blank letter are not copied but are still deleted from the queue
                // below.
                if (!core::ALLTRIM(tx(*rap_fin, "LITERA")).empty()) {
                    const std::string k = klucz(*rap_fin);
                    // The nth queue row with a key overwrites the nth existing record of that key,
                    // and any further row appends. With two queue rows and one existing record,
                    // the first overwrites it and the second appends. Existing records beyond the
                    // queue's count stay as they are.
                    std::size_t& i = uzyte[k];
                    auto& rek = istniejace[k];
                    if (i < rek.size()) finanse->go(rek[i]);
                    else {
                        finanse->append_blank();
                        rek.push_back(finanse->recno());
                    }
                    ++i;
                    for (const char* p : {"DATA", "VEDUV", "LITERA", "STER"}) ust(*finanse, p, tx(*rap_fin, p));
                    ust_gr(*finanse, "KWOTA", gr(*rap_fin, "KWOTA"));
                }
                rap_fin->delete_record();
            }
            finanse->close();
            // The queue is packed only after every row was copied and FINANSE closed.
            rap_fin->pack();
        }
    }
    // 2. RAP_KAS into KASY.
    if (rap_kas->record_count() > 0) {
        auto kasy = trzymaj_wylacznie(*katalog / "KASY.DBF", 5);
        if (!kasy) {
            odmowa("KASY");
            w = false;
        } else {
            kasy->reindex();
            // Keys in KASY are treated as unique; emplace keeps the first record found for a key.
            std::unordered_map<std::string, std::uint32_t> istniejace;
            auto klucz = [](const xbase::Table& t) { return tx(t, "DATA") + tx(t, "VEDUV") + tx(t, "KASA"); };
            for (std::uint32_t r = 1; r <= kasy->record_count(); ++r) {
                kasy->go(r);
                if (!kasy->deleted()) istniejace.emplace(klucz(*kasy), r);
            }
            for (std::uint32_t r = 1; r <= rap_kas->record_count(); ++r) {
                rap_kas->go(r);
                if (rap_kas->deleted()) continue;
                if (!core::ALLTRIM(tx(*rap_kas, "KASA")).empty()) {
                    const std::string k = klucz(*rap_kas);
                    if (auto it = istniejace.find(k); it != istniejace.end()) kasy->go(it->second);
                    else {
                        kasy->append_blank();
                        // Registering the new record makes a later queue row with the same key
                        // update it instead of appending again, so the last such row wins.
                        istniejace.emplace(k, kasy->recno());
                    }
                    for (const char* p : {"DATA", "KASA", "VEDUV", "STER"}) ust(*kasy, p, tx(*rap_kas, p));
                    for (const char* p : {"KWOTA_22", "KWOTA_12", "KWOTA_7", "KWOTA_3", "KWOTA_0", "KWOTA_ZW", "VAT_22",
                                          "VAT_12", "VAT_7", "VAT_3"})
                        ust_gr(*kasy, p, gr(*rap_kas, p));
                }
                rap_kas->delete_record();
            }
            kasy->close();
            rap_kas->pack();
        }
    }
    rap_fin->close();
    rap_kas->close();
    // False if either target was busy; the other one has still been transferred.
    return w;
}

}  // namespace torva::exchange
