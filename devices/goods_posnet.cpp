/*
 * Sends goods cards, prices and barcodes to a Posnet register and deletes them there. Each entry
 * point opens its own connection with INICJUJ_POSNET and ends through koniec, which closes it and
 * shows a non-zero status. Packaging cards (kind "O") go to packaging records found by the card's
 * trimmed internal code, while other goods go by PLU, the code's value from wartosc_cyfr. Every
 * library answer is a line whose first element is the status, where 0 means success. grupa_posnet
 * and jednostki_posnet set up the units (up to 10) and the 16 goods groups that goods records
 * refer to.
 */
#include "devices/goods_posnet.h"

#include "core/codepages.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/tool_files.h"
#include "sys/mazovia.h"

#include <cstdlib>

namespace torva::devices {

using namespace torva::text::literals;

namespace {

// The status is element 1 of the library's answer line; every caller in this file treats 0 as
// success and anything else as a failure to report.
long status(const std::string& linia) { return std::atol(ELEMENT(linia, 1).c_str()); }
// Called only after INICJUJ_POSNET succeeded and before ZAKONCZ_POSNET, so it is the handle of the
// connection the caller opened.
PosnetUchwyt h() { return core::rs().HLOCALDEVICE; }
long plu(const KartaKasy& k) { return static_cast<long>(wartosc_cyfr(k.kod)); }
std::string cena(const KartaKasy& k) { return std::to_string(k.cena_d.in(2)); }
bool opakowanie_posnet(const KartaKasy& k) { return k.rodzajt == "O"; }
// A packaging record of the register carries the card's internal code, as
// the packaging order numbers and writes them: every look-up goes by it.
std::string kod_opakowania(const KartaKasy& k) { return core::ALLTRIM(k.kod); }

// Shows a failing status after the register was let go.
long koniec(long st, std::string_view procedura) {
    ZAKONCZ_POSNET();
    if (st != 0) BLEDY_POSNET(st, 0, procedura);
    // Returning the status lets callers compare it with 0 or pass it on to their own callers
    // unchanged.
    return st;
}

}  // namespace

KasaPosnet kasa_posnet(const UrzadzenieKasowe& u) { return {std::to_string(u.slot), u.rodzaj, u.ip, u.port}; }

WynikWysylki wyslij_towar_posnet(const UrzadzenieKasowe& u, const KartaKasy& k, const KontekstRekordu& kx) {
    if (!INICJUJ_POSNET(kasa_posnet(u))) return WynikWysylki::Stop;
    const std::string nazwa = core::POL(nazwa_kasy(k), 2, 5);
    const std::string kod_kreskowy = core::ALLTRIM(k.kod_kasa);
    long st;
    if (opakowanie_posnet(k)) {
        // A packaging card must already have a record on the register, because its number is
        // looked up by code; 0 means there is none, so nothing is written.
        long rekord = PODAJ_NUMER_REKORDU_OPAK(kod_opakowania(k));
        if (rekord == 0) {
            ZAKONCZ_POSNET();
            core::KOMUNIK({std::string("BRAK REKORDU OPAKOWAŃ"_mz)});
            return WynikWysylki::Stop;
        }
        st = status(POSNET_ZAPIS_OPAK(h(), rekord, nazwa, kod_opakowania(k), cena(k)));
    } else {
        const std::string jak = core::ALLTRIM(k.jak);
        // The rate index from indeks_stawki is 1-based text, while the library takes it 0-based:
        // "3" is sent as 2.
        int vat = std::atoi(indeks_stawki(k.vat, kx).c_str()) - 1;
        // The last two arguments are 0 when the card's JAK is "S" in either case (3 otherwise),
        // and 1 when grupa_15 is "*" (0 otherwise).
        st = status(POSNET_ZAPIS_PLU(h(), plu(k), nazwa, kod_kreskowy, cena(k),
                                     indeks_jednostki(k.jednostka, kx.jednostki), grupa_kasy(k, kx.tab_vatu), vat,
                                     jak == "S" || jak == "s" ? 0 : 3, k.grupa_15 == "*" ? 1 : 0));
    }
    return koniec(st, "DO_ELZAB") == 0 ? WynikWysylki::Przyjete : WynikWysylki::Stop;
}

WynikWysylki wyslij_cene_posnet(const UrzadzenieKasowe& u, const KartaKasy& k) {
    if (!INICJUJ_POSNET(kasa_posnet(u))) return WynikWysylki::Stop;
    long st;
    if (opakowanie_posnet(k)) {
        // The answer holds the status in element 1 and the record number in element 2.
        std::string l = POSNET_NUMER_OPAK(h(), kod_opakowania(k));
        st = status(l);
        long rekord = std::atol(ELEMENT(l, 2).c_str());
        if (st == 0 && rekord <= 0) {
            // Not on the register: nothing is written over another record.
            ZAKONCZ_POSNET();
            core::KOMUNIK({std::string("BRAK REKORDU OPAKOWAŃ"_mz), "KOD " + kod_opakowania(k)});
            return WynikWysylki::Stop;
        }
        if (st == 0) {
            // The existing record is read, then written back with its own name (element 3) and
            // code (element 4), so only the price changes.
            l = POSNET_ODCZYT_OPAK_PO_REKORDZIE(h(), rekord);
            st = status(l);
            if (st == 0) st = status(POSNET_ZAPIS_OPAK(h(), rekord, ELEMENT(l, 3), ELEMENT(l, 4), cena(k)));
        }
    } else {
        st = status(POSNET_CENA_PLU(h(), plu(k), cena(k)));
    }
    return koniec(st, "ZM_CEN") == 0 ? WynikWysylki::Przyjete : WynikWysylki::Stop;
}

bool usun_towary_posnet(const UrzadzenieKasowe& u, const std::vector<TowarDoUsuniecia>& towary) {
    // An empty list succeeds without opening a connection.
    if (towary.empty()) return true;
    if (!INICJUJ_POSNET(kasa_posnet(u))) return false;
    for (const TowarDoUsuniecia& t : towary) {
        long st = t.opakowanie.empty()
                      ? status(POSNET_KASUJ_PLU(h(), static_cast<long>(wartosc_cyfr(t.kod))))
                      : status(POSNET_KASUJ_OPAK(h(), core::ALLTRIM(t.opakowanie)));
        // Stops at the first failing status: the rest of the list is not tried, and the connection
        // is closed with the error shown.
        if (st != 0) return koniec(st, "KASOWANIE") == 0;
    }
    return koniec(0, "KASOWANIE") == 0;
}

long usun_kod_posnet(const UrzadzenieKasowe& u, std::string_view kod) {
    // -1 means the connection could not be opened; any other non-zero value is the library's
    // status.
    if (!INICJUJ_POSNET(kasa_posnet(u))) return -1;
    return koniec(status(POSNET_KASUJ_BARCODE(h(), core::ALLTRIM(kod))), "KODY_ELZAB");
}

long zapisz_kody_posnet(const UrzadzenieKasowe& u, long numer, const std::string& kody, bool polacz) {
    // With polacz false, the caller's open connection is used and left open: the error is shown,
    // but nothing is closed.
    if (polacz && !INICJUJ_POSNET(kasa_posnet(u))) return -1;
    long st = status(POSNET_ZAPIS_BARCODE(h(), numer, kody));
    if (!polacz) {
        if (st != 0) BLEDY_POSNET(st, 0, "KODY_ELZAB");
        return st;
    }
    return koniec(st, "KODY_ELZAB");
}

std::string grupa_posnet(int numer, const std::vector<std::string>& stawki) {
    // Groups 9-16 reuse rate places 1-8, so group 11 takes rate 3. With rate "23", group 3 becomes
    // "GRUPA 3 NA SZT. 23%", and group 9 with "ZW" becomes "GRUPA 9 NA KG ZW". A missing or blank
    // rate leaves just "GRUPA n".
    const std::size_t i = static_cast<std::size_t>(numer > 8 ? numer - 8 : numer);
    std::string n = "GRUPA " + std::to_string(numer);
    const std::string stawka = i >= 1 && i <= stawki.size() ? core::ALLTRIM(stawki[i - 1]) : std::string();
    if (!stawka.empty()) n += (numer > 8 ? " NA KG " : " NA SZT. ") + stawka + (stawka == "ZW" ? "" : "%");
    return core::pad_right(n, 19);
}

bool jednostki_posnet(const UrzadzenieKasowe& u, const std::vector<std::string>& jednostki,
                      const std::vector<std::string>& stawki) {
    if (!INICJUJ_POSNET(kasa_posnet(u))) return false;
    const PosnetUchwyt h = core::rs().HLOCALDEVICE;
    // Each step runs only while every earlier status was 0, so the first failure skips the rest
    // and reaches koniec.
    long st = status(POSNET_CENA_W_BUFORZE(h));
    for (std::size_t i = 0; st == 0 && i < 10 && i < jednostki.size(); ++i)
        if (!core::ALLTRIM(jednostki[i]).empty()) st = status(POSNET_JEDNOSTKI(h, static_cast<int>(i + 1), jednostki[i]));
    for (int i = 1; st == 0 && i <= 8; ++i) {
        // The groups are written in pairs n and n+8, in the order 1, 9, 2, 10, and so on.
        st = status(POSNET_GRUPY(h, i, grupa_posnet(i, stawki)));
        if (st == 0) st = status(POSNET_GRUPY(h, i + 8, grupa_posnet(i + 8, stawki)));
    }
    return koniec(st, "JEDN_ELZAB") == 0;
}

}  // namespace torva::devices
