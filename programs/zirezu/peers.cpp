/*
 * Four operator-screen entry points whose bodies each only call niedostepna, so choosing any of
 * them ends there.
 */
#include "programs/zirezu/peers.h"

#include "programs/zirezu/dispatch.h"

namespace torva::zirezu {

void KTO_UPRAWNIONY() { niedostepna(); }
void POKAZ_ZMIANY_OPERATOROW() { niedostepna(); }
void HASLO_SYSTEMOWE() { niedostepna(); }
void BLOKUJ_PROGRAM() { niedostepna(); }

}  // namespace torva::zirezu
