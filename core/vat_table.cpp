/*
 * Builds the VAT table from two fixed triples of labels, old and new, chosen by the change date
 * from TAB_VATU.QL, an optional date, and rs().ZMIANA_VAT. The fourth slot always comes from
 * rs().VA. S_VAT_2010 maps a current label to the same slot of the table for the day before the
 * change. ustaw_stawki_vat stores today's table in the run state and writes both register files
 * from it.
 */
#include "core/vat_table.h"

#include "core/dates.h"
#include "core/text_helpers.h"
#include "sys/files.h"

#include <fstream>
#include <sstream>

namespace torva::core {
namespace {

const std::array<std::string, 3> kOld{"22", "7", "3"};
const std::array<std::string, 3> kNew{"23", "8", "5"};

// Only the leading number is read, so "8%" gives 8; empty or unparsable text gives 0.
double value_of(std::string_view s) {
    std::string t = ALLTRIM(s);
    try {
        std::size_t used = 0;
        double v = std::stod(t, &used);
        return v;
    } catch (...) {
        return 0;
    }
}

// Only a sys::SysError is turned into false; any other exception passes on.
bool write_file(const char* name, const std::string& content) {
    try {
        sys::write_whole(name, content);
        return true;
    } catch (const sys::SysError&) {
        return false;
    }
}

}  // namespace

std::string data_zmiany_vat() {
    std::ifstream f(sys::resolve_path("TAB_VATU.QL"), std::ios::binary);
    if (f) {
        std::stringstream ss;
        ss << f.rdbuf();
        std::string t = ALLTRIM(ss.str());
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
        // A file that is missing, empty, or not a valid date gives the fixed default date.
        if (STOD(t)) return t;
    }
    return "20110101";
}

TabVatu U_TAB_VATU(std::optional<std::string_view> data) {
    TabVatu t;
    t.data_zmiany = data_zmiany_vat();
    t.stawki[3] = std::to_string(rs().VA);
    t.flaga = false;
    const auto* slots = &kNew;
    if (!data) {
        slots = rs().ZMIANA_VAT ? &kNew : &kOld;
        t.pole = "VAT";
    } else if (std::string(*data) < t.data_zmiany) {
        slots = &kOld;
        t.pole = rs().ZMIANA_VAT ? "VAT_2010" : "VAT";
    } else {
        t.pole = "VAT";
    }
    for (int i = 0; i < 3; ++i) t.stawki[i] = (*slots)[i];
    return t;
}

std::string S_VAT_2010(std::string_view stawka) {
    std::string rate = ALLTRIM(stawka);
    auto change = STOD(data_zmiany_vat());
    // The day before the default date "20110101" is "20101231", so `old` always holds the old
    // rates. data_zmiany_vat returns only text that passed STOD, so *change is valid.
    std::string day_before = DTOS(Date{std::chrono::sys_days{*change} - std::chrono::days{1}});
    TabVatu old = U_TAB_VATU(day_before);
    const TabVatu& now = rs().TAB_VATU;
    double v = value_of(rate);
    for (int i = 0; i < 3; ++i)
        if (!rate.empty() && value_of(now.stawki[i]) == v && v != 0) return old.stawki[i];
    return rate;
}

std::string stawki_tekst(const TabVatu& t) {
    return t.stawki[0] + ":" + t.stawki[1] + ":0:" + t.stawki[2] + ":" + t.stawki[3] + ":ZW:";
}

std::string elzab_fis(const TabVatu& t) { return "1:VAT:" + stawki_tekst(t); }

std::string elzabnow_fis(const TabVatu& t) {
    return "1:VAT:" + t.stawki[0] + ":" + t.stawki[1] + ":" + t.stawki[2] + ":0:" + t.stawki[3] + ":ZW:";
}

bool ustaw_stawki_vat() {
    rs().TAB_VATU = U_TAB_VATU();
    rs().STAWKI = stawki_tekst(rs().TAB_VATU);
    bool ok = write_file("ELZAB.FIS", elzab_fis(rs().TAB_VATU));
    // Both files are attempted even when the first write fails; the result is false if either one
    // failed.
    return write_file("ELZABNOW.FIS", elzabnow_fis(rs().TAB_VATU)) && ok;
}

}  // namespace torva::core
