#include "sim/register_tools.h"

#include "sys/clock.h"
#include "sys/files.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace torva::sim {

namespace fs = std::filesystem;

namespace {

std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> linie(const fs::path& p) {
    std::vector<std::string> l;
    std::ifstream f(p, std::ios::binary);
    std::string s;
    while (std::getline(f, s)) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        l.push_back(s);
    }
    return l;
}

void zapisz(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}

std::string pole(const std::string& l, int n) {
    std::size_t od = 1;
    for (int i = 1; i < n; ++i) {
        std::size_t t = l.find('\t', od);
        if (t == std::string::npos) return {};
        od = t + 1;
    }
    std::size_t t = l.find('\t', od);
    return l.substr(od, t == std::string::npos ? std::string::npos : t - od);
}

std::string duze(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> podziel(const std::string& s, char sep) {
    std::vector<std::string> w;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            w.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    w.push_back(cur);
    return w;
}

struct Scenariusz {
    int kod = -1;
    bool ma_kod = false;               // kod= given (any number, also a negative one)
    int czekaj_ms = 0;
    std::string czekaj_na;             // works until this file is in the working directory
    bool zawies = false, bez_danych = false, zajeta = false, otwarty = false, niezapisany = false;
    int porcja = 0;                    // output written this many bytes at a time
    bool umiera = false;               // ends without a report
    bool zawies_przed_raportem = false;  // never ends, its output written, no report
    int wyjscie = 0;                   // exit status after a whole run
    bool zabity = false;               // killed (SIGKILL) after its output, no report
    std::string raport;                // "pusty": an empty report; "bez_kodu": no result line
    int raport_mb = 0;                 // the report followed by this many MB of lines
    bool bez_wyjscia = false;          // the output file is left as it was
};

Scenariusz scenariusz(const std::string& narzedzie, int wywolanie) {
    Scenariusz s;
    const char* e = std::getenv("TORVA_SIM_NARZEDZIA");
    fs::path p = sys::resolve_path(e && *e ? e : "SIM_NARZEDZIA.TXT");
    for (const auto& l : linie(p)) {
        std::istringstream in(l);
        std::string n, nr, co;
        if (!(in >> n >> nr >> co) || n[0] == '#') continue;
        std::string nn = duze(n);
        if (nn.size() > 4 && nn.ends_with(".EXE")) nn.resize(nn.size() - 4);
        if (nn != narzedzie) continue;
        if (nr != "*") {
            // "N" one call, "N-M" the calls N to M.
            std::size_t m = nr.find('-');
            int od = std::atoi(nr.c_str()), do_ = m == std::string::npos ? od : std::atoi(nr.c_str() + m + 1);
            if (wywolanie < od || wywolanie > do_) continue;
        }
        if (co.rfind("kod=", 0) == 0) {
            s.kod = std::atoi(co.c_str() + 4);
            s.ma_kod = true;
        }
        else if (co.rfind("czekaj=", 0) == 0) s.czekaj_ms = std::atoi(co.c_str() + 7);
        else if (co.rfind("czekaj_na=", 0) == 0) s.czekaj_na = co.substr(10);
        else if (co == "zawies") s.zawies = true;
        else if (co == "bez_danych") s.bez_danych = true;
        else if (co == "zajeta") s.zajeta = true;
        else if (co == "otwarty") s.otwarty = true;
        else if (co == "niezapisany") s.niezapisany = true;
        else if (co.rfind("porcje=", 0) == 0) s.porcja = std::atoi(co.c_str() + 7);
        else if (co == "umiera") s.umiera = true;
        else if (co == "zawies_przed_raportem") s.zawies_przed_raportem = true;
        else if (co.rfind("wyjscie=", 0) == 0) s.wyjscie = std::atoi(co.c_str() + 8);
        else if (co == "zabity") s.zabity = true;
        else if (co == "bez_wyjscia") s.bez_wyjscia = true;
        else if (co.rfind("raport=", 0) == 0) s.raport = co.substr(7);
        else if (co.rfind("raport_mb=", 0) == 0) s.raport_mb = std::atoi(co.c_str() + 10);
    }
    return s;
}

int licz_wywolanie(const fs::path& stan, const std::string& narzedzie) {
    fs::path p = stan / "WYWOLANIA";
    std::map<std::string, int> m;
    for (const auto& l : linie(p)) {
        std::istringstream in(l);
        std::string n;
        int k = 0;
        if (in >> n >> k) m[n] = k;
    }
    int k = ++m[narzedzie];
    std::string t;
    for (const auto& [n, v] : m) t += n + " " + std::to_string(v) + "\n";
    zapisz(p, t);
    return k;
}

const char* tekst(int kod) {
    switch (kod) {
        case 0: return "OK";
        case 20: return "TIMEAUT NADAWANIA";
        case 21: return "TIMEOUT ODBIERANIA";
        case 39: return "BRAK AUTORYZACJI DLA MODEMU KAS.";
        case 10: return "NIEKOMPLETNE DANE W PLIKU WEJ.";
        case 11: return "NIEPOPRAWNY FORMAT PLIKU WEJ.";
        case 45: return "BRAK REKORDOW";
        case 102: return "BLAD W NAZWIE TOWARU";
        case 103: return "BLAD W STAWCE PODATKOWEJ TOWARU";
        case 105: return "BLEDNY NUMER TOWARU";
        case 100: return "BLAD DANYCH TOWARU";
        case 109: return "ZA DUZA CENA";
        case 202: return "NUMER Z NIEZDEFINIOWANYM TOWAREM";
        default: return "BLAD";
    }
}

std::string naglowek(int slot) {
    return "#" + std::to_string(slot) + "\r\n#\r\n#\r\n";
}

// A goods code as a key: its number, whether written "$12" or "$00012".
std::string klucz(const std::string& kod) {
    std::size_t a = kod.find_first_not_of(" 0");
    std::string k = a == std::string::npos ? "0" : kod.substr(a);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

// Goods records keyed by the number of field 1.
std::map<std::string, std::string> towary(const fs::path& p) {
    std::map<std::string, std::string> m;
    for (const auto& l : linie(p))
        if (!l.empty() && l[0] == '$') m[klucz(pole(l, 1))] = l;
    return m;
}

void zapisz_towary(const fs::path& p, const std::map<std::string, std::string>& m) {
    std::string t;
    for (const auto& [k, l] : m) t += l + "\r\n";
    zapisz(p, t);
}

std::string zamien_pole(const std::string& l, int n, const std::string& v) {
    std::vector<std::string> f = podziel(l.substr(1), '\t');
    if (static_cast<int>(f.size()) < n) f.resize(n);
    f[n - 1] = v;
    std::string out = "$";
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "\t" : "") + f[i];
    return out;
}

// The fields of a "$" line.
int liczba_pol(const std::string& l) { return static_cast<int>(std::count(l.begin(), l.end(), '\t')) + 1; }

// Bytes a register takes in a goods name: printable ASCII and the Polish
// letters of code page 852 (a name in another code page is refused).
bool znak_852(unsigned char c) {
    static const std::string polskie = "\xA5\xA4\x86\x8F\xA9\xA8\x88\x9D\xE4\xE3\xA2\xE0\x98\x97\xAB\x8D\xBE\xBD";
    return (c >= 0x20 && c < 0x7F) || polskie.find(static_cast<char>(c)) != std::string::npos;
}

bool cyfry(const std::string& t) {
    return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
}

// What the tool refuses in its input before it touches the device: the
// field count of a record, the goods number, the name's code page, the rate
// index against the register's rates (KASA<n>.VAT, "label:label:...", else
// seven rates). 0 when the input is taken; nothing is written otherwise.
int odmowa(const std::string& narzedzie, int slot, const std::vector<std::string>& dane, const fs::path& stan) {
    const bool kasa = slot >= 1 && slot <= 5;
    if (!kasa && slot != 8 && slot != 9) return 0;
    int stawki = 7;
    std::vector<std::string> lista;
    if (std::string v = czytaj(stan / ("KASA" + std::to_string(slot) + ".VAT")); !v.empty()) {
        lista = podziel(v.substr(0, v.find_first_of("\r\n")), ':');
        while (!lista.empty() && lista.back().empty()) lista.pop_back();
        stawki = static_cast<int>(lista.size());
    }
    for (const auto& l : dane) {
        const int n = liczba_pol(l);
        std::vector<int> dozwolone;
        if (narzedzie == "ZTOWAR") dozwolone = {10};
        else if (narzedzie == "ZCTOWAR") dozwolone = {2, 10};
        else if (narzedzie == "ZDBARKOD") dozwolone = {2};
        else if (narzedzie == "KTOWAR" || narzedzie == "OTOWAR") dozwolone = {1};
        else return 0;
        if (std::find(dozwolone.begin(), dozwolone.end(), n) == dozwolone.end())
            return n < dozwolone.front() ? 10 : 11;
        std::string numer = pole(l, 1);
        while (!numer.empty() && numer.back() == ' ') numer.pop_back();
        numer.erase(0, numer.find_first_not_of(' ') == std::string::npos ? numer.size() : numer.find_first_not_of(' '));
        if (!cyfry(numer) || std::atol(numer.c_str()) <= 0) return 105;
        if (n != 10) continue;
        for (char c : pole(l, 2))
            if (!znak_852(static_cast<unsigned char>(c))) return 102;
        if (!kasa) continue;
        const std::string stawka = pole(l, 3);
        const int i = cyfry(stawka) ? std::atoi(stawka.c_str()) : 0;
        if (i < 1 || i > stawki || (!lista.empty() && lista[static_cast<std::size_t>(i - 1)].empty())) return 103;
    }
    return 0;
}

}  // namespace

int numer_urzadzenia(int slot) {
    if (slot == 6 || slot == 7) return slot + 15;
    if (slot == 8 || slot == 9) return slot + 3;
    return slot;
}

int uruchom_narzedzie(const std::string& wywolane, const std::string& argument) {
    std::string narzedzie = duze(fs::path(wywolane).filename().string());
    if (narzedzie.size() > 4 && narzedzie.ends_with(".EXE")) narzedzie.resize(narzedzie.size() - 4);
    std::vector<std::string> czesci = podziel(argument, ';');
    if (czesci.size() < 2 || czesci.size() > 3) return 2;
    fs::path wejscie = sys::resolve_path(czesci[0]);
    std::optional<fs::path> wyjscie;
    if (czesci.size() == 3) wyjscie = sys::resolve_path(czesci[1]);
    std::vector<std::string> serw = linie(sys::resolve_path(czesci.back()));
    if (serw.size() < 3) return 3;
    fs::path konfig = sys::resolve_path(pole(serw[1], 1));
    fs::path raport = sys::resolve_path(pole(serw[2], 1));
    fs::path stan = konfig.parent_path() / "SIM_KASY";
    fs::create_directories(stan);

    std::vector<std::string> we = linie(wejscie);
    int slot = !we.empty() && we[0].size() > 1 && we[0][0] == '#' ? std::atoi(we[0].c_str() + 1) : 0;
    std::vector<std::string> dane;
    for (const auto& l : we)
        if (!l.empty() && l[0] == '$') dane.push_back(l);
    std::string port = "COM1:9600:MUX0:1";
    for (const auto& l : linie(konfig))
        if (l.size() > 1 && l[0] == '$' && std::atoi(l.c_str() + 1) == slot) port = pole(l, 2);

    // The register modem's password, once one was set (MODHASLO), must be the
    // one the device list gives for the device: else no authorisation (39).
    std::string haslo_kasy = czytaj(stan / ("KASA" + std::to_string(slot) + ".HAS"));
    std::string haslo_linii;
    for (const auto& l : linie(konfig))
        if (l.size() > 1 && l[0] == '$' && std::atoi(l.c_str() + 1) == slot) {
            std::vector<std::string> c = podziel(pole(l, 5), ':');
            if (c.size() == 5) haslo_linii = c[1];        // modem form
            else if (c.size() == 7) haslo_linii = c[4];   // LAN form
        }

    int wywolanie = licz_wywolanie(stan, narzedzie);
    Scenariusz sc = scenariusz(narzedzie, wywolanie);
    if (sc.czekaj_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sc.czekaj_ms));
    if (!sc.czekaj_na.empty()) {
        // The test's word; a tree taken away ends the wait too, so that a
        // tool the test left waiting does not outlive the test's run.
        const fs::path slowo = fs::absolute(sc.czekaj_na), drzewo = fs::current_path();
        while (!fs::exists(slowo) && fs::exists(drzewo)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (sc.zawies) std::this_thread::sleep_for(std::chrono::seconds(1));

    const std::string kasa = "KASA" + std::to_string(slot);
    int kod = 0;
    std::string wynik = naglowek(slot);
    auto dodaj = [&](const std::string& l) {
        if (!sc.bez_danych) wynik += l + "\r\n";
    };
    fs::path p_tow = stan / (kasa + ".TOW");
    auto zapisz_dane = [&](const fs::path& p) {
        std::string t;
        for (const auto& l : dane) t += l + "\r\n";
        zapisz(p, t);
    };
    const int odmowiono = odmowa(narzedzie, slot, dane, stan);
    if (!haslo_kasy.empty() && !haslo_linii.empty() && haslo_linii != haslo_kasy) {
        kod = 39;
    } else if (odmowiono != 0) {
        kod = odmowiono;
    } else if (narzedzie == "MODHASLO") {
        // The new password (not when the register refuses it); the input
        // line is kept as well.
        if (!dane.empty() && (!sc.ma_kod || sc.kod == 0)) zapisz(stan / (kasa + ".HAS"), dane[0].substr(1));
        zapisz_dane(stan / (kasa + "." + narzedzie));
    } else if (narzedzie == "ZBPTOWAR") {
        // The whole base replaced.
        std::map<std::string, std::string> m;
        for (const auto& l : dane) m[pole(l, 1)] = l;
        zapisz_towary(p_tow, m);
    } else if (narzedzie == "ZJEDNOST" || narzedzie == "ZDKBAJTY" || narzedzie == "MODILDZW" ||
               narzedzie == "KSPROP" || narzedzie == "ZNRKASY" || narzedzie == "ZBAJTY" ||
               narzedzie == "KSPRAWDZ" || narzedzie == "ZKARTRAB") {
        // Settings of the device: the input's "$" lines kept as they came,
        // one file per tool (KASA<n>.<TOOL>). A card definition that the
        // register answers with an error is not taken.
        if (narzedzie != "ZKARTRAB" || !sc.ma_kod || sc.kod <= 0) zapisz_dane(stan / (kasa + "." + narzedzie));
    } else if (narzedzie == "ZTOWAR") {
        auto m = towary(p_tow);
        for (const auto& l : dane) m[klucz(pole(l, 1))] = l;
        if (!sc.niezapisany) zapisz_towary(p_tow, m);
    } else if (narzedzie == "ZCTOWAR") {
        // The price: field 9 of a whole goods record, else field 2 ("$code\tprice").
        auto m = towary(p_tow);
        for (const auto& l : dane) {
            auto it = m.find(klucz(pole(l, 1)));
            if (it == m.end()) kod = 202;
            else it->second = zamien_pole(it->second, 9, pole(l, 9).empty() ? pole(l, 2) : pole(l, 9));
        }
        if (!sc.niezapisany) zapisz_towary(p_tow, m);
    } else if (narzedzie == "KTOWAR") {
        auto m = towary(p_tow);
        for (const auto& l : dane) m.erase(klucz(pole(l, 1)));
        if (!sc.niezapisany) zapisz_towary(p_tow, m);
    } else if (narzedzie == "ZDBARKOD" || narzedzie == "KDBARKOD" || narzedzie == "KDBARMAX") {
        // Additional barcodes: "$code\tbarcode" lines. A deletion names a
        // barcode (more than 5 digits) or a code, whose barcodes all go.
        fs::path p_bar = stan / (kasa + ".BAR");
        std::map<std::string, std::string> m;  // barcode number -> line
        for (const auto& l : linie(p_bar))
            if (!l.empty() && l[0] == '$') m[klucz(pole(l, 2))] = l;
        if (narzedzie == "KDBARMAX") m.clear();
        for (const auto& l : dane) {
            if (narzedzie == "ZDBARKOD") {
                m[klucz(pole(l, 2))] = "$" + klucz(pole(l, 1)) + "\t" + klucz(pole(l, 2));
            } else if (narzedzie == "KDBARKOD") {
                std::string v = pole(l, 1);
                std::string k = klucz(v);
                if (v.find_first_not_of(' ') != std::string::npos && k.size() > 5) {
                    m.erase(k);
                } else {
                    for (auto it = m.begin(); it != m.end();)
                        it = klucz(pole(it->second, 1)) == k ? m.erase(it) : std::next(it);
                }
            }
        }
        std::string t;
        for (const auto& [k, l] : m) t += l + "\r\n";
        zapisz(p_bar, t);
    } else if (narzedzie == "OTOWAR") {
        auto m = towary(p_tow);
        for (const auto& l : dane) {
            auto it = m.find(klucz(pole(l, 1)));
            if (it == m.end()) kod = 202;
            else dodaj(it->second);
        }
    } else if (narzedzie == "TOWARMAX") {
        for (const auto& [k, l] : towary(p_tow)) dodaj(l);
    } else if (narzedzie == "ODBARKOD") {
        for (const auto& l : linie(stan / (kasa + ".BAR")))
            if (!l.empty() && l[0] == '$') dodaj(l);
    } else if (narzedzie == "OPSPROZN") {
        // Appended to by every read; the buffer is emptied.
        fs::path bufor = stan / (kasa + ".BUF");
        std::string b = czytaj(bufor);
        if (wyjscie && !sc.bez_danych) {
            fs::create_directories(wyjscie->parent_path());
            std::ofstream(*wyjscie, std::ios::binary | std::ios::app) << b;
        }
        zapisz(bufor, "");
        wyjscie.reset();
    } else if (narzedzie == "OOBRRAB") {
        std::string o = czytaj(stan / (kasa + ".OBR"));
        dodaj(o.empty() ? "$0\t0\t0" : o.substr(0, o.find_first_of("\r\n")));
    } else if (narzedzie == "REKORMAX") {
        auto r = linie(stan / (kasa + ".REK"));
        if (r.empty()) kod = 45;
        for (const auto& l : r) dodaj(l);
    } else if (narzedzie == "ODANEREK") {
        // The one record asked for ("$n", counted from 1).
        auto r = linie(stan / (kasa + ".REK"));
        std::size_t n = dane.empty() ? 0 : static_cast<std::size_t>(std::atoi(pole(dane[0], 1).c_str()));
        if (n >= 1 && n <= r.size()) dodaj(r[n - 1]);
    } else if (narzedzie == "ONRREKOR") {
        dodaj("$" + std::to_string(linie(stan / (kasa + ".REK")).size()));
    } else if (narzedzie == "ONRKASY") {
        dodaj("$" + std::to_string(slot));
    } else if (narzedzie == "OSTATUS") {
        dodaj(std::string("$17\t") + (sc.zajeta ? "1" : "0"));
    } else if (narzedzie == "ONRPARAG") {
        dodaj(sc.otwarty ? "$1" : "$0");
    }
    if (sc.ma_kod) kod = sc.kod;
    if (sc.bez_wyjscia) wyjscie.reset();
    if (wyjscie && sc.porcja > 0) {
        // A few bytes at a time, as a slow line delivers them: a line may
        // be cut between two writes.
        std::ofstream f(*wyjscie, std::ios::binary | std::ios::trunc);
        for (std::size_t od = 0; od < wynik.size(); od += static_cast<std::size_t>(sc.porcja)) {
            f << wynik.substr(od, static_cast<std::size_t>(sc.porcja));
            f.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    } else if (wyjscie) {
        zapisz(*wyjscie, wynik);
    }
    if (sc.umiera) return 1;
    if (sc.zabity) ::raise(SIGKILL);
    while (sc.zawies_przed_raportem) std::this_thread::sleep_for(std::chrono::seconds(1));

    std::time_t t = std::time(nullptr);
    char czas[16];
    std::strftime(czas, sizeof czas, "%H:%M:%S", std::localtime(&t));
    std::string r = "#" + std::to_string(numer_urzadzenia(slot)) + "\t" + port + "\t\t\t" + czas + "\t" + narzedzie +
                    "\t1.00\r\n#" + std::to_string(kod) + "\t" + tekst(kod) + "\r\n";
    r += slot >= 1 && slot <= 5 ? "#ELZAB SIM " + kasa + " (" + std::to_string(slot) + ")\r\n"
                                : std::string("#identyfikator domyslny\r\n");
    if (sc.raport == "pusty") r.clear();
    else if (sc.raport == "bez_kodu") r = "RAPORT " + narzedzie + "\r\n";
    if (sc.raport_mb > 0) {
        // A report that keeps going: lines of text up to the size.
        std::ofstream f(raport, std::ios::binary | std::ios::trunc);
        f << r;
        const std::string wiersz = std::string(98, 'x') + "\r\n";
        for (long i = 0; i < static_cast<long>(sc.raport_mb) * 10486; ++i) f << wiersz;
        return sc.wyjscie;
    }
    zapisz(raport, r);
    return sc.wyjscie;
}

}  // namespace torva::sim
