// " KOLEJNOŚĆ OPAKOWAŃ NA KASACH POSNET ": the order of the shop's
// returnable packaging (bottles, crates) on its Posnet registers. The order
// is kept in the shop's OPAK.DBF (KOD C5, one record per packaging card in
// the chosen order, made anew on every save); F5 saves it and sends the
// list to every Posnet register of the shop as records 1, 2, ...
#pragma once

namespace torva::sales {

// The screen: Home moves the current entry up, End down, F5 saves and sends,
// F10 leaves.
void OPAKOWANIA_POSNET();

// Its key handler (the list chooser's protocol): 0 leave, 1 select, 2 go on.
int OBSLUGA_OPAKOWANIA_POSNET(int tryb, int pozycja, int wiersz);

}  // namespace torva::sales
