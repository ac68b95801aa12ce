// The small boxes of the device operations: a box of centred lines shown
// while a tool works (taken down when it goes out of scope) and the yes/no
// question of the long operations.
#pragma once

#include "core/screen_kit.h"

#include <string>
#include <vector>

namespace torva::devices {

class OknoUrzadzen {
public:
    explicit OknoUrzadzen(const std::vector<std::string>& linie, std::string kolor = "W+/B");
    ~OknoUrzadzen();
    OknoUrzadzen(const OknoUrzadzen&) = delete;
    OknoUrzadzen& operator=(const OknoUrzadzen&) = delete;
    // Writes a line of the box anew (0 = the first).
    void linia(std::size_t n, const std::string& tekst);

private:
    core::SavedArea zapis_;
    int gora_ = 0, lewa_ = 0, szerokosc_ = 0;
    std::string kolor_;
};

// The lines in a box and "Kontynuować (T/N)" below them: true for "T",
// false for "N", Esc or F10.
bool pytanie_tn(const std::vector<std::string>& linie);

}  // namespace torva::devices
