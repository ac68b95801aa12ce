/*
 * Builds a shop's data package: Budowa walks the shop's tables in a fixed order, copying into
 * member tables of the package directory the records whose STER_1 is "*" (or whole tables, or
 * every record of chosen dates) and clearing each copied mark. Progress goes out through postep
 * and INFO/ODCZYT.KAS. Sets filled on the way feed later steps, so buduj's order matters:
 * kody_kart from the MA pass feeds kody, and the VEDUV and ZWROT dates from dokumenty feed
 * godziny, z_dat and zwroty. Unless the unpacked variant is asked for, the members end up zipped
 * into ZIREZU.QL with a kept KOPIA.QL, a size note and GOTOWE.QL written last. zbuduj_paczke
 * handles the repeat and blocking cases before any build, utworz_tabele_sklepu makes fixture
 * tables, and przyjmij_programy checks files delivered into NA_SKLEP against their notes and
 * installs them.
 */
#include "sim/package/shop_package.h"

#include "core/archives.h"
#include "core/field_copy.h"
#include "core/text_helpers.h"
#include "store/backups.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/crypto.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace torva::sim {

namespace fs = std::filesystem;

namespace paczka_sklepu {

using TabelaPtr = std::unique_ptr<xbase::Table>;

// Opens without the index but allows writes anyway; source tables are opened shared (the shop
// program may have them open), members exclusive. Only the table of the open result is returned.
TabelaPtr otworz(const fs::path& p, bool wspolnie) {
    xbase::TableOptions o;
    o.shared = wspolnie;
    o.open_index = false;
    o.write_without_index = true;
    auto r = xbase::Table::open(p, o);
    return std::move(r.table);
}

// An empty string for a missing field, so DOWODY, MA or TRANS tables lacking a field still go
// through.
std::string pole(const xbase::Table& t, const char* nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? std::string() : t.text(f);
}

// A negative index (no STER_1) never counts as marked; the raw field must be exactly "*".
bool oznaczony(const xbase::Table& t, int ster) { return ster >= 0 && t.raw(ster) == "*"; }

// The member, made with the source's structure when missing; an existing
// one whose last record lost its mark drops that record.
TabelaPtr czlonek(const fs::path& plik, xbase::Table& zrodlo) {
    // A new member takes the source's structure, so dopisz's field map pairs like with like.
    if (!sys::file_exists(plik)) return std::move(xbase::Table::create(plik, zrodlo.structure()).table);
    auto t = otworz(plik, false);
    int ster = t->field_index("STER_1");
    if (t->record_count() > 0 && ster >= 0) {
        // Only the last record is checked; a mark blank after trimming removes it, and pack drops
        // it physically before anything is appended.
        t->go(t->record_count());
        if (core::ALLTRIM(t->raw(ster)).empty()) {
            t->delete_record();
            t->pack();
        }
    }
    return t;
}

// The field map is built on the first call and reused afterwards, so each caller keeps one mapa
// per target/source pair and never shares it between pairs.
void dopisz(xbase::Table& cel, const xbase::Table& zrodlo, core::MapaPol& mapa) {
    if (mapa.empty()) mapa = core::mapa_pol(cel, zrodlo);
    cel.append_blank();
    core::kopiuj_pola(cel, zrodlo, mapa);
}

// Clears the record's mark under its lock (the shop's program may hold the table).
void zdejmij_znak(xbase::Table& t, int ster) {
    // Up to 50 tries 100 ms apart (about 5 s); after that the blank mark is written whatever the
    // last lock status was.
    for (int i = 0; i < 50 && t.lock_record() != xbase::LockStatus::Ok; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.set_text(ster, " ");
    t.commit();
    t.unlock_all();
}

// sklep holds the shop's tables and cel is the package directory; numer expands MA<n>, OB<n>,
// XX<n>; o is held by reference and must outlive the build; the three sets are filled during buduj
// and read by later steps.
struct Budowa {
    fs::path sklep, cel;
    int numer = 0;
    const OpcjePaczki& o;
    std::set<std::string> daty_veduv, daty_zwrot;
    std::set<std::string> kody_kart;

    fs::path tab(const std::string& nazwa) const { return sklep / (nazwa + ".DBF"); }
    bool jest(const std::string& nazwa) const { return sys::file_exists(tab(nazwa)); }

    // The marked records (of the count taken first) into the member, each
    // mark cleared; `kazdy` sees each record copied.
    void oznaczone(const std::string& zrodlo, const std::string& nazwa_czlonka,
                   const std::function<void(xbase::Table&)>& kazdy = {}) {
        // A missing table or one without STER_1 yields no member at all; with zero marked records
        // the member is still opened, or created empty.
        if (!jest(zrodlo)) return;
        auto z = otworz(tab(zrodlo), true);
        const int ster = z->field_index("STER_1");
        if (ster < 0) return;
        // The count is taken once; a record appended after it (for example by the po_policzeniu
        // writer) is not visited and keeps its mark for the next package.
        const std::uint32_t ile = z->record_count();
        if (o.po_policzeniu) o.po_policzeniu(zrodlo);
        // The temporary order of the marked records: their numbers.
        std::vector<std::uint32_t> rekordy;
        // Record numbers are gathered first, so the set copied is fixed before any mark is
        // cleared.
        for (std::uint32_t r = 1; r <= ile; ++r) {
            z->go(r);
            if (!z->deleted() && oznaczony(*z, ster)) rekordy.push_back(r);
        }
        auto c = czlonek(cel / (nazwa_czlonka + ".DBF"), *z);
        core::MapaPol mapa;
        for (std::uint32_t r : rekordy) {
            z->go(r);
            dopisz(*c, *z, mapa);
            if (kazdy) kazdy(*z);
            // Each mark is cleared only after its record has been appended to the member.
            zdejmij_znak(*z, ster);
        }
        c->close();
        z->close();
    }

    // Every record of the tables' dates that hold a marked record; the
    // member's older records of those dates go first.
    void cale_daty(const std::string& nazwa) {
        if (!jest(nazwa)) return;
        auto z = otworz(tab(nazwa), true);
        const int ster = z->field_index("STER_1"), data = z->field_index("DATA");
        if (ster < 0 || data < 0) return;
        std::set<std::string> daty;
        // First pass: the DATA values of all marked records.
        for (z->go_top(); !z->eof(); z->skip())
            if (oznaczony(*z, ster)) daty.insert(z->text(data));
        if (daty.empty()) return;
        // Second pass marks every unmarked record of those dates, so the oznaczone call at the end
        // copies each of those dates complete; lock_record's status is not checked here.
        for (z->go_top(); !z->eof(); z->skip())
            if (daty.count(z->text(data)) && !oznaczony(*z, ster)) {
                z->lock_record();
                z->set_text(ster, "*");
                z->commit();
                z->unlock_all();
            }
        // Member records of those dates are deleted first, so a date resent whole replaces its
        // earlier copy instead of being duplicated.
        const fs::path plik = cel / (nazwa + ".DBF");
        if (sys::file_exists(plik)) {
            auto c = otworz(plik, false);
            int cd = c->field_index("DATA");
            for (c->go_top(); !c->eof(); c->skip())
                if (daty.count(c->text(cd))) c->delete_record();
            c->pack();
            c->close();
        }
        // Closed before oznaczone reopens the same table by name.
        z->close();
        oznaczone(nazwa, nazwa);
    }

    // Every record of the dates given.
    void z_dat(const std::string& nazwa, const std::set<std::string>& daty, const char* pole_daty = "DATA") {
        // Copies every record whose date field is in the set, whatever its mark, and clears no
        // marks; an existing member is appended to.
        if (!jest(nazwa) || daty.empty()) return;
        auto z = otworz(tab(nazwa), true);
        int d = z->field_index(pole_daty);
        auto c = czlonek(cel / (nazwa + ".DBF"), *z);
        core::MapaPol mapa;
        for (z->go_top(); !z->eof(); z->skip())
            if (daty.count(z->text(d))) dopisz(*c, *z, mapa);
        c->close();
    }

    // The whole table, rebuilt from scratch: an existing member is removed first, so nothing is
    // duplicated across builds.
    void cala(const std::string& nazwa, const std::string& nazwa_czlonka) {
        if (!jest(nazwa)) return;
        auto z = otworz(tab(nazwa), true);
        std::error_code ec;
        fs::remove(cel / (nazwa_czlonka + ".DBF"), ec);
        auto c = std::move(xbase::Table::create(cel / (nazwa_czlonka + ".DBF"), z->structure()).table);
        core::MapaPol mapa;
        for (z->go_top(); !z->eof(); z->skip()) dopisz(*c, *z, mapa);
        c->close();
    }

    void postep(int etap) {
        // Stage 11..14 becomes one byte 0x0B..0x0E (13 gives 0x0D); without a link the stage
        // number goes as text into POSTEP.QL, and the unpacked variant writes neither.
        if (o.wyslij_bajt) o.wyslij_bajt(static_cast<unsigned char>(etap - 11 + 0x0B));
        else if (!o.rozpakowana) sys::write_whole(cel / "POSTEP.QL", std::to_string(etap));
    }
    void info(int poz) {
        // Overwrites the shop's ODCZYT.KAS with the current position, 1 to 5 across buduj.
        fs::create_directories(sklep / "INFO");
        sys::write_whole(sklep / "INFO" / "ODCZYT.KAS", "CENTRUM poz." + std::to_string(poz));
    }

    void dokumenty() {
        if (!jest("DOWODY")) return;
        struct Dok {
            std::string kontr, data, ro, dowod;
        };
        std::vector<Dok> dok;
        // Marked documents are copied to DOWODY while their keys are kept; VEDUV and ZWROT
        // documents record their dates for later steps, and a PRZEC document looks up its lines
        // under RO "p".
        oznaczone("DOWODY", "DOWODY", [&](xbase::Table& t) {
            Dok d{pole(t, "KONTRAHENT"), pole(t, "DATA"), pole(t, "RO"), pole(t, "DOWOD")};
            const std::string k = core::ALLTRIM(d.kontr);
            if (k == "VEDUV") daty_veduv.insert(d.data);
            if (k == "ZWROT") daty_zwrot.insert(d.data);
            if (k == "PRZEC") d.ro = "p";
            dok.push_back(d);
        });
        // Runs after buduj has already copied OB<n>'s marked lines to OB; here the lines of each
        // copied document go to OBROTY whatever their mark.
        const std::string ob = "OB" + std::to_string(numer);
        if (!jest(ob)) return;
        auto z = otworz(tab(ob), true);
        std::map<std::string, std::vector<std::uint32_t>> linie;
        const int tr = z->field_index("TRESC"), da = z->field_index("DATA"), ro = z->field_index("RO"),
                  dw = z->field_index("DOWOD"), il = z->field_index("ILOSC"), ster = z->field_index("STER_1");
        for (std::uint32_t r = 1; r <= z->record_count(); ++r) {
            z->go(r);
            if (z->deleted()) continue;
            // Lines are grouped by the untrimmed TRESC+DATA+RO+DOWOD text, which must equal the
            // document's KONTRAHENT+DATA+RO+DOWOD text byte for byte, padding included.
            linie[z->text(tr) + z->text(da) + z->text(ro) + z->text(dw)].push_back(r);
        }
        std::unique_ptr<xbase::Table> c;
        core::MapaPol mapa;
        for (const Dok& d : dok) {
            auto it = linie.find(d.kontr + d.data + d.ro + d.dowod);
            if (it == linie.end()) continue;
            for (std::uint32_t r : it->second) {
                z->go(r);
                // A VEDUV line with zero quantity is left out of OBROTY, but its mark is still
                // cleared below.
                const bool zero = core::ALLTRIM(d.kontr) == "VEDUV" && z->scaled(il) == 0;
                if (!zero) {
                    // OBROTY is opened only when the first line is copied, so a package without
                    // matching lines has no such member.
                    if (!c) c = czlonek(cel / "OBROTY.DBF", *z);
                    dopisz(*c, *z, mapa);
                }
                if (ster >= 0 && oznaczony(*z, ster)) zdejmij_znak(*z, ster);
            }
        }
        if (c) c->close();
    }

    void zwroty() {
        if (!jest("ZWROTY")) return;
        const fs::path trans = sklep / "TRANS.DBF";
        bool wyslane = false;
        if (sys::file_exists(trans)) {
            auto t = otworz(trans, true);
            t->go_top();
            // TRANS.DBF's first record with ZWROTY "*" means the whole ZWROTY table has already
            // gone out once.
            wyslane = !t->eof() && pole(*t, "ZWROTY") == "*";
        }
        if (!wyslane) {
            // First time: the whole table, then TRANS.DBF is made with that marker so later
            // packages send only part.
            cala("ZWROTY", "ZWROTY");
            auto t = std::move(xbase::Table::create(trans, {{"ZWROTY", 'C', 1, 0}}).table);
            t->append_blank();
            t->set_text(0, "*");
            t->close();
        } else {
            // Later packages: only the returns whose DATA_ZW is one of the ZWROT documents' dates
            // gathered by dokumenty.
            z_dat("ZWROTY", daty_zwrot, "DATA_ZW");
        }
    }

    void godziny() {
        if (!jest("GODZINY")) return;
        // Marked records first; the member is then reopened to add what that pass left out.
        oznaczone("GODZINY", "GODZINY");
        auto z = otworz(tab("GODZINY"), true);
        const fs::path plik = cel / "GODZINY.DBF";
        auto c = czlonek(plik, *z);
        std::set<std::string> sa;
        int cd = c->field_index("DATA"), zd = z->field_index("DATA");
        // sa holds the member's dates; each VEDUV date missing from it gets one record (the first
        // of that date), and the date is added so it is taken only once.
        for (c->go_top(); !c->eof(); c->skip()) sa.insert(c->text(cd));
        std::string ostatnia_czlonka;
        if (c->record_count() > 0) {
            c->go(c->record_count());
            ostatnia_czlonka = c->text(cd);
        }
        core::MapaPol mapa;
        for (z->go_top(); !z->eof(); z->skip())
            if (daty_veduv.count(z->text(zd)) && !sa.count(z->text(zd))) {
                dopisz(*c, *z, mapa);
                sa.insert(z->text(zd));
            }
        if (z->record_count() > 0) {
            z->go(z->record_count());
            // The table's last record is added too, unless its date equals the member's last date
            // or is already in sa (including dates just added above).
            if (z->text(zd) != ostatnia_czlonka && !sa.count(z->text(zd))) dopisz(*c, *z, mapa);
        }
        const bool pusty = c->record_count() == 0;
        c->close();
        // An empty member is deleted, so no GODZINY.DBF goes out without records.
        if (pusty) fs::remove(plik);
    }

    void porty() {
        auto t = std::move(xbase::Table::create(cel / "PORTY.DBF", [] {
                                std::vector<xbase::FieldSpec> f;
                                // One record, ten one-character fields K_1..K_10; K_i is "*" when
                                // ODCZYTY/KASA.i exists in the shop.
                                for (int i = 1; i <= 10; ++i) f.push_back({"K_" + std::to_string(i), 'C', 1, 0});
                                return f;
                            }())
                            .table);
        t->append_blank();
        for (int i = 1; i <= 10; ++i)
            if (sys::file_exists(sklep / "ODCZYTY" / ("KASA." + std::to_string(i)))) t->set_text(i - 1, "*");
        t->close();
    }

    void daty_programow() {
        auto t = std::move(xbase::Table::create(cel / "DATY_PL.DBF",
                                                {{"NAZWA", 'C', 25, 0}, {"DATA", 'C', 8, 0}, {"CZAS", 'C', 5, 0}})
                               .table);
        // Program files are looked up under katalog_programu, or under the shop's directory when
        // none is given.
        const fs::path kat = o.katalog_programu.empty() ? sklep : o.katalog_programu;
        for (const char* n : {"VEDUV.EXE", "VESTRAN.EXE", "PELDAR.EXE", "LUNDIREX.EXE", "WINEXE\\NORLIP.DLL",
                              "\\FONTY\\WYDRUK.EXE"}) {
            t->append_blank();
            t->set_text(0, n);
            std::string wzgl = n;
            // Backslashes become slashes and one leading slash is dropped, so
            // "\\FONTY\\WYDRUK.EXE" is found as FONTY/WYDRUK.EXE below kat.
            std::replace(wzgl.begin(), wzgl.end(), '\\', '/');
            if (!wzgl.empty() && wzgl[0] == '/') wzgl.erase(0, 1);
            // A missing file leaves DATA and CZAS blank; the time is cut to its first five
            // characters.
            if (auto i = sys::file_info(kat / wzgl)) {
                const sys::DateTime dt = sys::local_time(i->modified);
                t->set_text(1, dt.date.text());
                t->set_text(2, dt.time_text().substr(0, 5));
            }
        }
        t->close();
    }

    void kody() {
        // Depends on kody_kart from the MA pass: only barcodes of goods cards sent in this
        // package, with a non-blank KOD_K, go into a freshly made KODY.DBF.
        if (!jest("KODY")) return;
        auto z = otworz(tab("KODY"), true);
        auto c = std::move(xbase::Table::create(cel / "KODY.DBF",
                                                {{"KOD_Z", 'C', 5, 0}, {"KOD_K", 'C', 13, 0}, {"W_KASIE", 'C', 1, 0}})
                               .table);
        core::MapaPol mapa;
        const int kz = z->field_index("KOD_Z"), kk = z->field_index("KOD_K");
        for (z->go_top(); !z->eof(); z->skip())
            if (kody_kart.count(core::ALLTRIM(z->text(kz))) && !core::ALLTRIM(z->text(kk)).empty()) dopisz(*c, *z, mapa);
        c->close();
    }

    void kody_ma() {
        const std::string ma = "MA" + std::to_string(numer);
        // Every non-blank KOD of MA<n>, marked or not, in a fresh one-field table.
        if (!jest(ma)) return;
        auto z = otworz(tab(ma), true);
        auto c = std::move(xbase::Table::create(cel / "KODY_MA.DBF", {{"KOD", 'C', 5, 0}}).table);
        int k = z->field_index("KOD");
        for (z->go_top(); !z->eof(); z->skip())
            if (!core::ALLTRIM(z->text(k)).empty()) {
                c->append_blank();
                c->set_text(0, z->text(k));
            }
        c->close();
    }

    void dzienniki() {
        const fs::path bledy = sklep / "BLEDY";
        if (!fs::is_directory(bledy)) return;
        // From the logs named 20*.QL, the greatest name whose first eight characters sort before
        // today's date text, plus today's own log; both are copied only if present.
        const std::string dzis = sys::today().text();
        std::string wczesniejszy;
        for (const auto& e : sys::list_files(bledy, "20*.QL")) {
            const std::string d = e.name.substr(0, 8);
            if (d < dzis && e.name > wczesniejszy) wczesniejszy = e.name;
        }
        for (const std::string& n : {wczesniejszy, dzis + ".QL"})
            if (!n.empty() && sys::file_exists(bledy / n)) sys::copy_replace(bledy / n, cel / n);
    }

    WynikPaczki buduj() {
        fs::create_directories(cel);
        const std::string n = std::to_string(numer);
        // Stages 11-14 (postep) and positions 1-5 (info) tell the shop side how far the build has
        // got.
        info(1);
        // Goods cards and their barcodes.
        oznaczone("MA" + n, "MA", [&](xbase::Table& t) { kody_kart.insert(core::ALLTRIM(pole(t, "KOD"))); });
        postep(11);
        kody();
        if (o.rozpakowana) kody_ma();
        postep(12);
        info(2);
        // Tables sent by mark only.
        for (const char* t : {"HISTORIA", "KARTY_NR", "PREZENTY", "PARAGONY", "RAP_FISK", "ZAMIANY"}) oznaczone(t, t);
        postep(13);
        info(3);
        // Tables sent whole date by whole date.
        for (const char* t : {"PRZECENY", "P_CZESC", "KASA"}) cale_daty(t);
        oznaczone("OB" + n, "OB");
        // Must come before godziny, z_dat and zwroty, which read the dates it gathers.
        dokumenty();
        godziny();
        for (const char* t : {"KASY", "DOBY", "DOBY_VAT"}) z_dat(t, daty_veduv);
        zwroty();
        info(4);
        cala("GRUPY", "GRUPY");
        cala("XX" + n, "XX" + n);
        cala("I_K", "I_K");
        cala("DOSTAWCA", "KODY_DOS");
        cala("CFGKART", "CFGKART");
        if (o.odbiorcy) cala("ODBIORCA", "KODY_ODB");
        if (o.faktury) oznaczone("FAKTURY", "FAKTURY");
        if (o.braki) oznaczone("BRAKI_T", "BRAKI_T");
        porty();
        daty_programow();
        if (sys::file_exists(sklep / "INFO_KOP" / "INFO_KOP.QL"))
            sys::copy_replace(sklep / "INFO_KOP" / "INFO_KOP.QL", cel / "INFO_KOP.QL");
        if (sys::file_exists(sklep / "VESTRAN.ERR")) sys::copy_replace(sklep / "VESTRAN.ERR", cel / "VESTRAN.ERR");
        if (o.rozpakowana) {
            dzienniki();
            info(5);
            return WynikPaczki::Zbudowana;
        }
        // Packing: every member into the archive, a kept copy, the size and
        // the notes; the members go; GOTOWE.QL last.
        std::vector<std::string> maski;
        std::uint64_t rozmiar = 0;
        std::vector<fs::path> czlonkowie;
        // The control files are skipped, so a rebuild does not pack the previous archive, its copy
        // or its notes.
        for (const auto& e : sys::list_files(cel, "*")) {
            const std::string& nm = e.name;
            if (nm == "ZIREZU.QL" || nm == "KOPIA.QL" || nm == "ZIREZU.ROZ" || nm == "ZIREZU.TXT" || nm == "GOTOWE.QL" ||
                nm == "POSTEP.QL" || nm == "START.QL" || nm == "BLOKADA.TXT")
                continue;
            czlonkowie.push_back(cel / nm);
            // The size note is the members' total size before packing.
            rozmiar += e.info.size;
        }
        std::vector<sys::zip::PackItem> pliki;
        for (const fs::path& p : czlonkowie) pliki.push_back({p.filename().string(), p});
        // A packing failure throws with the members still in place.
        if (core::spakuj_pliki(pliki, (cel / "ZIREZU.QL").string(), {}, core::haslo_archiwum()) != 0)
            throw std::runtime_error("the package could not be packed");
        sys::copy_replace(cel / "ZIREZU.QL", cel / "KOPIA.QL");
        std::string roz = std::to_string(rozmiar);
        // Right-aligned to ten characters: a total of 12345 becomes five spaces and "12345";
        // longer totals are written unpadded.
        sys::write_whole(cel / "ZIREZU.ROZ", std::string(roz.size() < 10 ? 10 - roz.size() : 0, ' ') + roz);
        sys::write_whole(cel / "ZIREZU.TXT", "SA DANE");
        // Members go only after the archive and its kept copy exist.
        for (const fs::path& p : czlonkowie) fs::remove(p);
        postep(14);
        info(5);
        // Written last, so GOTOWE.QL is present only once every other file is complete.
        sys::write_whole(cel / "GOTOWE.QL", "111");
        return WynikPaczki::Zbudowana;
    }
};

}  // namespace paczka_sklepu

void utworz_tabele_sklepu(const fs::path& sklep, int numer, const std::vector<std::string>& tabele) {
    fs::create_directories(sklep);
    store::Chain siec;
    // A one-shop chain lets the schema resolve the shop-dependent fields for this shop number.
    siec.shops = {{numer, true, false}};
    for (const std::string& nazwa : tabele) {
        const std::string plik = store::expand(nazwa, numer);
        // An existing table is left as it is.
        if (sys::file_exists(sklep / (plik + ".DBF"))) continue;
        std::vector<xbase::FieldSpec> pola;
        bool ster = false;
        if (const store::TableSpec* spec = store::find_table(store::Home::Shop, nazwa)) {
            for (const store::Field& f : store::structure(*spec, store::Stage::Indexing, siec, siec.shops[0])) {
                pola.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
                ster = ster || f.name == "STER_1";
            }
        } else if (nazwa == "CFGKART") {
            pola.push_back({"WZOR", 'C', 13, 0});
            for (int i = 1; i <= 10; ++i) pola.push_back({"RABAT" + std::to_string(i), 'N', 2, 0});
        } else if (nazwa == "I_K") {
            pola = {{"DATA", 'C', 8, 0}, {"CZAS", 'C', 8, 0}, {"STACJA", 'C', 15, 0}};
        } else {
            throw std::invalid_argument("no such shop table: " + nazwa);
        }
        // STER_1 is appended only when the structure lacks it.
        if (!ster) pola.push_back({"STER_1", 'C', 1, 0});
        xbase::Table::create(sklep / (plik + ".DBF"), pola).table->close();
    }
}

WynikPaczki zbuduj_paczke(const fs::path& sklep, int numer, const OpcjePaczki& opcje, bool powtorka) {
    const fs::path cel = opcje.katalog.empty() ? sklep / "TORVA" : opcje.katalog;
    fs::create_directories(cel);
    std::error_code ec;
    // A repeat with a kept copy: ZIREZU.QL and ZIREZU.TXT are replaced by the renamed KOPIA.QL;
    // KOPIA.QL is then gone, so a second repeat builds a new package.
    if (powtorka && sys::file_exists(cel / "KOPIA.QL")) {
        fs::remove(cel / "ZIREZU.QL", ec);
        fs::remove(cel / "ZIREZU.TXT", ec);
        fs::rename(cel / "KOPIA.QL", cel / "ZIREZU.QL");
        return WynikPaczki::Powtorzona;
    }
    // BLOKADA.TXT is moved aside, copied back, packed alone as ZIREZU.QL and both files are
    // removed, so the block is consumed by this one package.
    if (sys::file_exists(cel / "BLOKADA.TXT")) {
        const fs::path tymczasowy = cel / "BLOKADA.TMP";
        fs::rename(cel / "BLOKADA.TXT", tymczasowy);
        const fs::path blokada = cel / "BLOKADA.TXT";
        fs::copy_file(tymczasowy, blokada);
        int w = core::spakuj_pliki({{"BLOKADA.TXT", blokada}}, (cel / "ZIREZU.QL").string(), {}, core::haslo_archiwum());
        fs::remove(tymczasowy, ec);
        fs::remove(blokada, ec);
        if (w != 0) throw std::runtime_error("the blocking package could not be packed");
        sys::write_whole(cel / "GOTOWE.QL", "111");
        return WynikPaczki::Blokada;
    }
    // The three sets start empty.
    paczka_sklepu::Budowa b{sklep, cel, numer, opcje, {}, {}, {}};
    return b.buduj();
}

void przyjmij_programy(const fs::path& sklep) {
    const fs::path na = sklep / "NA_SKLEP";
    if (!fs::is_directory(na)) return;
    auto czytaj = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    };
    // The log is appended to across runs.
    std::ofstream log(sklep / "PROGRAMY.LOG", std::ios::binary | std::ios::app);
    for (const auto& e : sys::list_files(na, "*.INF")) {
        // The base name is the note's name without its last four characters.
        const std::string nazwa = e.name.substr(0, e.name.size() - 4);
        std::vector<std::string> linie;
        {
            std::istringstream in(czytaj(na / e.name));
            for (std::string l; std::getline(in, l);) {
                if (!l.empty() && l.back() == '\r') l.pop_back();
                linie.push_back(l);
            }
        }
        std::string rozmiar, skrot;
        // The first line is the target directory; ROZMIAR and SHA256 come from any later line, a
        // later duplicate winning.
        for (std::size_t i = 1; i < linie.size(); ++i) {
            if (linie[i].rfind("ROZMIAR ", 0) == 0) rozmiar = linie[i].substr(8);
            if (linie[i].rfind("SHA256 ", 0) == 0) skrot = linie[i].substr(7);
        }
        // Every file sharing the base name except the note itself and earlier .ZLE refusals.
        for (const auto& p : sys::list_files(na, nazwa + ".*")) {
            if (sys::same_name(p.name, e.name) || p.name.size() < 4 ||
                sys::same_name(p.name.substr(p.name.size() - 4), ".ZLE"))
                continue;
            const std::string tresc = czytaj(na / p.name);
            std::string powod;
            // Checked in order: a note lacking either value, then the size compared as decimal
            // text (so "0123" does not match 123 bytes), then the digest.
            if (rozmiar.empty() || skrot.empty()) powod = "nota bez rozmiaru i sumy";
            else if (rozmiar != std::to_string(tresc.size())) powod = "rozmiar " + std::to_string(tresc.size()) + " zamiast " + rozmiar;
            else if (sys::crypto::sha256_hex(tresc) != skrot) powod = "suma SHA-256 niezgodna";
            if (!powod.empty()) {
                // The refused file is renamed to .ZLE, so later runs skip it.
                sys::rename_replace(na / p.name, na / (p.name + ".ZLE"));
                log << "ODRZUCONY " << p.name << ": " << powod << "\n";
                continue;
            }
            // The target below the shop's directory ("\\FONTY" as FONTY there).
            std::string katalog = linie.empty() ? std::string() : linie.front();
            while (!katalog.empty() && (katalog.front() == '\\' || katalog.front() == '/')) katalog.erase(0, 1);
            // A directory containing ".." anywhere falls back to the shop's directory.
            if (katalog.find("..") != std::string::npos) katalog.clear();
            fs::path cel = katalog.empty() ? sklep : sklep / sys::normalize_path(katalog);
            sys::make_directories(cel);
            sys::rename_replace(na / p.name, cel / p.name);
            log << "PRZYJETY " << p.name << "\n";
        }
        std::error_code ec;
        // The note is removed whatever became of its files, even when none were found.
        fs::remove(na / e.name, ec);
    }
}

}  // namespace torva::sim
