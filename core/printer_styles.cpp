/*
 * Turns a style name into the control bytes for the station's printer, and builds a box-drawn
 * frame for printed tables. EMUL upper-cases the name and picks one table: HP PCL for language 4
 * on a character printer, the Windows set when the outside print program prints, and the Epson/IBM
 * set otherwise. Styles that change pitch begin with reset, so bold, double strike or double width
 * set earlier does not carry over. RAMKA_DRUK joins frame pieces across the column widths and
 * centres each title after POL converts it.
 */
#include "core/printer_styles.h"

#include <algorithm>
#include <cctype>

#include "core/codepages.h"
#include "core/run_state.h"
#include "sys/mazovia.h"

namespace torva::core {

using namespace torva::text::literals;

namespace {

// ASCII control codes: on Epson-style printers SI selects condensed print and DC2 cancels it.
constexpr char ESC = 27;
constexpr char SI = 15;
constexpr char DC2 = 18;

std::string esc(std::string_view s) { return std::string(1, ESC) + std::string(s); }

std::string upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
    return u;
}

// Back to plain pica, no bold, no double strike, no double width.
std::string reset(const RodzajDrukarki& r) {
    // ESC H, ESC F and ESC W0 end double strike, bold and double width; character printers also
    // get DC2, and language 3 also gets ESC x1.
    std::string s = esc("H") + esc("F") + esc("W0");
    if (!r.windows) {
        s += DC2;
        if (r.tryb == 3) s += esc("x1");
    }
    return s;
}

std::string hp(const std::string& st, const RodzajDrukarki& r) {
    // The PCL "(s#H" sequences set the pitch and "(s#B" the stroke weight; for Latin 2 letters
    // (type 3), START also selects a symbol set first.
    if (st == "START") return (r.drukarka_typ == 3 ? esc("(17U") : std::string()) + esc("(s10H") + esc("(s0B");
    if (st == "PICA") return esc("(s10H") + esc("(s0B");
    if (st == "ELITE") return esc("(s12H") + esc("(s0B");
    if (st == "WASKO") return esc("(s18H") + esc("(s0B");
    if (st == "B_WASKO") return esc("(s22H") + esc("(s0B");
    // All three emphasis styles map to the same bold weight, and KONIEC_LADNIE returns to medium
    // weight.
    if (st == "GRUBO" || st == "PODWOJNIE" || st == "LADNIE") return esc("(s7B");
    if (st == "SZEROKO") return esc("(s5H");
    if (st == "KONIEC_LADNIE") return esc("(s0B");
    return {};
}

std::string windows(const std::string& st, const RodzajDrukarki& r) {
    // START sends nothing here, and LADNIE is the same as GRUBO.
    if (st == "START") return {};
    if (st == "PICA") return reset(r) + esc("P");
    if (st == "ELITE") return reset(r) + esc("M");
    if (st == "WASKO") return reset(r) + esc("P") + SI;
    if (st == "B_WASKO") return reset(r) + esc("M") + SI;
    if (st == "GRUBO" || st == "PODWOJNIE" || st == "LADNIE") return esc("E");
    if (st == "SZEROKO") return esc("W1");
    if (st == "KONIEC_LADNIE") return reset(r) + esc("F");
    return {};
}

std::string epson(const std::string& st, const RodzajDrukarki& r) {
    // In IBM mode (language 2), DC2 and ESC ":" take the place of Epson's ESC P and ESC M.
    bool ibm = r.tryb == 2;
    if (st == "START") return esc("@") + esc("6");
    if (st == "PICA") return reset(r) + (ibm ? std::string(1, DC2) : esc("P"));
    if (st == "ELITE") return reset(r) + (ibm ? std::string(1, DC2) + esc(":") : esc("P") + esc("M"));
    // The narrow styles are the matching pitch followed by SI, which makes it condensed.
    if (st == "WASKO") return reset(r) + (ibm ? std::string(1, DC2) : esc("P")) + SI;
    if (st == "B_WASKO") return reset(r) + (ibm ? std::string(1, DC2) + esc(":") : esc("P") + esc("M")) + SI;
    if (st == "GRUBO") return esc("E");
    if (st == "PODWOJNIE") return esc("G");
    if (st == "SZEROKO") return esc("W1");
    if (st == "LADNIE") return esc("x1");
    if (st == "KONIEC_LADNIE") return esc("x0");
    return {};
}

// Centres `text` in `width` cells (cut when longer).
std::string centred(std::string_view text, int width) {
    // Centring example: width 6 and "AB" gives 2 spaces on each side; width 5 gives 1 on the left
    // and 2 on the right.
    std::string t(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
    int left = (width - static_cast<int>(t.size())) / 2;
    return std::string(static_cast<std::size_t>(left), ' ') + t +
           std::string(static_cast<std::size_t>(width - left - static_cast<int>(t.size())), ' ');
}

}  // namespace

RodzajDrukarki rodzaj_drukarki() {
    const RunState& s = rs();
    RodzajDrukarki r;
    r.windows = s.XDOS_WIN == 2;
    // When no printer language is known, Epson II (language 3) is used.
    r.tryb = s.TRYB_ZNANY ? s._TRYB : 3;
    r.drukarka_typ = s.DRUKARKA_TYP;
    return r;
}

std::string EMUL(std::string_view style, const RodzajDrukarki& rodzaj) {
    std::string st = upper(style);
    // Windows printing takes precedence over the language, so HP codes are produced only on a
    // character printer.
    if (rodzaj.tryb == 4 && !rodzaj.windows) return hp(st, rodzaj);
    if (rodzaj.windows) return windows(st, rodzaj);
    return epson(st, rodzaj);
}

std::string EMUL(std::string_view style) { return EMUL(style, rodzaj_drukarki()); }

std::vector<std::string> RAMKA_DRUK(const std::vector<KolumnaDruku>& kolumny, std::optional<int> drukarka_typ) {
    // The type is used only to convert the titles' letters; the frame characters do not depend on
    // it.
    int typ = drukarka_typ.value_or(rs().DRUKARKA_TYP);
    // One line from its three corner pieces and the joint between columns;
    // `fill` is the character inside a column.
    auto line = [&](std::string_view l, std::string_view joint, std::string_view r, std::string_view fill) {
        // Line example: widths 3 and 2 with "├", "┬", "┤" and "─" give "├───┬──┤", which is 8
        // characters.
        std::string s(l);
        for (std::size_t i = 0; i < kolumny.size(); ++i) {
            if (i) s += joint;
            for (int k = 0; k < kolumny[i].szerokosc; ++k) s += fill;
        }
        return s + std::string(r);
    };
    std::string titles("│"_mz);
    for (std::size_t i = 0; i < kolumny.size(); ++i) {
        // The blank where two columns meet keeps the title line the same length as the rule lines.
        if (i) titles += ' ';
        titles += centred(POL(kolumny[i].tytul, 2, typ), kolumny[i].szerokosc);
    }
    titles += "│"_mz;
    return {
        line("┌"_mz, "─"_mz, "┐"_mz, "─"_mz),
        titles,
        line("├"_mz, "┬"_mz, "┤"_mz, "─"_mz),
        line("├"_mz, "┼"_mz, "┤"_mz, "─"_mz),
        line("└"_mz, "┴"_mz, "┘"_mz, "─"_mz),
        line("├"_mz, "┴"_mz, "┤"_mz, "─"_mz),
        line("└"_mz, "─"_mz, "┘"_mz, "─"_mz),
        line("│"_mz, "│"_mz, "│"_mz, " "),
    };
}

}  // namespace torva::core
