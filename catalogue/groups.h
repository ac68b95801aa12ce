// Goods groups: the chain's group register GRUPY.DBF in the root with its
// editor, the register group number of a group, the carrying of a group's
// number, VAT rate and stock limits to the goods cards, the agreement with
// the computerised shops' own groups, the sales in a group and the printout
// of the internal codes by group.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {
struct SklepTab;
}

namespace torva::catalogue {

// The register group number: the place of the VAT text in the registers'
// rate list (rate 1, rate 2, "0", rate 3, rate 4, "ZW" = 1..6, from the
// current VAT table), plus 8 for goods sold by weight ("W"), right-aligned
// in 2. Nothing when the VAT text is not in the list.
std::optional<std::string> grupa_kasy(std::string_view vat, std::string_view jak);

// The shops of the list that are not computerised (their cards live in the
// chain's tree and follow the common base).
std::vector<const core::SklepTab*> sklepy_bez_komputera();

// Check of a group number in the register (open as GRUPY): empty, or
// carried by another group. The register's record stays where it was.
bool D_NUMER(std::string_view numer, bool nowa);

// The group register's menu entry: " REJESTRACJA GRUP TOWAROWYCH " or
// " ZGODNOŚĆ Z DUŻYMI SKLEPAMI  ".
void GRUPY(std::string_view arg = {});
// The group register itself (opened exclusively).
void rejestracja_grup();

// The common base's cards of group `stary` get group `nowy`, each under its
// record lock with the bounded wait and its dialogue. Returns the codes of
// the cards left with the old number (the operator gave up on their lock);
// nothing when MA cannot be opened.
std::optional<std::vector<std::string>> przenumeruj_karty(std::string_view stary, std::string_view nowy);

// The group's VAT rate onto the cards of the group whose rate differs: the
// common base, then every shop without a computer of its own (K_1..K_5 of
// the shop cards become "1" where not "2"). Locked cards are skipped.
void zmien_vat_kart(std::string_view numer, std::string_view vat);

// Changed stock limits of a group onto its cards that follow the group
// (empty limits, or equal to the old ones); only with the chain switch
// WG_ROTACJI and at least one shop without a computer.
void ZAMIEN_MIN(std::string_view numer, int stare_min, int stare_max, int nowe_min, int nowe_max);

// The computerised shops' groups matched to the common ones.
void ZGODNOSC_GRUP();

// " SPRZEDAŻ W GRUPIE TOWARÓW " over a period, per shop.
void W_GRUPIE();

// The printout of the goods with internal codes, by group or all.
void WYDR_ZAKLADOWYCH();

}  // namespace torva::catalogue
