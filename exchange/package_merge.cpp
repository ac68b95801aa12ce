#include "exchange/package_merge.h"

#include "catalogue/contractors.h"
#include "console/chooser.h"
#include "console/console.h"
#include "core/decimal.h"
#include "core/field_copy.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "exchange/report_transfer.h"
#include "sales/card_system.h"
#include "sales/readout_import.h"
#include "sales/readout_marker.h"
#include "sales/register_days.h"
#include "store/creator.h"
#include "store/backups.h"
#include "store/creators.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/process.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace torva::exchange {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace scalanie_paczki {

// The mark of a package whose merge ended: written inside the merge's unit,
// erased after the package's members.
constexpr const char* kScalona = "SCALONA.QL";

// The hook that receives each step's name and its seconds; it is empty until ustaw_pomiar_krokow
// sets it, and koniec_kroku then reports nothing. The function-local static is made on first use.
std::function<void(const std::string&, double)>& pomiar() {
    static std::function<void(const std::string&, double)> f;
    return f;
}

using TabelaPtr = std::unique_ptr<xbase::Table>;

// A stop of the merge: a table that does not open or lock, a damaged member.
struct Przerwij {
    // The text scal logs after "scalanie przerwane:"; for a missing table it is "brak" and the
    // file name, for a lock not won it is the name and " zajęty".
    std::string powod;
};

// Codes such as SKROT are compared in this form, so " abc " and "ABC" count as the same code.
std::string upper_trim(std::string_view s) { return core::mz_upper(core::ALLTRIM(s)); }

bool zawiera(std::string_view tekst, std::string_view co) { return tekst.find(co) != std::string_view::npos; }

// Drops every space and upper-cases with std::toupper, so a tag expression "DATA+KASA" and the
// wanted "DATA + KASA" normalise to the same text and can be compared.
std::string normuj(std::string_view wyr) {
    std::string w;
    for (char c : wyr)
        if (c != ' ') w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

// One part of a key: a field's bytes, or JUSTRIGHT of it.
struct Czesc {
    // The field name, looked up separately in the shop table and in the member, so the two may
    // hold it at different positions.
    std::string pole;
    // Set for a key part that the shop's tag builds as JUSTRIGHT of the field, such as the goods
    // code of MA.
    bool do_prawej = false;
};

// Builds one key part from field f of t, shaped to the shop field's width szer and type. A field
// missing from t (f < 0) gives szer spaces, so the later parts keep their positions in the key.
std::string fragment(const xbase::Table& t, int f, int szer, bool do_prawej, char typ_celu) {
    if (f < 0) return std::string(static_cast<std::size_t>(szer), ' ');
    std::string v(t.raw(f));
    if (do_prawej) return core::JUSTRIGHT(core::ALLTRIM(v), szer);
    // A value of exactly the shop's width is used byte for byte, as the shop's own records are.
    if (static_cast<int>(v.size()) == szer) return v;
    if (typ_celu == 'N') {
        v = core::ALLTRIM(v);
        // A number of another width keeps its digits right-aligned: "  7" put into a width of 5
        // becomes "    7", the way the shop's numeric field holds it.
        return std::string(static_cast<std::size_t>(std::max<int>(0, szer - static_cast<int>(v.size()))), ' ') + v;
    }
    // Text is cut or padded with spaces to the shop's width, so "AB" put into 4 becomes "AB  ".
    v.resize(static_cast<std::size_t>(szer), ' ');
    return v;
}

// Finds a shop record by a key of its fields: through the shop's tag of that
// key when it has one, else through a map of the table's keys made once.
class Dopasowanie {
public:
    // Widths and types are taken from the shop table, so a member's key is built in the shop's
    // layout and can be compared with the shop's keys byte for byte.
    Dopasowanie(xbase::Table& sklep, std::vector<Czesc> czesci, std::string_view wyrazenie = {})
        : s_(sklep), czesci_(std::move(czesci)) {
        for (const Czesc& c : czesci_) {
            int f = s_.field_index(c.pole);
            pola_.push_back(f);
            // A part the shop has no field for gets width 0 and type C; in both keys it then adds
            // nothing.
            szer_.push_back(f < 0 ? 0 : static_cast<int>(s_.fields()[f].length));
            typ_.push_back(f < 0 ? 'C' : s_.fields()[f].type);
        }
        // A tag is used only when its normalised expression equals the wanted one, it has no FOR
        // condition and it is not temporary; tag_ holds its 1-based position in orders().
        if (!wyrazenie.empty()) {
            const std::string w = normuj(wyrazenie);
            const auto orders = s_.orders();
            for (std::size_t i = 0; i < orders.size(); ++i)
                if (normuj(orders[i].key) == w && orders[i].condition.empty() && !orders[i].temporary) {
                    tag_ = static_cast<int>(i) + 1;
                    break;
                }
        }
        // Without a usable tag, every undeleted shop record is read once into mapa_. With
        // duplicate keys emplace keeps the lowest record number, so the later duplicates are never
        // found.
        if (tag_ == 0) {
            const std::uint32_t ile = s_.record_count();
            for (std::uint32_t r = 1; r <= ile; ++r) {
                s_.go(r);
                if (s_.deleted()) continue;
                // klucz_sklepu builds the key from the record just positioned by go(r).
                mapa_.emplace(klucz_sklepu(), r);
            }
        }
    }
    // The key of the current member record: the member's own field positions, read through the
    // shop's widths and types.
    std::string klucz(const xbase::Table& t) const {
        std::string k;
        for (std::size_t i = 0; i < czesci_.size(); ++i)
            k += fragment(t, t.field_index(czesci_[i].pole), szer_[i], czesci_[i].do_prawej, typ_[i]);
        return k;
    }
    // The key of the shop's current record, from the field positions saved when the object was
    // made.
    std::string klucz_sklepu() const {
        std::string k;
        for (std::size_t i = 0; i < czesci_.size(); ++i)
            k += fragment(s_, pola_[i], szer_[i], czesci_[i].do_prawej, typ_[i]);
        return k;
    }
    // The shop record of the key (0: none).
    std::uint32_t znajdz(const std::string& k) {
        // With a tag, the shop table's order is switched only when it differs, and the result is
        // the record the seek lands on, or 0 when the seek fails.
        if (tag_ > 0) {
            if (s_.order() != tag_) s_.set_order(tag_);
            return s_.seek(k, false, true) ? s_.recno() : 0;
        }
        // Without a tag, the key must match mapa_ exactly, byte for byte, including padding.
        auto it = mapa_.find(k);
        return it == mapa_.end() ? 0 : it->second;
    }
    // Records a record just appended, so that a second member record with the same key finds it
    // rather than appending another; with a tag nothing is kept here.
    void dodany(const std::string& k, std::uint32_t r) {
        if (tag_ == 0) mapa_.emplace(k, r);
    }

private:
    xbase::Table& s_;
    std::vector<Czesc> czesci_;
    std::vector<int> pola_, szer_;
    std::vector<char> typ_;
    // 0 means no tag was found and lookups go through mapa_.
    int tag_ = 0;
    // Key to shop record number; filled only when tag_ is 0, by the constructor and by dodany.
    std::unordered_map<std::string, std::uint32_t> mapa_;
};

// Reads the field as a count of hundredths, the form ustaw_grosze writes back; a table without the
// field reads 0, so older layouts sum as if the amount were zero.
std::int64_t grosze(const xbase::Table& t, const char* pole) {
    int f = t.field_index(pole);
    if (f < 0) return 0;
    return core::Decimal::from_field(t, f).in(2);
}
// The field as a whole number, read the same way; 0 when the table has no such field.
std::int64_t calkowite(const xbase::Table& t, const char* pole) {
    int f = t.field_index(pole);
    if (f < 0) return 0;
    return core::Decimal::from_field(t, f).in(0);
}
// A table without the field is passed over in silence, so a shop with an older layout takes the
// merge without error.
void ustaw_grosze(xbase::Table& t, const char* pole, std::int64_t g) {
    int f = t.field_index(pole);
    if (f >= 0) core::Decimal::grosze(g).to_field(t, f);
}
void ustaw_calkowite(xbase::Table& t, const char* pole, std::int64_t n) {
    int f = t.field_index(pole);
    if (f >= 0) core::Decimal::whole(n).to_field(t, f);
}
// Empty text for a missing field, which the callers compare like any other value.
std::string tekst(const xbase::Table& t, const char* pole) {
    int f = t.field_index(pole);
    return f < 0 ? std::string() : t.text(f);
}
// As with the other setters, a missing field is skipped rather than reported.
void ustaw_tekst(xbase::Table& t, const char* pole, std::string_view v) {
    int f = t.field_index(pole);
    if (f >= 0) t.set_text(f, v);
}

// One merge of one package. Tables taken through trzymaj stay locked until zamknij or the
// destructor, and members opened through czlonek stay open until zamknij_czlonka, so a step can
// reach a table another step already holds without opening it again.
class Scalanie {
public:
    // The shop number and directory come from the run state when the object is made; torva_ is the
    // package directory inside the shop directory.
    Scalanie(bool bez_ekranu, bool korvel) : bez_ekranu_(bez_ekranu), korvel_(korvel) {
        const core::RunState& r = core::rs();
        n_ = r.NR_SKLEPU;
        sc_ = sys::resolve_path(r.SCIEZKA);
        torva_ = sc_ / "TORVA";
    }
    // Left before its end: the unit is undone first, its tables dropping
    // what they held, then they close (a failure logged, never thrown).
    ~Scalanie() {
        j_.reset();
        czlonkowie_.clear();
        trzymane_.clear();
    }

    bool pierwsze_kroki();
    bool calosc();
    // The unit of work begun before the first steps, so that they belong to
    // it as well; and the first steps' unit ended when they run alone.
    void zacznij_wczesniej() { zacznij_jednostke(); }
    // Ends the unit of the first steps when they run alone: held tables are committed before the
    // unit ends, then everything is closed. Without a unit it returns and leaves the tables to the
    // destructor.
    void zakoncz_pierwsze() {
        // No unit is begun when zacznij_wczesniej was not called, as on the korvel path.
        if (!j_) return;
        for (auto& [k, t] : trzymane_) t->commit();
        j_->zakoncz();
        zamknij();
        j_.reset();
    }
    const std::string& powod() const { return powod_; }

private:
    // --- tables ---
    fs::path plik_sklepu(const std::string& nazwa) const { return sc_ / (nazwa + ".DBF"); }
    // Members lie in TORVA under the shop's own table names, for example TORVA\KODY.DBF beside the
    // shop's KODY.DBF.
    fs::path plik_czlonka(const std::string& nazwa) const { return torva_ / (nazwa + ".DBF"); }
    bool jest_czlonek(const std::string& nazwa) const { return sys::file_exists(plik_czlonka(nazwa)); }

    // The table held under its file lock for the rest of the merge (5 s to
    // get it), covered by the unit; nullptr when it is missing and `musi` is off.
    xbase::Table* trzymaj(const fs::path& plik, bool musi = true);
    xbase::Table* sklep(const std::string& nazwa, bool musi = true) { return trzymaj(plik_sklepu(nazwa), musi); }
    // A member opened alone (nullptr when missing).
    xbase::Table* czlonek(const std::string& nazwa);
    void zamknij_czlonka(const std::string& nazwa);
    // Members are closed before the held tables and both maps are emptied, so the destructor finds
    // nothing more to close.
    void zamknij() {
        for (auto& [n, t] : czlonkowie_)
            if (t) t->close();
        czlonkowie_.clear();
        for (auto& [n, t] : trzymane_)
            if (t) t->close();
        trzymane_.clear();
    }
    void zacznij_jednostke();
    // Covers a file that is about to be created, replaced or removed, so that undoing the unit
    // brings it back; before the unit begins this does nothing.
    void obejmij_plik(const fs::path& p) {
        if (j_) j_->obejmij_plik(p);
    }

    // --- matching ---
    using PoZapisie = std::function<void(xbase::Table& sklep, xbase::Table& czl, bool nowy)>;
    using PrzedZapisem = std::function<void(xbase::Table& sklep, xbase::Table& czl)>;
    void lustro(xbase::Table& s, xbase::Table& c, const std::vector<std::string>& bez = {},
                const std::function<void(xbase::Table&)>& przed = {});
    void kluczem(xbase::Table& s, xbase::Table& c, const std::vector<Czesc>& czesci, std::string_view wyrazenie,
                 const PrzedZapisem& przed = {}, const PoZapisie& po = {});
    void zapisz(xbase::Table& s, xbase::Table& c, core::MapaPol& mapa, const std::vector<std::string>& bez = {});
    // Closes the timing of the step before and names the next one, for the progress bar and for
    // the benchmark's timings, with a fault point at each step.
    void wskaznik(const std::string& nazwa) {
        koniec_kroku();
        nazwa_bazy_ = nazwa;
        sys::fault_point("scalanie:krok", sc_);
        NAZWA_BAZY() = nazwa;
        WSKAZNIK(true, bez_ekranu_);
    }
    // Redraws on every 256th record and on the last: of 1000 records, at 256, 512, 768 and 1000,
    // so long tables do not spend their time drawing.
    void postep(std::uint32_t rekord, std::uint32_t ile) {
        if ((rekord & 255) == 0 || rekord == ile) WSKAZNIK(false, bez_ekranu_, rekord, ile);
    }

    // --- steps ---
    void krok1_odbiorcy();
    void krok2_faktury();
    void krok3_dostawcy();
    std::string wybierz_wspolnego(const xbase::Table& dostawca_sklepu);
    void krok4_5_przygotowanie();
    void krok7_historia();
    void krok8_kopie();
    void krok9_grupy();
    bool kopia_czlonka(const std::string& nazwa, xbase::Table& c,
                       std::initializer_list<std::pair<const char*, const char*>> tagi);
    void krok10_zwroty();
    void krok12_zamiany();
    void krok14_usuniete();
    void krok15_16_kartoteki();
    void krok17_22_dni();
    void krok23_25_dokumenty();
    void dzien_z_odczytu(xbase::Table& c, xbase::Table& dow, xbase::Table& ob);
    void krok26_paragony();
    void krok27_30_daty();
    void krok31_32_karty();
    void krok33_36_pliki();
    std::string ostatni_dzien_sprzedazy();
    void stan_kart_w_naglowku(const fs::path& naglowek);
    // The report rows are written through the tables this merge already holds, so they belong to
    // its unit; RAP_KAS and RAP_FIN must exist or the merge stops, while the shop tables may be
    // missing.
    bool raport_w_jednostce(const std::vector<std::string>& daty) {
        TabeleRaportu t;
        // trzymaj returns the table already held from calosc; the map is keyed by normalised path,
        // so a second call opens nothing.
        t.rap_kas = trzymaj(sys::resolve_path("RAP_KAS.DBF"));
        t.rap_fin = trzymaj(sys::resolve_path("RAP_FIN.DBF"));
        t.doby_vat = sklep("DOBY_VAT", false);
        t.doby = sklep("DOBY", false);
        t.dowody = sklep("DOWODY", false);
        t.kasa = sklep("KASA", false);
        wiersze_raportu(t, daty, skrot_);
        return true;
    }

    // The step measured ends (the benchmark's view).
    void koniec_kroku() {
        const auto teraz = std::chrono::steady_clock::now();
        if (pomiar()) pomiar()(nazwa_bazy_.empty() ? std::string("START") : nazwa_bazy_,
                               std::chrono::duration<double>(teraz - poczatek_kroku_).count());
        poczatek_kroku_ = teraz;
    }

    // bez_ekranu_ keeps the merge off the screen; korvel_ leaves SEKUNDA out of the card keys.
    bool bez_ekranu_, korvel_;
    std::chrono::steady_clock::time_point poczatek_kroku_ = std::chrono::steady_clock::now();
    int n_ = 0;
    fs::path sc_, torva_;
    // skrot_ is the header's SKROT passed to the report rows; katalog_kart_ is this station's
    // card-system directory; nazwa_bazy_ stays empty until the first step, and koniec_kroku
    // reports that as START.
    std::string skrot_, katalog_kart_, nazwa_bazy_, powod_;
    // Null before the unit begins and again after it ends or is undone.
    std::unique_ptr<core::Jednostka> j_;
    // trzymane_ is keyed by the table's normalised path, czlonkowie_ by the bare member name.
    std::map<std::string, TabelaPtr> trzymane_, czlonkowie_;
    // The dates whose report rows are rebuilt: those of the DOBY_VAT and KASA members.
    std::set<std::string> daty_raportu_;
    // Days read from the registers and sent in the package: the registers
    // the package covers (none: every one) and those counted from the readout.
    std::map<std::string, std::pair<std::set<int>, std::set<int>>> dni_z_obu_;
    // The day up to which the cards held the register sales before this
    // package (the header's DATA_STAN, sales/register_days.h).
    std::string data_kart_przed_;
    // The package's last day of sales, whether its cards are taken, and what
    // the history here holds sold after them, by card code.
    std::string dzien_paczki_;
    bool karty_wziete_ = true;
    bool starsza_ = false;  // its last day before the last day of sales here
    std::map<std::string, core::Decimal> sprzedane_po_kartach_;
    // The registers each date of the package covers, by its receipt lines
    // and its registers' day records.
    std::map<std::string, std::set<int>> kasy_paczki_;
    // kasy_paczki_ is built on the first call to pokrycie and reused for every later date.
    bool kasy_paczki_znane_ = false;
    sales::DzienPaczki pokrycie(const std::string& data);
    void karty_paczki();
    // The package's days that cover some registers only: their hours are
    // worked out again from the whole day here once its receipts are in.
    std::set<std::string> dni_czesciowe_;
    void godziny_dni_czesciowych();
};

xbase::Table* Scalanie::trzymaj(const fs::path& plik, bool musi) {
    // lexically_normal keys the map, so the same file named in two spellings, with and without
    // "./", is held once.
    const std::string klucz = plik.lexically_normal().string();
    if (auto it = trzymane_.find(klucz); it != trzymane_.end()) return it->second.get();
    const fs::path p = sys::resolve_path(plik);
    if (!sys::file_exists(p)) {
        if (musi) throw Przerwij{"brak " + plik.filename().string()};
        return nullptr;
    }
    // Opening shared and locking the whole file are tried every 100 ms for 5 seconds, about 50
    // tries, before the merge stops.
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TabelaPtr t;
    for (;;) {
        xbase::TableOptions o;
        o.shared = true;
        auto r = xbase::Table::open(p, o);
        if (r.table) {
            t = std::move(r.table);
            // A table that opens but does not lock is closed again before the next try, so no
            // failed attempt stays open.
            if (t->lock_file() == xbase::LockStatus::Ok) break;
            t->close();
            t.reset();
        }
        // The stop names the file, such as "KODY.DBF zajęty", which scal then logs.
        if (std::chrono::steady_clock::now() >= koniec) throw Przerwij{plik.filename().string() + std::string(" zajęty"_mz)};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A table taken after the unit began is covered at once; those taken earlier are covered by
    // zacznij_jednostke.
    if (j_) j_->obejmij(*t);
    xbase::Table* w = t.get();
    trzymane_[klucz] = std::move(t);
    return w;
}

// Members are opened alone, without their index, with writes allowed without an index, and with
// deleted records hidden, so every member loop sees only live records. A name asked for again
// returns the open table.
xbase::Table* Scalanie::czlonek(const std::string& nazwa) {
    if (auto it = czlonkowie_.find(nazwa); it != czlonkowie_.end()) return it->second.get();
    const fs::path p = sys::resolve_path(plik_czlonka(nazwa));
    if (!sys::file_exists(p)) return nullptr;
    xbase::TableOptions o;
    o.shared = false;
    o.open_index = false;
    o.write_without_index = true;
    auto r = xbase::Table::open(p, o);
    if (!r.table) throw Przerwij{nazwa + std::string(".DBF zajęty"_mz)};
    // With deleted records hidden, go_top and skip pass over them, while reading by record number
    // still reaches them, which is why the loops by number check deleted().
    r.table->set_hide_deleted(true);
    xbase::Table* w = r.table.get();
    czlonkowie_[nazwa] = std::move(r.table);
    return w;
}

void Scalanie::zamknij_czlonka(const std::string& nazwa) {
    if (auto it = czlonkowie_.find(nazwa); it != czlonkowie_.end()) {
        it->second->close();
        czlonkowie_.erase(it);
    }
}

void Scalanie::zacznij_jednostke() {
    // The unit is made once, named SCALANIE with the shop number; a second call only covers the
    // held tables again.
    if (!j_) j_ = core::Jednostka::zacznij(sc_, "SCALANIE", std::to_string(n_));
    // Covers every table held so far, so the first steps' tables and those of calosc are all
    // undone together.
    for (auto& [n, t] : trzymane_) j_->obejmij(*t);
}

void Scalanie::zapisz(xbase::Table& s, xbase::Table& c, core::MapaPol& mapa, const std::vector<std::string>& bez) {
    // The field map is built on the first record from the two structures, less the fields in bez,
    // and reused for every later record; each pair of tables needs a fresh MapaPol.
    if (mapa.empty()) mapa = core::mapa_pol(s, c, bez);
    core::kopiuj_pola(s, c, mapa);
}

void Scalanie::lustro(xbase::Table& s, xbase::Table& c, const std::vector<std::string>& bez,
                      const std::function<void(xbase::Table&)>& przed) {
    // Positional copy: the k-th member record overwrites the k-th shop record and the rest are
    // appended. With 3 member records and 5 shop records, records 1 to 3 are overwritten and 4 and
    // 5 stay; with 5 and 3, two are appended.
    core::MapaPol mapa;
    std::uint32_t k = 0;
    for (c.go_top(); !c.eof(); c.skip()) {
        ++k;
        // Shop records are reached by number, so the pairing follows record order and no key.
        if (k <= s.record_count()) s.go(k);
        else s.append_blank();
        if (przed) przed(s);
        zapisz(s, c, mapa, bez);
    }
    // One commit after the whole member is written.
    s.commit();
}

void Scalanie::kluczem(xbase::Table& s, xbase::Table& c, const std::vector<Czesc>& czesci, std::string_view wyrazenie,
                       const PrzedZapisem& przed, const PoZapisie& po) {
    // The match of member records to shop records by key; with no usable tag, the Dopasowanie
    // reads the whole shop table into its map here.
    Dopasowanie d(s, czesci, wyrazenie);
    core::MapaPol mapa;
    for (c.go_top(); !c.eof(); c.skip()) {
        const std::string k = d.klucz(c);
        const std::uint32_t r = d.znajdz(k);
        // A matched record is shown to przed before the copy, so the step can save values the copy
        // overwrites.
        if (r > 0) {
            s.go(r);
            if (przed) przed(s, c);
        } else {
            // The record appended is registered under its key at once, so a later member record
            // with the same key overwrites it.
            s.append_blank();
            d.dodany(k, s.recno());
        }
        zapisz(s, c, mapa);
        // po runs after the copy; its last argument tells whether the record was appended.
        if (po) po(s, c, r == 0);
        postep(c.recno(), c.record_count());
        // A fault point after every record, covering a stop between two records inside the unit.
        sys::fault_point("scalanie:rekord", s.path());
    }
    s.commit();
}

// --- 1 to 3 -------------------------------------------------------------------

void Scalanie::krok1_odbiorcy() {
    // Step 1: the shop's buyers are mirrored by position from KODY_ODB; without the member the
    // step is skipped.
    xbase::Table* c = czlonek("KODY_ODB");
    if (!c) return;
    // sklep throws when the shop has no ODBIORCA, stopping the merge.
    lustro(*sklep("ODBIORCA"), *c);
    // The member is closed first, since its exclusive open holds the file, then covered and
    // removed inside the unit, so undoing the merge brings it back.
    zamknij_czlonka("KODY_ODB");
    obejmij_plik(plik_czlonka("KODY_ODB"));
    sys::remove_file(plik_czlonka("KODY_ODB"));
}

void Scalanie::krok2_faktury() {
    xbase::Table* c = czlonek("FAKTURY");
    if (!c) return;
    xbase::Table& s = *sklep("FAKTURY");
    // KASA joins the key only when the member has it; the shop's key is built with the same flag,
    // so both keys have the same shape.
    const bool z_kasa = c->field_index("KASA") >= 0;
    // DTOS(DATA) + kind (code 160 for "U") + the number as USTAW_ sets it + KASA.
    auto klucz = [&](const xbase::Table& t) {
        std::string k;
        int fd = t.field_index("DATA");
        // A date field holds its DTOS text as it is.
        if (fd >= 0) k += t.text(fd);
        const std::string rodzaj = tekst(t, "CZY_V");
        k += rodzaj == "U" ? std::string(1, static_cast<char>(160)) : rodzaj;
        k += core::USTAW_(tekst(t, "NUMER"), rodzaj);
        if (z_kasa) k += tekst(t, "KASA");
        return k;
    };
    // The shop's invoices by key, read once; with duplicate keys the lowest record number is kept.
    std::unordered_map<std::string, std::uint32_t> mapa;
    for (std::uint32_t r = 1; r <= s.record_count(); ++r) {
        s.go(r);
        if (!s.deleted()) mapa.emplace(klucz(s), r);
    }
    core::MapaPol pola;
    for (c->go_top(); !c->eof(); c->skip()) {
        const std::string k = klucz(*c);
        auto it = mapa.find(k);
        // A member invoice with a known key overwrites that shop invoice; others are appended and
        // entered in the map, so a repeat in the member overwrites the one just appended.
        if (it != mapa.end()) s.go(it->second);
        else {
            s.append_blank();
            mapa.emplace(k, s.recno());
        }
        zapisz(s, *c, pola);
    }
    s.commit();
    zamknij_czlonka("FAKTURY");
    obejmij_plik(plik_czlonka("FAKTURY"));
    sys::remove_file(plik_czlonka("FAKTURY"));
}

// The operator picks (or makes) the common supplier of a shop supplier that
// no rule maps: the shop's record, copied into the station's table of the
// package directory, is shown beside the register's window. The chosen
// supplier's code, or an empty text.
std::string Scalanie::wybierz_wspolnego(const xbase::Table& dostawca_sklepu) {
    // The supplier register is opened with its index as alias DOSTAWCA and the station's copy as
    // KODY_D_D, both in new work areas; the screen is saved and restored around the window, and
    // both areas are closed before the copy is removed.
    auto& wa = core::obszary();
    const fs::path tymczasowa = torva_ / (core::ALLTRIM(core::rs().STACJA) + ".DBF");
    {
        // The copy has the shop table's structure and exactly one record, filled from the current
        // shop supplier.
        auto t = xbase::Table::create(tymczasowa, dostawca_sklepu.structure()).table;
        t->append_blank();
        core::MapaPol mapa;
        zapisz(*t, const_cast<xbase::Table&>(dostawca_sklepu), mapa);
        t->close();
    }
    std::string wynik;
    wa.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "DOSTAWCA";
    op.indeks = true;
    // When the register does not open, the empty result leaves the supplier unmapped.
    if (!core::OTWORZ_DBF("DOSTAWCA", true, 5, op)) return wynik;
    wa.select(0);
    core::OpcjeOtwarcia ok;
    ok.alias = "KODY_D_D";
    // When the copy does not open, the register opened above is closed before returning.
    if (!core::OTWORZ_DBF(tymczasowa.string(), false, 5, ok)) {
        wa.close(wa.area_of("DOSTAWCA"));
        return wynik;
    }
    wa.table("KODY_D_D")->go_top();
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    catalogue::WYSWIETL2_DANE();
    auto& okno = catalogue::okno_kontrahentow();
    okno = {};
    okno.tryb = 2;
    xbase::Table* rej = wa.table("DOSTAWCA");
    rej->set_order("NAZWADOS");
    rej->go_top();
    catalogue::laduj_okno_kontrahentow();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(7, 20, 15, 58, ro);
    core::PODPO(std::string("ENTER:Wybór dostawcy:F2:Nowy dostawca:F7:Szukaj po nazwie:F8:Korekta"_mz));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = [](int tryb, int element, int wiersz) { return catalogue::ODB(tryb, element, wiersz); };
    // A choice counts only when the chooser returns a positive value and the window holds a chosen
    // record number.
    if (console::list_chooser({8, 21, 14, 57}, okno.wiersze, lo) > 0 && okno.wybrany > 0) {
        rej->go(okno.wybrany);
        // The chosen supplier's SKROT, trimmed, becomes the common code.
        wynik = core::ALLTRIM(tekst(*rej, "SKROT"));
    }
    core::REST_EK(ek);
    wa.close(wa.area_of("KODY_D_D"));
    wa.close(wa.area_of("DOSTAWCA"));
    std::error_code ec;
    // The error code is passed so that failing to remove the copy does not throw.
    sys::remove_file(tymczasowa, ec);
    return wynik;
}

void Scalanie::krok3_dostawcy() {
    xbase::Table* c = czlonek("KODY_DOS");
    // Unlike steps 1 and 2, step 3 needs its member: a package without KODY_DOS stops the merge.
    if (!c) throw Przerwij{"brak TORVA/KODY_DOS.DBF"};
    store::Chain siec;
    const store::Shop sklep_opis{n_, true, false};
    siec.shops = {sklep_opis};
    const store::TableSpec& spec = *store::find_table(store::Home::Shop, "DOSTAWCA");
    // A shop without DOSTAWCA gets it made from the table specification for a single shop.
    if (!sys::file_exists(plik_sklepu("DOSTAWCA"))) store::create_table(sc_, spec, siec, sklep_opis);
    // Without its index file the table is opened alone and the tags SKROT, DZIALKA + SKROT, NAZWA
    // and SKROT_2 are made before it is held.
    if (!sys::file_exists(sc_ / "DOSTAWCA.CDX")) {
        auto t = xbase::Table::open(plik_sklepu("DOSTAWCA"), {false, false, true}).table;
        if (!t) throw Przerwij{std::string("DOSTAWCA.DBF zajęty"_mz)};
        t->create_tag("DOSTAWCA", "SKROT");
        t->create_tag("PASECZEK", "DZIALKA + SKROT");
        t->create_tag("NAZWADOS", "NAZWA");
        t->create_tag("SKROT_2", "SKROT_2");
        t->close();
    }
    xbase::Table& d = *sklep("DOSTAWCA");
    // The shop's suppliers are first mirrored by position from the member, then each one is
    // mapped.
    lustro(d, *c);
    // The mapping of the shop's suppliers to the common ones.
    if (!sys::file_exists(plik_sklepu("KODY_DOS")))
        store::create_table(sc_, *store::find_table(store::Home::Shop, "KODY_DOS"), siec, sklep_opis);
    xbase::Table& kd = *sklep("KODY_DOS");
    // The shop codes that already have a mapping; those appended below join it, so a shop code
    // repeated in DOSTAWCA is mapped once.
    std::set<std::string> znane;
    for (kd.go_top(); !kd.eof(); kd.skip())
        if (!kd.deleted()) znane.insert(upper_trim(tekst(kd, "SKROT")));
    std::map<std::string, std::string> wspolne_skrot, wspolne_skrot2, wspolne_nip;
    {
        // The common register at the root, opened for reading; unlike the shop's tables it is not
        // held and not part of the unit.
        auto w = xbase::Table::open(sys::resolve_path("DOSTAWCA.DBF"), {true, true, false}).table;
        if (!w) throw Przerwij{std::string("DOSTAWCA.DBF (wspólny)"_mz)};
        for (w->go_top(); !w->eof(); w->skip()) {
            if (w->deleted()) continue;
            const std::string s = core::ALLTRIM(tekst(*w, "SKROT"));
            // For each form of the key, the first common supplier read is kept.
            wspolne_skrot.emplace(upper_trim(s), s);
            const std::string s2 = upper_trim(tekst(*w, "SKROT_2"));
            if (!s2.empty()) wspolne_skrot2.emplace(s2, s);
            std::string nip;
            // The tax number is compared without dashes and spaces, so "12-34 5" and "12345"
            // match.
            for (char ch : tekst(*w, "NUMER"))
                if (ch != '-' && ch != ' ') nip += ch;
            if (!nip.empty()) wspolne_nip.emplace(nip, s);
        }
        w->close();
    }
    for (d.go_top(); !d.eof(); d.skip()) {
        if (d.deleted()) continue;
        const std::string skrot = core::ALLTRIM(tekst(d, "SKROT"));
        // Empty codes and codes already mapped are passed over.
        if (skrot.empty() || znane.count(upper_trim(skrot))) continue;
        std::string wspolny;
        const std::string u = upper_trim(skrot);
        // Rules in order: the fixed codes VEDUV, ZWROT, KOSZT and SPIS map to the common supplier
        // of the same code; then SKROT_2; then the tax number; then the operator. The first rule
        // that gives a code wins.
        if ((u == "VEDUV" || u == "ZWROT" || u == "KOSZT" || u == "SPIS") && wspolne_skrot.count(u))
            wspolny = wspolne_skrot[u];
        const std::string s2 = upper_trim(tekst(d, "SKROT_2"));
        if (wspolny.empty() && !s2.empty() && wspolne_skrot2.count(s2)) wspolny = wspolne_skrot2[s2];
        std::string nip;
        for (char ch : tekst(d, "NUMER"))
            if (ch != '-' && ch != ' ') nip += ch;
        if (wspolny.empty() && !nip.empty() && wspolne_nip.count(nip)) wspolny = wspolne_nip[nip];
        // The operator is asked only when a screen is available and the merge runs attended.
        if (wspolny.empty() && !bez_ekranu_ && console::has_console()) wspolny = wybierz_wspolnego(d);
        if (wspolny.empty()) {
            // No rule maps it: the operator's choice in the supplier register
            // is asked by the next attended merge; here it waits unmapped.
            do_logu_scalania("sklep " + std::to_string(n_) + ": dostawca sklepu " + skrot + " (" +
                             core::ALLTRIM(tekst(d, "NAZWA")) + std::string(") bez odpowiednika w centrali"_mz));
            continue;
        }
        // A mapping row holds the shop code in SKROT and the common code in SKROT_2.
        kd.append_blank();
        ustaw_tekst(kd, "SKROT", skrot);
        ustaw_tekst(kd, "SKROT_2", wspolny);
        // The upper-cased, trimmed code joins the known ones, the form they are looked up in.
        znane.insert(u);
    }
    kd.commit();
}

// --- 4 to 10 --------------------------------------------------------------------

void Scalanie::krok4_5_przygotowanie() {
    store::Chain siec;
    const store::Shop sklep_opis{n_, true, false};
    siec.shops = {sklep_opis};
    const fs::path root = sys::resolve_path(".");
    // Both report tables are made only when RAP_FIN.DBF is missing.
    if (!sys::file_exists(root / "RAP_FIN.DBF")) {
        store::create_table(root, *store::find_table(store::Home::Root, "RAP_KAS"), siec);
        store::create_table(root, *store::find_table(store::Home::Root, "RAP_FIN"), siec);
    }
    {
        auto xx = xbase::Table::open(plik_sklepu("XX" + std::to_string(n_)), {true, true, false}).table;
        if (!xx) throw Przerwij{"XX" + std::to_string(n_) + ".DBF"};
        xx->go_top();
        // The header's first record gives the shop's SKROT for the report rows; an empty header
        // leaves it empty.
        if (!xx->eof()) skrot_ = core::ALLTRIM(tekst(*xx, "SKROT"));
        xx->close();
    }
    // Read now, before step 33 replaces the header with the package's.
    data_kart_przed_ = sales::data_stanu_kart(plik_sklepu("XX" + std::to_string(n_)));
    store::SPRAWDZ_RABATY(sc_, siec, sklep_opis);
    // This station's card-system directory.
    if (auto p = xbase::Table::open(sys::resolve_path("POLSKA.DBF"), {true, true, false}); p.table) {
        for (p.table->go_top(); !p.table->eof(); p.table->skip())
            if (core::ALLTRIM(tekst(*p.table, "STANOWISKO")) == core::rs().XSTACJA) {
                katalog_kart_ = core::ALLTRIM(tekst(*p.table, "KADRY"));
                break;
            }
        p.table->close();
    }
}

void Scalanie::krok7_historia() {
    // History is kept for at least 7 days, more when the setting asks.
    const int dni = std::max(7, store::dni_historii());
    const std::string dzis = sys::today().text(), granica = sys::today().plus_days(-dni).text();
    // Taken before the merge holds the history: opened exclusively, else skipped.
    xbase::TableOptions o;
    o.shared = false;
    // Opened alone before calosc holds the history; when any other user has it open, nothing is
    // trimmed.
    auto r = xbase::Table::open(sys::resolve_path(plik_sklepu("HISTORIA")), o);
    if (!r.table) return;
    xbase::Table& h = *r.table;
    // Deleted records are seen here, so walking by record number counts them too.
    h.set_hide_deleted(false);
    bool tnij = false;
    if (h.record_count() > 0) {
        h.go(h.record_count());
        const std::string najnowsza = tekst(h, "DATA");
        h.go(1);
        // Trimmed only when the newest record is today's and the oldest is before the bound;
        // records are read as lying in date order.
        tnij = najnowsza == dzis && tekst(h, "DATA") < granica;
    }
    if (tnij) {
        for (std::uint32_t n = 1; n <= h.record_count(); ++n) {
            h.go(n);
            // Records are marked from the front until the first one on or after the bound; with 10
            // days kept, everything older than today less 10 days goes.
            if (tekst(h, "DATA") >= granica) break;
            h.delete_record();
        }
        // pack removes the marked records for good; this happens before the unit begins, so an
        // undone merge does not bring them back.
        h.pack();
    }
    h.close();
}

void Scalanie::krok8_kopie() {
    const fs::path z = torva_ / "INFO_KOP.QL";
    if (!sys::file_exists(z)) return;
    // INFO_KOP.QL is copied into the shop's INFO_KOP directory, made if missing, and covered
    // before it is replaced.
    fs::create_directories(sc_ / "INFO_KOP");
    const fs::path cel = sc_ / "INFO_KOP" / "INFO_KOP.QL";
    obejmij_plik(cel);
    sys::copy_replace(z, cel);
}

// A shop without the table gets a copy of the member with the tags given;
// false when the shop has the table.
bool Scalanie::kopia_czlonka(const std::string& nazwa, xbase::Table& c,
                             std::initializer_list<std::pair<const char*, const char*>> tagi) {
    // A shop that has the table keeps it; the caller then merges into it.
    if (sys::file_exists(plik_sklepu(nazwa))) return false;
    // Both the table and its index file are covered, so undoing the unit removes the new table.
    obejmij_plik(plik_sklepu(nazwa));
    obejmij_plik(sc_ / (nazwa + ".CDX"));
    auto t = xbase::Table::create(plik_sklepu(nazwa), c.structure()).table;
    core::MapaPol mapa;
    for (c.go_top(); !c.eof(); c.skip()) {
        t->append_blank();
        zapisz(*t, c, mapa);
    }
    for (const auto& [tag, klucz] : tagi) t->create_tag(tag, klucz);
    t->close();
    return true;
}

void Scalanie::krok9_grupy() {
    xbase::Table* c = czlonek("GRUPY");
    if (!c) return;
    // A new table gets the tags NUMER on VAL(NUMER) and NAZWA on PELNA_NAZ.
    if (kopia_czlonka("GRUPY", *c, {{"NUMER", "VAL(NUMER)"}, {"NAZWA", "PELNA_NAZ"}})) return;
    xbase::Table& s = *sklep("GRUPY");
    // STER1 is left out of the copy, and NUMER and PELNA_NAZ are cleared on each shop record
    // before it is written.
    lustro(s, *c, {"STER1"}, [](xbase::Table& t) {
        ustaw_tekst(t, "NUMER", "");
        ustaw_tekst(t, "PELNA_NAZ", "");
    });
}

void Scalanie::krok10_zwroty() {
    xbase::Table* c = czlonek("ZWROTY");
    if (!c) return;
    if (kopia_czlonka("ZWROTY", *c, {{"ZWROTY", "DATA + KASA + PARAGON + STR(POZYCJA,3)"}, {"ZWROT_ZW", "DATA_ZW"}}))
        return;
    xbase::Table& s = *sklep("ZWROTY");
    // The shop's records of each return date, in the order of ZWROT_ZW.
    std::map<std::string, std::vector<std::uint32_t>> daty;
    const int fz = s.field_index("DATA_ZW");
    for (std::uint32_t r = 1; r <= s.record_count(); ++r) {
        s.go(r);
        // Records are listed by record number within each date.
        if (!s.deleted()) daty[s.text(fz)].push_back(r);
    }
    std::map<std::string, std::size_t> uzyte;
    core::MapaPol mapa;
    const int cz = c->field_index("DATA_ZW");
    for (c->go_top(); !c->eof(); c->skip()) {
        const std::string d = c->text(cz);
        std::size_t& k = uzyte[d];
        auto& rek = daty[d];
        // The i-th member record of a return date overwrites the i-th shop record of that date:
        // with 2 shop returns of a date and 3 in the member, two are overwritten and one is
        // appended; extra shop returns stay.
        if (k < rek.size()) s.go(rek[k]);
        else s.append_blank();
        ++k;
        zapisz(s, *c, mapa);
    }
    s.commit();
}

// --- 12: code swaps ----------------------------------------------------------------

// ZAMIEN_KODY: the shop's swaps of goods codes carried out on the head office's tables.
void Scalanie::krok12_zamiany() {
    xbase::Table* z = czlonek("ZAMIANY");
    if (!z) return;
    // The swaps run in member order, so a later row can swap a code an earlier row has just set.
    wskaznik(std::string("ZAMIANY KODÓW TOWARU"_mz));
    const std::string n = std::to_string(n_);
    xbase::Table& ma = *sklep("MA" + n);
    xbase::Table& kody = *sklep("KODY");
    xbase::Table& ob = *sklep("OB" + n);
    xbase::Table* przeceny = sklep("PRZECENY", false);
    xbase::Table* p_czesc = sklep("P_CZESC", false);
    // The card of a code, by a full scan of MA<n> with codes trimmed; 0 when no live card has it.
    auto karta = [&](const std::string& kod) -> std::uint32_t {
        const int f = ma.field_index("KOD");
        const std::string k = core::ALLTRIM(kod);
        for (std::uint32_t r = 1; r <= ma.record_count(); ++r) {
            ma.go(r);
            if (!ma.deleted() && core::ALLTRIM(ma.raw(f)) == k) return r;
        }
        return 0;
    };
    // Every live record whose trimmed code equals the old one gets the new code right-aligned in
    // 5, so "42" is written as "   42".
    auto zmien_kod = [](xbase::Table& t, const char* pole, const std::string& stary, const std::string& nowy) {
        const int f = t.field_index(pole);
        if (f < 0) return;
        for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
            t.go(r);
            if (!t.deleted() && core::ALLTRIM(t.raw(f)) == stary) t.set_text(f, core::JUSTRIGHT(nowy, 5));
        }
        t.commit();
    };
    for (z->go_top(); !z->eof(); z->skip()) {
        const std::string stary = core::ALLTRIM(tekst(*z, "KOD_STARY")), nowy = core::ALLTRIM(tekst(*z, "KOD_NOWY"));
        // A row without an old code, or whose old code has no card here, is passed over.
        if (stary.empty()) continue;
        const std::uint32_t r_stary = karta(stary);
        if (r_stary == 0) continue;
        // Every table of the swap is held whole by the merge, so no row of
        // it can be refused half way: the swap is done whole or, with the
        // merge, not at all.
        if (nowy.empty()) {
            const int fz = kody.field_index("KOD_Z");
            for (std::uint32_t r = 1; r <= kody.record_count(); ++r) {
                kody.go(r);
                if (kody.deleted() || core::ALLTRIM(kody.raw(fz)) != stary) continue;
                // Removing a code: each barcode of the old goods code keeps its barcode in
                // KOD_USUN, loses KOD_Z and KOD_K and is marked "k" in W_KASIE.
                ustaw_tekst(kody, "KOD_USUN", tekst(kody, "KOD_K"));
                ustaw_tekst(kody, "KOD_Z", "");
                ustaw_tekst(kody, "KOD_K", "");
                ustaw_tekst(kody, "W_KASIE", "k");
            }
            kody.commit();
            ma.go(r_stary);
            ustaw_tekst(ma, "KOD", "");
            ustaw_tekst(ma, "KOD_KASA", "");
            // The card loses its codes before it is deleted, so no search by code finds it.
            ma.delete_record();
            ma.commit();
            continue;
        }
        // The goods code changes in the barcodes, the turnover and both price-change tables, when
        // the shop has them.
        zmien_kod(kody, "KOD_Z", stary, nowy);
        zmien_kod(ob, "KOD", stary, nowy);
        if (przeceny) zmien_kod(*przeceny, "KOD", stary, nowy);
        if (p_czesc) zmien_kod(*p_czesc, "KOD", stary, nowy);
        sys::fault_point("scalanie:zamiana", ma.path());
        // Looked up after the turnover is rewritten but before the card itself changes.
        const bool jest_nowa = karta(nowy) != 0;
        ma.go(r_stary);
        // When a card with the new code exists, the old card only loses its codes, leaving one
        // card per code; otherwise the old card takes the new code.
        if (jest_nowa) {
            ustaw_tekst(ma, "KOD", "");
            ustaw_tekst(ma, "KOD_KASA", "");
        } else {
            ustaw_tekst(ma, "KOD", core::JUSTRIGHT(nowy, 5));
        }
        ma.commit();
    }
}

// --- 14 to 16: goods cards and barcodes ------------------------------------------------

void Scalanie::krok14_usuniete() {
    // Step 14: KODY_MA lists the goods codes the shop still has; a card here whose code is not
    // among them loses KOD and KOD_KASA but is kept.
    xbase::Table* c = czlonek("KODY_MA");
    if (!c) return;
    std::set<std::string> kody;
    const int fk = c->field_index("KOD");
    // Read with deleted member records hidden, through go_top and skip.
    for (c->go_top(); !c->eof(); c->skip()) kody.insert(core::ALLTRIM(c->raw(fk)));
    xbase::Table& ma = *sklep("MA" + std::to_string(n_));
    const int f = ma.field_index("KOD");
    for (std::uint32_t r = 1; r <= ma.record_count(); ++r) {
        ma.go(r);
        const std::string k = core::ALLTRIM(ma.raw(f));
        // Cards with no code are left as they are.
        if (k.empty() || kody.count(k)) continue;
        ustaw_tekst(ma, "KOD", "");
        ustaw_tekst(ma, "KOD_KASA", "");
    }
    ma.commit();
    // As in steps 1 and 2, closed, covered and removed inside the unit.
    zamknij_czlonka("KODY_MA");
    obejmij_plik(plik_czlonka("KODY_MA"));
    sys::remove_file(plik_czlonka("KODY_MA"));
}

void Scalanie::krok15_16_kartoteki() {
    const std::string n = std::to_string(n_);
    // The barcodes member is needed: without it the merge stops before any card is written.
    xbase::Table* kody_c = czlonek("KODY");
    if (!kody_c) throw Przerwij{"brak TORVA/KODY.DBF"};
    // Cards the shop dropped lose their codes first, so the package's cards below are matched only
    // against codes still in use.
    krok14_usuniete();
    if (xbase::Table* c = czlonek("MA")) {
        wskaznik("KARTOTEK");
        // The cards' stock by the rule of sales/register_days.h: taken less
        // what was sold here after them, or, from an older package, kept.
        xbase::Table& ma = *sklep("MA" + n);
        const int il = ma.field_index("ILOSCK2"), kod = ma.field_index("KOD");
        std::optional<core::Decimal> stan_tutaj;
        // Cards are matched by JUSTRIGHT(KOD), with the member's code right-aligned to the shop
        // field's width.
        kluczem(ma, *c, {{"KOD", true}}, "JUSTRIGHT(KOD)",
                [&](xbase::Table& s, xbase::Table&) {
                    // The stock here is saved before the package's card overwrites it.
                    if (il >= 0) stan_tutaj = core::Decimal::from_field(s, il);
                },
                [&](xbase::Table& s, xbase::Table&, bool nowy) {
                    if (il < 0) return;
                    // From a package whose cards are not taken, a card already here gets its own
                    // stock back; a new card keeps the package's.
                    if (!karty_wziete_ && !nowy && stan_tutaj) {
                        stan_tutaj->to_field(s, il);
                    } else if (karty_wziete_ && kod >= 0) {
                        auto it = sprzedane_po_kartach_.find(core::ALLTRIM(s.raw(kod)));
                        if (it != sprzedane_po_kartach_.end())
                            (core::Decimal::from_field(s, il) - it->second).to_field(s, il);
                    }
                    // Cleared after every card, so a new card never takes the stock saved for the
                    // one before.
                    stan_tutaj.reset();
                });
    }
    wskaznik(std::string("KODÓW KRESKOWYCH"_mz));
    xbase::Table& k = *sklep("KODY");
    std::map<std::string, std::vector<std::uint32_t>> sklepu;
    const int fz = k.field_index("KOD_Z");
    // The shop's barcodes grouped by trimmed goods code, in record order.
    for (std::uint32_t r = 1; r <= k.record_count(); ++r) {
        k.go(r);
        if (!k.deleted()) sklepu[core::ALLTRIM(k.raw(fz))].push_back(r);
    }
    std::map<std::string, std::size_t> uzyte;
    std::vector<std::string> kolejnosc;
    core::MapaPol mapa;
    const int cz = kody_c->field_index("KOD_Z");
    for (kody_c->go_top(); !kody_c->eof(); kody_c->skip()) {
        const std::string kod = core::ALLTRIM(kody_c->raw(cz));
        // kolejnosc records each goods code once, in the order it first appears in the member.
        if (!uzyte.count(kod)) kolejnosc.push_back(kod);
        std::size_t& i = uzyte[kod];
        auto& rek = sklepu[kod];
        // The i-th member barcode of a goods code overwrites the i-th shop barcode of that code;
        // the rest are appended.
        if (i < rek.size()) k.go(rek[i]);
        else k.append_blank();
        ++i;
        zapisz(k, *kody_c, mapa);
    }
    // Shop barcodes of a code beyond the member's count lose KOD_Z and KOD_K: with 3 here and 2 in
    // the package, the third is emptied. Goods codes the member does not name are left alone.
    for (const std::string& kod : kolejnosc) {
        auto& rek = sklepu[kod];
        for (std::size_t i = uzyte[kod]; i < rek.size(); ++i) {
            k.go(rek[i]);
            ustaw_tekst(k, "KOD_Z", "");
            ustaw_tekst(k, "KOD_K", "");
        }
    }
    k.commit();
}

// --- 17 to 22: the day tables -----------------------------------------------------------

void Scalanie::krok17_22_dni() {
    if (xbase::Table* c = czlonek("GODZINY")) {
        wskaznik("ZEST. GODZINOWYCH");
        xbase::Table& dow = *sklep("DOWODY");
        // The shop's register-sales document of each date.
        std::map<std::string, std::uint32_t> veduv;
        // The first VEDUV document of each date, VEDUV being the register-sales contractor.
        for (std::uint32_t r = 1; r <= dow.record_count(); ++r) {
            dow.go(r);
            if (!dow.deleted() && upper_trim(tekst(dow, "KONTRAHENT")) == "VEDUV") veduv.emplace(tekst(dow, "DATA"), r);
        }
        // Hourly records by date; each one also sets ZAKUP_T of that date's register-sales
        // document from its ZAKUP, when the shop has such a document.
        kluczem(*sklep("GODZINY"), *c, {{"DATA"}}, "DATA", {}, [&](xbase::Table&, xbase::Table& cz, bool) {
            auto it = veduv.find(tekst(cz, "DATA"));
            if (it == veduv.end()) return;
            dow.go(it->second);
            ustaw_grosze(dow, "ZAKUP_T", grosze(cz, "ZAKUP"));
        });
        dow.commit();
    }
    // The register-by-hour records are merged only when the shop already has the table.
    if (xbase::Table* c = czlonek("KASY"); c && sys::file_exists(plik_sklepu("KASY"))) {
        wskaznik("KASY WG GODZIN");
        kluczem(*sklep("KASY"), *c, {{"DATA"}, {"KASA"}}, "DATA + KASA");
    }
    if (xbase::Table* c = czlonek("DOBY")) {
        wskaznik("ZEST. DOBOWYCH");
        kluczem(*sklep("DOBY"), *c, {{"DATA"}}, "DATA");
    }
    if (xbase::Table* c = czlonek("DOBY_VAT")) {
        wskaznik("ZEST. KASOWYCH");
        // Each date of the register records is kept for the report rows.
        kluczem(*sklep("DOBY_VAT"), *c, {{"DATA"}, {"KASA"}}, "DATA + KASA", {},
                [&](xbase::Table&, xbase::Table& cz, bool) { daty_raportu_.insert(tekst(cz, "DATA")); });
    }
    if (xbase::Table* c = czlonek("PARAGONY")) {
        store::Chain siec;
        siec.shops = {{n_, true, false}};
        // A shop without the receipts table gets one made for it first; the same holds for
        // RAP_FISK below.
        if (!sys::file_exists(plik_sklepu("PARAGONY")))
            store::create_table(sc_, *store::find_table(store::Home::Shop, "PARAGONY"), siec, siec.shops[0]);
        kluczem(*sklep("PARAGONY"), *c, {{"DATA"}, {"KWOTA"}}, "DATA + KWOTA");
    }
    if (xbase::Table* c = czlonek("RAP_FISK")) {
        store::Chain siec;
        siec.shops = {{n_, true, false}};
        if (!sys::file_exists(plik_sklepu("RAP_FISK")))
            store::create_table(sc_, *store::find_table(store::Home::Shop, "RAP_FISK"), siec, siec.shops[0]);
        kluczem(*sklep("RAP_FISK"), *c, {{"DATA"}, {"KASA"}, {"NR_RAP"}}, "DATA + KASA + NR_RAP");
    }
}

// --- 23 to 25: documents and stock operations ---------------------------------------------

// The amounts of a document header that a document replaced by another goes without.
constexpr const char* kKwotyDokumentu[] = {"ZAKUP_T", "ZAKUP_O", "TOWARY_Z", "OPAKOW_Z", "TOWARY_D", "OPAKOW_D", "USLUGI_D"};

void Scalanie::krok23_25_dokumenty() {
    const std::string n = std::to_string(n_);
    xbase::Table& ob = *sklep("OB" + n);
    if (xbase::Table* c = czlonek("DOWODY")) {
        wskaznik(std::string("DOKUMENTÓW"_mz));
        xbase::Table& dow = *sklep("DOWODY");
        // The shop's lines of a document key: through the order SS when the
        // turnover has it, else from a map of the whole table made once.
        int ss = 0;
        {
            const auto orders = ob.orders();
            for (std::size_t i = 0; i < orders.size(); ++i)
                if (normuj(orders[i].key) == "TRESC+DATA+RO+DOWOD+LP" && orders[i].condition.empty()) {
                    // ss is the tag's 1-based position; 0 means none and the lines are taken from
                    // the map.
                    ss = static_cast<int>(i) + 1;
                    break;
                }
        }
        std::unordered_map<std::string, std::vector<std::uint32_t>> mapa_linii;
        // Without the tag, every live turnover line is read once into a map keyed by TRESC, DATA,
        // RO and DOWOD.
        if (ss == 0) {
            const int tr = ob.field_index("TRESC"), da = ob.field_index("DATA"), ro = ob.field_index("RO"),
                      dw = ob.field_index("DOWOD");
            for (std::uint32_t r = 1; r <= ob.record_count(); ++r) {
                ob.go(r);
                if (!ob.deleted()) mapa_linii[ob.text(tr) + ob.text(da) + ob.text(ro) + ob.text(dw)].push_back(r);
            }
        }
        auto linie_dokumentu = [&](const std::string& kl) {
            // Without the tag, the lines come from the map made before any line was changed.
            if (ss == 0) return mapa_linii[kl];
            std::vector<std::uint32_t> w;
            if (ob.order() != ss) ob.set_order(ss);
            // With the tag, lines are read from the seek onward while the current key begins with
            // the document's key, which leaves out LP.
            for (bool jest = ob.seek(kl); jest && !ob.eof(); ob.skip()) {
                if (ob.current_key().compare(0, kl.size(), kl) != 0) break;
                w.push_back(ob.recno());
            }
            return w;
        };
        // Run before the headers are written, so the readout's own rows of a day are set before
        // the document's lines go to 0 below.
        dzien_z_odczytu(*c, dow, ob);
        std::unordered_map<std::string, std::vector<std::uint32_t>> naglowki;
        // Headers are keyed by KONTRAHENT, DATA, RO and DOWOD in the widths of DOWODY.
        Dopasowanie d(dow, {{"KONTRAHENT"}, {"DATA"}, {"RO"}, {"DOWOD"}});
        for (std::uint32_t r = 1; r <= dow.record_count(); ++r) {
            dow.go(r);
            // Every shop header of a key, in record order; the first is overwritten and the others
            // lose their amounts.
            if (!dow.deleted()) naglowki[d.klucz_sklepu()].push_back(r);
        }
        core::MapaPol mapa;
        for (c->go_top(); !c->eof(); c->skip()) {
            const std::string k = d.klucz(*c);
            auto& rek = naglowki[k];
            if (!rek.empty()) dow.go(rek.front());
            else {
                dow.append_blank();
                // An appended header joins its key, so a second member header with the same key
                // overwrites it.
                rek.push_back(dow.recno());
            }
            zapisz(dow, *c, mapa);
            // A register-sales document is the package's: its day's sales
            // of the registers it covers are the package's whatever its
            // lines sum to.
            if (sales::dokument_sprzedazy(dow)) sales::oznacz_z_paczki(dow, pokrycie(tekst(dow, "DATA")).kasy);
            // Its lines come again whole from OBROTY: the old ones go to 0
            // (the import's own rows of the day are set by dzien_z_odczytu).
            std::string ro = tekst(dow, "RO");
            // A price-change header PRZEC of kind "c" keeps its lines under kind "p", so they are
            // looked up as "p".
            if (ro == "c" && upper_trim(tekst(dow, "KONTRAHENT")) == "PRZEC") ro = "p";
            const std::string kl = tekst(dow, "KONTRAHENT") + tekst(dow, "DATA") + ro + tekst(dow, "DOWOD");
            for (std::uint32_t r : linie_dokumentu(kl)) {
                ob.go(r);
                // The readout import's rows were already set by dzien_z_odczytu and are skipped
                // here.
                if (sales::wiersz_odczytu(ob)) continue;
                ustaw_grosze(ob, "ROZNICA", 0);
                core::Decimal::whole(0).to_field(ob, ob.field_index("ILOSC"));
            }
            // The other headers of the same key lose their amounts, so the document counts once.
            for (std::size_t i = 1; i < rek.size(); ++i) {
                dow.go(rek[i]);
                for (const char* p : kKwotyDokumentu) ustaw_grosze(dow, p, 0);
            }
        }
        dow.commit();
        ob.commit();
    }
    if (xbase::Table* c = czlonek("OBROTY")) {
        wskaznik(std::string("OBROTÓW"_mz));
        // The package's lines are then written over the shop's by the full key, LP included, and
        // new ones appended.
        kluczem(ob, *c, {{"TRESC"}, {"DATA"}, {"RO"}, {"DOWOD"}, {"LP"}}, "TRESC + DATA + RO + DOWOD + LP");
    }
    if (xbase::Table* c = czlonek("OB")) {
        wskaznik(std::string("UZUPEŁNIANIE STANÓW"_mz));
        // Only the lines marked in STER_1 take their stock from the member.
        Dopasowanie d(ob, {{"TRESC"}, {"DATA"}, {"RO"}, {"DOWOD"}, {"LP"}}, "TRESC + DATA + RO + DOWOD + LP");
        const int st = c->field_index("STER_1");
        // The member's marks are cleared inside the unit: a merge undone
        // finds them again and sets the stock values on its next run.
        if (j_) j_->obejmij(*c);
        for (c->go_top(); !c->eof(); c->skip()) {
            // Unmarked lines, and every line when the member has no STER_1, are passed over.
            if (st < 0 || core::ALLTRIM(c->raw(st)).empty()) continue;
            const std::uint32_t r = d.znajdz(d.klucz(*c));
            // A marked line with no match here keeps its mark.
            if (r == 0) continue;
            ob.go(r);
            core::Decimal::from_field(*c, c->field_index("STAN")).to_field(ob, ob.field_index("STAN"));
            // The mark is cleared once the stock is copied, so the next run does not copy it
            // again.
            c->set_text(st, " ");
        }
        c->commit();
        ob.commit();
    }
}

// A day's register sales read here from the registers (the readout import's
// own rows, sales/register_days.h), perhaps posted here by the end of day,
// and sent again in the package as the shop's register-sales document: the
// package's document replaces them, under whatever number, for the
// registers it covers. The import's rows of the day hold after it what the
// history holds of the other registers (0 when it covers every one); the
// lines and amounts of this station's register-sales documents of the day
// under another number go to 0, so the day counts once; the day is named
// to the operator, and the log names which registers came which way.
void Scalanie::dzien_z_odczytu(xbase::Table& c, xbase::Table& dow, xbase::Table& ob) {
    // Dates of the package's register-sales documents with their numbers; without any, nothing
    // here changes.
    std::map<std::string, std::set<std::string>> dni;  // date -> the package's document numbers
    const int cd = c.field_index("DATA"), cw = c.field_index("DOWOD");
    if (cd < 0 || cw < 0) return;
    for (c.go_top(); !c.eof(); c.skip())
        if (sales::dokument_sprzedazy(c)) dni[c.text(cd)].insert(c.text(cw));
    if (dni.empty()) return;
    // True for a record of such a date whose document number is not one of the package's.
    auto inny = [&](const xbase::Table& t, int d, int w) {
        auto it = dni.find(t.text(d));
        return it != dni.end() && !it->second.count(t.text(w));
    };
    // Of a day the package covers in part, the other registers' sales.
    std::map<std::string, sales::SprzedazKas> spoza;
    std::map<std::string, sales::DzienPaczki> dni_paczki;
    // The coverage of every date is worked out here; days that do not cover every register are
    // noted for godziny_dni_czesciowych.
    for (const auto& [d, numery] : dni) {
        dni_paczki[d] = pokrycie(d);
        if (!dni_paczki[d].wszystkie) dni_czesciowe_.insert(d);
        // Of a partial day, the sales of the other registers, taken from the history here.
        if (!dni_paczki[d].wszystkie) spoza[d] = sales::sprzedaz_kas_spoza_paczki(*sklep("HISTORIA"), d, dni_paczki[d]);
    }
    const int da = ob.field_index("DATA"), il = ob.field_index("ILOSC"), dw = ob.field_index("DOWOD"),
              kd = ob.field_index("KOD"), cn = ob.field_index("CENA_D");
    // A turnover table without any of these five fields is left unchanged.
    if (da < 0 || il < 0 || dw < 0 || kd < 0 || cn < 0) return;
    for (std::uint32_t r = 1; r <= ob.record_count(); ++r) {
        ob.go(r);
        if (ob.deleted() || !dni.count(ob.text(da))) continue;
        const std::string data = ob.text(da);
        // A VEDUV line of kind "r" is a register-sales line.
        const bool sprzedaz = upper_trim(tekst(ob, "TRESC")) == "VEDUV" && tekst(ob, "RO") == "r";
        const bool odczyt = sales::wiersz_odczytu(ob);
        // Only the import's rows of those dates and register-sales lines under another number are
        // changed.
        if (!odczyt && !(sprzedaz && inny(ob, da, dw))) continue;
        const core::Decimal bylo = core::Decimal::from_field(ob, il);
        core::Decimal bedzie = core::Decimal::whole(0);
        // An import row of a partial day keeps what the other registers sold of its goods code at
        // its price; otherwise it goes to 0.
        if (odczyt && spoza.count(data)) {
            const auto& ilosci = spoza[data].ilosci;
            // The lookup key is the goods code padded to 5 followed by CENA_D at width 8 with 2
            // decimals, the form the other registers' quantities are keyed by.
            auto it = ilosci.find(core::pad_left(core::ALLTRIM(ob.raw(kd)), 5) +
                                  core::Decimal::from_field(ob, cn).str(8, 2));
            if (it != ilosci.end()) bedzie = it->second;
        }
        // The day is noted for the log and the operator only when the line held a quantity.
        if (bylo.in(3) != 0) {
            auto& [z_paczki, z_odczytu] = dni_z_obu_[data];
            z_paczki = dni_paczki[data].kasy;
            if (spoza.count(data)) z_odczytu = spoza[data].kasy;
        }
        // A line already holding what it should keep is left untouched.
        if (bylo == bedzie) continue;
        ustaw_grosze(ob, "ROZNICA", 0);
        bedzie.to_field(ob, il);
    }
    const int sd = dow.field_index("DATA"), sw = dow.field_index("DOWOD");
    if (sd < 0 || sw < 0) return;
    for (std::uint32_t r = 1; r <= dow.record_count(); ++r) {
        dow.go(r);
        // Documents of those days under another number lose their amounts, so the day's sales
        // count once.
        if (dow.deleted() || !sales::dokument_sprzedazy(dow) || !inny(dow, sd, sw)) continue;
        for (const char* p : kKwotyDokumentu) ustaw_grosze(dow, p, 0);
    }
}

// --- 26: receipt lines ---------------------------------------------------------------------

void Scalanie::krok26_paragony() {
    xbase::Table* c = czlonek("HISTORIA");
    if (!c) return;
    wskaznik(std::string("PARAGONÓW"_mz));
    xbase::Table& h = *sklep("HISTORIA");
    xbase::Table& karty = *sklep("KARTY");
    xbase::Table& rabaty = *sklep("RABATY");
    xbase::Table& rabat_nr = *sklep("RABAT_NR");
    const std::vector<Czesc> linia = {{"DATA"}, {"GODZINA"}, {"KASA"}, {"PARAGON"}, {"POZYCJA"}};
    // Card lines, discount lines and discount receipts are matched by their own keys, in the shape
    // the tables hold them.
    Dopasowanie dk(karty, linia, "DATA + GODZINA + KASA + PARAGON + POZYCJA");
    Dopasowanie dr(rabaty, linia, "DATA + GODZINA + KASA + PARAGON + POZYCJA");
    Dopasowanie dn(rabat_nr, {{"DATA"}, {"GODZINA"}, {"KASA"}, {"PARAGON"}}, "DATA + GODZINA + KASA + PARAGON");
    // Values of the line that was here, saved by przed for the RABAT_NR totals.
    std::int64_t stara_wartosc = 0, stary_rabat = 0;
    bool byla_r = false;
    // Copies a receipt line into a card table: its key parts are padded to that table's widths and
    // POZYCJA is right-aligned in 3, so "7" becomes "  7".
    auto do_tabeli = [&](xbase::Table& t, Dopasowanie& d, xbase::Table& cz) {
        // The line as the card tables keep it: POZYCJA as text of 3.
        std::string k;
        for (const char* p : {"DATA", "GODZINA", "KASA", "PARAGON"}) {
            std::string v = tekst(cz, p);
            const int f = t.field_index(p);
            v.resize(t.fields()[f].length, ' ');
            k += v;
        }
        const std::string poz = core::JUSTRIGHT(core::ALLTRIM(tekst(cz, "POZYCJA")), 3);
        k += poz;
        const std::uint32_t r = d.znajdz(k);
        // A line found is overwritten, others are appended and registered under the key.
        if (r) t.go(r);
        else {
            t.append_blank();
            d.dodany(k, t.recno());
        }
        // The member's RABAT goes into the card table's RABAT_KW.
        for (const char* p : {"DATA", "GODZINA", "KASA", "PARAGON", "KOD"}) ustaw_tekst(t, p, tekst(cz, p));
        for (const char* p : {"CENA", "WARTOSC"}) ustaw_grosze(t, p, grosze(cz, p));
        core::Decimal::from_field(cz, cz.field_index("ILOSC")).to_field(t, t.field_index("ILOSC"));
        ustaw_grosze(t, "RABAT_KW", grosze(cz, "RABAT"));
        ustaw_tekst(t, "POZYCJA", poz);
    };
    // POZYCJA is a numeric part, right-aligned like STR(POZYCJA,3) of the tag.
    kluczem(
        h, *c, {{"DATA"}, {"KASA"}, {"PARAGON"}, {"GODZINA"}, {"POZYCJA"}},
        "DATA + KASA + PARAGON + GODZINA + STR(POZYCJA,3)",
        [&](xbase::Table& s, xbase::Table&) {
            // Saved before the line here is overwritten.
            byla_r = tekst(s, "KARTA") == "R";
            stara_wartosc = grosze(s, "WARTOSC");
            stary_rabat = grosze(s, "RABAT");
        },
        [&](xbase::Table&, xbase::Table& cz, bool nowy) {
            const std::string karta = tekst(cz, "KARTA");
            // Lines marked "*" go to KARTY, lines marked "R" to RABATY and into their receipt's
            // totals in RABAT_NR.
            if (karta == "*") do_tabeli(karty, dk, cz);
            if (karta == "R") {
                do_tabeli(rabaty, dr, cz);
                std::string k;
                for (const char* p : {"DATA", "GODZINA", "KASA", "PARAGON"}) {
                    std::string v = tekst(cz, p);
                    v.resize(rabat_nr.fields()[rabat_nr.field_index(p)].length, ' ');
                    k += v;
                }
                // One RABAT_NR record per receipt; a new one takes the receipt's four key fields.
                const std::uint32_t r = dn.znajdz(k);
                if (r) rabat_nr.go(r);
                else {
                    rabat_nr.append_blank();
                    dn.dodany(k, rabat_nr.recno());
                    for (const char* p : {"DATA", "GODZINA", "KASA", "PARAGON"}) ustaw_tekst(rabat_nr, p, tekst(cz, p));
                }
                std::int64_t w = grosze(rabat_nr, "WARTOSC"), rb = grosze(rabat_nr, "RABAT_KW");
                // A line sent again replaces its share of the totals: a total of 1000 with an old
                // line of 300 and a new one of 350 becomes 1050.
                if (!nowy && byla_r) {
                    w -= stara_wartosc;
                    rb -= stary_rabat;
                }
                ustaw_grosze(rabat_nr, "WARTOSC", w + grosze(cz, "WARTOSC"));
                ustaw_grosze(rabat_nr, "RABAT_KW", rb + grosze(cz, "RABAT"));
            }
            // Cleared after every line, so a new line never subtracts the values saved for the
            // previous one.
            byla_r = false;
        });
    karty.commit();
    rabaty.commit();
    rabat_nr.commit();
}

// --- 27 to 30: whole dates --------------------------------------------------------------------

void Scalanie::krok27_30_daty() {
    struct Krok {
        const char* tabela;
        std::string_view nazwa;
        bool cale_dni;  // the member's day replaces the shop's
    };
    // Only BRAKI_T keeps the shop's days: a date already here is not taken from the package.
    const Krok kroki[] = {{"KASA", "RAPORTÓW KASOWYCH"_mz, true},
                          {"BRAKI_T", "WYPRZEDAŻY DO ZERA"_mz, false},
                          {"PRZECENY", "PRZECEN TOWARÓW"_mz, true},
                          {"P_CZESC", "PRZECEN CZĘŚCIOWYCH"_mz, true}};
    for (const Krok& k : kroki) {
        xbase::Table* c = czlonek(k.tabela);
        if (!c) continue;
        // A step whose member or shop table is missing is passed over.
        xbase::Table* s = sklep(k.tabela, false);
        if (!s) continue;
        wskaznik(std::string(k.nazwa));
        const int cd = c->field_index("DATA"), sd = s->field_index("DATA");
        // The member's records of each date, in record order.
        std::map<std::string, std::vector<std::uint32_t>> czl;
        // Each date's records, in record order.
        for (std::uint32_t r = 1; r <= c->record_count(); ++r) {
            c->go(r);
            if (!c->deleted()) czl[c->text(cd)].push_back(r);
        }
        std::map<std::string, std::vector<std::uint32_t>> skl;
        for (std::uint32_t r = 1; r <= s->record_count(); ++r) {
            s->go(r);
            if (!s->deleted()) skl[s->text(sd)].push_back(r);
        }
        core::MapaPol mapa;
        for (const auto& [data, rek] : czl) {
            // The dates of KASA are kept for the report rows.
            if (std::string(k.tabela) == "KASA") daty_raportu_.insert(data);
            auto& stare = skl[data];
            // A day already here is kept whole for BRAKI_T; for the other tables the package's day
            // replaces it.
            if (!k.cale_dni && !stare.empty()) continue;
            for (std::size_t i = 0; i < rek.size(); ++i) {
                c->go(rek[i]);
                // The i-th record of the date overwrites the i-th shop record of that date; the
                // rest are appended.
                if (i < stare.size()) s->go(stare[i]);
                else s->append_blank();
                zapisz(*s, *c, mapa);
            }
            // Shop records beyond the package's count are deleted: 4 here and 2 in the package
            // leave 2.
            for (std::size_t i = rek.size(); i < stare.size(); ++i) {
                s->go(stare[i]);
                s->delete_record();
            }
        }
        s->commit();
    }
}

// --- 31 and 32: customer cards and gifts ---------------------------------------------------------

void Scalanie::krok31_32_karty() {
    if (xbase::Table* c = czlonek("KARTY_NR")) {
        wskaznik("KART KLIENCKICH");
        xbase::Table& kn = *sklep("KARTY_NR");
        std::vector<Czesc> klucz = {{"DATA"}, {"GODZINA"}, {"KASA"}, {"PARAGON"}};
        std::string wyr = "DATA + GODZINA + KASA + PARAGON";
        // SEKUNDA joins the key only when the package has it and the merge is not korvel's.
        if (!korvel_ && c->field_index("SEKUNDA") >= 0) {
            klucz.push_back({"SEKUNDA"});
            wyr += " + SEKUNDA";
        }
        // The chain's card pattern: the card code is the run of "N"s.
        std::string wzor;
        if (auto t = xbase::Table::open(sys::resolve_path("CFGKART.DBF"), {true, true, false}); t.table) {
            t.table->go_top();
            if (!t.table->eof()) wzor = tekst(*t.table, "WZOR");
            t.table->close();
        }
        // The card code is the run of N in the pattern: with "XXNNNNNX" it starts at position 2
        // and is 5 characters long.
        const std::size_t pierwsza = wzor.find('N');
        const std::size_t ile_n = static_cast<std::size_t>(std::count(wzor.begin(), wzor.end(), 'N'));
        // The points table is used only when the pattern has an N and the table exists; it is
        // held, so its changes belong to the unit.
        xbase::Table* punkty = ile_n > 0 ? trzymaj(sys::resolve_path("PUNKTY.DBF"), false) : nullptr;
        std::unique_ptr<Dopasowanie> dp;
        // Points are matched by KOD, with the code padded to the field's width.
        if (punkty) dp = std::make_unique<Dopasowanie>(*punkty, std::vector<Czesc>{{"KOD"}}, "KOD");
        std::int64_t stare = 0;
        kluczem(
            kn, *c, klucz, wyr,
            [&](xbase::Table& s, xbase::Table&) {
                const bool prezent = core::ALLTRIM(tekst(s, "KASA")).empty();
                // A gift record, one with no register, combines its two values as PUNKTY_W times
                // 10000 plus PUNKTY_S: W=2 and S=50 give 20050. A sales record adds them.
                stare = prezent ? calkowite(s, "PUNKTY_W") * 10000 + calkowite(s, "PUNKTY_S")
                                : calkowite(s, "PUNKTY_W") + calkowite(s, "PUNKTY_S");
            },
            [&](xbase::Table& s, xbase::Table&, bool nowy) {
                // STER is cleared on every card record written.
                ustaw_tekst(s, "STER", "");
                const bool prezent = core::ALLTRIM(tekst(s, "KASA")).empty();
                const std::int64_t nowe = prezent ? calkowite(s, "PUNKTY_W") * 10000 + calkowite(s, "PUNKTY_S")
                                                  : calkowite(s, "PUNKTY_W") + calkowite(s, "PUNKTY_S");
                // Only the change is added to the points: 100 before and 120 now add 20; a new
                // record adds all of it.
                const std::int64_t roznica = nowe - (nowy ? 0 : stare);
                stare = 0;
                // No points table, or no change, leaves the points as they are.
                if (!punkty || roznica == 0) return;
                const std::string numer = tekst(s, "NUMER");
                // A card number shorter than the start of the code has no code.
                if (pierwsza >= numer.size()) return;
                std::string kod = numer.substr(pierwsza, ile_n);
                std::string k = kod;
                // The code is padded to the width of KOD before the lookup and the registration.
                k.resize(punkty->fields()[punkty->field_index("KOD")].length, ' ');
                const std::uint32_t r = dp->znajdz(k);
                if (r) punkty->go(r);
                else {
                    punkty->append_blank();
                    dp->dodany(k, punkty->recno());
                    ustaw_tekst(*punkty, "KOD_K", numer);
                    ustaw_tekst(*punkty, "KOD", kod);
                }
                const std::string ns = std::to_string(n_);
                // Gifts go to P_<n> and PREZENTY, sales to S_<n> and RAZEM; ZOSTALO is then RAZEM
                // less PREZENTY.
                if (prezent) {
                    const std::string kol = "P_" + ns;
                    ustaw_calkowite(*punkty, kol.c_str(), calkowite(*punkty, kol.c_str()) + roznica);
                    ustaw_calkowite(*punkty, "PREZENTY", calkowite(*punkty, "PREZENTY") + roznica);
                } else {
                    const std::string kol = "S_" + ns;
                    ustaw_calkowite(*punkty, kol.c_str(), calkowite(*punkty, kol.c_str()) + roznica);
                    ustaw_calkowite(*punkty, "RAZEM", calkowite(*punkty, "RAZEM") + roznica);
                }
                ustaw_calkowite(*punkty, "ZOSTALO", calkowite(*punkty, "RAZEM") - calkowite(*punkty, "PREZENTY"));
            });
        if (punkty) punkty->commit();
    }
    if (xbase::Table* c = czlonek("PREZENTY")) {
        // A package with PREZENTY needs the shop's table: sklep stops the merge when it is
        // missing.
        std::vector<Czesc> klucz = {{"NR_KARTY"}, {"DATA"}, {"GODZINA"}};
        std::string wyr = "NR_KARTY + DATA + GODZINA";
        if (!korvel_ && c->field_index("SEKUNDA") >= 0) {
            klucz.push_back({"SEKUNDA"});
            wyr += " + SEKUNDA";
        }
        kluczem(*sklep("PREZENTY"), *c, klucz, wyr);
    }
}

// --- 33 to 36: files replaced, register ports, device logs ---------------------------------------

void Scalanie::krok33_36_pliki() {
    const std::string n = std::to_string(n_);
    // The card pattern, the payment dates, the header and I_K replace the shop's files whole.
    for (const std::string& nazwa : {std::string("CFGKART"), std::string("DATY_PL"), "XX" + n, std::string("I_K")}) {
        const fs::path z = plik_czlonka(nazwa);
        if (!sys::file_exists(z)) continue;
        const fs::path cel = plik_sklepu(nazwa);
        // The header is held by the merge: closed, replaced, opened again.
        const std::string klucz = cel.lexically_normal().string();
        bool byla = false;
        // A held table is closed and dropped from the map before its file is replaced.
        if (auto it = trzymane_.find(klucz); it != trzymane_.end()) {
            it->second->close();
            trzymane_.erase(it);
            byla = true;
        }
        obejmij_plik(cel);
        sys::copy_replace(z, cel);
        // The new header gets DATA_STAN before it is held again.
        if (nazwa == "XX" + n) stan_kart_w_naglowku(cel);
        // Held again and covered by the unit, as before.
        if (byla) trzymaj(cel);
    }
    // Register ports.
    if (xbase::Table* porty = czlonek("PORTY")) {
        porty->go_top();
        xbase::Table& konfig = *sklep("KONFIG");
        konfig.go_top();
        fs::create_directories(sc_ / "ODCZYTY");
        // Registers 1 to 10 each have a field K_i in KONFIG; one the table lacks is passed over.
        for (int i = 1; i <= 10; ++i) {
            const std::string kn = "K_" + std::to_string(i);
            if (konfig.eof() || konfig.field_index(kn) < 0) continue;
            const fs::path kasa = sc_ / "ODCZYTY" / ("KASA." + std::to_string(i));
            const fs::path z_kasy = sc_ / "ODCZYTY" / ("Z_KASY." + std::to_string(i));
            // A register is in use when the package's PORTY marks it "*".
            const bool jest = !porty->eof() && porty->field_index(kn) >= 0 && tekst(*porty, kn.c_str()) == "*";
            // The register's readout file is reset (made empty, or erased)
            // only when the import has read all of it: lines that wait for
            // the import are the day's sales, and stay.
            const bool czeka = sales::odczyt_czeka(z_kasy);
            // Logged only when the waiting readout would otherwise have been made or removed.
            if (czeka && (jest ? !sys::file_exists(kasa) : sys::file_exists(z_kasy)))
                do_logu_scalania("sklep " + std::to_string(n_) + ": ODCZYTY\\Z_KASY." + std::to_string(i) +
                                 std::string(" czeka na import, nie zmieniony"_mz));
            if (jest) {
                // A register in use gets empty readout files only when KASA.i is missing; existing
                // files are kept.
                if (!sys::file_exists(kasa)) {
                    obejmij_plik(kasa);
                    sys::write_whole(kasa, "");
                    if (!czeka) {
                        obejmij_plik(z_kasy);
                        sys::write_whole(z_kasy, "");
                    }
                }
                // KONFIG names the register by its last digit: register 10 is written "0".
                ustaw_tekst(konfig, kn.c_str(), std::to_string(i % 10));
            } else {
                // A register not in use loses its files and its KONFIG entry.
                obejmij_plik(kasa);
                std::error_code ec;
                sys::remove_file(kasa, ec);
                if (!czeka) {
                    obejmij_plik(z_kasy);
                    sys::remove_file(z_kasy, ec);
                }
                ustaw_tekst(konfig, kn.c_str(), "");
            }
        }
        konfig.commit();
    }
    // The device logs go to BLEDY.
    if (fs::is_directory(torva_))
        for (const auto& e : sys::list_files(torva_, "20*.QL")) {
            fs::create_directories(sc_ / "BLEDY");
            obejmij_plik(sc_ / "BLEDY" / e.name);
            obejmij_plik(torva_ / e.name);
            // Device logs are copied to BLEDY and removed from TORVA, both covered by the unit.
            sys::copy_replace(torva_ / e.name, sc_ / "BLEDY" / e.name);
            sys::remove_file(torva_ / e.name);
        }
}

// The last day of sales the package carries: the latest date of its hourly
// records (the writer always adds the shop's last one) and receipt lines.
// The shop had read its registers up to that day: its cards hold every sale
// of the days before it.
std::string Scalanie::ostatni_dzien_sprzedazy() {
    // Never later than its last receipt: the hourly records tell the day
    // only of a package that carries no receipt lines.
    for (const char* nazwa : {"HISTORIA", "GODZINY"}) {
        // The history member is looked at first; the hourly records count only when it gives no
        // day.
        xbase::Table* c = czlonek(nazwa);
        if (!c) continue;
        const int f = c->field_index("DATA");
        if (f < 0) continue;
        std::string dzien;
        for (c->go_top(); !c->eof(); c->skip())
            if (!c->deleted()) dzien = std::max(dzien, core::ALLTRIM(c->raw(f)));
        if (!dzien.empty()) return dzien;
    }
    return {};
}

// The registers a date of the package covers: those of its receipt lines
// and of its registers' day records (KASY, DOBY_VAT) of the date; none
// shown: every register (sales/register_days.h).
sales::DzienPaczki Scalanie::pokrycie(const std::string& data) {
    // Worked out once from the members and reused for every date.
    if (!kasy_paczki_znane_) {
        kasy_paczki_znane_ = true;
        for (const char* nazwa : {"HISTORIA", "KASY", "DOBY_VAT"}) {
            xbase::Table* c = czlonek(nazwa);
            if (!c) continue;
            const int fd = c->field_index("DATA"), fk = c->field_index("KASA");
            if (fd < 0 || fk < 0) continue;
            for (c->go_top(); !c->eof(); c->skip()) {
                if (c->deleted()) continue;
                // Only positive register numbers count.
                const int k = sales::numer_kasy(c->raw(fk));
                if (k > 0) kasy_paczki_[core::ALLTRIM(c->raw(fd))].insert(k);
            }
        }
    }
    sales::DzienPaczki d;
    auto it = kasy_paczki_.find(data);
    // A date with registers named covers only those; a date not found keeps the default.
    if (it != kasy_paczki_.end() && !it->second.empty()) {
        d.wszystkie = false;
        d.kasy = it->second;
    }
    return d;
}

// The hours of a day the package covers for some registers only: its
// hourly record came from the shop, which counted those registers alone;
// the day here holds the others' receipts too.
void Scalanie::godziny_dni_czesciowych() {
    if (dni_czesciowe_.empty()) return;
    xbase::Table& h = *sklep("HISTORIA");
    xbase::Table& g = *sklep("GODZINY");
    // Without the HISTORIA tag nothing is recomputed.
    if (!h.set_order("HISTORIA")) return;
    const int gd = g.field_index("DATA");
    if (gd < 0) return;
    for (const std::string& data : dni_czesciowe_) {
        // 25 slots, hours 0 to 24.
        std::array<core::Decimal, 25> wartosc;
        std::array<std::int64_t, 25> klienci{};
        sales::godziny_z_historii(h, data, wartosc, klienci);
        std::uint32_t rekord = 0;
        // The first live hourly record of the date.
        for (std::uint32_t r = 1; r <= g.record_count() && rekord == 0; ++r) {
            g.go(r);
            if (!g.deleted() && core::ALLTRIM(g.raw(gd)) == data) rekord = r;
        }
        // A day without an hourly record gets one.
        if (rekord == 0) {
            g.append_blank();
            ustaw_tekst(g, "DATA", data);
        }
        // Fields the table lacks are passed over.
        for (int i = 0; i <= 24; ++i) {
            if (const int f = g.field_index("GODZINA_" + std::to_string(i)); f >= 0) wartosc[i].to_field(g, f);
            if (const int f = g.field_index("KLIENCI_" + std::to_string(i)); f >= 0)
                core::Decimal::whole(klienci[i]).to_field(g, f);
        }
    }
    g.commit();
}

// Whether the package's cards are taken (sales/register_days.h), and what
// they then go without: decided under the merge's hold of the history,
// before the cards are written.
void Scalanie::karty_paczki() {
    dzien_paczki_ = ostatni_dzien_sprzedazy();
    // A package without a last day has its cards taken; otherwise sales::karty_paczki_nowsze
    // decides from that day and the day the cards here were counted to.
    karty_wziete_ = dzien_paczki_.empty() || sales::karty_paczki_nowsze(dzien_paczki_, data_kart_przed_);
    sprzedane_po_kartach_.clear();
    if (!dzien_paczki_.empty() && karty_wziete_) {
        // Receipts of the day without its register-sales document: the
        // package was built before the shop's day ended, and its cards hold
        // the receipts it carries.
        bool dokument = false;
        // Looks for the package's register-sales document of its last day.
        if (xbase::Table* dw = czlonek("DOWODY")) {
            const int fd = dw->field_index("DATA");
            for (dw->go_top(); !dw->eof() && !dokument && fd >= 0; dw->skip())
                dokument = !dw->deleted() && sales::dokument_sprzedazy(*dw) && core::ALLTRIM(dw->raw(fd)) == dzien_paczki_;
        }
        std::set<std::string> linie;
        // Only without that document are the day's lines passed on, so those sales are not counted
        // twice.
        if (xbase::Table* hc = dokument ? nullptr : czlonek("HISTORIA")) {
            const int fd = hc->field_index("DATA");
            for (hc->go_top(); !hc->eof() && fd >= 0; hc->skip())
                if (!hc->deleted() && core::ALLTRIM(hc->raw(fd)) == dzien_paczki_) linie.insert(sales::klucz_linii(*hc));
        }
        // Sales here after the package's cards, by card code, used by step 15.
        sprzedane_po_kartach_ = sales::sprzedaz_po_kartach_paczki(*sklep("HISTORIA"), dzien_paczki_, pokrycie(dzien_paczki_),
                                                                  linie.empty() ? nullptr : &linie);
    }
    // An older package: its last day before the last day of sales here.
    const std::string tutaj = sales::ostatni_dzien_sprzedazy_tutaj(*sklep("HISTORIA"), data_kart_przed_);
    // Only a package carrying cards can be older; the log says which way its cards go.
    starsza_ = !dzien_paczki_.empty() && dzien_paczki_ < tutaj && czlonek("MA") != nullptr;
    if (!starsza_) return;
    do_logu_scalania("sklep " + std::to_string(n_) + std::string(": paczka starsza (sprzedaż do "_mz) + dzien_paczki_ +
                     std::string(") niż sprzedaż tutaj (do "_mz) + tutaj + "): " +
                     (karty_wziete_ ? std::string("stany kartotek z paczki bez sprzedaży późniejszych dni tutaj"_mz)
                                    : std::string("stany kartotek bez zmian"_mz)) +
                     std::string(", sprzedaż jej dni liczona raz"_mz));
}

// The header just replaced by the package's gets in DATA_STAN the day up
// to which the cards hold the register sales (sales/register_days.h): the
// package's last day of sales when its cards were taken, else what it was
// here; a package header that says a later day than its last receipt is
// corrected, and logged. A header without the field (one older than it) is
// rebuilt with it.
void Scalanie::stan_kart_w_naglowku(const fs::path& naglowek) {
    const std::string z_naglowka = sales::data_stanu_kart(naglowek);
    // The package's last day when its cards are taken, else the day the cards here were counted
    // to.
    const std::string dzien = karty_wziete_ && !dzien_paczki_.empty() ? dzien_paczki_ : data_kart_przed_;
    // A header naming a day later than the package's last receipt is logged before it is set.
    if (!dzien_paczki_.empty() && z_naglowka > dzien_paczki_)
        do_logu_scalania("sklep " + std::to_string(n_) + std::string(": nagłówek paczki podaje DATA_STAN "_mz) +
                         z_naglowka + std::string(" późniejszą niż jej ostatni paragon ("_mz) + dzien_paczki_ +
                         "), poprawiona na " + (dzien.empty() ? std::string("pustą"_mz) : dzien));
    // Nothing is written when the header already says that day.
    if (dzien == z_naglowka) return;
    const Przerwij zajety{naglowek.filename().string() + std::string(" zajęty"_mz)};
    // Opened alone; failing to open it stops the merge.
    auto t = xbase::Table::open(naglowek, {false, false, false}).table;
    if (!t) throw zajety;
    // A header without DATA_STAN is rebuilt with it as a date of 8; its files are covered first.
    if (t->field_index("DATA_STAN") < 0) {
        auto pola = t->structure();
        pola.push_back({"DATA_STAN", 'D', 8, 0});
        obejmij_plik(core::plik_db(naglowek));
        core::Przebudowa p = core::przebuduj_tabele(std::move(t), pola, {});
        if (p.stan != core::Przebudowa::Stan::Ok || !p.tabela) throw zajety;
        t = std::move(p.tabela);
    }
    t->go_top();
    // Only the first record gets the day.
    if (!t->eof()) {
        t->set_text(t->field_index("DATA_STAN"), dzien);
        t->commit();
    }
    t->close();
}

// --- the whole ------------------------------------------------------------------------------------

bool Scalanie::pierwsze_kroki() {
    // Steps 1 to 3 in order; a failure throws, so the value is always true.
    krok1_odbiorcy();
    krok2_faktury();
    krok3_dostawcy();
    return true;
}

bool Scalanie::calosc() {
    // Preparation runs before any table is held; step 7 opens the history alone.
    krok4_5_przygotowanie();
    krok7_historia();
    // 6 and 11: the shop's tables the steps write, held from here to the end.
    const std::string n = std::to_string(n_);
    // The tables every step writes must exist: a missing one stops the merge before the unit
    // begins.
    for (const char* t : {"KONFIG", "DOWODY", "DOBY_VAT", "DOBY", "GODZINY", "KODY", "HISTORIA", "KARTY_NR", "KARTY",
                          "RABATY", "RABAT_NR"})
        sklep(t);
    sklep("MA" + n);
    sklep("OB" + n);
    // These are held only when the shop has them.
    for (const char* t : {"KASA", "PRZECENY", "P_CZESC", "PREZENTY", "ZWROTY", "GRUPY", "KASY", "BRAKI_T", "PARAGONY",
                          "RAP_FISK"})
        sklep(t, false);
    // The report tables, made by step 4, are held too.
    trzymaj(sys::resolve_path("RAP_KAS.DBF"));
    trzymaj(sys::resolve_path("RAP_FIN.DBF"));
    // The unit begins once all these tables are held, so all of them are covered.
    zacznij_jednostke();
    sys::fault_point("scalanie:zaczete", sc_);
    // Decided under the hold of the history, before step 15 writes the cards.
    karty_paczki();
    wskaznik("GRUPY, ZWROTY, KOPIE");
    krok8_kopie();
    krok9_grupy();
    krok10_zwroty();
    krok12_zamiany();
    krok15_16_kartoteki();
    krok17_22_dni();
    krok23_25_dokumenty();
    krok26_paragony();
    godziny_dni_czesciowych();
    krok27_30_daty();
    krok31_32_karty();
    wskaznik("PLIKI I PORTY");
    krok33_36_pliki();
    wskaznik("RAPORT");
    // 38 (its report rows) inside the unit.
    std::vector<std::string> daty(daty_raportu_.begin(), daty_raportu_.end());
    if (!raport_w_jednostce(daty)) return false;
    sys::fault_point("scalanie:koniec", sc_);
    // Everything held is committed before the mark and before the unit ends.
    for (auto& [k, t] : trzymane_) t->commit();
    // The package's members are marked merged with the unit: members left
    // by a run killed after it (before they were erased) are never merged
    // again, when their marks cleared inside it would count for nothing.
    obejmij_plik(torva_ / kScalona);
    // Written inside the unit: an undone merge leaves no mark.
    sys::write_whole(torva_ / kScalona, "SCALONA");
    // The shop's BLAD.QL (a repeat asked of the shop) goes with the unit:
    // a package merged is never asked for again, one undone always is.
    obejmij_plik(sc_ / "BLAD.QL");
    {
        std::error_code ec;
        sys::remove_file(sc_ / "BLAD.QL", ec);
    }
    wskaznik("ZAPIS");
    // The unit ends before the tables close; only then is the received package removed.
    j_->zakoncz();
    zamknij();
    j_.reset();
    // The package received, kept until now for a repeat, is in.
    {
        std::error_code ec;
        // Kept until now, so a run stopped earlier can merge the package again.
        sys::remove_file(torva_ / "ZIREZU.QL", ec);
    }
    // Messages are shown only to an attended run with a screen.
    const bool ekran = !bez_ekranu_ && console::has_console() && !core::screen_kit().unattended;
    // Each day counted from both ways is logged, and named to the operator.
    for (const auto& [d, kasy] : dni_z_obu_) {
        do_logu_scalania("sklep " + std::to_string(n_) + ": " + sales::dzien_z_obu_drog_log(d, kasy.first, kasy.second));
        if (ekran) core::KOMUNIK(sales::dzien_z_obu_drog(d, kasy.first));
    }
    if (starsza_ && ekran)
        core::KOMUNIK({std::string("Paczka ze sklepu nr "_mz) + std::to_string(n_) + std::string(" jest starsza"_mz),
                       std::string("niż sprzedaż wczytana tutaj:"_mz),
                       karty_wziete_ ? std::string("stany kartotek bez sprzedaży późniejszych dni"_mz)
                                     : std::string("stany kartotek bez zmian"_mz)});
    wskaznik("KARTA KLIENTA");
    // 37: the card receipts to the card system (written again safely).
    if (!katalog_kart_.empty()) sales::ZAPISZ_W_KARCIE(katalog_kart_);
    koniec_kroku();
    return true;
}

}  // namespace scalanie_paczki

// Appends one line, date, time, station and text, ending "\r\n", to BLEDY\SCALANIE.LOG under the
// root; the directory is made when missing.
void do_logu_scalania(std::string_view tekst) {
    try {
        const fs::path k = sys::resolve_path("BLEDY");
        fs::create_directories(k);
        const sys::DateTime t = sys::now();
        // Any std::exception is swallowed here.
        sys::append_log(k / "SCALANIE.LOG",
                        t.date.text() + ' ' + t.time_text() + ' ' + core::rs().STACJA + ' ' + std::string(tekst) + "\r\n");
    } catch (const std::exception&) {
        // Nowhere else to say it.
    }
}

// The step name WSKAZNIK shows, shared with the merge.
std::string& NAZWA_BAZY() {
    static std::string n;
    return n;
}

// Draws the progress bar: a start call draws the caption and an empty bar, later calls the filled
// part.
void WSKAZNIK(bool start, bool bez_ekranu, std::uint32_t rekord, std::uint32_t ile) {
    if (!console::has_console()) return;
    auto& s = console::console().screen();
    // Unattended or background runs use a short red bar at the top; attended ones a framed window.
    const bool w_tle = bez_ekranu || core::screen_kit().unattended;
    const int dlugosc = w_tle ? 29 : 35;
    const int wiersz = w_tle ? 3 : 12, kolumna = w_tle ? 43 : 22;
    const console::Attr kolor = console::parse_colour(w_tle ? "W+/R" : "W+/B");
    if (start) {
        if (w_tle) {
            s.put(2, 43, core::pad_right("Zapis " + NAZWA_BAZY(), 29), kolor);
        } else {
            core::RamkaOptions o;
            o.colour = "W+/B";
            o.shadow = true;
            core::RAMKA(10, 20, 13, 58, o);
            s.put(11, 22, core::pad_right("Aktualizacja: " + NAZWA_BAZY(), 35), kolor);
        }
        // The bar is first drawn empty at full length; later calls overdraw its filled part.
        s.put(wiersz, kolumna, std::string(static_cast<std::size_t>(dlugosc), '\xB0'), kolor);
    } else if (ile > 0) {
        // The filled cells are the length times the share done: 35 cells at 300 of 1000 give 10.
        // The product is taken in 64 bits.
        const int pelne = static_cast<int>(static_cast<std::uint64_t>(dlugosc) * std::min(rekord, ile) / ile);
        s.put(wiersz, kolumna, std::string(static_cast<std::size_t>(pelne), '\xDB'), kolor);
    }
    console::console().refresh();
}

void PRZERWANO(bool bez_ekranu) {
    // The work areas are always closed; the message is shown only when attended.
    core::obszary().close_all();
    if (bez_ekranu || !console::has_console() || core::screen_kit().unattended) return;
    core::KOMUNIK({std::string("Nie wszystkie dane zostały dołączone"_mz), std::string("Ponów proces aktualizacji danych"_mz)}, "W+/R");
}

namespace {

// The interrupted units found are undone and logged before anything else.
bool scal(bool bez_ekranu, bool tylko_pierwsze, bool korvel) {
    const fs::path sc = sys::resolve_path(core::rs().SCIEZKA);
    for (const core::JednostkaOdzyskana& j : core::odzyskaj_jednostki(sc))
        do_logu_scalania(std::string("cofnięta przerwana praca "_mz) + j.nazwa + " (" + j.stacja + ")");
    // A package already merged whole: its leftovers are removed and the run counts as done.
    if (!tylko_pierwsze && sys::file_exists(sc / "TORVA" / scalanie_paczki::kScalona)) {
        // A package merged whole whose members a killed run left behind.
        do_logu_scalania("sklep " + std::to_string(core::rs().NR_SKLEPU) +
                         std::string(": paczka już dołączona, jej pliki usunięte"_mz));
        std::error_code ec;
        sys::remove_file(sc / "TORVA" / "ZIREZU.QL", ec);
        usun_czlonkow_paczki();
        return true;
    }
    // A package of another shop, or one without a header, is turned away.
    if (paczka_odrzucona()) {
        PRZERWANO(bez_ekranu);
        return false;
    }
    std::string powod;
    try {
        scalanie_paczki::Scalanie s(bez_ekranu, korvel);
        // korvel's run begins no unit before the first steps and does not run them again.
        if (!korvel) s.zacznij_wczesniej();
        // The first steps alone end their unit and return.
        if (tylko_pierwsze) {
            s.pierwsze_kroki();
            s.zakoncz_pierwsze();
            return true;
        }
        if (!korvel) s.pierwsze_kroki();
        // Report rows follow a whole merge.
        if (s.calosc()) {
            W_RAPORCIE();
            return true;
        }
        powod = "raport";
    } catch (const scalanie_paczki::Przerwij& p) {
        // Only these three kinds of failure are caught; any other propagates, and the destructor
        // undoes the unit.
        powod = p.powod;
    } catch (const xbase::TableError& e) {
        powod = e.what();
    } catch (const sys::SysError& e) {
        powod = e.what();
    }
    // Every stop caught is logged with its reason and shown.
    do_logu_scalania("sklep " + std::to_string(core::rs().NR_SKLEPU) + ": scalanie przerwane: " + powod);
    PRZERWANO(bez_ekranu);
    return false;
}

}  // namespace

// Writes report rows outside a merge: each table is opened and locked for up to 5 seconds; one not
// locked in time is logged and the result is false.
bool PLIK_DO_RAPORTU(const std::vector<std::string>& daty, const std::string& sklep) {
    std::vector<std::unique_ptr<xbase::Table>> trzymane;
    auto trzymaj = [&](const fs::path& p) -> xbase::Table* {
        if (!sys::file_exists(p)) return nullptr;
        const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // Opened with default options and locked whole.
            auto r = xbase::Table::open(p, {});
            if (r.table && r.table->lock_file() == xbase::LockStatus::Ok) {
                trzymane.push_back(std::move(r.table));
                return trzymane.back().get();
            }
            if (std::chrono::steady_clock::now() >= koniec) throw scalanie_paczki::Przerwij{p.filename().string()};
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    try {
        const fs::path sc = sys::resolve_path(core::rs().SCIEZKA);
        TabeleRaportu t;
        t.rap_kas = trzymaj(sys::resolve_path("RAP_KAS.DBF"));
        t.rap_fin = trzymaj(sys::resolve_path("RAP_FIN.DBF"));
        // Without the root report tables nothing is written.
        if (!t.rap_kas || !t.rap_fin) return false;
        t.doby_vat = trzymaj(sc / "DOBY_VAT.DBF");
        t.doby = trzymaj(sc / "DOBY.DBF");
        t.dowody = trzymaj(sc / "DOWODY.DBF");
        t.kasa = trzymaj(sc / "KASA.DBF");
        wiersze_raportu(t, daty, sklep);
    } catch (const scalanie_paczki::Przerwij& p) {
        do_logu_scalania("PLIK_DO_RAPORTU: " + p.powod + std::string(" zajęty"_mz));
        return false;
    }
    // The tables are closed only after the rows are written.
    for (auto& t : trzymane) t->close();
    return true;
}

// Sets the hook koniec_kroku reports to.
void ustaw_pomiar_krokow(std::function<void(const std::string& krok, double sekundy)> f) {
    scalanie_paczki::pomiar() = std::move(f);
}

// The merge with its unit begun early and the first steps run inside it.
bool DANE2_ZE_SKLEPU(bool bez_ekranu, bool tylko_pierwsze) { return scal(bez_ekranu, tylko_pierwsze, false); }

// korvel's merge: no screen and the whole merge, without the first steps.
bool scal_paczke_korvela() { return scal(true, false, true); }

// The package's members, with the station's table when STACJA is not blank.
std::vector<std::string> pliki_paczki_korvela(int sklep, const std::string& stacja) {
    std::vector<std::string> w;
    for (const char* t : {"DOBY", "DOBY_VAT", "DOWODY", "MA", "KODY", "OBROTY", "HISTORIA", "GODZINY", "PORTY", "KODY_DOS",
                          "KARTY_NR", "CFGKART", "PRZECENY", "P_CZESC", "KASA"})
        w.push_back(std::string(t) + ".DBF");
    for (const char* t : {"KASA.CDX", "PRZECENY.CDX", "P_CZESC.CDX"}) w.push_back(t);
    w.push_back("XX" + std::to_string(sklep) + ".DBF");
    for (const char* t : {"I_K.DBF", "ZAMIANY.DBF", "PARAGONY.DBF", "RAP_FISK.DBF", "OB.DBF", "GOTOWE.QL", "ZWROTY.DBF"})
        w.push_back(t);
    // The station's scratch table from wybierz_wspolnego.
    if (!core::ALLTRIM(stacja).empty()) w.push_back(core::ALLTRIM(stacja) + ".DBF");
    for (const char* t : {"GRUPY.DBF", "PREZENTY.DBF", "KASY.DBF", "BRAKI_T.DBF", "DATY_PL.DBF", "INFO_KOP.QL"})
        w.push_back(t);
    // Last: while it stays, the members left are known as merged.
    w.push_back(scalanie_paczki::kScalona);
    return w;
}

// Unattended: the first steps here, then korvel started with the station, the shop and "T";
// TORVA_KORVEL names the program, else "korvel".
bool scal_paczke_sklepu(bool bez_ekranu) {
    const core::RunState& r = core::rs();
    const fs::path sc = sys::resolve_path(r.SCIEZKA);
    if (bez_ekranu) {
        // The first steps' result is returned unless korvel fails to start.
        const bool ok = DANE2_ZE_SKLEPU(true, true);
        const char* p = std::getenv("TORVA_KORVEL");
        try {
            sys::start_detached({p && *p ? std::string(p) : std::string("korvel"), r.STACJA,
                                 std::to_string(r.NR_SKLEPU), "T"});
        } catch (const std::exception& e) {
            do_logu_scalania(std::string("KORVEL: ") + e.what());
            return false;
        }
        return ok;
    }
    // BLAD.QL goes inside the merge's unit when it succeeds.
    const bool ok = DANE2_ZE_SKLEPU(false);
    // A fault point before the members are removed.
    sys::fault_point("paczka:scalona", sc);
    // The members are removed whether or not the merge succeeded.
    usun_czlonkow_paczki();
    return ok;
}

// Removes every member, the device logs and the scratch files; removal errors are ignored.
void usun_czlonkow_paczki() {
    const core::RunState& r = core::rs();
    const fs::path torva = sys::resolve_path(r.SCIEZKA) / "TORVA";
    std::vector<std::string> pliki = pliki_paczki_korvela(r.NR_SKLEPU, r.STACJA);
    // The mark is taken off the list and added back at the end.
    pliki.pop_back();
    for (const char* t : {"KODY_MA.DBF", "KODY_MA.CDX", "KODY_ODB.DBF", "FAKTURY.DBF"}) pliki.push_back(t);
    // Tables no step knows (a newer shop program's, another shop's header),
    // the device logs that no merge moved and the scratch copies an unpacker
    // stopped part way left ("*.NEW"): nothing else of the package stays.
    if (fs::is_directory(torva))
        for (const char* maska : {"*.DBF", "*.CDX", "20*.QL", "*.NEW"})
            for (const auto& e : sys::list_files(torva, maska)) pliki.push_back(e.name);
    // Last: while it stays, members left behind are known as merged.
    pliki.push_back(scalanie_paczki::kScalona);
    std::error_code ec;
    for (const std::string& p : pliki) sys::remove_file(sys::resolve_path(torva / p), ec);
}

// Reads the shop number from the header's file name XX<n>.DBF and from its MAGAZYN.
std::optional<OdmowaPaczki> paczka_odrzucona() {
    const core::RunState& r = core::rs();
    const fs::path torva = sys::resolve_path(r.SCIEZKA) / "TORVA";
    const std::string nr = std::to_string(r.NR_SKLEPU);
    // The shop a package comes from: the number of its header member
    // XX<n>.DBF, and the shop number MAGAZYN written in it.
    int z_paczki = 0;
    std::string skrot;
    const std::vector<sys::DirEntry> naglowki =
        fs::is_directory(torva) ? sys::list_files(torva, "XX*.DBF") : std::vector<sys::DirEntry>{};
    for (const auto& e : naglowki) {
        // "XX12.DBF" gives "12"; a name without digits is passed over.
        const std::string n = e.name.substr(2, e.name.size() - 6);
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) continue;
        z_paczki = std::stoi(n);
        // For this shop's header, a nonzero MAGAZYN names the shop instead.
        if (z_paczki == r.NR_SKLEPU) {
            if (auto t = xbase::Table::open(torva / e.name, {true, true, false}); t.table) {
                t.table->go_top();
                const std::string mag = t.table->eof() ? std::string() : core::ALLTRIM(scalanie_paczki::tekst(*t.table, "MAGAZYN"));
                skrot = t.table->eof() ? std::string() : core::ALLTRIM(scalanie_paczki::tekst(*t.table, "SKROT"));
                t.table->close();
                if (!mag.empty() && mag.find_first_not_of("0123456789") == std::string::npos && std::stoi(mag) != 0)
                    z_paczki = std::stoi(mag);
            }
        }
        // The first header naming another shop ends the search.
        if (z_paczki != r.NR_SKLEPU) break;
    }
    if (z_paczki == 0) {
        // Without its header the package names no shop, and the merge would
        // take any shop's data for this one's.
        const std::string brak = "XX" + nr + ".DBF";
        do_logu_scalania("sklep " + nr + std::string(": odrzucona paczka bez nagłówka sklepu "_mz) + brak);
        return OdmowaPaczki{false,
                            {std::string("W paczce brak nagłówka sklepu "_mz) + brak,
                             std::string("(nie wiadomo, z którego sklepu jest)"_mz),
                             std::string("Dane nie zostały dołączone"_mz)}};
    }
    // The package is this shop's: nothing to turn away.
    if (z_paczki == r.NR_SKLEPU) return std::nullopt;
    do_logu_scalania("sklep " + nr + ": odrzucona paczka sklepu nr " + std::to_string(z_paczki));
    return OdmowaPaczki{true,
                        {"Paczka ze sklepu nr " + std::to_string(z_paczki) + (skrot.empty() ? "" : " (" + skrot + ")"),
                         std::string("nie należy do sklepu nr "_mz) + nr, std::string("Dane nie zostały dołączone"_mz)}};
}

// Classifies a register entry by its text and document.
char litera_kasy(std::string_view tresc, std::string_view dowod) {
    const std::string t = core::mz_upper(tresc), d = core::mz_upper(dowod);
    // Complaint entries come first, whatever else the texts hold.
    if (scalanie_paczki::zawiera(t, "REKLAMAC") || scalanie_paczki::zawiera(d, "REKLAMAC")) return 'U';
    const std::string wplata = core::mz_upper(std::string("WPŁATA"_mz));
    if (scalanie_paczki::zawiera(t, wplata) || scalanie_paczki::zawiera(t, "WPLATA")) return 'W';
    if ((scalanie_paczki::zawiera(d, wplata) || scalanie_paczki::zawiera(d, "WPLATA")) &&
        !scalanie_paczki::zawiera(t, "KASA"))
        return 'W';
    // A payment in the text wins over KASA: "KASA" and "WPLATA" in the text give 'W'; "KASA" in
    // the text and "WPLATA" in the document give 'V'.
    if (scalanie_paczki::zawiera(t, "KASA")) return 'V';
    return 'Z';
}

}  // namespace torva::exchange
