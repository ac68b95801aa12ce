// Fuzzes the register tools' report and output files: RAPORT.TXT through the
// judgement of a run (ZAPISZ_RAPORT, which also logs it) and WYJSCIE.TXT
// through the check of a goods record read back, the comparison with a card
// and the reader of an output that grows while it is read.
// The input is the report, a 0xFF byte, then the output (without the byte,
// all of it is both). A result outside 0-899 that is not one of our own
// codes, a day log entry that is not bounded, a record taken for another
// code, or a grown file read back other than whole is a finding.
// The target works in a scratch directory of its own: give the corpus as an
// absolute path.
#include "core/run_state.h"
#include "devices/goods_record.h"
#include "devices/goods_transfer.h"
#include "devices/readback_files.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "fuzz/scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace torva;

namespace {

void pisz(const char* plik, std::string_view t, bool dopisz = false) {
    std::ofstream out(plik, std::ios::binary | (dopisz ? std::ios::app : std::ios::trunc));
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
}

// The lines of a text as the readers split them: at LF, one CR before it dropped.
std::vector<std::string> linie(std::string_view t) {
    std::vector<std::string> w;
    std::size_t od = 0;
    for (std::size_t k; (k = t.find('\n', od)) != std::string_view::npos; od = k + 1) {
        std::string l(t.substr(od, k - od));
        if (!l.empty() && l.back() == '\r') l.pop_back();
        w.push_back(l);
    }
    std::string r(t.substr(od));
    if (!r.empty() && r.back() == '\r') r.pop_back();
    if (!r.empty()) w.push_back(r);
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(fuzz::make_scratch_dir("tool-files-fuzz"));
        std::filesystem::create_directories("S_1/BLEDY");
        core::rs().SCIEZKA = "S_1/";
        return true;
    }();
    (void)in_scratch;
    const std::string_view wejscie(reinterpret_cast<const char*>(data), size);
    const std::size_t znak = wejscie.find('\xFF');
    const std::string_view raport = znak == std::string_view::npos ? wejscie : wejscie.substr(0, znak);
    const std::string_view wyjscie = znak == std::string_view::npos ? wejscie : wejscie.substr(znak + 1);

    // The report.
    if (auto k = devices::kod_raportu(raport); k && (*k < 0 || *k > devices::kNajwyzszyKodNarzedzi)) std::abort();
    pisz("S_1/RAPORT.TXT", raport);
    const auto dziennik = devices::dziennik_dnia("S_1/");
    std::error_code ec;
    std::filesystem::remove(dziennik, ec);
    devices::PrzebiegNarzedzia p;
    p.narzedzie = "OTOWAR";
    p.slot = size > 0 ? data[0] % 10 : 1;
    p.kod_wyjscia = size > 1 ? data[1] % 3 : 0;
    const int kod = devices::ZAPISZ_RAPORT("S_1/", p);
    const bool wlasny = kod >= devices::kNarzedziePrzerwane && kod <= devices::kZlyOdczyt;
    if (kod < 0 || (kod > devices::kNajwyzszyKodNarzedzi && !wlasny)) std::abort();
    if (kod == 0 && (p.kod_wyjscia != 0 || devices::kod_raportu(raport).value_or(-1) != 0)) std::abort();
    if (std::filesystem::file_size(dziennik, ec) > devices::kNajdluzszyWpis + 400) std::abort();

    // The output: every "$" line checked as a read-back of code 12 and
    // compared with a card.
    devices::KartaKasy karta;
    karta.kod = "   12";
    karta.skrot_2 = "MLEKO";
    karta.vat = "8";
    karta.jak = "S";
    karta.jednostka = "SZT";
    karta.kod_kasa = "5900000000011";
    karta.cena_d = core::Decimal(320, 2);
    devices::KontekstRekordu kx;
    kx.stawki = {"23", "8", "0", "5", "4", "ZW"};
    kx.jednostki = {"SZT", "KG"};
    kx.jednostki.resize(16);
    for (const std::string& l : linie(wyjscie)) {
        if (l.empty() || l[0] != '$') continue;
        if (devices::poprawny_odczyt(l, karta.kod) && devices::wartosc_cyfr(devices::ELEMENT(l, 1)) != 12) std::abort();
        (void)devices::porownaj_odczyt(l, karta, kx, false);
        (void)devices::porownaj_odczyt(l, karta, kx, true);
    }

    // The output read while it grows: in two parts split where the input says.
    const std::size_t podzial = size > 2 ? data[2] % (wyjscie.size() + 1) : wyjscie.size();
    pisz("S_1/WYJSCIE.TXT", wyjscie.substr(0, podzial));
    devices::CzytnikPrzyrostu czytnik("S_1/WYJSCIE.TXT");
    std::vector<std::string> przeczytane = czytnik.czytaj();
    pisz("S_1/WYJSCIE.TXT", wyjscie.substr(podzial), true);
    for (auto& l : czytnik.czytaj()) przeczytane.push_back(std::move(l));
    if (std::string r = czytnik.reszta(); !r.empty()) przeczytane.push_back(r);
    if (przeczytane != linie(wyjscie)) std::abort();
    return 0;
}
