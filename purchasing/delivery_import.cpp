#include "purchasing/delivery_import.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "purchasing/delivery_file.h"
#include "purchasing/document_kit.h"
#include "purchasing/delivery_inbox.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace torva::purchasing {

namespace fs = std::filesystem;
namespace key = console::key;
using namespace text::literals;
using core::Decimal;

namespace {

constexpr double kCzekaj = 5;
// The import's own aliases: its caller (the supplier document screen) keeps
// the common tables open under their names meanwhile.
constexpr const char* kAlias = "DOW_DOST";
constexpr const char* kDostawcy = "DOST_IMP";
constexpr const char* kKto = "KTO_IMP";
constexpr const char* kOferty = "ODK_IMP";
constexpr const char* kLog = "LOG_IMP";
// The unit of one document's lines, journalled in DOWODY\.
constexpr const char* kJednostkaDostawy = "DOSTAWA";

bool otworz(std::string_view plik, const char* alias) {
    core::OpcjeOtwarcia o;
    o.alias = alias;
    core::obszary().select(0);
    return core::OTWORZ_DBF(plik, true, kCzekaj, o);
}
void zamknij(const char* alias) {
    if (core::obszary().select(alias)) core::obszary().close();
}

std::string tekst(const xbase::Table& t, std::string_view pole) {
    int i = t.field_index(pole);
    return i < 0 ? std::string() : std::string(t.raw(i));
}
void ustaw(xbase::Table& t, std::string_view pole, std::string_view v) { t.set_text(t.field_or_throw(pole), v); }
void ustaw(xbase::Table& t, std::string_view pole, Decimal v) { v.to_field(t, t.field_or_throw(pole)); }

using okno::klawisz;
using okno::ramka;

// Step 1 and 2: the source of the file. Nothing on cancel.
std::optional<fs::path> zrodlo() {
    auto& s = console::console().screen();
    for (;;) {
        int k = 0;
        {
            core::SavedArea pod = ramka(9, 22, 14, 57);
            s.put(10, 25, "Włóż nośnik danych do stacji"_mz, console::parse_colour("W+/B"));
            s.put(11, 30, "Naciśnij  ENTER "_mz, console::parse_colour("GR+/B"));
            s.put(13, 24, " F2", console::parse_colour("GR+/B"));
            s.put(13, 28, "Pliki z katalogu C:\\DOWODY ", console::parse_colour("W+/B"));
            k = klawisz({key::Enter, key::F2, key::F10, key::Esc});
            core::REST_EK(pod);
        }
        if (k == key::F10 || k == key::Esc) return std::nullopt;
        if (k == key::F2) return PLIKI_DOWODOW();
        for (const auto& d : core::rs().LISTA_DYSKOW) {
            if (d.empty()) continue;
            auto it = core::rs().DYSKI.find(d[0]);
            if (it == core::rs().DYSKI.end()) continue;
            fs::path dir = sys::resolve_path(it->second);
            for (const auto& e : sys::list_files(dir, "DOWODY.TXT"))
                if (sys::same_name(e.name, "DOWODY.TXT")) return dir / e.name;
        }
        core::KOMUNIK({"Brak danych"});
        return std::nullopt;
    }
}

// The lines of a file, ended by CR LF, LF or CR alone; a UTF-8 byte-order
// mark before the first is dropped.
std::vector<std::string> linie(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    if (all.rfind("\xEF\xBB\xBF", 0) == 0) all.erase(0, 3);
    std::vector<std::string> out;
    std::size_t a = 0;
    while (a < all.size()) {
        const std::size_t e = all.find_first_of("\r\n", a);
        out.push_back(all.substr(a, e == std::string::npos ? std::string::npos : e - a));
        if (e == std::string::npos) break;
        a = e + 1;
        if (all[e] == '\r' && a < all.size() && all[a] == '\n') ++a;
    }
    return out;
}

struct Dostawca {
    std::string skrot;    // own short code (SKROT)
    std::string skrot_2;  // exchange code
    std::string nazwa;
    std::string numer;    // tax number
};

// Step 5: the sender of the first line. Nothing after its message.
std::optional<Dostawca> znajdz_dostawce(const std::string& nadawca) {
    if (!otworz("DOSTAWCA", kDostawcy)) return std::nullopt;
    xbase::Table* t = core::obszary().table(kDostawcy);
    std::optional<Dostawca> d;
    const bool skrot = nadawca.size() <= 5;
    const std::string cyfry = core::ALLTRIM(core::BEZ_KRESEK(nadawca));
    for (t->go_top(); !t->eof(); t->skip()) {
        bool ten = skrot ? core::ALLTRIM(tekst(*t, "SKROT_2")) == core::mz_upper(nadawca)
                         : !cyfry.empty() && core::ALLTRIM(core::BEZ_KRESEK(tekst(*t, "NUMER"))) == cyfry;
        if (ten) {
            d = Dostawca{tekst(*t, "SKROT"), core::ALLTRIM(tekst(*t, "SKROT_2")), core::ALLTRIM(tekst(*t, "NAZWA")),
                         tekst(*t, "NUMER")};
            break;
        }
    }
    zamknij(kDostawcy);
    if (!d) {
        if (skrot) core::KOMUNIK({std::string("Brak dostawcy o skrócie - "_mz) + nadawca});
        else core::KOMUNIK({"Brak dostawcy o NIPie - " + nadawca});
    } else if (d->skrot_2.empty()) {
        // Its documents would be filed under a blank code, where another
        // supplier's are: the code is set first.
        core::KOMUNIK({"Dostawca " + d->nazwa, std::string("nie ma skrótu do wymiany dokumentów."_mz),
                       std::string("Wpisz go (SYMBOL) w kartotece kontrahentów"_mz),
                       std::string("i wczytaj plik ponownie."_mz)});
        return std::nullopt;
    }
    return d;
}

// Step 7: the offer supplier code of KTO and the offers of OD_KOGO, when
// the supplier has an offer.
std::optional<std::string> oferty_dostawcy(const Dostawca& d, Oferty& oferty) {
    if (!sys::file_exists(sys::resolve_path("KTO.DBF"))) return std::nullopt;
    const std::string cyfry = core::ALLTRIM(core::BEZ_KRESEK(d.numer));
    if (cyfry.empty()) return std::nullopt;
    if (!otworz("KTO", kKto)) return std::nullopt;
    std::optional<std::string> kod;
    {
        xbase::Table* t = core::obszary().table(kKto);
        for (t->go_top(); !t->eof(); t->skip())
            if (core::ALLTRIM(core::BEZ_KRESEK(tekst(*t, "NUMER"))) == cyfry) {
                kod = tekst(*t, "DOSTAWCA");
                break;
            }
        zamknij(kKto);
    }
    if (!kod || !sys::file_exists(sys::resolve_path("OD_KOGO.DBF"))) return std::nullopt;
    if (!otworz("OD_KOGO", kOferty)) return std::nullopt;
    xbase::Table* t = core::obszary().table(kOferty);
    const int f_kod = t->field_or_throw("KOD"), f_dost = t->field_or_throw("DOSTAWCA"),
              f_cena = t->field_or_throw("CENA"), f_ster = t->field_index("STER_1");
    for (t->go_top(); !t->eof(); t->skip())
        oferty.dodaj(core::ALLTRIM(t->raw(f_kod)),
                     Oferta{std::string(t->raw(f_dost)), Decimal::from_field(*t, f_cena),
                            f_ster >= 0 && t->raw(f_ster) == "Z"});
    zamknij(kOferty);
    if (!oferty.ma_dostawce(core::pad_right(*kod, 5).substr(0, 5))) return std::nullopt;
    return core::pad_right(*kod, 5).substr(0, 5);
}

// Step 8: the supplier document table, created or brought up to the layout,
// open shared under kAlias.
bool otworz_tabele(const std::string& nazwa) {
    const fs::path katalog = sys::resolve_path("DOWODY");
    const fs::path plik = katalog / (nazwa + ".DBF");
    if (!fs::exists(plik)) {
        // Made under the station's name and put in place only when nobody made it meanwhile.
        const fs::path nowy = katalog / (core::rs().STACJA + ".NEW");
        auto t = xbase::Table::create(nowy, struktura_dowodow_dostawcy());
        if (!t.table) {
            core::KOMUNIK({std::string("Brak możliwości utworzenia zbioru"_mz), "DOWODY\\" + nazwa});
            return false;
        }
        t.table->close();
        if (!sys::rename_no_replace(nowy, plik)) {
            std::error_code ec;
            sys::remove_file(nowy, ec);
        }
    }
    core::OpcjeOtwarcia o;
    o.alias = kAlias;
    const std::string wzgledna = "DOWODY/" + nazwa;
    core::obszary().select(0);
    if (!core::OTWORZ_DBF(wzgledna, true, kCzekaj, o)) return false;
    if (!tabela_dowodow_stara(core::obszary().table(kAlias)->structure())) return true;
    core::obszary().select(kAlias);
    core::obszary().close();
    if (!dostosuj_tabele_dowodow(plik)) return false;
    core::obszary().select(0);
    return core::OTWORZ_DBF(wzgledna, true, kCzekaj, o);
}

// A document of the file: date, full number, recipient. The table keys it
// by date, the number's first 10 characters and recipient (Klucz10).
using Klucz = std::tuple<std::string, std::string, std::string>;
using Klucz10 = std::tuple<std::string, std::string, std::string>;

struct Powody {
    std::size_t obcy = 0, skomputeryzowany = 0, po_pustym = 0, liczby = 0, ujemne = 0, data = 0, niepelne = 0;
    std::size_t razem() const { return obcy + skomputeryzowany + po_pustym + liczby + ujemne + data + niepelne; }
};

// The lines left out, by reason, after `raport`.
std::vector<std::string> raport_pominietych(const Powody& p, std::vector<std::string> raport) {
    if (p.razem() == 0) return raport;
    auto n = [](std::size_t v) { return std::to_string(v); };
    raport.push_back(std::string("Pominięto pozycji: "_mz) + n(p.razem()));
    if (p.obcy) raport.push_back(std::string("odbiorca spoza sieci: "_mz) + n(p.obcy));
    if (p.skomputeryzowany) raport.push_back(std::string("sklep skomputeryzowany: "_mz) + n(p.skomputeryzowany));
    if (p.po_pustym) raport.push_back(std::string("po pustym wierszu: "_mz) + n(p.po_pustym));
    if (p.liczby) raport.push_back(std::string("błędne liczby: "_mz) + n(p.liczby));
    if (p.ujemne) raport.push_back(std::string("ujemna ilość lub cena: "_mz) + n(p.ujemne));
    if (p.data) raport.push_back(std::string("błędna data: "_mz) + n(p.data));
    if (p.niepelne) raport.push_back(std::string("wiersz niepełny: "_mz) + n(p.niepelne));
    return raport;
}

// A line of the offers' log (the log held whole by the document's unit).
void dopisz_log(xbase::Table& log, const PozycjaDowodu& p, const Dostawca& d, const WynikOferty& w) {
    log.append_blank();
    ustaw(log, "DATA", p.data);
    ustaw(log, "DOWOD", p.dowod);
    ustaw(log, "DOSTAWCA", d.skrot);
    ustaw(log, "KOD", p.kod_pliku);
    ustaw(log, "NAZWA", p.nazwa);
    ustaw(log, "CENA", p.cena_z);
    ustaw(log, "VEDUV", p.odbiorca);
    ustaw(log, "STER", std::string(1, static_cast<char>('0' + w.log)));
    if (w.log == 4) ustaw(log, "C_OFERTA", w.c_oferta);
}

// Holds the table of the alias whole (the lock dialogue when it is busy).
bool trzymaj(const char* alias) {
    core::obszary().select(alias);
    return core::CHRON_DBF(kCzekaj);
}

std::string liczba_tekst(std::size_t n) { return std::to_string(n); }

}  // namespace

// --- offers ---------------------------------------------------------------------------

void Oferty::dodaj(const std::string& kod, Oferta o) {
    dostawcy_[o.dostawca] = true;
    kody_[kod].push_back(std::move(o));
}

const Oferta* Oferty::dostawcy(const std::string& kod, const std::string& dostawca) const {
    auto it = kody_.find(kod);
    if (it == kody_.end()) return nullptr;
    for (const auto& o : it->second)
        if (o.dostawca == dostawca) return &o;
    return nullptr;
}

const Oferta* Oferty::najtansza(const std::string& kod) const {
    auto it = kody_.find(kod);
    if (it == kody_.end()) return nullptr;
    const Oferta* best = nullptr;
    for (const auto& o : it->second)
        if (!best || o.cena < best->cena) best = &o;
    return best;
}

bool Oferty::ma_dostawce(const std::string& dostawca) const { return dostawcy_.count(dostawca) > 0; }

WynikOferty sprawdz_oferte(const Oferty& oferty, const std::string& dostawca_oferty, const std::string& kod_pliku,
                           const std::string& kod, Decimal cena_z) {
    WynikOferty w;
    const Decimal cena = cena_z.rounded(2);
    if (kod.size() > 6) {
        if (const Oferta* o = oferty.dostawcy(kod, dostawca_oferty)) {
            w.c_oferta = o->cena;
            if (o->awaryjna) w.zgodne = "3";
            if (o->cena.rounded(2) < cena) {
                w.zgodne = o->awaryjna ? "4" : "1";
                w.log = 4;
            }
        } else {
            const Oferta* n = oferty.najtansza(kod);
            if (!n || n->cena.rounded(2) < cena) {
                w.zgodne = "2";
                w.log = 3;
            }
        }
    } else {
        w.log = kod_pliku.empty() ? 1 : 2;
    }
    return w;
}

std::vector<std::string> lista_tabel_dowodow() {
    std::vector<std::string> out;
    const fs::path katalog = sys::resolve_path("DOWODY");
    // An import that died part way leaves nothing of its document.
    if (sys::file_exists(katalog)) core::odzyskaj_jednostki(katalog);
    std::vector<std::string> nazwy;
    for (const auto& e : sys::list_files(katalog, "*.DBF")) {
        std::string n = e.name.substr(0, e.name.size() - 4);
        if (n.size() == 8 && data_tabeli_dowodow(n)) nazwy.push_back(n);
    }
    if (nazwy.empty()) return out;
    const int wybrany = core::obszary().selected();
    if (!otworz("DOSTAWCA", kDostawcy)) {
        core::obszary().select(wybrany);
        return out;
    }
    xbase::Table* t = core::obszary().table(kDostawcy);
    const int f_skrot = t->field_or_throw("SKROT_2"), f_nazwa = t->field_or_throw("NAZWA"),
              f_marza = t->field_or_throw("MARZA");
    for (const auto& n : nazwy) {
        std::string skrot = n.substr(0, 5);
        for (char& c : skrot)
            if (static_cast<unsigned char>(c) == 0xA0) c = ' ';
        std::string nazwa;
        Decimal marza(0, 2);
        std::uint32_t rekord = 0;
        if (!core::ALLTRIM(skrot).empty())
            for (t->go_top(); !t->eof(); t->skip())
                if (core::pad_right(core::ALLTRIM(t->raw(f_skrot)), 5) == skrot) {
                    nazwa = std::string(t->raw(f_nazwa));
                    marza = Decimal::from_field(*t, f_marza);
                    rekord = t->recno();
                    break;
                }
        auto d = core::STOD(*data_tabeli_dowodow(n));
        out.push_back(core::pad_right(nazwa, 20).substr(0, 20) + "\xB3" + core::pad_right(d ? core::data_tekst(*d) : "", 10) +
                      "\xB3" + marza.str(9, 2) + n + core::pad_left(std::to_string(rekord), 6));
    }
    zamknij(kDostawcy);
    core::obszary().select(wybrany);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.compare(0, 31, b, 0, 31) < 0;
    });
    return out;
}

// --- the import -------------------------------------------------------------------------

bool WCZYTAJ_DOWODY() {
    auto plik = zrodlo();
    if (!plik) return false;
    return wczytaj_plik_dowodow(*plik);
}

bool wczytaj_plik_dowodow(const fs::path& zrodlowy) {
    auto& r = core::rs();
    const fs::path katalog = sys::resolve_path("DOWODY");
    std::error_code ec;
    fs::create_directories(katalog, ec);
    core::odzyskaj_jednostki(katalog);
    // The work copy goes, and the import's own tables close; the caller's
    // tables stay open and its area selected.
    struct Sprzatanie {
        fs::path p;
        int wybrany;
        ~Sprzatanie() {
            std::error_code e;
            if (!p.empty()) sys::remove_file(p, e);
            for (const char* a : {kAlias, kDostawcy, kKto, kOferty, kLog}) zamknij(a);
            core::obszary().select(wybrany);
        }
    } sprzatanie{{}, core::obszary().selected()};
    // The work copy of the station goes under a name of this import's own
    // (made anew, never one that is there already), so that nothing another
    // station put in the folder beforehand (a link) is written through. The
    // copies an import of this station left when it was killed go first.
    for (const auto& e : sys::list_files(katalog, r.STACJA + "_??????.DOW")) sys::remove_file(katalog / e.name, ec);
    fs::path kopia;
    try {
        kopia = sprzatanie.p = sys::create_unique(katalog, r.STACJA + "_", 6, ".DOW").path();
        sys::copy_replace(zrodlowy, kopia);
    } catch (const std::exception&) {
        core::KOMUNIK({std::string("Brak możliwości kopiowania"_mz)});
        return false;
    }

    // Step 4: the head of the file without ":" is passed over.
    std::vector<std::string> wiersze = linie(kopia);
    std::size_t pierwszy = 0;
    while (pierwszy < wiersze.size() && wiersze[pierwszy].find(':') == std::string::npos) ++pierwszy;
    if (pierwszy == wiersze.size()) {
        core::KOMUNIK({std::string("Dane nie są poprawne"_mz)});
        return false;
    }
    const auto pola = pola_wiersza(wiersze[pierwszy]);
    const std::string strona = core::ALLTRIM(pola.size() > 15 ? pola[15] : std::string());
    if (!(strona.empty() || (strona.size() == 1 && strona[0] >= '1' && strona[0] <= '4'))) {
        core::KOMUNIK({std::string("Dane nie są poprawne."_mz), std::string("( typ polskich znaków )"_mz)});
        return false;
    }
    const PozycjaDowodu naglowek = czytaj_pozycje(wiersze[pierwszy], strona);

    // Step 5 and 6: the supplier and the operator's yes.
    auto dostawca = znajdz_dostawce(naglowek.nadawca);
    if (!dostawca) return false;
    const auto nazwa = nazwa_tabeli_dowodow(dostawca->skrot_2, naglowek.data);
    if (!nazwa) {
        // A good date with another code names a table: then the code is at fault.
        const bool kod = nazwa_tabeli_dowodow("", naglowek.data).has_value();
        core::KOMUNIK({std::string("Dane nie są poprawne."_mz),
                       kod ? std::string("( skrót dostawcy "_mz) + dostawca->skrot_2 + " )"
                           : "( data dowodu " + naglowek.data + " )"});
        return false;
    }
    {
        auto& s = console::console().screen();
        const auto kol = console::parse_colour("W+/B");
        core::SavedArea pod = ramka(8, 22, 15, 57);
        s.put(9, 24, "DOSTAWCA", console::parse_colour("GR+/B"));
        s.put(10, 24, dostawca->nazwa, kol);
        s.put(11, 24, "DANE DOTYCZĄ"_mz, console::parse_colour("GR+/B"));
        auto d = core::STOD(naglowek.data);
        s.put(12, 24, d ? core::data_tekst(*d) : naglowek.data, kol);
        s.put(14, 25, "       KOPIOWAĆ ( T/N )      "_mz, console::parse_colour("W+/R"));
        int k = klawisz({'T', 'N', key::Esc, key::F10});
        core::REST_EK(pod);
        if (k != 'T') return false;
    }

    // Step 10: the lines to take, grouped into documents in the order they
    // first appear; the lines refused are counted by their reason.
    Powody pominiete;
    std::vector<Klucz> kolejnosc;
    std::map<Klucz, std::vector<std::pair<std::size_t, PozycjaDowodu>>> dokumenty;
    for (std::size_t i = pierwszy; i < wiersze.size(); ++i) {
        if (core::ALLTRIM(wiersze[i]).empty()) {
            for (std::size_t j = i + 1; j < wiersze.size(); ++j)
                if (!core::ALLTRIM(wiersze[j]).empty()) ++pominiete.po_pustym;
            break;
        }
        PozycjaDowodu p = czytaj_pozycje(wiersze[i], strona);
        if (!p.pelny) {
            ++pominiete.niepelne;
            continue;
        }
        const core::SklepTab* sklep = nullptr;
        for (const auto& s : r.TAB_S)
            if (!p.odbiorca.empty() && core::mz_upper(core::ALLTRIM(s.skrot)) == p.odbiorca) sklep = &s;
        if (!sklep) {
            ++pominiete.obcy;
            continue;
        }
        if (sklep->skomputeryzowany) {
            ++pominiete.skomputeryzowany;
            continue;
        }
        if (!p.liczby_dobre) {
            ++pominiete.liczby;
            continue;
        }
        if (p.ujemne) {
            ++pominiete.ujemne;
            continue;
        }
        if (!p.data_dobra) {
            ++pominiete.data;
            continue;
        }
        Klucz k{core::ALLTRIM(p.data), core::ALLTRIM(p.pelny_nr), p.odbiorca};
        auto& d = dokumenty[k];
        if (d.empty()) kolejnosc.push_back(k);
        d.emplace_back(i - pierwszy + 1, std::move(p));
    }

    if (kolejnosc.empty()) {
        core::KOMUNIK(raport_pominietych(pominiete, {std::string("Brak pozycji do wczytania."_mz)}));
        return false;
    }

    Oferty oferty;
    const auto dostawca_oferty = oferty_dostawcy(*dostawca, oferty);

    // Step 8 and the tables the lines go into.
    if (!otworz_tabele(*nazwa)) return false;
    if (dostawca_oferty) {
        if (!otworz("LOG_DOST", kLog)) return false;
    }
    xbase::Table& tab = *core::obszary().table(kAlias);
    xbase::Table* log = dostawca_oferty ? core::obszary().table(kLog) : nullptr;

    // The documents already in the table: date, full number and recipient
    // (a record of an earlier version without the full number: its 10
    // characters), and which full number holds each 10-character key.
    std::set<Klucz> sa;
    std::map<Klucz10, std::string> klucze10;
    {
        const int f_data = tab.field_or_throw("DATA"), f_dowod = tab.field_or_throw("DOWOD"),
                  f_veduv = tab.field_or_throw("VEDUV"), f_pelny = tab.field_index("PELNY_NR");
        for (tab.go_top(); !tab.eof(); tab.skip()) {
            if (tab.deleted()) continue;
            const std::string dowod = core::ALLTRIM(tab.raw(f_dowod));
            const std::string pelny = f_pelny < 0 ? std::string() : core::ALLTRIM(tab.raw(f_pelny));
            const std::string data = core::ALLTRIM(tab.raw(f_data)), veduv = core::ALLTRIM(tab.raw(f_veduv));
            sa.emplace(data, pelny.empty() ? dowod : pelny, veduv);
            // "": the full number is unknown, the document taken as this one.
            klucze10.emplace(Klucz10{data, dowod, veduv}, pelny);
        }
    }

    // The file's documents are one unit: their lines (and their lines of
    // the offers' log) are appended with the tables held whole, under one
    // journal in DOWODY\, and a process that dies part way leaves nothing
    // of the file (undone before the next import or look at the documents),
    // so importing the file again brings it in whole. One unit for the file
    // brings the tables to the disk once, not once a document.
    std::size_t juz_byly = 0, nowe = 0;
    std::string nieudany;
    std::vector<std::string> kolizje;  // documents refused: their key is another's
    bool przerwane = false;
    std::unique_ptr<core::Jednostka> jednostka;
    try {
        for (const Klucz& k : kolejnosc) {
            if (sa.count(k)) {
                ++juz_byly;
                continue;
            }
            const Klucz10 k10{std::get<0>(k), dokumenty[k].front().second.dowod, std::get<2>(k)};
            if (auto it = klucze10.find(k10); it != klucze10.end() && it->second != std::get<1>(k)) {
                if (it->second.empty()) {
                    ++juz_byly;
                    continue;
                }
                kolizje.push_back(std::get<1>(k) + " (" + it->second + ")");
                continue;
            }
            if (!jednostka) {
                // The first document to write: the tables held whole, the unit begun.
                if (!trzymaj(kAlias) || (log && !trzymaj(kLog))) {
                    core::ODBLOK(kAlias);
                    przerwane = true;
                    nieudany = std::get<1>(k);
                    break;
                }
                jednostka = core::Jednostka::zacznij(katalog, kJednostkaDostawy);
                jednostka->obejmij(tab);
                if (log) jednostka->obejmij(*log);
            }
            for (auto& [nr, p] : dokumenty[k]) {
                tab.append_blank();
                ustaw(tab, "DATA", p.data);
                ustaw(tab, "DOWOD", p.dowod);
                ustaw(tab, "DOSTAWCA", core::mz_upper(dostawca->skrot_2));
                ustaw(tab, "VEDUV", p.odbiorca);
                ustaw(tab, "KOD", p.kod);
                ustaw(tab, "NAZWA", p.nazwa);
                ustaw(tab, "RTOWAR", p.rodzaj);
                ustaw(tab, "CENA_Z", p.cena_z);
                ustaw(tab, "CENA_D", p.cena_d);
                ustaw(tab, "ILOSC", p.ilosc);
                ustaw(tab, "RO", p.kierunek);
                ustaw(tab, "VAT", p.vat);
                ustaw(tab, "CZY_V", p.rodzaj_dowodu);
                ustaw(tab, "PKWIU", p.pkwiu);
                ustaw(tab, "PELNY_NR", p.pelny_nr);
                WynikOferty w;
                if (dostawca_oferty) {
                    w = sprawdz_oferte(oferty, *dostawca_oferty, p.kod_pliku, p.kod, p.cena_z);
                    ustaw(tab, "ZGODNE", w.zgodne);
                    if (!w.c_oferta.is_zero()) ustaw(tab, "C_OFERTA", w.c_oferta);
                }
                tab.commit();
                if (w.log) {
                    dopisz_log(*log, p, *dostawca, w);
                    log->commit();
                }
                sys::fault_point("WCZYTAJ_DOWODY:pozycja", tab.path());
            }
            sa.insert(k);
            klucze10.emplace(k10, std::get<1>(k));
            ++nowe;
        }
        if (jednostka) jednostka->zakoncz();
    } catch (...) {
        if (jednostka) {
            // Undone first, its tables dropping what they held; then they close.
            jednostka.reset();
            core::obszary().close_logged(kAlias);
            core::obszary().close_logged(kLog);
        }
        throw;
    }
    if (jednostka) {
        core::ODBLOK(kAlias);
        if (log) core::ODBLOK(kLog);
    }

    // What was not taken, and why.
    std::vector<std::string> raport;
    if (przerwane) {
        raport.push_back(std::string("Dowód nr "_mz) + nieudany + std::string(" nie został wczytany"_mz));
        raport.push_back(std::string("( brak możliwości zapisu ),"_mz));
        raport.push_back(std::string("dalsze dowody z pliku również"_mz));
    }
    if (nowe == 0 && juz_byly > 0 && !przerwane && kolizje.empty()) {
        raport.push_back(std::string("Dane z dyskietki już są"_mz));
        raport.push_back("na dysku");
    } else if (juz_byly > 0) {
        raport.push_back(std::string("Pominięto dowodów już wczytanych: "_mz) + liczba_tekst(juz_byly));
    }
    raport = raport_pominietych(pominiete, std::move(raport));
    if (!kolizje.empty()) {
        raport.push_back(std::string("Nie wczytano dowodów, których numer"_mz));
        raport.push_back(std::string("w 10 znakach ma już inny dowód:"_mz));
        for (const auto& k : kolizje) raport.push_back(k);
    }
    if (!raport.empty()) core::KOMUNIK(raport);
    // Step 11: the work copy goes with the tables closed (Sprzatanie).
    return nowe > 0 || (juz_byly > 0 && !przerwane);
}

}  // namespace torva::purchasing
