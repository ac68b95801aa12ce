// The demo tree: a root with three shops, a few hundred goods cards with
// prices, barcodes, groups and suppliers, a few days of register sales and a
// demo operator, all written with the system's own tables.
#pragma once

#include <filesystem>
#include <string>

namespace torva::tools {

// The demo operator's name as the login list shows it, and his password.
inline constexpr const char* kDemoOperator = "DEMO OPERATOR";
inline constexpr const char* kDemoHaslo = "ZEP71";

struct DemoOpcje {
    int towary = 300;  // goods in the common base, each on every shop's cards
    int dni = 5;       // days of register sales up to yesterday
};

// Makes the tree in `korzen` (created; must not hold a tree already).
// Throws std::runtime_error with the reason when it cannot.
void zrob_demo(const std::filesystem::path& korzen, const DemoOpcje& opcje = {});

}  // namespace torva::tools
