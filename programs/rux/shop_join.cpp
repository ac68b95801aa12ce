#include "programs/rux/shop_join.h"

#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "core/table_access.h"
#include "programs/rux/rux.h"
#include "programs/rux/wholesale.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::rux {

using namespace torva::text::literals;

namespace {

std::string data_pokaz(const std::string& d) {
    return d.size() < 8 ? d : d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
}

bool sa_zespoly(std::string_view komisje, const std::string& data) {
    xbase::Table* k = core::obszary().table(komisje);
    if (!k) return false;
    for (k->go_top(); !k->eof(); k->skip())
        if (k->text(k->field_or_throw("DATA")) == data) return true;
    return false;
}

}  // namespace

void ODCZYTAJ_TERMINAL(std::string_view komisje) {
    auto& r = core::rs();
    if (!sa_zespoly(komisje, r.DT)) {
        bez_dolaczenia(std::string("INWENTARYZACJA Z DATĄ "_mz) + data_pokaz(r.DT) + std::string(" NIE BYŁA PRZYGOTOWANA"_mz));
        return;
    }
    auto& s = console::console().screen();
    auto a = console::parse_colour("W+/R");
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::SavedArea pod = core::RAMKA(10, 14, 13, 65, o);
    s.fill({11, 15, 12, 64}, ' ', a);
    s.put(11, 17, "TRWA DOŁĄCZANIE ODCZYTANYCH DANYCH DO BAZ"_mz, a);
    s.put(12, 27, "CZEKAJ CIERPLIWIE !", a);
    console::console().refresh();
    if (hurt()) INWEH_DO_BAZ();
    else INWE_DO_BAZ();
    core::REST_EK(pod);
}

bool INWE_DO_BAZ() {
    bez_dolaczenia("dołączanie arkusza do tabel sklepu czeka na wspólny odczyt arkuszy"_mz);
    return false;
}

}  // namespace torva::rux
