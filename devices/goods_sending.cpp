#include "devices/goods_sending.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/goods_transfer.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <array>

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;
using catalogue::UzycieTabeli;

namespace {

std::string dzis() { return sys::today().text(); }

void ustaw_liczbe(xbase::Table& t, std::string_view nazwa, core::Decimal v) {
    int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}
core::Decimal liczba(const xbase::Table& t, std::string_view nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? core::Decimal() : core::Decimal::from_field(t, f);
}

// Appends a blank record to the alias's table, current and locked.
bool dopisz(const std::string& alias) {
    core::obszary().select(alias);
    return core::APPEND_B(5);
}

// The change-log row of the current card; its record number, 0 when it
// could not be written.
std::uint32_t dopisz_log(UzycieTabeli& log, const KartaKasy& k) {
    if (!log.ok() || !dopisz(log.alias())) return 0;
    xbase::Table& t = log.t();
    ustaw_pole(t, "KOD", k.kod);
    ustaw_pole(t, "DATA", dzis());
    ustaw_pole(t, "GODZINA", sys::time_text().substr(0, 5));
    ustaw_liczbe(t, "CENA_D", k.cena_d);
    std::uint32_t n = t.recno();
    core::ODBLOK(log.alias());
    return n;
}

void oznacz_log(UzycieTabeli& log, std::uint32_t rekord, int slot) {
    if (!log.ok() || rekord == 0) return;
    xbase::Table& t = log.t();
    t.go(rekord);
    log.wybierz();
    if (!core::CHRON_REK(5)) return;
    ustaw_pole(t, "K_" + std::to_string(slot), "*");
    core::ODBLOK(log.alias());
}

// Today's repricing document "ZM_CE" rebuilt over today's PRZECENY rows.
void przelicz_dokument(xbase::Table& karty, UzycieTabeli& przeceny, UzycieTabeli& numery, UzycieTabeli& dowody) {
    const core::RunState& r = core::rs();
    const std::string data = dzis();
    std::array<core::Decimal, 4> w_stawce{};
    core::Decimal towary, opakowania;
    std::uint32_t karta = karty.recno();
    int porzadek = karty.order();
    xbase::Table& p = przeceny.t();
    p.set_order(0);
    for (p.go_top(); !p.eof(); p.skip()) {
        if (p.deleted() || pole(p, "DATA") != data) continue;
        core::Decimal w = ((liczba(p, "CENA_N") - liczba(p, "CENA_S")) * liczba(p, "ILOSC_N")).rounded(2);
        KartaKasy k;
        if (catalogue::szukaj_kodu(karty, r.KODY, catalogue::wartosc_kodu(pole(p, "KOD"))))
            k = karta_kasy(karty, r.TAB_VATU);
        (opakowanie(k) ? opakowania : towary) += w;
        for (std::size_t i = 0; i < 4; ++i)
            if (!k.vat.empty() && k.vat == core::ALLTRIM(r.TAB_VATU.stawki[i])) {
                w_stawce[i] += w;
                break;
            }
    }
    karty.set_order(porzadek);
    karty.go(karta);
    core::Decimal vat;
    for (std::size_t i = 0; i < 4; ++i) {
        auto st = core::Decimal::parse(r.TAB_VATU.stawki[i]);
        if (!st || st->is_zero()) continue;
        vat += core::Decimal::divide(w_stawce[i] * *st, core::Decimal::whole(100) + *st, 2);
    }

    xbase::Table& d = dowody.t();
    bool jest = false;
    if (d.set_order("D_KONTRA")) {
        jest = d.seek("ZM_CE" + data + "c");
    } else {
        for (d.go_top(); !d.eof(); d.skip())
            if (!d.deleted() && pole(d, "KONTRAHENT") == "ZM_CE" && pole(d, "DATA") == data && pole(d, "RO") == "c") {
                jest = true;
                break;
            }
    }
    std::string numer;
    if (jest) {
        numer = pole(d, "NUMER");
    } else {
        xbase::Table& n = numery.t();
        n.go_top();
        numery.wybierz();
        if (n.eof() ? !core::APPEND_B(5) : !core::CHRON_REK(5)) return;
        core::Decimal nr = liczba(n, "PRZECENY") + core::Decimal::whole(1);
        ustaw_liczbe(n, "PRZECENY", nr);
        core::ODBLOK(numery.alias());
        numer = std::to_string(nr.in(0));
        if (!dopisz(dowody.alias())) return;
    }
    dowody.wybierz();
    if (jest && !core::CHRON_REK(5)) return;
    ustaw_pole(d, "RO", "c");
    ustaw_pole(d, "DATA", data);
    ustaw_pole(d, "KONTRAHENT", "ZM_CE");
    ustaw_pole(d, "NUMER", numer);
    ustaw_pole(d, "DOWOD", "  1");
    ustaw_liczbe(d, "TOWARY_D", towary);
    ustaw_liczbe(d, "OPAKOW_D", opakowania);
    ustaw_liczbe(d, "VAT_D", vat);
    core::ODBLOK(dowody.alias());
}

}  // namespace

int ZM_CEN(const ListyUrzadzen* urzadzenia, bool zapis, core::Decimal ilosc_s, core::Decimal ilosc_n,
           const std::vector<std::string>* jednostki, std::string_view, const std::vector<std::string>* stawki) {
    core::RunState& r = core::rs();
    const std::string katalog = biezacy_katalog();
    std::optional<ListyUrzadzen> wlasne;
    if (!urzadzenia) {
        wlasne = listy_urzadzen(katalog);
        if (!wlasne) return 2;
        urzadzenia = &*wlasne;
    }
    KontekstRekordu kx;
    kx.po_zmianie_2019 = r.ZMIANA_VAT_2019;
    kx.stawki = stawki ? *stawki : lista_stawek(kx.po_zmianie_2019);
    kx.jednostki = jednostki ? *jednostki : jednostki_kas();
    kx.tab_vatu = r.TAB_VATU;
    kx.max_plu = r.MAX_PLU;

    auto& o = core::obszary();
    xbase::Table* karty = o.table(r.KARTOTEKA);
    if (!karty || karty->eof()) return 2;
    KartaKasy k = karta_kasy(*karty, kx.tab_vatu);
    const std::string rekord = rekord_towaru(k, kx);

    UzycieTabeli log("LOG", r.SCIEZKA + "GRAFIKA/LOG");
    std::uint32_t wiersz_logu = dopisz_log(log, k);
    o.select(r.KARTOTEKA);
    if (!core::CHRON_REK(5)) return 2;
    auto zwolnij = [&] { core::ODBLOK(r.KARTOTEKA); };

    for (const UrzadzenieKasowe& u : urzadzenia->kasy) {
        if (pole(*karty, u.flaga()) != "3") continue;
        WynikWysylki w = wyslij_cene(u, k, rekord, kx, katalog);
        if (w != WynikWysylki::Przyjete) {
            zwolnij();
            return 2;
        }
        o.select(r.KARTOTEKA);
        ustaw_pole(*karty, u.flaga(), " ");
        karty->commit();
        oznacz_log(log, wiersz_logu, u.slot);
    }

    const core::Decimal stara = liczba(*karty, "CENA_KASA");
    if (zapis) {
        UzycieTabeli przeceny("PRZECENY", r.SCIEZKA + "PRZECENY");
        UzycieTabeli obrot(r.OBROT, r.SCIEZKA + r.OBROT);
        UzycieTabeli maga(r.MAGA, r.SCIEZKA + r.MAGA);
        UzycieTabeli numery("NUMERY", r.SCIEZKA + "NUMERY");
        UzycieTabeli dowody("DOWODY", r.SCIEZKA + "DOWODY");
        if (!przeceny.ok() || !obrot.ok() || !numery.ok() || !dowody.ok() || !maga.ok()) {
            zwolnij();
            return 2;
        }
        if (dopisz(przeceny.alias())) {
            xbase::Table& p = przeceny.t();
            ustaw_pole(p, "KOD", k.kod);
            ustaw_pole(p, "DATA", dzis());
            ustaw_liczbe(p, "ILOSC_S", ilosc_s);
            ustaw_liczbe(p, "ILOSC_N", ilosc_n);
            ustaw_liczbe(p, "CENA_S", stara);
            ustaw_liczbe(p, "CENA_N", k.cena_d);
            ustaw_pole(p, "STER", "*");
            core::ODBLOK(przeceny.alias());
        }
        if (dopisz(obrot.alias())) {
            xbase::Table& ob = obrot.t();
            ustaw_pole(ob, "KOD", k.kod);
            ustaw_pole(ob, "DATA", dzis());
            ustaw_pole(ob, "TRESC", "ZM_CE");
            ustaw_pole(ob, "DOWOD", "  1");
            ustaw_liczbe(ob, "ILOSC", ilosc_n);
            ustaw_liczbe(ob, "CENA_D", k.cena_d);
            ustaw_liczbe(ob, "CENA_Z", stara);
            ustaw_pole(ob, "VAT", pole(*karty, "VAT"));
            ustaw_pole(ob, "RO", "c");
            core::ODBLOK(obrot.alias());
            core::OpcjeStanow os;
            os.obrot = obrot.alias();
            os.maga = maga.alias();
            core::zmien_stany(os);
        }
        o.select(r.KARTOTEKA);
        ustaw_liczbe(*karty, "CENA_KASA", k.cena_d);
        zwolnij();
        po_wysylce_karty();
        przelicz_dokument(*karty, przeceny, numery, dowody);
        o.select(r.KARTOTEKA);
        return 0;
    }
    o.select(r.KARTOTEKA);
    ustaw_liczbe(*karty, "CENA_KASA", k.cena_d);
    zwolnij();
    po_wysylce_karty();
    o.select(r.KARTOTEKA);
    return 0;
}

}  // namespace torva::devices
