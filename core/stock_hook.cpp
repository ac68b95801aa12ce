/*
 * Holds the two routines a program installs at its start, each in a function-local static built on
 * first use. Installing replaces the earlier routine. Calling either one before it is installed
 * throws std::logic_error instead of calling an empty function.
 */
#include "core/stock_hook.h"

#include <stdexcept>

namespace torva::core {
namespace {
ZmianaStanow& zmiana() {
    static ZmianaStanow z;
    return z;
}
ZmianaZakupu& zakup() {
    static ZmianaZakupu z;
    return z;
}
}  // namespace

void ustaw_zmiane_zakupu(ZmianaZakupu z) { zakup() = std::move(z); }

void zmien_zakup() {
    // The check comes before the call, so an empty std::function never reaches its own
    // bad_function_call.
    if (!zakup()) throw std::logic_error("ZMIEN_ZAKUP: the program installed no purchase-price routine");
    zakup()();
}

void ustaw_zmiane_stanow(ZmianaStanow z) { zmiana() = std::move(z); }

bool zmien_stany(const OpcjeStanow& opcje) {
    if (!zmiana()) throw std::logic_error("ZMIENIAJ_STANY: the program installed no running-stock routine");
    return zmiana()(opcje);
}

}  // namespace torva::core
