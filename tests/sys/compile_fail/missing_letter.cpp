// Must not compile: "€" has no Mazovia byte.
#include "sys/mazovia.h"
using namespace torva::text::literals;
constexpr auto bad = "cena 5 €"_mz;
int main() { return static_cast<int>(bad.size()); }
