// Stand-ins for the routines of the operators' screens that have not joined
// the program yet; each says that the function is not available in this
// version.
#pragma once

namespace torva::zirezu {

// Rights editor, password journal view, start password, screen lock.
void KTO_UPRAWNIONY();
void POKAZ_ZMIANY_OPERATOROW();
void HASLO_SYSTEMOWE();
void BLOKUJ_PROGRAM();

}  // namespace torva::zirezu
