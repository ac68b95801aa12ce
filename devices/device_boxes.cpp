/*
 * Draws a framed, shadowed box centred on the 80-column screen with its lines centred inside. The
 * constructor saves the area the box covers and the destructor restores it, so the box stays on
 * screen exactly as long as the object lives. pytanie_tn adds a T/N prompt as the last line and
 * waits for an answer key.
 */
#include "devices/device_boxes.h"

#include "console/console.h"
#include "console/keys.h"
#include "sys/mazovia.h"

#include <algorithm>

namespace torva::devices {

using namespace torva::text::literals;

OknoUrzadzen::OknoUrzadzen(const std::vector<std::string>& linie, std::string kolor) : kolor_(std::move(kolor)) {
    // Width is the longest line plus 4, at least 24 and at most 78. Example: a 30-character line
    // gives width 34 and left column (80-34)/2 = 23. Five lines give top max(2, 11-2-1) = 8 and
    // bottom 8+5+1 = 14.
    std::size_t najdluzsza = 20;
    for (const auto& l : linie) najdluzsza = std::max(najdluzsza, l.size());
    szerokosc_ = static_cast<int>(std::min<std::size_t>(najdluzsza + 4, 78));
    lewa_ = (80 - szerokosc_) / 2;
    int wiersze = static_cast<int>(linie.size());
    gora_ = std::max(2, 11 - wiersze / 2 - 1);
    core::RamkaOptions o;
    o.colour = kolor_;
    o.shadow = true;
    zapis_ = core::RAMKA(gora_, lewa_, gora_ + wiersze + 1, lewa_ + szerokosc_ - 1, o);
    for (std::size_t i = 0; i < linie.size(); ++i) linia(i, linie[i]);
}

OknoUrzadzen::~OknoUrzadzen() { core::REST_EK(zapis_); }

void OknoUrzadzen::linia(std::size_t n, const std::string& tekst) {
    auto& s = console::console().screen();
    int wew = szerokosc_ - 2;
    // The text is cut to the inner width, centred by left padding, and padded on the right so that
    // a shorter new text erases the old one.
    std::string t = tekst.substr(0, static_cast<std::size_t>(wew));
    int od = (wew - static_cast<int>(t.size())) / 2;
    std::string wiersz = std::string(static_cast<std::size_t>(od), ' ') + t;
    wiersz.resize(static_cast<std::size_t>(wew), ' ');
    s.put(gora_ + 1 + static_cast<int>(n), lewa_ + 1, wiersz, console::parse_colour(kolor_));
    console::console().refresh();
}

bool pytanie_tn(const std::vector<std::string>& linie) {
    std::vector<std::string> l = linie;
    l.push_back(std::string("Kontynuować (T/N)"_mz));
    OknoUrzadzen okno(l, "W+/R");
    // Any other key is ignored, so the loop ends only on an answer key.
    for (;;) {
        int k = console::console().wait_key(-1);
        if (k == 'T' || k == 't') return true;
        if (k == 'N' || k == 'n' || k == console::key::Esc || k == console::key::F10) return false;
    }
}

}  // namespace torva::devices
