// Fuzzes the registers' readout files (ELZAB Z_KASY.<n> and Posnet
// Z_KASYP.<n>) as the readout import reads them: the file is read forward
// line by line by the import's reader and backward by the resume search,
// and every record line goes through the checks of both register families;
// the lines the checks let through are gathered as a Posnet receipt is.
// Findings: the two readers disagree on a line, a line longer than the
// longest one is given, an offset runs backward or past the end, a line the
// checks pass yields a goods number or a date that the history cannot hold.
// The target works in a scratch directory of its own.
#include "fuzz/scratch_dir.h"
#include "sales/readout_marker.h"
#include "sales/readout_run.h"
#include "sys/share.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace torva;
using namespace torva::sales;
using namespace torva::sales::detail;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = fuzz::make_scratch_dir("readout-fuzz") / "Z_KASY.1";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto opened = sys::open_file(file, sys::Access::Read, sys::Share::DenyWrite);
    check(opened.status == sys::OpenStatus::Ok);
    const sys::File& f = opened.file;

    CzytnikWstecz backward(f);
    const std::uint64_t end = backward.koniec_pelnych();
    check(end <= size);

    std::vector<std::string> forward_lines;
    CzytnikNaprzod forward(f, 0, end);
    std::string_view line;
    std::uint64_t after = 0, before = 0;
    ZbieraczPosnet receipt;
    while (forward.nastepna(line, after)) {
        check(after > before && after <= end);
        before = after;
        check(line.size() <= kNajdluzszaLinia);
        check(!forward.za_dluga() || (line.empty() && forward.dlugosc_za_dlugiej() > kNajdluzszaLinia));
        forward_lines.emplace_back(line);
        if (line.empty() || line[0] != '$') continue;

        if (!blad_linii_elzab(line)) {
            const std::int64_t kind = calkowita(ELEMENT(line, 1));
            if (kind == 0 || kind == 1) {
                const std::string_view goods = ELEMENT(line, 6);
                check(calkowita(goods) >= 0 && calkowita(goods) <= 99999);
                const std::int64_t vat = calkowita(ELEMENT(line, 11));
                check(vat >= 1 && vat <= 7);
            }
        }
        if (!blad_linii_posnet(line)) {
            const int type = typ_posnet(line);
            if (type == 10 || type == 0 || type == 1) {
                receipt.dodaj(line, type);
                const WpisPosnet& w = receipt.lista.back();
                const std::size_t first = w.numer.find_first_not_of(' ');
                check(w.numer.size() == 5 && first != std::string::npos && digits(w.numer.substr(first)));
                if (type == 10) check(w.vat >= 0 && w.vat <= 6);
            } else if (type == 17 || type == 19) {
                const std::string_view when = ELEMENT(line, 4);
                check(when.size() >= 16);
                receipt.wyczysc();
            }
        }
    }

    // The backward reader gives the same lines, last first.
    std::vector<std::string> backward_lines;
    while (auto l = backward.poprzednia()) {
        check(l->poczatek <= l->koniec && l->koniec <= end);
        backward_lines.push_back(l->tekst);
    }
    check(backward_lines.size() == forward_lines.size());
    for (std::size_t i = 0; i < forward_lines.size(); ++i)
        check(backward_lines[backward_lines.size() - 1 - i] == forward_lines[i]);
    return 0;
}
