/*
 * Talks to Posnet registers over the network through a PosnetBiblioteka object, which
 * ustaw_biblioteke_posnet can replace. INICJUJ_POSNET creates the device and port handles and
 * keeps them in rs().HDEVICE and rs().HLOCALDEVICE. The POSNET_ operations send requests on the
 * port handle, and ZAKONCZ_POSNET releases both. The expected order is therefore connect,
 * operations, end. Each request goes through zadaj, and most operations return its result as text:
 * "$", the status, a tab, then the reply fields separated by tabs, which status_linii and ELEMENT
 * read back. BLEDY_POSNET turns a non-zero status into a message, using POSNET_PL.LNG when
 * present, and records it.
 */
#include "devices/posnet.h"

#include "core/codepages.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/driver_file.h"
#include "devices/ip_address.h"
#include "devices/posnet_network.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace torva::devices {

using namespace torva::text::literals;

namespace {

// Holds the library object for the whole program. biblioteka_posnet creates a network PosnetSiec
// on first use unless ustaw_biblioteke_posnet has set one before.
std::shared_ptr<PosnetBiblioteka>& wybrana() {
    static std::shared_ptr<PosnetBiblioteka> b;
    return b;
}

// The unattended read-back program shows nothing: nobody is there to see it.
bool cicho() { return core::rs().SYSTEM_ == "VESTRAN" || core::rs().SYSTEM_ == "AUTO_ODCZYT"; }

void pokaz(const std::vector<std::string>& linie, std::string_view kolor = "W+/R") {
    if (!cicho()) core::KOMUNIK(linie, kolor);
}

// Reads the status, the first field, of a reply built by z_polami or bez_tab. atol gives 0 for a
// field that does not start with a number.
long status_linii(std::string_view linia) { return std::atol(ELEMENT(linia, 1).c_str()); }

struct Odpowiedz {
    long status = 0;
    std::vector<std::string> wartosci;
};

// One request: issue, wait, its status, and for the reading operations the
// values. A reading operation stops at the first failing step; the others
// take the request status whatever the wait gave.
Odpowiedz zadaj(PosnetUchwyt h, PosnetZadanie z, std::vector<std::string> argumenty, int ms, bool odczyt) {
    PosnetBiblioteka& b = biblioteka_posnet();
    Odpowiedz o;
    PosnetUchwyt r = b.POSS(h, z, argumenty);
    // POSS returns 0 when the request was not created. The device's last error then becomes the
    // status, and nothing is waited for or destroyed.
    if (r == 0) {
        o.status = b.POS_GetDeviceLastError(h);
        // A request that was not issued is never a success.
        if (o.status == 0) o.status = kPosnetBrakOdpowiedzi;
        return o;
    }
    long czekanie = b.POS_WaitForRequestCompleted(r, ms);
    // A reading request whose wait fails keeps the wait's result. A writing request asks for the
    // request status even after a failed wait. Values are read with POSG only on status 0.
    if (odczyt && czekanie != 0) {
        o.status = czekanie;
    } else {
        o.status = b.POS_GetRequestStatus(r);
        if (o.status == 0 && odczyt) o.status = b.POSG(r, o.wartosci);
    }
    // The request is destroyed on every path once it exists, and values are dropped on any
    // failure, so callers see fields only with status 0.
    b.POS_DestroyRequest(r);
    if (o.status != 0) o.wartosci.clear();
    return o;
}

// "$" + status + TAB + the fields joined by TAB.
std::string z_polami(long status, const std::vector<std::string>& pola = {}) {
    // Status 0 with fields A and B gives "$0", tab, A, tab, B. With no fields the text still ends
    // in a tab, unlike bez_tab.
    std::string w = "$" + std::to_string(status) + "\t";
    for (std::size_t i = 0; i < pola.size(); ++i) {
        if (i) w += '\t';
        w += pola[i];
    }
    return w;
}

std::string bez_tab(long status) { return "$" + std::to_string(status); }

// The operations that write without reading.
std::string zapis(PosnetUchwyt h, PosnetZadanie z, std::vector<std::string> a, int ms = 5000) {
    return z_polami(zadaj(h, z, std::move(a), ms, false).status);
}

std::string odczyt(PosnetUchwyt h, PosnetZadanie z, std::vector<std::string> a) {
    Odpowiedz o = zadaj(h, z, std::move(a), 5000, true);
    return z_polami(o.status, o.wartosci);
}

// The deletes count a record that is not there as done.
std::string kasowanie(PosnetUchwyt h, PosnetZadanie z, std::vector<std::string> a) {
    // Deletes answer without the trailing tab.
    long st = zadaj(h, z, std::move(a), 5000, false).status;
    return bez_tab(st == kPosnetBrakRekordu ? 0 : st);
}

// The record types the sales-buffer read keeps, with their fields.
bool typ_z_polami(int typ) { return (typ >= 0 && typ <= 5) || (typ >= 10 && typ <= 23) || typ == 36; }

// Starts from the status plus an unknown-error text, then looks in POSNET_PL.LNG for a line whose
// first word equals the status. The text after the second word, without its line end, is passed
// through POL and upper-cased. z_pliku is true whenever the file exists, even if it cannot be
// opened or has no matching line.
std::string posnet_tekst_bledu(long status, bool& z_pliku) {
    std::string tekst = std::to_string(status) + std::string(" -  NIEZNANY BŁĄD"_mz);
    z_pliku = false;
    auto plik = sys::resolve_path("POSNET_PL.LNG");
    if (!sys::file_exists(plik)) return tekst;
    z_pliku = true;
    std::FILE* f = std::fopen(plik.c_str(), "rb");
    if (!f) return tekst;
    std::string klucz = std::to_string(status);
    for (;;) {
        // Lines are read up to 150 bytes at a time, to the line feed.
        std::string linia;
        int c = 0;
        while (linia.size() < 150 && (c = std::fgetc(f)) != EOF) {
            linia.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        // An empty read means end of file. A line longer than 150 bytes is taken in chunks, and
        // each chunk is tested as a line of its own.
        if (linia.empty()) break;
        std::size_t s1 = linia.find(' ');
        // The whole first word must equal the key: for status 12, a line starting "123 " fails
        // because its first word has three characters.
        if (s1 == std::string::npos || linia.compare(0, s1, klucz) != 0) continue;
        std::size_t s2 = linia.find(' ', s1 + 1);
        std::string reszta = s2 == std::string::npos ? std::string() : linia.substr(s2 + 1);
        if (auto lf = reszta.find('\n'); lf != std::string::npos) reszta.erase(lf);
        if (!reszta.empty() && reszta.back() == '\r') reszta.pop_back();
        tekst = core::mz_upper(core::POL(reszta, 5, 2));
        break;
    }
    std::fclose(f);
    return tekst;
}

// Connect without the number check, one call, disconnect: the frame of the
// three short calls. Nothing when the register cannot be reached.
std::optional<Odpowiedz> krotkie(const KasaPosnet& kasa, PosnetZadanie z, bool odczytuje, std::string_view procedura) {
    // Connects with tylkoPolacz true, which skips the register number check. The connection is
    // closed before any error is shown, so it is already released while the message is on screen.
    if (!INICJUJ_POSNET(kasa, true)) {
        pokaz({std::string("BŁĄD INICJALIZACJI POŁĄCZENIA"_mz)});
        return std::nullopt;
    }
    Odpowiedz o = zadaj(core::rs().HLOCALDEVICE, z, {}, 5000, odczytuje);
    ZAKONCZ_POSNET();
    if (o.status != 0) BLEDY_POSNET(o.status, 0, procedura);
    return o;
}

std::string pole(const std::vector<std::string>& w, std::size_t i) { return i < w.size() ? w[i] : std::string(); }

}  // namespace

KasaPosnet kasa_posnet(const KonfigSklepu& konfig, int slot) {
    KasaPosnet k;
    k.slot = std::to_string(slot);
    // Slots 1 to 5 take kind, address and port from the matching configuration entry, slot 1 from
    // index 0. Any other slot keeps only its number as text.
    if (slot >= 1 && slot <= 5) {
        k.rodzaj = konfig.SIGMA[slot - 1];
        k.adres = konfig.IP[slot - 1];
        k.port = konfig.PORT[slot - 1];
    }
    return k;
}

PosnetBiblioteka& biblioteka_posnet() {
    auto& b = wybrana();
    if (!b) b = std::make_shared<PosnetSiec>();
    return *b;
}

void ustaw_biblioteke_posnet(std::shared_ptr<PosnetBiblioteka> biblioteka) { wybrana() = std::move(biblioteka); }

bool INICJUJ_POSNET(const KasaPosnet& kasa, bool tylkoPolacz) {
    auto& r = core::rs();
    // Library debugging is switched on when POS_LOG.QL exists.
    bool debug = sys::file_exists(sys::resolve_path("POS_LOG.QL"));
    PosnetUchwyt h = POSNET_START_TRANSMISJI(UPROSC_IP(kasa.adres), core::ALLTRIM(kasa.port), debug);
    if (h == 0) {
        pokaz({std::string("Błąd startu transmisji !"_mz)});
        return false;
    }
    PosnetUchwyt l = POSNET_OTWORZ_PORT(h);
    // If the port fails to open, the device handle is released here, because it was never stored
    // for ZAKONCZ_POSNET.
    if (l == 0) {
        POSNET_KONIEC_TRANSMISJI(h);
        pokaz({std::string("Błąd otwarcia portu sieciowego !"_mz)});
        return false;
    }
    // The handles are stored before the number check, so ZAKONCZ_POSNET can release them on any
    // later failure.
    r.HDEVICE = h;
    r.HLOCALDEVICE = l;
    if (tylkoPolacz) return true;
    std::string w = POSNET_NUMER_KASY(l);
    if (long st = status_linii(w); st != 0) {
        ZAKONCZ_POSNET();
        BLEDY_POSNET(st, 0, "INICJUJ_POSNET");
        return false;
    }
    std::string numer = core::ALLTRIM(ELEMENT(w, 2));
    std::string slot = core::ALLTRIM(kasa.slot);
    // The number read from the register must match the slot text exactly after trimming. On a
    // mismatch the connection is closed and both numbers are shown.
    if (numer != slot) {
        ZAKONCZ_POSNET();
        pokaz({"Kasa o innym numerze !", "", "Numer kasy w systemie : " + slot, "Numer odczytany Z kasy: " + numer},
              "GR+/R");
        return false;
    }
    return true;
}

void ZAKONCZ_POSNET() {
    auto& r = core::rs();
    // The port is closed before the device handle is destroyed. Zeroing both makes a second call
    // do nothing.
    if (r.HLOCALDEVICE) POSNET_ZAMKNIJ_PORT(r.HLOCALDEVICE);
    if (r.HDEVICE) POSNET_KONIEC_TRANSMISJI(r.HDEVICE);
    r.HLOCALDEVICE = 0;
    r.HDEVICE = 0;
}

void BLEDY_POSNET(long status, long statusNiePokazywany, std::string_view procedura, int linia) {
    bool z_pliku = false;
    std::string tekst = posnet_tekst_bledu(status, z_pliku);
    // A status equal to statusNiePokazywany is not shown, and neither is anything in the
    // unattended programs. Every status is still passed to dopisz_komunikat with the procedure and
    // line.
    if (status != statusNiePokazywany && !cicho()) {
        std::vector<std::string> linie{tekst};
        // Text from the language file is shown under a "BŁĄD NR" heading and a blank line, wrapped
        // by zawin_bledu.
        if (z_pliku) {
            linie = {std::string("BŁĄD NR "_mz) + std::to_string(status), ""};
            for (auto& l : zawin_bledu(tekst)) linie.push_back(l);
        }
        core::TON();
        core::KOMUNIK(linie, "W+/R");
    }
    dopisz_komunikat(biezacy_katalog(), tekst, procedura, linia);
}

long CZYTAJ_BUFOR_POSNET(const KasaPosnet& kasa, const std::string& katalog) {
    // -1 means the register could not be reached; nothing is opened or written then.
    if (!INICJUJ_POSNET(kasa)) return -1;
    std::string kat = katalog.empty() ? biezacy_katalog() : katalog;
    auto sciezka = sys::resolve_path(kat + "ODCZYTY/Z_KASYP." + core::ALLTRIM(kasa.slot));
    sys::FileWriter f(sciezka, sys::WriteMode::Append);
    long wynik = 0;
    PosnetUchwyt h = core::rs().HLOCALDEVICE;
    // The first request asks for the first record (0) and each later one for the next (1).
    // kPosnetKoniecBufora ends the read normally; any other non-zero status is shown, returned and
    // stops the read.
    for (int nastepny = 0;; nastepny = 1) {
        std::string w = POSNET_BUFOR_TYP_REKORDU(h, nastepny);
        long st = status_linii(w);
        if (st == kPosnetKoniecBufora) break;
        if (st != 0) {
            BLEDY_POSNET(st, 0, "CZYTAJ_BUFOR_POSNET");
            wynik = st;
            break;
        }
        int typ = std::atoi(ELEMENT(w, 2).c_str());
        // Only record types with fields are kept. Type 16 has its line feeds turned into tabs so
        // that each record stays on one line of the file.
        if (!typ_z_polami(typ)) continue;
        if (typ == 16) {
            for (char& c : w)
                if (c == '\n') c = '\t';
        }
        auto teraz = sys::now();
        // Each line is the reply text followed by the date and time of reading, ended by CR LF.
        f << w << '\t' << teraz.date.text() << '\t' << teraz.time_text() << "\r\n";
    }
    // Records that did not reach the file are not a finished read.
    try {
        f.finish();
    } catch (const sys::SysError& e) {
        core::blad_zapisu(e);
        // A failed write gives -2 unless a read error is already being returned.
        if (wynik == 0) wynik = -2;
    }
    ZAKONCZ_POSNET();
    return wynik;
}

long PODAJ_NUMER_REKORDU_OPAK(std::string_view kod) {
    // Works on a session already opened by INICJUJ_POSNET. A known code returns its record number,
    // and an unknown one (number 0) asks for a free record instead. An error is shown and gives 0.
    PosnetUchwyt h = core::rs().HLOCALDEVICE;
    std::string w = POSNET_NUMER_OPAK(h, core::ALLTRIM(kod));
    if (long st = status_linii(w); st != 0) {
        BLEDY_POSNET(st, 0, "PODAJ_NUMER_REKORDU_OPAK");
        return 0;
    }
    long n = std::atol(ELEMENT(w, 2).c_str());
    if (n != 0) return n;
    w = POSNET_WOLNY_OPAK(h);
    if (long st = status_linii(w); st != 0) {
        BLEDY_POSNET(st, 0, "PODAJ_NUMER_REKORDU_OPAK");
        return 0;
    }
    return std::atol(ELEMENT(w, 2).c_str());
}

NumerKasyPosnet SPRAWDZ_NR_KASY_POSNET(const KasaPosnet& kasa) {
    auto o = krotkie(kasa, PosnetZadanie::NumerKasy, true, "SPRAWDZ_NR_KASY_POSNET");
    // -1 means no connection. A request error returns its status with number 0.
    if (!o) return {-1, 0};
    if (o->status != 0) return {o->status, 0};
    return {0, std::atol(pole(o->wartosci, 0).c_str())};
}

long KSPROP_POSNET(const KasaPosnet& kasa) {
    auto o = krotkie(kasa, PosnetZadanie::KasujLiczniki, false, "KSPROP_POSNET");
    return o ? o->status : -1;
}

UrzadzeniePosnet URZADZENIE_POSNET(const KasaPosnet& kasa) {
    auto o = krotkie(kasa, PosnetZadanie::Status, true, "URZADZENIE_POSNET");
    UrzadzeniePosnet u;
    if (!o) {
        u.status = -1;
        return u;
    }
    u.status = o->status;
    if (u.status != 0) return u;
    // Fields in order: mode, name padded to 25, description, receipt number. Missing fields read
    // as empty text or 0.
    u.tryb = std::atol(pole(o->wartosci, 0).c_str());
    u.nazwa = core::pad_right(pole(o->wartosci, 1), 25);
    u.opis = pole(o->wartosci, 2);
    u.paragon = std::atol(pole(o->wartosci, 3).c_str());
    return u;
}

// --- wrapper operations ---------------------------------------------------

PosnetUchwyt POSNET_START_TRANSMISJI(std::string_view adres, std::string_view port, bool debug) {
    PosnetBiblioteka& b = biblioteka_posnet();
    PosnetUchwyt h = b.POS_CreateDeviceHandle(kPosnetTypSiec);
    // The handle is created for the network type. If the address or port is rejected, it is
    // destroyed and 0 is returned, so callers never get a half-set handle.
    if (h == 0) return 0;
    b.POS_SetDebug(h, "Posnet_log.txt", debug);
    if (b.POS_SetDeviceParam(h, kPosnetParamAdres, adres) != 0 || b.POS_SetDeviceParam(h, kPosnetParamPort, port) != 0) {
        b.POS_DestroyDeviceHandle(h);
        return 0;
    }
    return h;
}

PosnetUchwyt POSNET_OTWORZ_PORT(PosnetUchwyt urzadzenie) { return biblioteka_posnet().POS_OpenDevice(urzadzenie); }
void POSNET_ZAMKNIJ_PORT(PosnetUchwyt lokalny) { biblioteka_posnet().POS_CloseDevice(lokalny); }
void POSNET_KONIEC_TRANSMISJI(PosnetUchwyt urzadzenie) { biblioteka_posnet().POS_DestroyDeviceHandle(urzadzenie); }

std::string POSNET_NUMER_KASY(PosnetUchwyt h) { return odczyt(h, PosnetZadanie::NumerKasy, {}); }
std::string POSNET_STATUS(PosnetUchwyt h) { return odczyt(h, PosnetZadanie::Status, {}); }

std::string POSNET_JEDNOSTKI(PosnetUchwyt h, int numer, std::string_view nazwa) {
    return zapis(h, PosnetZadanie::ZapisJednostki, {std::to_string(numer), std::string(nazwa), std::string(nazwa)});
}

std::string POSNET_ZAPIS_PLU(PosnetUchwyt h, long plu, std::string_view nazwa, std::string_view kod_kreskowy,
                             std::string_view cena, int jednostka, int grupa, int vat, int precyzja, int grupa15) {
    return zapis(h, PosnetZadanie::ZapisPlu,
                 {std::to_string(plu), std::string(nazwa), std::string(kod_kreskowy), std::string(cena), "0",
                  std::to_string(jednostka), std::to_string(grupa), std::to_string(vat), std::to_string(precyzja),
                  std::to_string(grupa15)});
}

std::string POSNET_ODCZYT_PLU(PosnetUchwyt h, long plu) {
    return odczyt(h, PosnetZadanie::OdczytPlu, {std::to_string(plu)});
}

std::string POSNET_CENA_PLU(PosnetUchwyt h, long plu, std::string_view cena) {
    return zapis(h, PosnetZadanie::CenaPlu, {std::to_string(plu), std::string(cena)});
}

std::string POSNET_KASUJ_PLU(PosnetUchwyt h, long plu) {
    return kasowanie(h, PosnetZadanie::KasujPlu, {std::to_string(plu)});
}

std::string POSNET_KASUJ_OPAK(PosnetUchwyt h, std::string_view kod) {
    return kasowanie(h, PosnetZadanie::KasujOpak, {std::string(kod)});
}

std::string POSNET_GRUPY(PosnetUchwyt h, int numer, std::string_view nazwa) {
    return zapis(h, PosnetZadanie::ZapisGrupy, {std::to_string(numer), std::string(nazwa)});
}

std::string POSNET_INICJUJ_KONTEKSTOWE_PLU(PosnetUchwyt h) { return zapis(h, PosnetZadanie::KontekstPlu, {}); }
std::string POSNET_INICJUJ_KONTEKSTOWE_OPAK(PosnetUchwyt h) { return zapis(h, PosnetZadanie::KontekstOpak, {}); }

std::string POSNET_ZAPIS_OPAK(PosnetUchwyt h, long rekord, std::string_view nazwa, std::string_view kod,
                              std::string_view cena) {
    return zapis(h, PosnetZadanie::ZapisOpak,
                 {std::to_string(rekord), std::string(nazwa), std::string(kod), std::string(cena), "0", "1", "1", "1"});
}

std::string POSNET_WOLNY_OPAK(PosnetUchwyt h) { return odczyt(h, PosnetZadanie::WolnyOpak, {}); }

namespace {
std::string opakowanie(PosnetUchwyt h, PosnetZadanie z, std::string argument) {
    Odpowiedz o = zadaj(h, z, {std::move(argument)}, 5000, true);
    if (o.status != 0) return z_polami(o.status);
    // A successful reply is rebuilt with a fixed "0" first, followed by the first three reply
    // fields; both lookups by code and by record share this layout.
    return z_polami(0, {"0", pole(o.wartosci, 0), pole(o.wartosci, 1), pole(o.wartosci, 2)});
}
}  // namespace

std::string POSNET_ODCZYT_OPAK(PosnetUchwyt h, std::string_view kod) {
    return opakowanie(h, PosnetZadanie::OdczytOpak, std::string(kod));
}

std::string POSNET_ODCZYT_OPAK_PO_REKORDZIE(PosnetUchwyt h, long rekord) {
    return opakowanie(h, PosnetZadanie::OdczytOpakRekord, std::to_string(rekord));
}

std::string POSNET_NUMER_OPAK(PosnetUchwyt h, std::string_view kod) {
    return odczyt(h, PosnetZadanie::NumerOpak, {std::string(kod)});
}

std::string POSNET_KASUJ_WSZYSTKIE_OPAK(PosnetUchwyt h) {
    // Clearing all packaging records waits up to 15000 ms and clearing all PLUs up to 30000,
    // against 5000 for the other writes.
    return zapis(h, PosnetZadanie::KasujWszystkieOpak, {}, 15000);
}

std::string POSNET_KASUJ_WSZYSTKIE_PLU(PosnetUchwyt h) {
    return zapis(h, PosnetZadanie::KasujWszystkiePlu, {}, 30000);
}

std::string POSNET_ZAPIS_BARCODE(PosnetUchwyt h, long plu, std::string_view kody) {
    // Unlike the other writes, the reply has no trailing tab, and a missing record is not treated
    // as success.
    return bez_tab(zadaj(h, PosnetZadanie::ZapisBarcode, {std::to_string(plu), std::string(kody)}, 5000, false).status);
}

std::string POSNET_KASUJ_BARCODE(PosnetUchwyt h, std::string_view kod) {
    return kasowanie(h, PosnetZadanie::KasujBarcode, {std::string(kod)});
}

std::string POSNET_ODCZYT_BARCODE(PosnetUchwyt h, long plu) {
    return odczyt(h, PosnetZadanie::OdczytBarcode, {std::to_string(plu)});
}

std::string POSNET_CENA_W_BUFORZE(PosnetUchwyt h) { return zapis(h, PosnetZadanie::CenaWBuforze, {}); }
std::string POSNET_KASUJ_LICZNIKI(PosnetUchwyt h) { return zapis(h, PosnetZadanie::KasujLiczniki, {}); }

std::string POSNET_BUFOR_TYP_REKORDU(PosnetUchwyt h, int nastepny) {
    Odpowiedz o = zadaj(h, PosnetZadanie::RekordSprzedazy, {nastepny ? "1" : "0"}, 5000, true);
    // A failure, or a reply with no fields, gives only the status. A record type without fields
    // keeps just its type, which CZYTAJ_BUFOR_POSNET then skips.
    if (o.status != 0 || o.wartosci.empty()) return z_polami(o.status);
    if (!typ_z_polami(std::atoi(o.wartosci[0].c_str()))) o.wartosci.resize(1);
    return z_polami(0, o.wartosci);
}

}  // namespace torva::devices
