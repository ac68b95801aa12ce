/*
 * Edits either each shop's trading hours or its communication settings, together with this
 * station's modem record in KONF_MOD. KONFIG_KAS is the entry point. In communication mode it
 * first settles the modem record. Then wczytaj loads every shop's KONFIG.DBF into a Sklep value,
 * and the grid's F2/F5/F8 keys change those values in memory. After the grid is left, zapisz
 * writes back only the shops flagged as changed and rewrites their driver files. Each table is
 * opened in work area 0 and closed before the next one is opened.
 */
#include "devices/device_config.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/ip_address.h"
#include "devices/label_scales.h"
#include "devices/shop_config.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cstdio>

namespace torva::devices {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::ALLTRIM;
using core::rs;

namespace {

// The label scales' settings of the shop: the EcoPrint addresses and the
// Dibal scale number.
std::function<void(const std::string&)>& hak_wag() {
    // The default hook sets up both kinds of label scale for the shop directory.
    // ustaw_ustawienia_wag can replace it, and edytuj calls it only when it is non-empty.
    static std::function<void(const std::string&)> h = [](const std::string& katalog) {
        KONF_ECO_PRINT(katalog);
        KONF_DIBAL_500(katalog);
    };
    return h;
}

std::string S(std::string_view v) { return std::string(v); }

// One shop's settings as the screen edits them.
struct Sklep {
    std::string katalog, nazwa;
    int numer = 0;
    bool skomp = false;
    KonfigSklepu k;
    std::string dzwonki = " ", czynny = " ", lundirex = " ", tel;
    // Hours are hh.mm scaled by 100, so 7.30 is stored as 730. Zero is shown blank.
    std::array<std::int64_t, 6> godziny{};  // hh.mm in hundredths
    // zmieniony marks communication edits and godz_zmienione marks hour edits. zapisz looks only
    // at the flag that belongs to its mode.
    bool zmieniony = false, godz_zmienione = false;
};

console::Screen& ekran() { return console::console().screen(); }

// A small box of choices; 0 when left.
int wybor(const std::string& tytul, const std::vector<std::string>& pozycje, int start = 1) {
    return core::maly_wybor(tytul, pozycje, start, 8);
}

std::string kolumna() { return core::pole_stacji(rs().XSTACJA); }

// This station's KONF_MOD record; false when it has none.
bool czytaj_modem(ModemStacji& m) {
    // The station is matched by its trimmed, upper-cased name. The first matching row wins, a
    // missing field reads as empty, and the table is closed on either outcome.
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("KONF_MOD", true, 5)) return false;
    xbase::Table* t = wa.table();
    auto pole = [&](const char* n) {
        int f = t->field_index(n);
        return f >= 0 ? ALLTRIM(t->text(f)) : std::string();
    };
    std::string ja = core::mz_upper(ALLTRIM(rs().XSTACJA));
    bool jest = false;
    for (t->go_top(); !t->eof(); t->skip())
        if (core::mz_upper(pole("STACJA")) == ja) {
            m = {pole("COM"), pole("PREDKOSC"), pole("WYBIERANIE"), pole("GLOSNOSC")};
            jest = true;
            break;
        }
    wa.close();
    return jest;
}

void zapisz_modem(const ModemStacji& m) {
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("KONF_MOD", true, 5)) return;
    xbase::Table* t = wa.table();
    int f_st = t->field_index("STACJA");
    std::string ja = core::mz_upper(ALLTRIM(rs().XSTACJA));
    bool jest = false;
    for (t->go_top(); !t->eof(); t->skip())
        if (core::mz_upper(ALLTRIM(t->text(f_st))) == ja) {
            // jest becomes true only when the found record was locked. Otherwise the code falls
            // through to APPEND_B below.
            jest = core::CHRON_REK(5);
            break;
        }
    // When the append also fails, nothing is written.
    if (!jest && !core::APPEND_B(5)) {
        wa.close();
        return;
    }
    auto pisz = [&](const char* n, const std::string& v) {
        int f = t->field_index(n);
        if (f >= 0) t->set_text(f, v);
    };
    pisz("STACJA", ALLTRIM(rs().XSTACJA));
    pisz("COM", m.COM);
    pisz("PREDKOSC", m.PREDKOSC);
    pisz("WYBIERANIE", m.WYBIERANIE);
    pisz("GLOSNOSC", m.GLOSNOSC);
    core::ODBLOK();
    wa.close();
}

const char* const kPolaGodzin[6] = {"GP_OD", "GP_DO", "GS_OD", "GS_DO", "GN_OD", "GN_DO"};

// Every shop's KONFIG.DBF made, completed and read; false when one of them
// cannot be opened (the screen then ends without changes).
bool wczytaj(std::vector<Sklep>& sklepy) {
    // When spec is null, a missing KONFIG.DBF is not created, and the open below then decides the
    // result.
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "KONFIG");
    auto& wa = core::obszary();
    for (const auto& s : rs().TAB_S) {
        Sklep sk;
        sk.katalog = s.katalog;
        sk.nazwa = ALLTRIM(s.nazwa);
        sk.numer = std::atoi(s.numer.c_str());
        sk.skomp = s.skomputeryzowany;
        if (!sys::file_exists(sys::resolve_path(s.katalog + "KONFIG.DBF")) && spec)
            store::create_table(sys::resolve_path(s.katalog), *spec, {}, {sk.numer, sk.skomp});
        bool lund = false;
        uzupelnij_konfig(s.katalog, lund, true);
        wa.select(0);
        if (!core::OTWORZ_DBF(s.katalog + "KONFIG", true, 5)) return false;
        xbase::Table* t = wa.table();
        t->go_top();
        // An empty KONFIG gets one blank record so that there is a row to read and later lock. If
        // the append fails, eof stays true and the tekst lambda yields " ".
        if (t->eof()) {
            if (core::APPEND_B(5)) core::ODBLOK();
            t->go_top();
        }
        sk.k = czytaj_konfig(*t, kolumna());
        auto tekst = [&](const char* n) {
            int f = t->field_index(n);
            return f >= 0 && !t->eof() ? t->text(f) : std::string(" ");
        };
        int f_d = t->field_index("DZWONKI");
        // A blank DZWONKI is kept as a single space, the same as the Sklep default.
        sk.dzwonki = f_d >= 0 && !t->eof() && !ALLTRIM(t->text(f_d)).empty() ? ALLTRIM(t->text(f_d)) : " ";
        sk.czynny = tekst("CZYNNY");
        sk.lundirex = tekst("LUNDIREX");
        sk.tel = tekst("TEL");
        for (int i = 0; i < 6; ++i) {
            int f = t->field_index(kPolaGodzin[i]);
            sk.godziny[i] = f >= 0 && !t->eof() ? t->scaled(f) : 0;
        }
        wa.close();
        sklepy.push_back(std::move(sk));
    }
    // The first shop that fails to open ends the load with false. Shops already read stay in the
    // vector, and the caller closes every area.
    return true;
}

// The result is always five characters wide: 730 gives " 7.30", and 0 gives five spaces so the
// grid columns stay aligned.
std::string godzina(std::int64_t v) {
    if (v == 0) return "     ";
    char b[16];
    std::snprintf(b, sizeof b, "%5.2f", static_cast<double>(v) / 100.0);
    return b;
}

std::string wiersz(const Sklep& s, bool godziny) {
    std::string w = " " + core::pad_right(s.nazwa, 19) + std::string("│"_mz);
    if (godziny) {
        for (auto g : s.godziny) w += " " + godzina(g);
        return w + " ";
    }
    for (int i = 0; i < 5; ++i) w += " " + (s.skomp ? std::string(" ") : core::pad_right(ALLTRIM(s.k.K[i]), 1));
    w += S(" │"_mz) + core::pad_right(ALLTRIM(s.k.kolumna_stacji), 12) + S("│ "_mz) + core::pad_right(s.dzwonki, 1) +
         S(" │ "_mz) + core::pad_right(ALLTRIM(s.lundirex), 1) + S(" │ "_mz) + core::pad_right(ALLTRIM(s.czynny), 1) + " ";
    return w;
}

// Fixed-width edit buffers of the settings of one shop.
std::string szer(const std::string& v, std::size_t n) { return core::pad_right(v, n).substr(0, n); }

// Only the first character is checked. An empty value counts as a space, so a set containing ' '
// accepts a blank field.
bool nalezy(std::string_view v, std::string_view dozwolone) {
    return dozwolone.find(v.empty() ? ' ' : v[0]) != std::string_view::npos;
}

// The telephone number goes between the ":"-separated parts of the modem
// line of the driver file: a ":" in it would shift them, so it is refused.
bool telefon_bez_dwukropka(const std::string& tel) {
    if (tel.find(':') == std::string::npos) return true;
    core::KOMUNIK({S("ZNAK \":\" NIE MOŻE BYĆ W NUMERZE TELEFONU"_mz)});
    return false;
}

// The first form edits the channels of registers 1–5, the telephone number and the bells. The
// second form, for scales (K[5], K[6]) and checkers (K[7], K[8]), opens only when the first was
// saved. The edits are copied into s only when a form reports an update.
bool edytuj_modem(Sklep& s) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(6, 14, 17, 66, o);
    ekran().fill({7, 15, 16, 65}, ' ', console::parse_colour("W+/B"));
    std::array<std::string, 9> k;
    for (int i = 0; i < 9; ++i) k[i] = szer(ALLTRIM(s.k.K[i]), 1);
    std::string tel = szer(ALLTRIM(s.k.kolumna_stacji), 12), dzw = szer(ALLTRIM(s.dzwonki), 1);
    std::vector<console::Field> f;
    for (int i = 0; i < 5; ++i) f.push_back(console::Field::character(8 + i, 16, k[i], "9"));
    for (int i = 0; i < 5; ++i) f[i].label = "KASA " + std::to_string(i + 1) + S("   KANAŁ"_mz);
    f.push_back(console::Field::character(13, 16, tel));
    f.back().label = "TELEFON";
    f.back().valid = [&tel] { return telefon_bez_dwukropka(tel); };
    f.push_back(console::Field::character(14, 16, dzw, "9"));
    f.back().label = "DZWONKI";
    auto r1 = console::read_form(f);
    bool zmiana = r1.updated;
    if (r1.saved) {
        std::vector<console::Field> w;
        ekran().put(8, 45, " KONFIGURACJA WAG", console::parse_colour("GR+/B"));
        for (int i = 5; i < 7; ++i) {
            w.push_back(console::Field::character(9 + i - 5, 45, k[i], "9"));
            w.back().label = "WAGA " + std::to_string(i - 4);
        }
        ekran().put(12, 45, "KONFIGURACJA SPRAW.", console::parse_colour("GR+/B"));
        for (int i = 7; i < 9; ++i) {
            w.push_back(console::Field::character(13 + i - 7, 45, k[i], "9"));
            w.back().label = "SPRAWDZ. " + std::to_string(i - 6);
        }
        zmiana = console::read_form(w).updated || zmiana;
    }
    core::REST_EK(zapis);
    if (!zmiana) return false;
    for (int i = 0; i < 9; ++i) s.k.K[i] = k[i];
    s.k.kolumna_stacji = tel;
    s.dzwonki = dzw;
    // RS is emptied for the modem link. edytuj_rs, by contrast, stores this station's name in it.
    s.k.RS.clear();
    return true;
}

// The fields of each row depend on one another through their when conditions. The channel can be
// edited only once a register number is set. The IP address needs a channel, and the port and
// SIGMA need a complete address (STATUS_IP == 1). Scales and checkers have no address fields.
bool edytuj_rs(Sklep& s) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(5, 8, 17, 72, o);
    ekran().fill({6, 9, 16, 71}, ' ', console::parse_colour("W+/B"));
    ekran().put(6, 9, " PODŁ. KAS:  COM  KAN.    ADRES IP      PORT  SIGMA"_mz, console::parse_colour("GR+/B"));
    std::array<std::string, 9> k, kan;
    std::array<std::string, 5> ip, port, sigma;
    for (int i = 0; i < 9; ++i) {
        k[i] = szer(ALLTRIM(s.k.K[i]), 1);
        kan[i] = szer(ALLTRIM(s.k.COM[i]), 1);
    }
    for (int i = 0; i < 5; ++i) {
        // An empty address (status 0) is shown as kPustyAdres. Any other address is padded to 15
        // characters.
        ip[i] = STATUS_IP(s.k.IP[i]) == 0 ? std::string(kPustyAdres) : szer(s.k.IP[i], 15);
        port[i] = szer(ALLTRIM(s.k.PORT[i]), 4);
        sigma[i] = szer(ALLTRIM(s.k.SIGMA[i]), 1);
    }
    std::vector<console::Field> f;
    for (int i = 0; i < 9; ++i) {
        int w = 7 + i;
        std::string etykieta = i < 5 ? "KASA " + std::to_string(i + 1)
                             : i < 7 ? "WAGA " + std::to_string(i - 4)
                                     : "SPRAWDZ. " + std::to_string(i - 6);
        f.push_back(console::Field::character(w, 10, k[i], "9"));
        f.back().label = core::pad_right(etykieta, 10);
        f.back().valid = [&k, i] { return nalezy(k[i], " 1234"); };
        f.push_back(console::Field::character(w, 27, kan[i], "9"));
        f.back().when = [&k, &kan, i] { return CZYSC_IP_KANAL(k[i], kan[i]) && !ALLTRIM(k[i]).empty(); };
        // Registers accept channels 1–4 or blank. Scales and checkers also accept 0.
        std::string dozw = i < 5 ? " 1234" : " 01234";
        f.back().valid = [&kan, i, dozw] { return nalezy(kan[i], dozw); };
        if (i >= 5) continue;
        f.push_back(console::Field::character(w, 31, ip[i], "999.999.999.999"));
        f.back().when = [&kan, &ip, i] { return CZYSC_IP_ADRES(kan[i], ip[i]) && !ALLTRIM(kan[i]).empty(); };
        // Only status -1 is refused, so a blank address passes.
        f.back().valid = [&ip, i] { return STATUS_IP(ip[i]) != -1; };
        f.push_back(console::Field::character(w, 48, port[i], "9999"));
        f.back().when = [&ip, &port, i] { return CZYSC_IP_PORT(ip[i], port[i]) && STATUS_IP(ip[i]) == 1; };
        f.back().valid = [&port, i] { return !ALLTRIM(port[i]).empty(); };
        f.push_back(console::Field::character(w, 55, sigma[i], "!"));
        f.back().when = [&ip, i] { return STATUS_IP(ip[i]) == 1; };
        f.back().valid = [&sigma, i] { return nalezy(sigma[i], " *+P"); };
    }
    auto r = console::read_form(f);
    core::REST_EK(zapis);
    if (!r.saved) return false;
    // The default choice follows the speed currently stored. Leaving the chooser (0) keeps the old
    // speed.
    int pr = wybor(S("Wskaż prędkość transmisji, jaka jest ustawiona na kasach"_mz), {"   9600   ", "   19200   "},
                   ALLTRIM(s.k.PREDKOSC) == "19200" ? 2 : 1);
    // "9600 " is padded to the five characters of "19200".
    std::string predkosc = pr == 2 ? "19200" : pr == 1 ? "9600 " : s.k.PREDKOSC;
    // Nothing changes when neither the form nor the speed was altered.
    if (!r.updated && predkosc == s.k.PREDKOSC) return false;
    for (int i = 0; i < 9; ++i) {
        s.k.K[i] = k[i];
        s.k.COM[i] = kan[i];
    }
    for (int i = 0; i < 5; ++i) {
        // An empty address is stored as 15 spaces.
        s.k.IP[i] = STATUS_IP(ip[i]) == 0 ? std::string(15, ' ') : ip[i];
        s.k.PORT[i] = port[i];
        s.k.SIGMA[i] = sigma[i];
    }
    s.k.PREDKOSC = predkosc;
    // Choosing RS 232/LAN marks the link column, clears the bells and records this station in RS.
    s.k.kolumna_stacji = "RS 232/LAN  ";
    s.dzwonki = " ";
    s.k.RS = ALLTRIM(rs().XSTACJA);
    return true;
}

// Creates LOKALIZ.DBF when it is missing, then overwrites this station's row. When there is no
// row, or it cannot be locked, a new row is appended.
void zapisz_lokalizacje(const Sklep& s, const std::string& sciezka) {
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "LOKALIZ");
    if (!sys::file_exists(sys::resolve_path(s.katalog + "LOKALIZ.DBF")) && spec)
        store::create_table(sys::resolve_path(s.katalog), *spec, {}, {s.numer, s.skomp});
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF(s.katalog + "LOKALIZ", true, 5)) return;
    xbase::Table* t = wa.table();
    int f_s = t->field_index("STACJA"), f_l = t->field_index("LOKAL");
    std::string ja = core::mz_upper(ALLTRIM(rs().XSTACJA));
    bool jest = false;
    for (t->go_top(); !t->eof(); t->skip())
        if (core::mz_upper(ALLTRIM(t->text(f_s))) == ja) {
            jest = core::CHRON_REK(5);
            break;
        }
    if (jest || core::APPEND_B(5)) {
        t->set_text(f_s, ALLTRIM(rs().XSTACJA));
        t->set_text(f_l, sciezka);
        core::ODBLOK();
    }
    wa.close();
}

// The scan does not stop at a match, so the last matching row wins. The result is empty when the
// file is missing or cannot be opened.
std::string lokalizacja(const Sklep& s) {
    auto& wa = core::obszary();
    wa.select(0);
    if (!sys::file_exists(sys::resolve_path(s.katalog + "LOKALIZ.DBF")) ||
        !core::OTWORZ_DBF(s.katalog + "LOKALIZ", true, 5))
        return {};
    xbase::Table* t = wa.table();
    std::string ja = core::mz_upper(ALLTRIM(rs().XSTACJA)), l;
    for (t->go_top(); !t->eof(); t->skip())
        if (core::mz_upper(ALLTRIM(t->text(t->field_index("STACJA")))) == ja) l = t->text(t->field_index("LOKAL"));
    wa.close();
    return l;
}

// The internet link: written at once; the password is typed masked and
// never shown.
void internet(Sklep& s) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(7, 15, 14, 65, o);
    ekran().fill({8, 16, 13, 64}, ' ', console::parse_colour("W+/B"));
    ekran().put(8, 16, " KONFIGURACJA POŁĄCZENIA INTERNETOWEGO"_mz, console::parse_colour("GR+/B"));
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF(s.katalog + "KONFIG", true, 5)) {
        core::REST_EK(zapis);
        return;
    }
    xbase::Table* t = wa.table();
    t->go_top();
    // The three fields are shown padded to 20 characters.
    auto pole = [&](const char* n) { return szer(t->text(t->field_index(n)), 20); };
    std::string smtp = pole("SMTP"), pop3 = pole("POP3"), konto = pole("KONTO");
    std::vector<console::Field> f{console::Field::character(10, 17, smtp), console::Field::character(11, 17, pop3),
                                  console::Field::character(12, 17, konto)};
    f[0].label = "Serwer SMTP  :";
    f[1].label = "Serwer POP3  :";
    f[2].label = "Adres poczty :";
    auto r = console::read_form(f);
    if (r.saved) {
        ekran().put(13, 17, "Hasło        :"_mz, console::parse_colour("W+/B"));
        auto h = console::read_password(13, 32, 20, '*', "W+/B");
        // The fields are written only when the form was saved, the password prompt was not left
        // with Esc or F10, and a record exists and is locked. An empty password leaves HASLO_I as
        // it was.
        if (h.last_key != key::Esc && h.last_key != key::F10 && !t->eof() && core::CHRON_REK(5)) {
            t->set_text(t->field_index("SMTP"), smtp);
            t->set_text(t->field_index("POP3"), pop3);
            t->set_text(t->field_index("KONTO"), konto);
            if (!h.text.empty()) t->set_text(t->field_index("HASLO_I"), h.text);
            t->set_number(t->field_index("DZWONKI"), 2);
            t->set_text(t->field_index("LUNDIREX"), "T");
            core::ODBLOK();
            // The in-memory copy is given the same values, so zapisz later writes the same bells,
            // LUNDIREX and link column again.
            s.dzwonki = "2";
            s.lundirex = "T";
            s.k.kolumna_stacji = "INTERNET    ";
            s.zmieniony = true;
        }
    }
    wa.close();
    core::REST_EK(zapis);
}

void edytuj_skomputeryzowany(Sklep& s) {
    int w = wybor(s.nazwa, {" MODEMEM ", S(" SIECIĄ "_mz), S(" DYSKIETKĄ "_mz), " INTERNETEM "});
    if (w == 1) {
        // The automatic line is offered first when the bells are "1". An automatic link stores
        // bells "1" and a manual link stores "0".
        int r = wybor(s.nazwa, {S(" LĄCZE RĘCZNE "_mz), S(" LĄCZE AUTOMAT. "_mz)}, s.dzwonki == "1" ? 2 : 1);
        if (r == 0) return;
        std::string tel = szer(ALLTRIM(s.k.kolumna_stacji), 12), lund = szer(ALLTRIM(s.lundirex), 1);
        std::vector<console::Field> f{console::Field::character(12, 30, tel)};
        f[0].label = "TELEFON";
        f[0].valid = [&tel] { return telefon_bez_dwukropka(tel); };
        if (r == 2) {
            f.push_back(console::Field::character(13, 30, lund, "!"));
            f.back().label = "LUNDIREX";
            core::PODPO(S("Jeśli łączność ze sklepem odbywa się za pośrednictwem systemu LUNDIREX wpisz \"T\""_mz));
        }
        if (!console::read_form(f).saved) return;
        s.dzwonki = r == 2 ? "1" : "0";
        s.k.kolumna_stacji = tel;
        // LUNDIREX is asked only for the automatic line and becomes "T" or blank. The manual line
        // leaves it unchanged.
        s.lundirex = r == 2 ? (ALLTRIM(lund) == "T" ? "T" : " ") : s.lundirex;
        s.zmieniony = true;
    } else if (w == 2) {
        std::string sciezka = szer(lokalizacja(s), 40);
        std::vector<console::Field> f{console::Field::character(12, 20, sciezka)};
        f[0].label = S("Podaj lokalizację sklepu w sieci:"_mz);
        // The label goes on row 11, above the entry on row 12.
        f[0].row = 11;
        f[0].col = 20;
        if (!console::read_form(f).saved) return;
        std::string p = ALLTRIM(sciezka);
        // A non-empty path must contain VEDUV.EXE, compared in upper case. An empty path is
        // accepted: it blanks the link column and stores an empty LOKAL.
        if (!p.empty() && core::mz_upper(p).find("VEDUV.EXE") == std::string::npos) {
            core::KOMUNIK({S("Błędna lokalizacja systemu VEDUV"_mz)});
            return;
        }
        zapisz_lokalizacje(s, p);
        s.k.kolumna_stacji = p.empty() ? std::string(12, ' ') : S("SIEĆ        "_mz);
        s.zmieniony = true;
    } else if (w == 3) {
        s.k.kolumna_stacji = "DYSKIETKA   ";
        s.zmieniony = true;
    } else if (w == 4) {
        // The internet branch writes KONFIG itself instead of waiting for zapisz.
        internet(s);
    }
}

void edytuj(Sklep& s, const ModemStacji& m) {
    if (s.skomp) {
        edytuj_skomputeryzowany(s);
        return;
    }
    // The default choice follows the link column. "RS 232" found there means the RS 232/LAN link
    // was chosen before.
    bool bylo_rs = s.k.kolumna_stacji.find("RS 232") != std::string::npos;
    int w = wybor(s.nazwa, {S("  ŁĄCZE MODEMOWE   "_mz), S("  ŁĄCZE RS 232/LAN "_mz)}, bylo_rs ? 2 : 1);
    if (w == 0) return;
    if (w == 1 && ALLTRIM(m.COM).empty()) {
        core::KOMUNIK({"Do tego stanowiska", S("nie jest podłączony modem"_mz)});
        return;
    }
    // Switching between modem and RS 232/LAN clears every register, address, port and SIGMA entry
    // and the link column. The shop counts as changed even if the following edit is then left.
    if ((w == 2) != bylo_rs) {
        for (auto& v : s.k.K) v.clear();
        for (auto& v : s.k.COM) v.clear();
        for (auto& v : s.k.IP) v.clear();
        for (auto& v : s.k.PORT) v.clear();
        for (auto& v : s.k.SIGMA) v.clear();
        s.k.kolumna_stacji.clear();
        s.zmieniony = true;
    }
    if (w == 1 ? edytuj_modem(s) : edytuj_rs(s)) s.zmieniony = true;
    // The scale hook runs after every edit of a non-computerised shop, whether or not anything
    // changed.
    if (hak_wag()) hak_wag()(s.katalog);
}

bool edytuj_godziny(Sklep& s) {
    static const std::string_view podpowiedzi[6] = {
        "Początek pracy w dniach powszednich"_mz, "Koniec pracy w dniach powszednich",
        "Początek pracy w soboty"_mz, "Koniec pracy w soboty",
        "Początek pracy w niedziele i świeta"_mz, "Koniec pracy w niedziele i święta"_mz};
    // The edit works on a copy, which is taken over only when the form is both saved and updated.
    std::array<std::int64_t, 6> g = s.godziny;
    std::vector<console::Field> f;
    for (int i = 0; i < 6; ++i) {
        // The @Z picture shows a zero hour as blank.
        f.push_back(console::Field::numeric(10 + i, 30, g[i], 2, "@Z 99.99"));
        f.back().label = core::pad_right(kPolaGodzin[i], 6);
        std::string hint(podpowiedzi[i]);
        f.back().when = [hint] {
            core::PODPO(hint);
            return true;
        };
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    auto r = console::read_form(f);
    core::REST_EK(zapis);
    if (!r.saved || !r.updated) return false;
    s.godziny = g;
    return true;
}

// The edited values written back, the driver files rewritten.
void zapisz(std::vector<Sklep>& sklepy, bool godziny, bool wszystkie, const ModemStacji& m) {
    auto& wa = core::obszary();
    for (auto& s : sklepy) {
        // In hours mode only shops whose hours changed are written. Otherwise the shops written
        // are the changed ones plus, when wszystkie is set, every non-computerised shop, because
        // its driver file is built with the modem settings m.
        if (godziny ? !s.godz_zmienione : !(s.zmieniony || (wszystkie && !s.skomp))) continue;
        wa.select(0);
        if (!core::OTWORZ_DBF(s.katalog + "KONFIG", true, 5)) continue;
        xbase::Table* t = wa.table();
        t->go_top();
        // When there is no record or it cannot be locked, the shop's settings are not written.
        // MODKONF.TXT, if present, is copied into the shop directory instead.
        if (t->eof() || !core::CHRON_REK(5)) {
            wa.close();
            if (sys::file_exists("MODKONF.TXT"))
                sys::copy_replace(sys::resolve_path("MODKONF.TXT"), sys::resolve_path(s.katalog + "MODKONF.TXT"));
            continue;
        }
        auto pisz = [&](const std::string& n, const std::string& v) {
            int f = t->field_index(n);
            if (f >= 0) t->set_text(f, v);
        };
        if (godziny) {
            // The hours are written together with the STER "*" mark.
            for (int i = 0; i < 6; ++i) t->set_scaled(t->field_index(kPolaGodzin[i]), s.godziny[i]);
            pisz("STER", "*");
            core::ODBLOK();
            wa.close();
            continue;
        }
        if (!s.skomp) {
            // pisz skips any name that has no field in the table.
            for (int i = 0; i < 10; ++i) {
                pisz("K_" + std::to_string(i + 1), s.k.K[i]);
                pisz("COM_" + std::to_string(i + 1), s.k.COM[i]);
            }
            for (int i = 0; i < 5; ++i) {
                pisz("IP_" + std::to_string(i + 1), s.k.IP[i]);
                pisz("PORT_" + std::to_string(i + 1), s.k.PORT[i]);
                pisz("SIGMA_" + std::to_string(i + 1), s.k.SIGMA[i]);
            }
            pisz("RS", s.k.RS);
            pisz("PREDKOSC", s.k.PREDKOSC);
        } else {
            pisz("LUNDIREX", s.lundirex);
        }
        pisz(kolumna(), s.k.kolumna_stacji);
        int f_d = t->field_index("DZWONKI");
        // A blank bells value is stored as 0; otherwise it is converted with atoi, so "2" becomes
        // 2.
        if (f_d >= 0) t->set_number(f_d, ALLTRIM(s.dzwonki).empty() ? 0 : std::atoi(s.dzwonki.c_str()));
        // An empty password is replaced by the default both in the record and in memory.
        if (ALLTRIM(s.k.HASLO).empty()) s.k.HASLO = haslo_domyslne();
        pisz("HASLO", s.k.HASLO);
        pisz("CZYNNY", s.czynny);
        // A blank TEL is filled with the link column.
        if (ALLTRIM(s.tel).empty()) pisz("TEL", s.k.kolumna_stacji);
        core::ODBLOK();
        wa.close();
        // The driver file is rewritten only after the record has been unlocked and the table
        // closed.
        if (!s.skomp) ZAPISZ_STEROWNIK(s.katalog, rs().XSTACJA, s.k, m);
    }
}

}  // namespace

void ustaw_ustawienia_wag(std::function<void(const std::string&)> hak) { hak_wag() = std::move(hak); }

// Four choices in turn: COM port, speed, dialling and loudness. Leaving any of them returns false
// with m unchanged. The port is clamped to 1–4, so an empty COM (atoi gives 0) starts at COM 1.
// Example: the choices 2, 2, 1, 2 give COM "2", "19200", "T" and "1".
bool POCZATEK(ModemStacji& m) {
    auto& s = ekran();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(6, 25, 17, 54, o);
    s.fill({7, 26, 16, 53}, ' ', console::parse_colour("W+/B"));
    s.put(7, 30, "KONFIGURACJA SYSTEMU", console::parse_colour("GR+/B"));
    struct Rzad {
        std::vector<std::string> pozycje;
        int start;
    };
    int com = std::clamp(std::atoi(m.COM.c_str()), 1, 4);
    std::vector<Rzad> rzedy{
        {{" COM 1 ", " COM 2 ", " COM 3 ", " COM 4 "}, com},
        {{" PREDKOSC 9600 ", " PREDKOSC 19200 "}, ALLTRIM(m.PREDKOSC) == "19200" ? 2 : 1},
        {{" WYBIER. TONOWE   ", " WYB. IMPULSOWE  "}, ALLTRIM(m.WYBIERANIE) == "P" ? 2 : 1},
        {{"   CICHY MODEM    ", S("   GŁOŚNY MODEM   "_mz)}, ALLTRIM(m.GLOSNOSC) == "1" ? 2 : 1},
    };
    std::vector<int> wybrane;
    for (std::size_t i = 0; i < rzedy.size(); ++i) {
        int w = wybor("KONFIGURACJA SYSTEMU", rzedy[i].pozycje, rzedy[i].start);
        if (w == 0) {
            core::REST_EK(zapis);
            return false;
        }
        wybrane.push_back(w);
    }
    core::REST_EK(zapis);
    m.COM = std::to_string(wybrane[0]);
    m.PREDKOSC = wybrane[1] == 2 ? "19200" : "9600 ";
    m.WYBIERANIE = wybrane[2] == 2 ? "P" : "T";
    m.GLOSNOSC = wybrane[3] == 2 ? "1" : "0";
    return true;
}

// Mode "G" edits the hours; any other mode edits the communication settings.
void KONFIG_KAS(std::string_view tryb) {
    const bool godziny = tryb == "G";
    auto& con = console::console();
    ModemStacji m;
    bool wszystkie = false;
    if (!godziny) {
        utworz_modkonf();
        bool jest = czytaj_modem(m);
        int w = wybor("TRANSMISJA MODEMOWA", {" JEST MODEM ", " BRAK MODEMU "},
                      jest && !ALLTRIM(m.COM).empty() ? 1 : 2);
        if (w == 0) return;
        // With no KONF_MOD row, defaults are written: COM "1" when a modem is chosen, otherwise
        // empty. Turning the modem on or off also updates COM. Any of these three cases sets
        // wszystkie, so every non-computerised shop's driver file is rewritten.
        if (!jest) {
            m = {w == 1 ? "1" : "", "9600", "T", "0"};
            wszystkie = true;
        } else if (w == 2 && !ALLTRIM(m.COM).empty()) {
            m.COM.clear();
            wszystkie = true;
        } else if (w == 1 && ALLTRIM(m.COM).empty()) {
            m.COM = "1";
            wszystkie = true;
        }
        if (wszystkie) zapisz_modem(m);
    }
    std::vector<Sklep> sklepy;
    // When no shop is listed or a KONFIG fails to open, every area is closed and the grid is never
    // shown.
    if (!wczytaj(sklepy) || sklepy.empty()) {
        core::obszary().close_all();
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    auto& s = ekran();
    std::string tytul = godziny ? " GODZINY HANDLU " : " PARAMETRY KOMUNIKACJI Z KASAMI ";
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = false;
    core::RAMKA(1, 4, 21, 75, o);
    console::Attr a = console::parse_colour("W+/B");
    s.fill({2, 5, 20, 74}, ' ', a);
    s.put(1, (80 - static_cast<int>(tytul.size())) / 2, tytul, console::parse_colour("GR+/B"));
    s.put(2, 5, godziny ? S(" SKLEP              │ PN-OD PN-DO SB-OD SB-DO ND-OD ND-DO"_mz)
                        : S(" SKLEP              │ 1 2 3 4 5 │TELEFON     │DZW│ T │ C"_mz),
          console::parse_colour("GR+/B"));
    // The hint line as every screen has it: keys in their colour, the ":"
    // separators gone, fitted to the row.
    core::PODPO(godziny ? S("F8:Korekta pozycji :F10:Koniec i powrót"_mz)
                        : S("F2:Bez komunikacji :F5:Ustawienia modemu :F8:Korekta pozycji :F10:Koniec i powrót"_mz));
    // poz is the 1-based shop and rzad is its row in the window. Both survive reopening the grid,
    // so the cursor returns to the same shop.
    int poz = 1, rzad = 0;
    enum { Nic, F2, F5, F8 } akcja = Nic;
    // Each pass rebuilds the rows from the current Sklep values. The handler turns a key into an
    // action and selects it, the loop carries the action out, and the grid reopens. A pass with no
    // action ends the loop.
    while (true) {
        std::vector<std::string> wiersze;
        for (const auto& sk : sklepy) wiersze.push_back(wiersz(sk, godziny));
        akcja = Nic;
        console::ListChooserOptions lo;
        // Computerised shops stand apart in a colour of their own.
        lo.colours = "W+/B,N/W,W+/B,W+/B,BG+/B";
        for (const auto& sk : sklepy) lo.marked.push_back(sk.skomp);
        lo.start = poz;
        lo.window_row = rzad;
        // LACZNOSC: the grid's key handler.
        lo.handler_fn = [&](int st, int item, int row) {
            poz = item;
            rzad = row;
            s.put(20, 5, std::string(70, ' '), a);
            // The status line is cleared on each move and, in communication mode, warns about
            // shops whose CZYNNY is "*".
            if (item >= 1 && item <= static_cast<int>(sklepy.size()) && ALLTRIM(sklepy[item - 1].czynny) == "*" &&
                !godziny)
                s.put(20, 6, "Placówka wyłączona ze stałych odczytów"_mz, console::parse_colour("GR+/B"));
            if (st != ch::Exception) return static_cast<int>(ch::GoOn);
            int k = con.last_key();
            if (k == key::F10 || k == key::Esc) return static_cast<int>(ch::Leave);
            if (k == key::F2 && !godziny) akcja = F2;
            else if (k == key::F5 && !godziny) akcja = F5;
            else if (k == key::F8) akcja = F8;
            else return static_cast<int>(ch::GoOn);
            return static_cast<int>(ch::Select);
        };
        console::list_chooser({3, 5, 19, 74}, wiersze, lo);
        if (akcja == Nic) break;
        Sklep& sk = sklepy[static_cast<std::size_t>(poz - 1)];
        if (akcja == F2) {
            // F2 toggles the "*" mark and moves the cursor down one shop. The window row stops at
            // 16, the last of the 17 visible rows 3–19.
            sk.czynny = ALLTRIM(sk.czynny) == "*" ? " " : "*";
            sk.zmieniony = true;
            if (poz < static_cast<int>(sklepy.size())) {
                ++poz;
                if (rzad < 16) ++rzad;
            }
        } else if (akcja == F5) {
            if (ALLTRIM(m.COM).empty()) {
                core::KOMUNIK({"Do tego stanowiska", S("nie jest podłączony modem"_mz)});
            } else if (POCZATEK(m)) {
                // F5 stores the modem settings at once and sets wszystkie.
                zapisz_modem(m);
                wszystkie = true;
            }
        } else if (godziny) {
            if (edytuj_godziny(sk)) sk.godz_zmienione = true;
        } else {
            edytuj(sk, m);
        }
    }
    // Esc and F10 both leave the grid and reach this point, so either key keeps the edits.
    zapisz(sklepy, godziny, wszystkie, m);
    core::REST_EK(zapis);
    core::obszary().close_all();
}

}  // namespace torva::devices
