// The small screens that the menus own.
#pragma once

namespace torva::zirezu {

// The margin basis: the presence of C_ZAKUP.DBF means "margin on the purchase price".
void JAKA_MARZA();

}  // namespace torva::zirezu
