#include "stock/collector_link.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "devices/com_port.h"
#include "devices/device_boxes.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/serial.h"
#include "sys/share.h"

#include <filesystem>
#include <fstream>

namespace torva::stock {

using namespace torva::text::literals;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// One wait on the port: a read of one byte gives up after this long.
constexpr int kKwantMs = 100;
// A probe waits this many waits for the collector's first byte (1 s).
constexpr int kKwantyProby = 10;
// A line longer than this is no line of the dock: it is answered "NAK".
constexpr std::size_t kNajdluzszaLinia = 512;
constexpr int kPozycjiNaStronie = 25;

// The port of the link, kept open from a successful probe to the reception,
// with a byte the probe read ahead.
struct Lacze {
    devices::UchwytCom port;
    std::string zalegle;
};

Lacze& lacze() {
    static Lacze l;
    return l;
}

int& oczekiwana_pozycja() {
    static int p = 0;
    return p;
}

void zamknij() {
    devices::COM_CLOSE(lacze().port);
    lacze().zalegle.clear();
}

void wyslij(std::string_view tekst) {
    const devices::UchwytCom& p = lacze().port;
    devices::COM_RTS(p, false);
    devices::COM_SEND(p, tekst);
    devices::COM_RTS(p, true);
}

// Bytes that came: the one read ahead, all waiting, else one within a wait.
std::string odbierz_bajty() {
    Lacze& l = lacze();
    std::string out;
    out.swap(l.zalegle);
    if (!out.empty()) return out;
    if (devices::COM_COUNT(l.port) > 0) return devices::COM_READ(l.port);
    std::string bajt;
    if (l.port) {
        sys::SerialIo r = l.port->read(bajt, 1);
        if (r.ok() && r.count == 1) return bajt;
        if (!r.ok()) sys::sleep_ms(kKwantMs);  // a broken line: do not spin
    }
    return {};
}

// Opens and initialises the port and asks the collector for its sheets.
bool otworz(int port, int predkosc) {
    zamknij();
    const std::filesystem::path urzadzenie = sys::serial_device_for_port(port);
    std::error_code ec;
    if (!devices::COM_OPEN(port, 2500) || !std::filesystem::exists(urzadzenie, ec)) {
        core::KOMUNIK({"NIE OTWARTO PORTU SZEREGOWEGO"});
        return false;
    }
    if (!devices::COM_INIT(lacze().port, port, predkosc)) {
        core::KOMUNIK({S("BŁĄD INICJALIZACJI PORTU"_mz)});
        return false;
    }
    sys::SerialTimeouts t = lacze().port->timeouts();
    t.read_interval_ms = 0;
    t.read_total_multiplier_ms = 0;
    t.read_total_constant_ms = kKwantMs;
    lacze().port->set_timeouts(t);
    devices::COM_RTS(lacze().port, false);
    devices::COM_DTR(lacze().port, true);
    sys::sleep_ms(100);
    devices::COM_FLUSH(lacze().port);
    wyslij("READ\r");
    return true;
}

bool sonduj(int port, int predkosc) {
    if (!otworz(port, predkosc)) return false;
    for (int i = 0; i < kKwantyProby; ++i) {
        // A key stops the probe and stays for the caller's wait, which
        // tells Esc and F10 from the rest.
        if (const int k = core::INKEY_TRAP(); k != 0) {
            console::console().push_key(k);
            break;
        }
        std::string b = odbierz_bajty();
        if (!b.empty()) {
            lacze().zalegle = std::move(b);
            return true;
        }
    }
    zamknij();
    return false;
}

void pokaz_postep(int linii) {
    const int strona = (linii - 1) / kPozycjiNaStronie + 1;
    const int pozycja = (linii - 1) % kPozycjiNaStronie + 1;
    std::string s = std::to_string(strona), p = std::to_string(pozycja);
    core::SROD(12, "STRONA: " + std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s +
                       "   POZYCJA: " + std::string(p.size() < 2 ? 2 - p.size() : 0, ' ') + p);
    core::SROD(13, std::string(9, ' '));
    console::console().refresh();
}

bool odbior(int port, int predkosc, int cisza_ms) {
    if (!lacze().port && !otworz(port, predkosc)) return false;
    const std::filesystem::path plik = sys::resolve_path(core::rs().SCIEZKA + "KOLEKTOR.RUX");
    sys::FileWriter out(plik, sys::WriteMode::Replace);
    // A reception that ends short (Esc, NAK, silence) closes the port and
    // still leaves the lines that came in the file, in place of the old one.
    auto porzuc = [&] {
        zamknij();
        core::zapisz_plik(out);
    };
    zeruj_pozycje_kolektora();
    std::string linia;
    bool za_dluga = false;
    int overow = 0, linii = 0, cisza = 0;
    while (true) {
        if (const int k = core::INKEY_TRAP(); k == console::key::Esc || k == console::key::F10) {
            // What came is no whole stocktaking: the caller joins nothing.
            porzuc();
            return false;
        }
        std::string bajty = odbierz_bajty();
        if (bajty.empty()) {
            cisza += kKwantMs;
            if (cisza >= cisza_ms) {
                porzuc();
                core::KOMUNIK({S("PRZEKROCZONY ZOSTAŁ CZAS TRANSMISJI"_mz), S("NACIŚNIJ KLAWISZ ESC NA KOLEKTORZE"_mz),
                               S("I POTEM PONÓW TRANSMISJĘ"_mz)});
                return false;
            }
            continue;
        }
        cisza = 0;
        for (char c : bajty) {
            if (c != '\r') {
                if (linia.size() < kNajdluzszaLinia)
                    linia += c;
                else
                    za_dluga = true;
                continue;
            }
            std::string l;
            l.swap(linia);
            const bool odrzuc = za_dluga;
            za_dluga = false;
            if (l == "NAK") {
                porzuc();
                return false;
            }
            if (l == "ACK") continue;
            if (l == "OVER") {
                if (++overow == 2) {
                    zamknij();
                    return core::zapisz_plik(out);
                }
                continue;
            }
            const StanLinii stan = odrzuc ? StanLinii::ZlaSuma : sprawdz_linie(l);
            if (stan != StanLinii::Dobra) {
                if (stan == StanLinii::ZlaPozycja) {
                    core::SROD(13, "ZLY_NUMER");
                    console::console().refresh();
                }
                wyslij("NAK\r");
                continue;
            }
            out.write(l.data() + 1, static_cast<std::streamsize>(l.size() - 3));
            out.write("\r\n", 2);
            if (!out) {
                zamknij();
                return false;
            }
            wyslij("ACK\r");
            pokaz_postep(++linii);
        }
    }
}

}  // namespace

bool odczytaj_kolektor(int port, int predkosc, bool proba, int cisza_ms) {
    return proba ? sonduj(port, predkosc) : odbior(port, predkosc, cisza_ms);
}

void uruchom_program_kolektora(const std::vector<std::string>& polecenie) {
    sys::run_program(polecenie);
    console::console().repaint();
}

bool ODCZYTAJ_KOLEKTOR(int port, int predkosc, bool proba) {
    return odczytaj_kolektor(port, predkosc, proba, kCiszaKolektoraMs);
}

StanLinii sprawdz_linie(std::string_view linia) {
    if (!sumy_linii_zgodne(linia)) return StanLinii::ZlaSuma;
    if (static_cast<unsigned char>(linia[0]) != oczekiwana_pozycja()) return StanLinii::ZlaPozycja;
    oczekiwana_pozycja() = (oczekiwana_pozycja() + 1) % 10;
    return StanLinii::Dobra;
}

bool POLICZ_SUMY(std::string_view linia) { return sprawdz_linie(linia) == StanLinii::Dobra; }

void zeruj_pozycje_kolektora() { oczekiwana_pozycja() = 0; }

void KONIEC_LUNDIREXA() {
    const std::filesystem::path znacznik = sys::resolve_path("OBSLUGA.QL");
    if (!sys::file_exists(znacznik)) return;
    if (sys::erase_if_free(znacznik)) return;
    devices::OknoUrzadzen okno({S("WYŁĄCZANIE PROGRAMU \"LUNDIREX\""_mz), S("Proszę czekać..."_mz)});
    for (int i = 0; i < 75; ++i) {
        console::console().sleep_ms(200);
        if (sys::erase_if_free(znacznik)) break;
    }
    console::console().sleep_ms(500);
}

}  // namespace torva::stock
