/*
 * Keeps the chain's card pattern and the discounts of the group digits in CFGKART, and turns them
 * into the card definition for the shop's registers. z_rekordu reads the only record the code
 * uses, the first one. rozbierz_wzor turns a pattern into offsets and lengths, and tresc_karty_txt
 * writes those as the "$" line. KARTY_RABATOWE edits the record: it writes the discounts first and
 * the pattern only after a T answer. ZMIEN_KARTY reads the record through czytaj_cfgkart and, for
 * each suitable register, rewrites KARTY.TXT and runs ZKARTRAB.EXE on it, stopping at the first
 * failure.
 */
#include "sales/customer_cards.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "devices/goods_record.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "store/creator.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// The table of the selected area, or null.
xbase::Table* biezaca() { return core::obszary().table(); }

int pole(const xbase::Table& t, std::string_view nazwa) { return t.field_index(nazwa); }

// Fields that are missing leave an empty pattern or zero discounts. RABAT1 to RABAT10 fill
// rabaty[0] to rabaty[9], so RABATn is the discount of group digit n-1.
UstawieniaKart z_rekordu(const xbase::Table& t) {
    UstawieniaKart u;
    int f = pole(t, "WZOR");
    u.wzor = f >= 0 ? std::string(t.raw(f)) : std::string();
    while (!u.wzor.empty() && u.wzor.back() == ' ') u.wzor.pop_back();
    for (int i = 0; i < 10; ++i) {
        int r = pole(t, "RABAT" + std::to_string(i + 1));
        u.rabaty[static_cast<std::size_t>(i)] = r >= 0 ? static_cast<int>(t.scaled(r)) : 0;
    }
    return u;
}

// The number as the registers take it in a "$" line: no blanks.
std::string liczba(int n) { return std::to_string(n); }

}  // namespace

// With the default "209DDDDRNNNNN" this gives id_od 0, id_dl 3, id "209", data_od 3, data_dl 4,
// grupa_od 7, kod_od 8 and kod_dl 5. A longer pattern is cut to 13 characters and a shorter one is
// padded with blanks.
WzorKarty rozbierz_wzor(std::string_view wzor) {
    WzorKarty w;
    w.wzor = std::string(wzor.substr(0, std::min<std::size_t>(wzor.size(), kDlugoscWzoru)));
    w.wzor.resize(kDlugoscWzoru, ' ');
    bool id = false, data = false, kod = false;
    for (int i = 0; i < kDlugoscWzoru; ++i) {
        const char c = w.wzor[static_cast<std::size_t>(i)];
        if (c >= '0' && c <= '9') {
            // The issuer is one block of digits: its first position and the
            // digits that follow it.
            if (!id) {
                id = true;
                w.id_od = i;
            }
            // Only digits that directly follow the first run extend it. In "20D9" the 9 is ignored
            // and id stays "20".
            if (i == w.id_od + w.id_dl) {
                ++w.id_dl;
                w.id += c;
            }
        } else if (c == 'D') {
            if (!data) w.data_od = i;
            data = true;
        } else if (c == 'R') {
            // Only the first "R" counts as the group position. Later ones change nothing.
            if (!w.jest_grupa) w.grupa_od = i;
            w.jest_grupa = true;
        } else if (c == 'N') {
            // The first "N" gives the offset, but every "N" adds to the length, even when the N
            // positions are not next to each other.
            if (!kod) w.kod_od = i;
            kod = true;
            ++w.kod_dl;
        }
    }
    // The expiry length is 4 whenever any "D" is present, however many D's the pattern holds.
    if (data) w.data_dl = 4;
    return w;
}

// Works position by position against the card number. With the default pattern, "2090125312345"
// gives "12345". N positions beyond the end of a short number are skipped.
std::string kod_karty(const WzorKarty& w, std::string_view numer) {
    std::string k;
    for (std::size_t i = 0; i < w.wzor.size(); ++i)
        if (w.wzor[i] == 'N' && i < numer.size()) k += numer[i];
    return k;
}

// Remembers the selected area and selects it again afterwards, whether or not the table could be
// opened.
std::optional<UstawieniaKart> czytaj_cfgkart() {
    if (!sys::file_exists("CFGKART.DBF")) return std::nullopt;
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    wa.select(0);
    // Reads back which area select(0) gave, so that exactly that area is closed after reading.
    const int obszar = wa.selected();
    std::optional<UstawieniaKart> u;
    if (core::OTWORZ_DBF("CFGKART", true, 5, {.alias = "CFGKART_CZYT"})) {
        xbase::Table* t = biezaca();
        t->go_top();
        // Only the first record is read. An empty table gives nothing.
        if (!t->eof()) u = z_rekordu(*t);
        wa.close(obszar);
    }
    wa.select(bylo);
    return u;
}

bool bez_rabatu_0() { return sys::file_exists("RABAT_0."); }

// For the default pattern, all discounts 5, register 2 and no RABAT_0., this gives "#2", "#", "#"
// and then "$0\t3\t209\t3\t4\t7" followed by ten " 5" fields and six "0" fields. The
// customer-number offset and length are not sent.
std::string tresc_karty_txt(int kasa, const UstawieniaKart& u, bool bez_0) {
    const WzorKarty w = rozbierz_wzor(u.wzor);
    std::string l = "$" + liczba(w.id_od) + "\t" + liczba(w.id_dl) + "\t" + w.id + "\t" + liczba(w.data_od) + "\t" +
                    liczba(w.data_dl) + "\t" + liczba(w.grupa_od);
    for (int i = 0; i < 10; ++i)
        l += "\t" + (i == 0 && bez_0 ? std::string("0") : core::pad_left(liczba(u.rabaty[static_cast<std::size_t>(i)]), 2));
    for (int i = 0; i < 6; ++i) l += "\t0";
    return "#" + liczba(kasa) + "\r\n#\r\n#\r\n" + l + "\r\n";
}

void RYSUJ_WZOR(int kolumna, int wiersz, std::string_view wzor, int biezaca) {
    auto& s = console::console().screen();
    const console::Attr zwykly = console::console().colour(), wybrany = console::parse_colour("W+/R");
    for (int i = 0; i < kDlugoscWzoru; ++i) {
        // Positions past the end of a short pattern are painted as blanks, so the 13 cells are
        // always drawn.
        const char c = i < static_cast<int>(wzor.size()) ? wzor[static_cast<std::size_t>(i)] : ' ';
        s.put(wiersz, kolumna + 2 * i, std::string(1, c), i == biezaca ? wybrany : zwykly);
    }
}

namespace {

// The new pattern built position after position under the old one. The
// pattern, or nothing when the operator left.
std::optional<std::string> nowy_wzor(const std::string& stary) {
    auto& con = console::console();
    auto& s = con.screen();
    const console::Attr a = console::parse_colour("W+/B"), g = console::parse_colour("GR+/B");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(14, 2, 21, 33, ro);
    s.put(15, 3, "     STARE  USTAWIENIA", g);
    s.put(18, 3, "      NOWE USTAWIENIA", g);
    con.set_colour(a);
    RYSUJ_WZOR(5, 16, stary, -1);

    const std::vector<std::string> elementy = {
        S(" IDENTYFIKATOR KARTY / SPÓŁDZIELNI [x]"_mz), S(" DATA WAŻNOŚCI KARTY RABATOWEJ     [D]"_mz),
        S(" NUMER GRUPY RABATOWEJ             [R]"_mz), S(" NUMER IDENTYFIKACYJNY KLIENTA     [N]"_mz),
        S(" NIEZNACZĄCA POZYCJA KODU          [ ]"_mz)};
    core::RAMKA(14, 36, 20, 77, ro);
    // Marks the issuer, expiry, group and customer-number elements once each is used. The blank
    // element can be chosen any number of times, so the loop can always reach 13 positions.
    std::array<bool, 4> uzyty{};
    std::string nowy;
    // The 1-based list item that was chosen last, so the next choice starts on it.
    int start = 1;
    while (static_cast<int>(nowy.size()) < kDlugoscWzoru) {
        const int poz = static_cast<int>(nowy.size());
        const int zostalo = kDlugoscWzoru - poz;
        con.set_colour(a);
        RYSUJ_WZOR(5, 19, nowy, poz);
        core::PODPO(S("Skonfiguruj poszczególne elementy kodu kreskowego karty rabatowej"_mz));
        console::ListChooserOptions lo;
        // The expiry takes four positions, so it can only be chosen while at least four positions
        // are left.
        lo.selectable = {!uzyty[0], !uzyty[1] && zostalo >= 4, !uzyty[2], !uzyty[3], true};
        lo.start = start;
        lo.colours = "W+/B,N/W,,,N+/B";
        const int w = console::list_chooser({15, 37, 19, 76}, elementy, lo);
        // Esc at any position drops the whole new pattern.
        if (w == 0) return std::nullopt;
        start = w;
        core::SavedArea pod = core::SAVE_EK(22, 0, 24, 79);
        if (w == 1) {
            std::string id(6, ' ');
            std::vector<console::Field> f{console::Field::character(22, 10, id, "999999")};
            f[0].label = S("PODAJ IDENTYFIKATOR KARTY/SPÓŁDZIELNI "_mz);
            const bool ok = console::read_form(f).saved;
            core::REST_EK(pod);
            id = ALLTRIM(id);
            if (!ok || id.empty()) continue;
            // An issuer that does not fit in the positions left, or that holds a non-digit, gets a
            // beep. The position stays unchanged.
            if (static_cast<int>(id.size()) > zostalo || id.find_first_not_of("0123456789") != std::string::npos) {
                core::TON();
                continue;
            }
            nowy += id;
        } else if (w == 2) {
            nowy += "DDDD";
        } else if (w == 3) {
            nowy += "R";
        } else if (w == 4) {
            // Below position 10 a number of five characters at most; from
            // there on the positions left.
            const int najwiecej = poz + 1 < 10 ? 5 : zostalo;
            std::int64_t ile = najwiecej;
            std::vector<console::Field> f{console::Field::numeric(22, 10, ile, 0, "99")};
            f[0].label = S("PODAJ ILOŚĆ ZNAKÓW NUMERU KLIENTA "_mz);
            f[0].valid = [&] { return ile >= 1 && ile <= najwiecej; };
            const bool ok = console::read_form(f).saved;
            core::REST_EK(pod);
            if (!ok || ile < 1 || ile > najwiecej) continue;
            nowy += std::string(static_cast<std::size_t>(ile), 'N');
        } else {
            nowy += " ";
        }
        // The cancelled and rejected entries above skip this step through continue, so such an
        // element can still be chosen again.
        if (w <= 4) uzyty[static_cast<std::size_t>(w - 1)] = true;
    }
    con.set_colour(a);
    RYSUJ_WZOR(5, 19, nowy, -1);
    return nowy;
}

}  // namespace

void KARTY_RABATOWE() {
    auto& con = console::console();
    auto& s = con.screen();
    auto& wa = core::obszary();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // Creates an empty CFGKART from the store's definition in the working directory when it is
    // missing.
    if (!sys::file_exists("CFGKART.DBF"))
        store::create_table(sys::resolve_path("."), *store::find_table(store::Home::Root, "CFGKART"), store::Chain{});
    wa.select(0);
    const int obszar = wa.selected();
    // Unlike czytaj_cfgkart, this opens the table with the flag false. When it cannot be opened,
    // the screen is restored and nothing is shown.
    if (!core::OTWORZ_DBF("CFGKART", false, 5)) return core::REST_EK(zapis);
    xbase::Table* t = biezaca();
    t->go_top();
    // An empty table gets one record holding the default pattern, so z_rekordu always has a record
    // to read.
    if (t->eof()) {
        t->append_blank();
        t->set_text(pole(*t, "WZOR"), kWzorDomyslny);
        t->commit();
    }
    UstawieniaKart u = z_rekordu(*t);
    const bool bez_0 = bez_rabatu_0();

    s.fill({0, 0, 23, 79}, ' ', console::parse_colour("W/N"));
    core::SROD(0, S(" (189) KONFIGURACJA KAS DLA KART RABATOWYCH"_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(1, 2, 12, 46, ro);
    const console::Attr a = console::parse_colour("W+/B");
    s.put(1, 9, S(" KONFIGURACJA KART RABATOWYCH "_mz), console::parse_colour("GR+/B"));
    // The form fields are bound to these elements by reference, so the array must stay in place
    // until read_form returns.
    std::array<std::int64_t, 10> rabat{};
    std::vector<console::Field> f;
    for (int i = 0; i < 10; ++i) {
        rabat[static_cast<std::size_t>(i)] = u.rabaty[static_cast<std::size_t>(i)];
        const std::string cyfra = std::to_string(i);
        // Under RABAT_0. digit 0 gets no field. Its stored value is neither shown nor written
        // back.
        if (i == 0 && bez_0) {
            s.put(2, 4, S("BRAK Rabatu dla cyfry 0 w kodzie !! "_mz), a);
            continue;
        }
        console::Field p = console::Field::numeric(2 + i, 4, rabat[static_cast<std::size_t>(i)], 0, "99");
        p.label = "Rabat dla cyfry " + cyfra + " w kodzie [%]  ";
        p.when = [cyfra] {
            core::PODPO(S("Wpisz procent rabatu dla cyfry "_mz) + cyfra + S(" występującej w indeksie rabatowym karty"_mz));
            return true;
        };
        f.push_back(std::move(p));
    }
    con.set_colour(a);
    // Esc on the discounts closes the table without writing anything and without asking for a
    // pattern.
    if (!console::read_form(f, {.labels = "W+/B"}).saved) {
        wa.close(obszar);
        return core::REST_EK(zapis);
    }
    for (int i = 0; i < 10; ++i)
        if (!(i == 0 && bez_0)) t->set_scaled(pole(*t, "RABAT" + std::to_string(i + 1)), rabat[static_cast<std::size_t>(i)]);
    // The discounts are committed before the pattern is built, so leaving or refusing the pattern
    // still keeps them.
    t->commit();

    std::optional<std::string> nowy = nowy_wzor(u.wzor);
    // The answer 'T' from the message box or a lowercase 't' as the last key keeps the new
    // pattern. Anything else drops it.
    if (nowy && core::KOMUNIK({S("ZMIENIĆ USTAWIENIA KART RABATOWYCH  [T/N]"_mz)}, "W+/B") != 'T' &&
        con.last_key() != 't')
        nowy.reset();
    if (nowy) {
        t->set_text(pole(*t, "WZOR"), *nowy);
        t->commit();
    }
    wa.close(obszar);
    core::REST_EK(zapis);
}

void ZMIEN_KARTY() {
    std::optional<UstawieniaKart> u;
    if (sys::file_exists("CFGKART.DBF")) u = czytaj_cfgkart();
    if (!u) {
        core::KOMUNIK({"SKONFIGURUJ KARTY RABATOWE", "W PARAMETRACH PRACY SYSTEMU"});
        return;
    }
    const std::string k = devices::biezacy_katalog();
    auto lista = devices::listy_urzadzen(k);
    if (!lista) return;
    std::vector<int> kasy;
    bool pominiete = false;
    for (const auto& d : lista->kasy) {
        // Registers in slots above 5 are skipped without a message.
        if (d.slot > 5) continue;
        // SIGMA registers, ONLINE ELZAB registers and Posnet registers take
        // their card definitions by hand at the register.
        if (d.rodzaj == "P" || d.rodzaj == "*" || d.rodzaj == "+") {
            pominiete = true;
            continue;
        }
        kasy.push_back(d.slot);
    }
    if (pominiete)
        core::KOMUNIK({"W kasie SIGMA, kasach ONLINE", "i kasach POSNET", S("należy ręcznie zdefiniować"_mz),
                       "karty rabatowe.", S("Przesłanie definicji kart rabatowych"_mz),
                       S("z komputera nie jest możliwe !!!"_mz)});
    const bool bez_0 = bez_rabatu_0();
    for (int kasa : kasy) {
        devices::OknoUrzadzen okno({"KONFIGURACJA KART NA KASIE NR " + std::to_string(kasa)});
        // KARTY.TXT in the shop's directory is overwritten for each register before the tool runs.
        // If it cannot be written, the remaining registers are left unsent.
        if (!core::zapisz_plik(sys::resolve_path(k + "KARTY.TXT"), tresc_karty_txt(kasa, *u, bez_0))) return;
        const int kod = devices::URUCHOM_NARZEDZIE({"ZKARTRAB.EXE", "KARTY.TXT", ""}, k);
        // A non-zero exit code from the tool is reported and stops the registers still to go.
        if (kod != 0) {
            devices::BLEDY(kod, 0, "ZMIEN_KARTY", __LINE__);
            return;
        }
    }
}

}  // namespace torva::sales
