/*
 * Builds a shop's per-station driver file from its KONFIG record and this station's modem
 * settings, then writes it together with its side files. czytaj_konfig loads the record,
 * tresc_sterownika turns it into CRLF lines, and ZAPISZ_STEROWNIK writes that text with the
 * register markers and the shop's copy of MODKONF.TXT. haslo_w_liniach edits only the password
 * inside an already built text.
 */
#include "devices/driver_file.h"

#include <algorithm>
#include <cstdlib>

#include "core/text_helpers.h"
#include "devices/ip_address.h"
#include "devices/tool_files.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <cstdlib>
#include <fstream>

namespace torva::devices {

namespace fs = std::filesystem;
using core::ALLTRIM;

std::string haslo_domyslne() {
    const char* h = std::getenv("TORVA_HASLO_MODEMU");
    // An unset environment setting and an empty one both fall back to the built-in password.
    return h && *h ? std::string(h) : std::string("KRUMVELT");
}

KonfigSklepu czytaj_konfig(const xbase::Table& t, const std::string& kolumna) {
    KonfigSklepu k;
    // A field absent from this table's structure, or no current record, gives a blank string
    // rather than an error, so a KONFIG without, say, SIGMA_1 still loads.
    auto pole = [&](const std::string& n) {
        int f = t.field_index(n);
        return f >= 0 && !t.eof() ? t.text(f) : std::string();
    };
    for (int i = 1; i <= 10; ++i) {
        k.K[i - 1] = pole("K_" + std::to_string(i));
        k.COM[i - 1] = pole("COM_" + std::to_string(i));
    }
    for (int i = 1; i <= 5; ++i) {
        k.IP[i - 1] = pole("IP_" + std::to_string(i));
        k.PORT[i - 1] = pole("PORT_" + std::to_string(i));
        k.SIGMA[i - 1] = pole("SIGMA_" + std::to_string(i));
    }
    k.RS = pole("RS");
    k.PREDKOSC = pole("PREDKOSC");
    k.HASLO = pole("HASLO");
    k.kolumna_stacji = pole(kolumna);
    return k;
}

std::string tresc_sterownika(const KonfigSklepu& k, const ModemStacji& m) {
    std::string haslo = ALLTRIM(k.HASLO);
    if (haslo.empty()) haslo = haslo_domyslne();
    std::string t;
    // Only slots 1-9 produce lines, and a slot whose K is blank is skipped entirely.
    for (int n = 1; n <= 9; ++n) {
        const std::string kn = ALLTRIM(k.K[n - 1]);
        if (kn.empty()) continue;
        const std::string nr = std::to_string(n);
        const std::string comn = ALLTRIM(k.COM[n - 1]);
        std::string l = "$" + nr + "\t";
        // A blank RS puts every present slot in the modem form, dialled through this station's
        // modem: the dialling prefix plus the station's column, then the password.
        if (ALLTRIM(k.RS).empty()) {
            l += "COM" + ALLTRIM(m.COM) + ":" + ALLTRIM(m.PREDKOSC) + ":MUX2:" + kn + "\t10\tKASA " + nr + "\t" +
                 ALLTRIM(m.WYBIERANIE) + ALLTRIM(k.kolumna_stacji) + ":" + haslo + ":60:20:4";
        } else if (n <= 5 && STATUS_IP(k.IP[n - 1]) == 1) {
            // The LAN form needs a register slot (1-5) whose IP gets STATUS_IP 1; SIGMA "+" picks
            // STX6 and anything else MUX5.
            l += "COM" + kn + ":" + ALLTRIM(k.PREDKOSC) + (ALLTRIM(k.SIGMA[n - 1]) == "+" ? ":STX6:" : ":MUX5:") +
                 comn + "\t5\tKASA " + nr + "\tAnyString:3001:" + UPROSC_IP(k.IP[n - 1]) + ":" +
                 ALLTRIM(k.PORT[n - 1]) + ":" + haslo + ":10:3";
        } else {
            // Serial labels: slot 6 gives "WAGA 1", 7 "WAGA 2", 8 "SPRAWDZARKA 1", 9 "SPRAWDZARKA
            // 2".
            std::string etykieta = n <= 5 ? "KASA " + nr
                                 : n <= 7 ? "WAGA " + std::to_string(n - 5)
                                          : "SPRAWDZARKA " + std::to_string(n - 7);
            // A COM of blank or "0" gives MUX0:1, otherwise MUX1:<com>. For example, slot 3 with K
            // "2", PREDKOSC "9600" and COM "4" gives "$3<TAB>COM2:9600:MUX1:4<TAB>5<TAB>KASA
            // 3<TAB>" with an empty fifth field.
            l += "COM" + kn + ":" + ALLTRIM(k.PREDKOSC) + ":MUX" +
                 (comn.empty() || comn == "0" ? std::string("0:1") : "1:" + comn) + "\t5\t" + etykieta + "\t";
        }
        t += l + "\r\n";
    }
    return t;
}

std::string haslo_w_liniach(const std::string& tresc, const std::vector<int>& sloty, const std::string& haslo) {
    std::string wynik;
    std::size_t od = 0;
    while (od < tresc.size()) {
        std::size_t k = tresc.find('\n', od);
        // Each piece keeps its own "\n" and any "\r" before it, so untouched lines are copied back
        // byte for byte; a last line without a newline is taken too.
        std::string l = tresc.substr(od, k == std::string::npos ? std::string::npos : k - od + 1);
        od = k == std::string::npos ? tresc.size() : k + 1;
        // Only lines that start with "$" and whose number after the "$" is listed are edited; atoi
        // reads "$3\t..." as 3.
        const bool jest = l.size() > 1 && l[0] == '$' &&
                          std::find(sloty.begin(), sloty.end(), std::atoi(l.c_str() + 1)) != sloty.end();
        // Field 5 (after the fourth TAB) holds the link's parts between ":".
        std::size_t tab = 0;
        // The first search starts at 0 and each later one just past the previous TAB, so the loop
        // ends on the fourth TAB or on npos.
        for (int i = 0; jest && i < 4 && tab != std::string::npos; ++i) tab = l.find('\t', tab + (i ? 1 : 0));
        if (!jest || tab == std::string::npos) {
            wynik += l;
            continue;
        }
        std::size_t koniec = l.find_first_of("\t\r\n", tab + 1);
        std::string pole = l.substr(tab + 1, koniec == std::string::npos ? std::string::npos : koniec - tab - 1);
        std::vector<std::size_t> dwukropki;
        for (std::size_t i = 0; i < pole.size(); ++i)
            if (pole[i] == ':') dwukropki.push_back(i);
        // Modem form "T<tel>:<password>:60:20:4", LAN form
        // "AnyString:3001:<ip>:<port>:<password>:10:3".
        std::size_t nr = dwukropki.size() == 4 ? 0 : dwukropki.size() == 6 ? 3 : std::string::npos;
        // Four colons put the password between the first and second colon, six between the fourth
        // and fifth. Any other count, such as the serial form's empty field, leaves the line as it
        // was.
        if (nr != std::string::npos) {
            std::size_t a = dwukropki[nr] + 1, b = dwukropki[nr + 1];
            pole.replace(a, b - a, haslo);
        }
        wynik += l.substr(0, tab + 1) + pole + (koniec == std::string::npos ? std::string() : l.substr(koniec));
    }
    return wynik;
}

std::string tresc_modkonf() {
    return "$ATS0=0\r\n$ATS12=0\r\n$ATL1M0N1X4&Q5&R1&S0\r\n$ATQ0E1V1&K3&D0&C1&Y1&W1\r\n$ATZ1\r\n";
}

void utworz_modkonf() {
    // An existing MODKONF.TXT is kept, so changes made to it survive.
    if (sys::file_exists("MODKONF.TXT")) return;
    sys::write_whole("MODKONF.TXT", tresc_modkonf());
}

void ZAPISZ_STEROWNIK(const std::string& katalog, const std::string& xstacja, const KonfigSklepu& k,
                      const ModemStacji& m) {
    // katalog is joined without a separator, so it must already end with one.
    zapisz_plik_grupy(sys::resolve_path(katalog + ALLTRIM(xstacja) + ".MOD"), tresc_sterownika(k, m));
    fs::path odczyty = sys::resolve_path(katalog + "ODCZYTY");
    sys::make_directories(odczyty);
    // Markers are made only for registers 1-5 that have a device, and an existing marker is left
    // as it is.
    for (int n = 1; n <= 5; ++n)
        if (!ALLTRIM(k.K[n - 1]).empty()) {
            fs::path p = sys::resolve_path(odczyty / ("KASA." + std::to_string(n)));
            if (!sys::file_exists(p)) sys::create_new(p);
        }
    // The copy happens only when the root has a MODKONF.TXT, and it replaces the shop's copy.
    if (sys::file_exists("MODKONF.TXT"))
        sys::copy_replace(sys::resolve_path("MODKONF.TXT"), sys::resolve_path(katalog + "MODKONF.TXT"));
}

}  // namespace torva::devices
