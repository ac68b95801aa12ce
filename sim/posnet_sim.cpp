/*
 * Emulates a Posnet fiscal register for tests and demos. PosnetKasa holds one register's state
 * (PLU records, barcodes, packagings, a sales buffer and day counters); wykonaj answers one
 * request with a status and values, while sprzedaj and raport_dobowy append records to the buffer
 * that RekordSprzedazy reads back. PosnetSymulator mimics the handle-based library in process:
 * device handles carry an address and port, opening resolves a register added by dodaj_kase, and
 * each POSS runs at once, its status and values kept under a request handle until destroyed.
 * PosnetSerwer serves the same wykonaj over one-line requests on a loopback TCP port from its own
 * thread, a mutex serialising calls, and stops through a pipe when destroyed.
 */
#include "sim/posnet_sim.h"

#include "devices/posnet_wire.h"
#include "sys/clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace torva::sim {

using devices::kPosnetBrakRekordu;
using devices::kPosnetKoniecBufora;

namespace {

// A whole number of the text; false for anything else.
bool liczba(const std::string& t, long& wynik) {
    // Empty or over 12-character text is refused; strtol allows a sign and leading spaces, so "-5"
    // passes and "12a" fails.
    if (t.empty() || t.size() > 12) return false;
    char* koniec = nullptr;
    wynik = std::strtol(t.c_str(), &koniec, 10);
    return *koniec == '\0';
}

bool cena_poprawna(const std::string& t) {
    long c = 0;
    // A price is a whole number from 0 to 99999999.
    return liczba(t, c) && c >= 0 && c <= 99999999;
}

// Codes are separated by "\n\n" and empty pieces are dropped: "A\n\nB\n\n" gives {A, B}.
std::vector<std::string> dziel_kody(const std::string& t) {
    std::vector<std::string> kody;
    std::size_t i = 0;
    while (i <= t.size()) {
        std::size_t k = t.find("\n\n", i);
        std::string kod = t.substr(i, k == std::string::npos ? std::string::npos : k - i);
        if (!kod.empty()) kody.push_back(kod);
        if (k == std::string::npos) break;
        i = k + 2;
    }
    return kody;
}

std::string lacz_kody(const std::vector<std::string>& kody) {
    std::string w;
    // The inverse of dziel_kody: codes joined by "\n\n".
    for (const auto& k : kody) w += (w.empty() ? "" : "\n\n") + k;
    return w;
}

// Price times the quantity's absolute value divided by 1000, rounded half up: price 250 and
// quantity 1500 give (375000 + 500) / 1000 = 375; callers apply the sign.
long wartosc(long cena, long ilosc) {
    long long iloczyn = static_cast<long long>(cena) * (ilosc < 0 ? -ilosc : ilosc);
    return static_cast<long>((iloczyn + 500) / 1000);
}

}  // namespace

long PosnetKasa::wykonaj(PosnetZadanie z, const std::vector<std::string>& a, std::vector<std::string>& w) {
    // Every call is counted, failed ones too; an error queued in bledy is returned once and
    // removed before any work, with no values.
    ++wywolania[z];
    w.clear();
    if (auto it = bledy.find(z); it != bledy.end()) {
        long s = it->second;
        bledy.erase(it);
        return s;
    }
    // A missing argument reads as empty, which fails the checks that need it.
    auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
    long n = 0;
    switch (z) {
        case PosnetZadanie::NumerKasy:
            w = {numer};
            return 0;
        case PosnetZadanie::Status:
            w = {std::to_string(tryb), nazwa_kasy, unikatowy, std::to_string(stan_paragonu)};
            return 0;
        case PosnetZadanie::ZapisJednostki:
            // Unit 1-10 and group 1-99, each with a non-empty name.
            if (!liczba(arg(0), n) || n < 1 || n > 10 || arg(1).empty()) return kPosnetZleDane;
            jednostki[static_cast<int>(n)] = arg(1);
            return 0;
        case PosnetZadanie::ZapisGrupy:
            if (!liczba(arg(0), n) || n < 1 || n > 99 || arg(1).empty()) return kPosnetZleDane;
            grupy[static_cast<int>(n)] = arg(1);
            return 0;
        case PosnetZadanie::ZapisPlu: {
            long j = 0, g = 0, v = 0, p = 0, f = 0;
            if (!liczba(arg(0), n) || n < 1 || n > 99999 || arg(1).empty() || !cena_poprawna(arg(3)) ||
                !liczba(arg(5), j) || !liczba(arg(6), g) || !liczba(arg(7), v) || v < 0 || v > 6 ||
                !liczba(arg(8), p) || !liczba(arg(9), f))
                return kPosnetZleDane;
            PosnetPlu& r = plu[n];
            // Rewriting a PLU keeps its sold counter.
            long sprzedano = r.sprzedano;
            r = {arg(1), arg(2), arg(3), static_cast<int>(j), static_cast<int>(g), static_cast<int>(v),
                 static_cast<int>(p), static_cast<int>(f), sprzedano};
            return 0;
        }
        case PosnetZadanie::OdczytPlu: {
            if (!liczba(arg(0), n)) return kPosnetZleDane;
            std::map<long, PosnetPlu>::iterator it;
            // Number 0 walks the context opened by KontekstPlu, advancing past the record
            // returned; past the last it answers end of context.
            if (n == 0) {
                if (!kontekst_plu_otwarty_) return kPosnetZleDane;
                if (kontekst_plu_ == plu.end()) return devices::kPosnetKoniecKontekstu;
                it = kontekst_plu_++;
            } else {
                it = plu.find(n);
                if (it == plu.end()) return kPosnetBrakRekordu;
            }
            const PosnetPlu& r = it->second;
            std::string dalsze;
            if (auto k = kody.find(it->first); k != kody.end())
                for (const auto& kod : k->second) dalsze += (dalsze.empty() ? "" : "\n") + kod;
            w = {std::to_string(it->first), r.nazwa, r.kod_kreskowy, r.cena, std::to_string(r.jednostka),
                 std::to_string(r.vat), std::to_string(r.precyzja), std::to_string(r.grupa15),
                 std::to_string(r.grupa), dalsze.empty() ? std::string("0") : dalsze};
            return 0;
        }
        case PosnetZadanie::CenaPlu: {
            if (!liczba(arg(0), n) || !cena_poprawna(arg(1))) return kPosnetZleDane;
            auto it = plu.find(n);
            if (it == plu.end()) return kPosnetBrakRekordu;
            it->second.cena = arg(1);
            return 0;
        }
        case PosnetZadanie::KasujPlu:
            if (!liczba(arg(0), n)) return kPosnetZleDane;
            if (plu.erase(n) == 0) return kPosnetBrakRekordu;
            kody.erase(n);
            // Erasing from the map could invalidate the iterator held by the PLU context, so the
            // context is closed and must be reopened.
            kontekst_plu_otwarty_ = false;
            return 0;
        case PosnetZadanie::KasujOpak:
            // Removes the first packaging whose code matches the argument.
            for (auto it = opakowania.begin(); it != opakowania.end(); ++it) {
                if (it->second.kod == arg(0)) {
                    opakowania.erase(it);
                    return 0;
                }
            }
            return kPosnetBrakRekordu;
        case PosnetZadanie::KontekstPlu:
            kontekst_plu_ = plu.begin();
            kontekst_plu_otwarty_ = true;
            return 0;
        case PosnetZadanie::KontekstOpak:
            // The walk starts above record 0; OdczytOpakRekord refuses a negative position as
            // having no open context.
            kontekst_opak_ = 0;
            return 0;
        case PosnetZadanie::ZapisOpak: {
            if (!liczba(arg(0), n) || n < 1 || n > kPosnetOpakowan || arg(1).empty() || arg(2).empty() ||
                !cena_poprawna(arg(3)))
                return kPosnetZleDane;
            for (const auto& [rekord, o] : opakowania)
                if (rekord != n && o.kod == arg(2)) return kPosnetZleDane;
            opakowania[n] = {arg(1), arg(2), arg(3)};
            return 0;
        }
        case PosnetZadanie::WolnyOpak:
            // The lowest free record number; a full table answers bad data.
            for (long r = 1; r <= kPosnetOpakowan; ++r) {
                if (!opakowania.count(r)) {
                    w = {std::to_string(r)};
                    return 0;
                }
            }
            return kPosnetZleDane;
        case PosnetZadanie::OdczytOpak:
            for (const auto& [rekord, o] : opakowania) {
                if (o.kod == arg(0)) {
                    w = {o.nazwa, o.kod, o.cena};
                    return 0;
                }
            }
            return kPosnetBrakRekordu;
        case PosnetZadanie::OdczytOpakRekord: {
            if (!liczba(arg(0), n)) return kPosnetZleDane;
            std::map<long, PosnetOpakowanie>::iterator it;
            if (n == 0) {
                if (kontekst_opak_ < 0) return kPosnetZleDane;
                // Walking by key with upper_bound from the last record returned keeps working when
                // packagings change between calls.
                it = opakowania.upper_bound(kontekst_opak_);
                if (it == opakowania.end()) return devices::kPosnetKoniecKontekstu;
                kontekst_opak_ = it->first;
            } else {
                it = opakowania.find(n);
                if (it == opakowania.end()) return kPosnetBrakRekordu;
            }
            w = {it->second.nazwa, it->second.kod, it->second.cena};
            return 0;
        }
        case PosnetZadanie::NumerOpak:
            // "0" when no packaging has that code.
            w = {"0"};
            for (const auto& [rekord, o] : opakowania)
                if (o.kod == arg(0)) w = {std::to_string(rekord)};
            return 0;
        case PosnetZadanie::KasujWszystkieOpak:
            opakowania.clear();
            return 0;
        case PosnetZadanie::KasujWszystkiePlu:
            plu.clear();
            kody.clear();
            kontekst_plu_otwarty_ = false;
            return 0;
        case PosnetZadanie::ZapisBarcode: {
            if (!liczba(arg(0), n)) return kPosnetZleDane;
            if (!plu.count(n)) return kPosnetBrakRekordu;
            auto nowe = dziel_kody(arg(1));
            if (nowe.empty()) return kPosnetZleDane;
            // New codes are appended in order, each only if the PLU lacks it already.
            auto& lista = kody[n];
            for (auto& k : nowe)
                if (std::find(lista.begin(), lista.end(), k) == lista.end()) lista.push_back(k);
            return 0;
        }
        case PosnetZadanie::KasujBarcode:
            // The first occurrence across all PLUs is removed.
            for (auto& [p, lista] : kody) {
                auto it = std::find(lista.begin(), lista.end(), arg(0));
                if (it != lista.end()) {
                    lista.erase(it);
                    return 0;
                }
            }
            return kPosnetBrakRekordu;
        case PosnetZadanie::OdczytBarcode: {
            if (!liczba(arg(0), n)) return kPosnetZleDane;
            if (!plu.count(n)) return kPosnetBrakRekordu;
            // A PLU without codes answers count "0" and empty text; indexing creates its empty
            // list.
            const auto& lista = kody[n];
            w = {std::to_string(lista.size()), lacz_kody(lista)};
            return 0;
        }
        case PosnetZadanie::CenaWBuforze:
            // Only sets the flag; nothing in wykonaj or sprzedaj reads it.
            nazwa_jako_cena = true;
            return 0;
        case PosnetZadanie::KasujLiczniki:
            for (auto& [p, r] : plu) r.sprzedano = 0;
            return 0;
        case PosnetZadanie::RekordSprzedazy:
            // "0" rewinds and opens the buffer, "1" continues; at the end the cursor stays put, so
            // records appended later are read by the next "1". Reading removes nothing.
            if (arg(0) == "0") {
                kursor_bufora_ = 0;
                bufor_otwarty_ = true;
            } else if (arg(0) != "1" || !bufor_otwarty_) {
                return kPosnetZleDane;
            }
            if (kursor_bufora_ >= bufor.size()) return kPosnetKoniecBufora;
            w = {std::to_string(bufor[kursor_bufora_].typ)};
            w.insert(w.end(), bufor[kursor_bufora_].pola.begin(), bufor[kursor_bufora_].pola.end());
            ++kursor_bufora_;
            return 0;
    }
    // A request value outside the switch gets bad data.
    return kPosnetZleDane;
}

long PosnetKasa::sprzedaj(const Paragon& p) {
    // Receipt and fiscal numbers advance before the goods are checked, so an unknown PLU still
    // uses up both.
    long numer_paragonu = ++nr_paragonu_;
    ++nr_fiskalny_;
    long suma = 0;
    struct Linia {
        long plu, cena, ilosc, wart;
        int vat;
    };
    std::vector<Linia> linie;
    long towary = 0;
    for (const auto& t : p.towary) {
        auto it = plu.find(t.plu);
        if (it == plu.end()) throw std::invalid_argument("PLU " + std::to_string(t.plu) + " not on the register");
        long cena = std::atol(it->second.cena.c_str());
        // The VAT index is clamped to 0-4 and indexes the day sums.
        linie.push_back({t.plu, cena, t.ilosc, wartosc(cena, t.ilosc), std::clamp(it->second.vat, 0, 4)});
        towary += linie.back().wart;
    }
    // The receipt's discount is taken off its goods lines in proportion to
    // their values (to the grosz, half away from zero), the rounding
    // remainder off the last line: each goods record carries the value the
    // customer paid for it, and the discount record says the receipt's total.
    long rozdzielone = 0;
    for (std::size_t i = 0; i < linie.size(); ++i) {
        Linia& l = linie[i];
        long czesc = 0;
        // Example: discount 100 over lines worth 300 and 700 (total 1000): the first takes (30000
        // + 500) / 1000 = 30, the last the remaining 70, leaving 270 and 630.
        if (p.rabat != 0 && towary != 0) {
            if (i + 1 == linie.size()) {
                czesc = p.rabat - rozdzielone;
            } else {
                const long long n = static_cast<long long>(p.rabat) * l.wart;
                czesc = static_cast<long>((n >= 0 ? n + towary / 2 : n - towary / 2) / towary);
            }
        }
        rozdzielone += czesc;
        l.wart -= czesc;
        auto it = plu.find(l.plu);
        bufor.push_back({10, {std::to_string(l.plu), std::to_string(l.vat), it->second.nazwa, it->second.cena,
                              std::to_string(l.ilosc), std::to_string(l.wart)}});
        // The PLU's sold counter grows by the quantity.
        it->second.sprzedano += l.ilosc;
        sumy_dnia_[static_cast<std::size_t>(l.vat)] += l.wart;
        suma += l.wart;
    }
    for (const auto& o : p.opakowania) {
        auto it = opakowania.find(o.rekord);
        if (it == opakowania.end())
            throw std::invalid_argument("packaging " + std::to_string(o.rekord) + " not on the register");
        long wart = wartosc(std::atol(it->second.cena.c_str()), o.ilosc);
        // The record type follows the quantity's sign; the record keeps the absolute quantity
        // while the receipt total takes the signed value.
        bufor.push_back({o.ilosc < 0 ? 1 : 0, {std::to_string(o.rekord), it->second.kod,
                                               std::to_string(o.ilosc < 0 ? -o.ilosc : o.ilosc),
                                               std::to_string(wart)}});
        suma += o.ilosc < 0 ? -wart : wart;
    }
    if (towary == 0) suma -= p.rabat;  // nothing to take it off
    // A discount record is written only for a discount or a card, carrying the negated discount.
    if (p.rabat != 0 || !p.karta.empty())
        bufor.push_back({21, {std::to_string(numer_paragonu), "RABAT", "0", std::to_string(-p.rabat), p.karta}});
    std::string data_czas = p.data_czas;
    // Without a given time the current one is used, as "YYYY-MM-DD HH:MM".
    if (data_czas.empty()) {
        auto t = sys::now();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.date.year, t.date.month, t.date.day, t.hour,
                      t.minute);
        data_czas = buf;
    }
    bufor.push_back({17, {std::to_string(nr_fiskalny_), data_czas, std::to_string(suma), "0", "0", "0", "1",
                          std::to_string(numer_paragonu)}});
    // Counted for the next daily report.
    ++paragony_dnia_;
    return numer_paragonu;
}

void PosnetKasa::raport_dobowy(const std::string& data) {
    std::string sumy;
    // The day's sums per VAT index, joined by "\n".
    for (std::size_t i = 0; i < sumy_dnia_.size(); ++i) sumy += (i ? "\n" : "") + std::to_string(sumy_dnia_[i]);
    bufor.push_back({16, {data, std::to_string(++nr_raportu_), std::to_string(paragony_dnia_), "0", sumy}});
    // The report numbers itself, then zeroes the day's receipt count and sums.
    paragony_dnia_ = 0;
    sumy_dnia_ = {};
}

// --- the library in process -----------------------------------------------

PosnetKasa& PosnetSymulator::dodaj_kase(const std::string& adres, const std::string& port, const std::string& numer) {
    // Keyed by "address:port"; adding again at the same key replaces the register, so a reference
    // to the earlier one no longer refers to a live object.
    auto& k = kasy_[adres + ":" + port];
    k = std::make_unique<PosnetKasa>(numer);
    return *k;
}

PosnetKasa* PosnetSymulator::kasa(const std::string& adres, const std::string& port) {
    auto it = kasy_.find(adres + ":" + port);
    return it == kasy_.end() ? nullptr : it->second.get();
}

PosnetUchwyt PosnetSymulator::POS_CreateDeviceHandle(int typ) {
    // Only the network type gets a handle; any other gives 0. One counter serves device, open and
    // request handles, so they never collide.
    if (typ != devices::kPosnetTypSiec) return 0;
    PosnetUchwyt h = nastepny_++;
    urzadzenia_[h] = {};
    return h;
}

void PosnetSymulator::POS_SetDebug(PosnetUchwyt, std::string_view plik, bool wszystko) {
    // The device handle is ignored; the debug settings are global.
    plik_debug = plik;
    debug = wszystko;
}

long PosnetSymulator::POS_SetDeviceParam(PosnetUchwyt urzadzenie, unsigned parametr, std::string_view wartosc) {
    auto it = urzadzenia_.find(urzadzenie);
    if (it == urzadzenia_.end()) return kPosnetZleDane;
    // Only the address and port parameters are accepted.
    if (parametr == devices::kPosnetParamAdres) it->second.adres = wartosc;
    else if (parametr == devices::kPosnetParamPort) it->second.port = wartosc;
    else return kPosnetZleDane;
    return 0;
}

PosnetUchwyt PosnetSymulator::POS_OpenDevice(PosnetUchwyt urzadzenie) {
    auto it = urzadzenia_.find(urzadzenie);
    if (it == urzadzenia_.end()) return 0;
    // The register is looked up at open time, so it must be added before opening; the same device
    // may be opened more than once.
    PosnetKasa* k = kasa(it->second.adres, it->second.port);
    if (!k) return 0;
    PosnetUchwyt h = nastepny_++;
    otwarte_[h] = k;
    return h;
}

void PosnetSymulator::POS_CloseDevice(PosnetUchwyt lokalny) { otwarte_.erase(lokalny); }
void PosnetSymulator::POS_DestroyDeviceHandle(PosnetUchwyt urzadzenie) { urzadzenia_.erase(urzadzenie); }

long PosnetSymulator::POS_GetDeviceLastError(PosnetUchwyt lokalny) {
    // 0 while the handle is open.
    return otwarte_.count(lokalny) ? 0 : kPosnetZleDane;
}

PosnetUchwyt PosnetSymulator::POSS(PosnetUchwyt lokalny, PosnetZadanie zadanie, const std::vector<std::string>& argumenty) {
    auto it = otwarte_.find(lokalny);
    if (it == otwarte_.end()) return 0;
    // Runs at once; the status and values stay under the request handle until POS_DestroyRequest.
    PosnetUchwyt h = nastepny_++;
    Wynik& w = zadania_[h];
    w.status = it->second->wykonaj(zadanie, argumenty, w.wartosci);
    return h;
}

long PosnetSymulator::POS_WaitForRequestCompleted(PosnetUchwyt zadanie, int) {
    // Requests are already complete, so waiting never blocks.
    return zadania_.count(zadanie) ? 0 : kPosnetZleDane;
}

long PosnetSymulator::POS_GetRequestStatus(PosnetUchwyt zadanie) {
    auto it = zadania_.find(zadanie);
    return it == zadania_.end() ? kPosnetZleDane : it->second.status;
}

long PosnetSymulator::POSG(PosnetUchwyt zadanie, std::vector<std::string>& wartosci) {
    auto it = zadania_.find(zadanie);
    if (it == zadania_.end()) return kPosnetZleDane;
    // Values are copied out and the stored result remains.
    wartosci = it->second.wartosci;
    return it->second.status;
}

void PosnetSymulator::POS_DestroyRequest(PosnetUchwyt zadanie) { zadania_.erase(zadanie); }

// --- the loopback stand-in ------------------------------------------------

PosnetSerwer::PosnetSerwer(PosnetKasa& kasa, int port) : kasa_(kasa) {
    gniazdo_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (gniazdo_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(gniazdo_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Loopback only; port 0 lets the system pick one.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(gniazdo_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(gniazdo_, 4) != 0) {
        ::close(gniazdo_);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    // Reads back the port actually bound, which differs from the one asked for when it was 0.
    socklen_t len = sizeof sa;
    ::getsockname(gniazdo_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    // Writing a byte to this pipe wakes the serving thread's poll and ends it.
    if (::pipe2(przerwij_, O_CLOEXEC) != 0) {
        ::close(gniazdo_);
        throw std::runtime_error("pipe");
    }
    // Started only once everything it uses exists.
    watek_ = std::thread([this] { obsluguj(); });
}

PosnetSerwer::~PosnetSerwer() {
    char c = 0;
    [[maybe_unused]] auto n = ::write(przerwij_[1], &c, 1);
    // Joined before closing descriptors so the thread no longer uses them.
    watek_.join();
    ::close(gniazdo_);
    ::close(przerwij_[0]);
    ::close(przerwij_[1]);
}

void PosnetSerwer::obsluguj() {
    for (;;) {
        pollfd p[2] = {{gniazdo_, POLLIN, 0}, {przerwij_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // The wake-up byte is never read, so the pipe stays readable and every later poll also
        // sees the stop.
        if (p[1].revents) return;
        // One client at a time; others wait in the listen backlog of 4.
        int klient = ::accept4(gniazdo_, nullptr, nullptr, SOCK_CLOEXEC);
        if (klient < 0) continue;
        std::string bufor;
        bool dalej = true;
        while (dalej) {
            pollfd q[2] = {{klient, POLLIN, 0}, {przerwij_[0], POLLIN, 0}};
            if (::poll(q, 2, -1) < 0) continue;
            if (q[1].revents) {
                ::close(klient);
                return;
            }
            char buf[4096];
            ssize_t n = ::recv(klient, buf, sizeof buf, 0);
            // The peer closing or an error ends this client and the server returns to accept.
            if (n <= 0) break;
            bufor.append(buf, static_cast<std::size_t>(n));
            // Each complete line is one request; a partial line waits in bufor for more data.
            for (std::size_t lf; (lf = bufor.find('\n')) != std::string::npos;) {
                auto pola = devices::posnet_dekoduj(std::string_view(bufor).substr(0, lf));
                bufor.erase(0, lf + 1);
                // Field 0 is the request number, the rest are its arguments.
                auto zadanie = static_cast<PosnetZadanie>(std::atoi(pola[0].c_str()));
                std::vector<std::string> argumenty(pola.begin() + 1, pola.end()), wyniki;
                long status;
                {
                    std::lock_guard<std::mutex> g(blokada_);
                    status = kasa_.wykonaj(zadanie, argumenty, wyniki);
                }
                // The status goes first in the reply, ahead of the values.
                wyniki.insert(wyniki.begin(), std::to_string(status));
                std::string odp = devices::posnet_koduj(wyniki) + "\n";
                // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a failed or
                // short send ends this client.
                if (::send(klient, odp.data(), odp.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(odp.size())) {
                    dalej = false;
                    break;
                }
            }
        }
        ::close(klient);
    }
}

}  // namespace torva::sim
