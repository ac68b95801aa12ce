#include "sales/shop_sales.h"

#include "console/console.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "core/unavailable.h"
#include "sales/receipt_invoicing.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <stdexcept>

namespace torva::sales {

using namespace torva::text::literals;
namespace fs = std::filesystem;
using core::rs;

namespace {

// The codes of the routine with the title of their date dialogue ("" for the
// codes that take no date).
struct Kod {
    std::string_view kod;
    std::string_view tytul;
};
const Kod kKody[] = {
    {"1", "SZCZEGÓŁY DNIA"_mz}, {"3", "ZESTAWIENIE PARAGONÓW"_mz}, {"4", ""}, {"5", "TOWAR NA PARAGONACH"},
    {"6", ""}, {"7", "SPRZEDAŻ NA KARTY KLIENTA"_mz}, {"9", ""}, {"10", ""}, {"11", "ZESTAWIENIE DZIENNE"},
};

std::map<std::string, OperacjaSklepu, std::less<>>& operacje() {
    static std::map<std::string, OperacjaSklepu, std::less<>> m;
    return m;
}
std::function<void()>& indeksowanie() {
    static std::function<void()> f;
    return f;
}

// How long the routine waits for the history's index that another station
// is building before it offers the shop indexing: 40 times 750 ms.
constexpr int kProbIndeksu = 40;

// A table that another station holds while the routine must change it.
void zajeta(std::string_view nazwa) {
    core::KOMUNIK({"Plik " + std::string(nazwa) + std::string(".DBF jest używany"_mz), "na innym stanowisku"});
}

// One call's view of the shop: its directory and its place in the store's
// description.
class Sklep {
public:
    Sklep() {
        const core::RunState& r = rs();
        katalog_ = sys::resolve_path(r.SCIEZKA);
        sklep_.number = r.NRMAG;
        for (const auto& s : r.TAB_S)
            if (s.numer == std::to_string(r.NRMAG)) {
                sklep_.computerised = s.skomputeryzowany;
                sklep_.other = s.inny;
            }
        sklep_.other = sklep_.other || r.INNY_SKLEP;
    }

    const fs::path& katalog() const { return katalog_; }
    const store::Shop& sklep() const { return sklep_; }
    bool wlasne_tabele() const { return sklep_.computerised || sklep_.other; }

    static const store::TableSpec& opis(std::string_view nazwa) {
        const store::TableSpec* t = store::find_table(store::Home::Shop, nazwa);
        if (!t) throw std::logic_error("no shop table " + std::string(nazwa) + " in the store's description");
        return *t;
    }
    fs::path plik(std::string_view nazwa) const { return store::table_file(katalog_, opis(nazwa), sklep_.number); }

    // Makes a missing table. A copy that an earlier structure change left
    // beside it (its ".DB") is taken over: the table is made with its
    // current structure and holds the copy's records, and the copy goes.
    bool utworz(std::string_view nazwa) const {
        const store::TableSpec& t = opis(nazwa);
        const fs::path dbf = plik(nazwa);
        // Older versions left NUMERY's copy under the name NUMERY_.DBF.
        const fs::path stara = katalog_ / "NUMERY_.DBF";
        if (nazwa == "NUMERY" && !sys::file_exists(dbf) && !sys::file_exists(core::plik_db(dbf)) &&
            sys::file_exists(stara)) {
            std::error_code ec;
            sys::rename_replace(sys::resolve_path(stara), core::plik_db(dbf), ec);
        }
        if (sys::file_exists(core::plik_db(dbf))) return przejmij(t, nazwa);
        if (!store::table_exists(katalog_, t, sklep_.number)) store::create_table(katalog_, t, {}, sklep_);
        return true;
    }

    // A table of an older structure is made anew with the current one in
    // this call: held exclusive, it becomes its ".DB" copy and the store's
    // upgrade takes the copy in with every record. False (after the opening
    // routine's message) while another station holds it.
    bool odnow(std::string_view nazwa) const {
        const fs::path dbf = plik(nazwa);
        auto& wa = core::obszary();
        wa.select(0);
        if (!core::OTWORZ_DBF(rs().SCIEZKA + std::string(nazwa), false, 5)) return false;
        std::error_code ec;
        sys::rename_replace(dbf, core::plik_db(dbf), ec);
        wa.close();
        if (ec) {
            core::KOMUNIK({std::string("Nie można zmienić struktury pliku"_mz), std::string(nazwa) + ".DBF"});
            return false;
        }
        return przejmij(opis(nazwa), nazwa);
    }

    // The ".DB" copy taken in through the store's upgrade.
    bool przejmij(const store::TableSpec& t, std::string_view nazwa) const {
        store::Upgrade u = store::upgrade_table(katalog_, t, store::Stage::Indexing, {}, sklep_);
        if (u.outcome == store::UpgradeOutcome::Busy) {
            zajeta(nazwa);
            return false;
        }
        return true;
    }

private:
    fs::path katalog_;
    store::Shop sklep_;
};

bool ma_pola(const xbase::Table& t, std::initializer_list<std::string_view> pola) {
    for (auto p : pola)
        if (t.field_index(p) < 0) return false;
    return true;
}

// Opens a table shared in a free area; the opening routine says why not.
bool otworz(const std::string& plik, std::string_view tag = {}, bool wspolnie = true) {
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF(plik, wspolnie, 5)) return false;
    if (!tag.empty()) wa.table()->set_order(tag);
    return true;
}

std::vector<xbase::FieldSpec> specyfikacja(const std::vector<store::Field>& pola) {
    std::vector<xbase::FieldSpec> out;
    for (const auto& f : pola)
        out.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
    return out;
}

// Steps 1 to 4: the tables made, upgraded and opened up to SPRZEDAZ.
bool tabele_poczatkowe(const Sklep& s) {
    const std::string& k = rs().SCIEZKA;
    if (!s.utworz("PARAGONY") || !s.utworz("DOBY_VAT") || !s.utworz("STAN") || !s.utworz("KASA")) return false;
    if (!otworz(k + "STAN") || !otworz(k + "KASA")) return false;
    if (!otworz(k + "DOBY_VAT")) return false;
    if (!ma_pola(*core::obszary().table(), {"KWOTA_3", "NARZUT"})) {
        core::obszary().close();
        if (!s.odnow("DOBY_VAT") || !otworz(k + "DOBY_VAT")) return false;
    }
    if (!otworz(k + "BANKI")) return false;
    // SPRZEDAZ: a code shorter than 13 characters or no goods kind is the
    // older structure, brought up to date by the store before it is opened.
    if (store::upgrade_table(s.katalog(), Sklep::opis("SPRZEDAZ"), store::Stage::Indexing, {}, s.sklep()).outcome ==
        store::UpgradeOutcome::Busy) {
        zajeta("SPRZEDAZ");
        return false;
    }
    if (!otworz(k + "SPRZEDAZ")) return false;
    core::obszary().close();
    return true;
}

bool ta_sama(const std::vector<xbase::FieldSpec>& a, const std::vector<xbase::FieldSpec>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].length != b[i].length ||
            a[i].decimals != b[i].decimals)
            return false;
    return true;
}

// Step 6: the operator's work table, emptied and held exclusive under the
// alias ROB; false, with the three-line message, while another station of
// the same operator holds it.
bool tabela_robocza(const Sklep& s) {
    const core::RunState& r = rs();
    const std::vector<xbase::FieldSpec> struktura = specyfikacja(
        store::structure(Sklep::opis("SPRZEDAZ"), store::Stage::Indexing, {}, s.sklep()));
    const fs::path plik = s.katalog() / (tabela_operatora() + ".DBF");
    auto odmowa = [&] {
        std::string nazwisko = r.AUTOR.size() > 11 ? r.AUTOR.substr(11) : r.NAZWISKO_OPERATORA;
        core::KOMUNIK({core::ALLTRIM(nazwisko), "nie pracuj na kilku", std::string("stanowiskach jednocześnie !!"_mz)});
        return false;
    };
    auto& wa = core::obszary();
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = "ROB";
    const std::string nazwa = r.SCIEZKA + tabela_operatora();
    if (sys::file_exists(plik)) {
        wa.select(0);
        if (!core::OTWORZ_DBF(nazwa, false, 1, o)) return odmowa();
        xbase::Table* t = wa.table();
        if (ta_sama(t->structure(), struktura)) {
            t->zap();
            return true;
        }
        wa.close();
        std::error_code ec;
        sys::remove_file(plik, ec);
        fs::path cdx = plik;
        sys::remove_file(cdx.replace_extension(".CDX"), ec);
    }
    {
        auto nowa = xbase::Table::create(plik, struktura);
        if (nowa.table) nowa.table->close();
    }
    wa.select(0);
    if (!core::OTWORZ_DBF(nazwa, false, 1, o)) return odmowa();
    return true;
}

std::function<bool(const xbase::Table&)>& test_adresu() {
    static std::function<bool(const xbase::Table&)> t;
    return t;
}

// Step 7 for the invoicing: the seller's data of the shop (its FIRMA.DBF)
// there, with an address and the structured address fields, the address
// complete for the e-invoices; otherwise the operator is told.
bool sprzedawca(const Sklep& s) {
    const fs::path plik = s.katalog() / "FIRMA.DBF";
    std::unique_ptr<xbase::Table> firma;
    if (sys::file_exists(plik)) firma = xbase::Table::open(plik, {true, true}).table;
    if (firma && firma->record_count() > 0) firma->go(1);
    const int adres = firma ? firma->field_index("ADRES") : -1;
    if (!firma || firma->record_count() == 0 || adres < 0 || core::ALLTRIM(firma->text(adres)).empty() ||
        firma->field_index("EKOD_P") < 0) {
        core::KOMUNIK({std::string("Należy uzupełnić dane \"sprzedawcy\""_mz), "w parametrach pracy systemu"});
        return false;
    }
    if (test_adresu() && !test_adresu()(*firma)) {
        core::KOMUNIK({std::string("Należy poprawić dane \"sprzedawcy\""_mz), "w parametrach pracy systemu"});
        return false;
    }
    return true;
}

enum class Dalej { Stop, Tak, OdNowa };

// Step 11: the history, once its index is there. While another station
// rebuilds the indexes HISTORIA.CDX is missing: the routine waits for it a
// while, with a short tone every 750 ms, then offers the shop indexing;
// after it the routine starts again (the indexing closed every table).
Dalej historia(const Sklep& s) {
    const fs::path cdx = s.katalog() / "HISTORIA.CDX";
    for (int i = 0; i < kProbIndeksu && !sys::file_exists(cdx); ++i) {
        core::SOUND(1000, 1);
        sys::sleep_ms(750);
    }
    if (!sys::file_exists(cdx)) {
        core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
        int klawisz = core::KOMUNIK({std::string("Brak indeksu historii sprzedaży (HISTORIA.CDX)"_mz),
                                     std::string(indeksowanie() ? "Indeksować dane sklepu  (T/N)?"_mz
                                                                : "Konieczne indeksowanie danych sklepu"_mz)});
        core::REST_EK(e);
        if (!indeksowanie() || (klawisz != 'T' && klawisz != 't')) return Dalej::Stop;
        core::obszary().close_all();
        indeksowanie()();
        return sys::file_exists(cdx) ? Dalej::OdNowa : Dalej::Stop;
    }
    return otworz(rs().SCIEZKA + "HISTORIA", "HISTORIA") ? Dalej::Tak : Dalej::Stop;
}

// ZWROTY, when missing, is made from the history lines with a returned quantity.
void zwroty(const Sklep& s) {
    const store::TableSpec& t = Sklep::opis("ZWROTY");
    if (store::table_exists(s.katalog(), t, s.sklep().number)) return;
    if (!store::create_table(s.katalog(), t, {}, s.sklep())) return;
    auto& wa = core::obszary();
    xbase::Table* h = wa.table("HISTORIA");
    const int ilosc_zw = h->field_index("ILOSC_ZW");
    if (ilosc_zw < 0) return;
    auto z = xbase::Table::open(s.plik("ZWROTY"), {false, false});
    if (!z.table) return;
    std::vector<std::pair<int, int>> pary;
    for (int i = 0; i < h->field_count(); ++i) {
        int f = z.table->field_index(h->fields()[i].name);
        if (f >= 0) pary.push_back({i, f});
    }
    const std::uint32_t byl = h->recno();
    const int porzadek = h->order();
    h->set_order(0);
    for (h->go_top(); !h->eof(); h->skip()) {
        if (h->scaled(ilosc_zw) == 0) continue;
        z.table->append_blank();
        for (auto [a, b] : pary) z.table->set_raw(b, h->raw(a));
    }
    z.table->close();
    h->set_order(porzadek);
    if (byl) h->go(byl);
}

// Step 12.
bool tabele_dnia(const Sklep& s) {
    const std::string& k = rs().SCIEZKA;
    if (!s.utworz("GODZINY") || !otworz(k + "GODZINY") || !otworz(k + "KASY")) return false;
    if (!s.utworz("DOBY") || !otworz(k + "DOBY")) return false;
    if (!ma_pola(*core::obszary().table(), {"PODSTAWA", "KASA_0", "KWOTA_3"})) {
        core::obszary().close();
        if (!s.odnow("DOBY") || !otworz(k + "DOBY")) return false;
    }
    return true;
}

bool jest_dzien(const std::string& data) {
    xbase::Table* h = core::obszary().table("HISTORIA");
    h->set_order("HISTORIA");
    h->seek(data, true);
    return !h->eof() && h->text(h->field_index("DATA")) == data;
}

// The opening steps 1 to 14 and the operation; OdNowa when the shop was
// indexed on the way and the steps must be taken again.
Dalej wykonaj(const Kod& kod, const OperacjaSklepu& operacja, bool pytaj_date) {
    const core::RunState& r = rs();
    const Sklep s;
    const std::string& k = r.SCIEZKA;
    if (!tabele_poczatkowe(s)) return Dalej::Stop;
    // Step 5: buyers.
    if (!otworz(s.wlasne_tabele() ? k + "ODBIORCA" : std::string("ODBIORCA"))) return Dalej::Stop;
    if (!ma_pola(*core::obszary().table(), {"POSZUKAJ"})) {
        core::KOMUNIK({"Konieczne indeksowanie"});
        return Dalej::Stop;
    }
    if (!tabela_robocza(s)) return Dalej::Stop;
    // Steps 7 to 10.
    if (!otworz(k + "KODY", "KOD_Z")) return Dalej::Stop;
    if (kod.kod == "10" && !sprzedawca(s)) return Dalej::Stop;
    if (!otworz("ZAPLATY")) return Dalej::Stop;
    if (!s.utworz("NUMERY") || !otworz(k + "NUMERY")) return Dalej::Stop;
    if (!ma_pola(*core::obszary().table(), {"KW"})) {
        core::obszary().close();
        if (!s.odnow("NUMERY") || !otworz(k + "NUMERY")) return Dalej::Stop;
    }
    if (!otworz(k + "FAKTURY")) return Dalej::Stop;
    if (!ma_pola(*core::obszary().table(), {"POZA_VAT", "KWOTA_3"})) {
        core::obszary().close();
        if (!s.odnow("FAKTURY") || !otworz(k + "FAKTURY")) return Dalej::Stop;
    }
    if (!otworz(k + r.KARTOTEKA, r.KODY_KASA)) return Dalej::Stop;
    if (!otworz(s.wlasne_tabele() ? k + "DOSTAWCA" : std::string("DOSTAWCA"), "DOSTAWCA")) return Dalej::Stop;
    if (!otworz(k + "DOWODY", "D_KONTRA")) return Dalej::Stop;
    if (kod.kod == "10") MALUJ_FAKTUROWANIE();
    // Steps 11 and 12.
    if (Dalej d = historia(s); d != Dalej::Tak) return d;
    zwroty(s);
    if (!tabele_dnia(s)) return Dalej::Stop;
    // Step 13: the day of the operation, which the history must hold.
    std::string data = core::DTOS(r.XDATA);
    if (!kod.tytul.empty()) {
        if (pytaj_date) {
            core::Date d = core::STOD(sys::today().text()).value_or(r.XDATA);
            if (!core::USTAL_DATE(d, kod.tytul)) return Dalej::Stop;
            rs().XDATA = d;
            data = core::DTOS(d);
        }
        if (!jest_dzien(data)) return Dalej::Stop;
    }
    // Step 14: the shop header and the turnover.
    if (kod.kod == "1" || kod.kod == "10" || kod.kod == "11")
        if (!otworz(k + r.MAGA) || !otworz(k + r.OBROT)) return Dalej::Stop;
    // The day details read the turnover without its repricing rows.
    if (kod.kod == "1") {
        xbase::Table* ob = core::obszary().table();
        const int ro = ob->field_index("RO");
        if (ro >= 0)
            ob->set_filter([ro](const xbase::Table& t) {
                const std::string_view v = t.raw(ro);
                return v.empty() || (v[0] != 'C' && v[0] != 'c');
            });
    }
    operacja(data);
    return Dalej::Tak;
}

}  // namespace

std::string tabela_operatora() { return "ROB" + std::to_string(rs().OPERATOR); }

OperacjaSklepu ustaw_operacje_sklepu(std::string_view kod, OperacjaSklepu operacja) {
    OperacjaSklepu byla;
    if (auto it = operacje().find(kod); it != operacje().end()) {
        byla = std::move(it->second);
        operacje().erase(it);
    }
    if (operacja) operacje()[std::string(kod)] = std::move(operacja);
    return byla;
}

void ustaw_indeksowanie_sklepu(std::function<void()> indeksuj) { indeksowanie() = std::move(indeksuj); }

void ustaw_test_adresu_sprzedawcy(std::function<bool(const xbase::Table&)> test) { test_adresu() = std::move(test); }

void SKLEP_(std::string_view kod, bool pytaj_date) {
    const Kod* k = nullptr;
    for (const Kod& x : kKody)
        if (x.kod == kod) k = &x;
    auto it = operacje().find(kod);
    if (!k || it == operacje().end()) {
        core::FUNKCJA_NIEDOSTEPNA();
        return;
    }
    auto& wa = core::obszary();
    wa.close_all();
    try {
        while (wykonaj(*k, it->second, pytaj_date) == Dalej::OdNowa) wa.close_all();
    } catch (...) {
        // The error on its way is the one told: what else fails is logged.
        wa.close_all_logged();
        throw;
    }
    wa.close_all();
}

void SKLEP_(std::string_view argument) {
    const auto przecinek = argument.find(',');
    const std::string kod = core::ALLTRIM(argument.substr(0, przecinek));
    const bool pytaj = przecinek != std::string_view::npos && argument.size() > przecinek + 1 &&
                       (argument[przecinek + 1] == 'T' || argument[przecinek + 1] == 't');
    SKLEP_(kod, pytaj);
}

}  // namespace torva::sales
