#include "core/stock_hook.h"

#include <stdexcept>

namespace torva::core {
namespace {
ZmianaStanow& zmiana() {
    static ZmianaStanow z;
    return z;
}
}  // namespace

void ustaw_zmiane_stanow(ZmianaStanow z) { zmiana() = std::move(z); }

bool zmien_stany(const OpcjeStanow& opcje) {
    if (!zmiana()) throw std::logic_error("ZMIENIAJ_STANY: the program installed no running-stock routine");
    return zmiana()(opcje);
}

}  // namespace torva::core
