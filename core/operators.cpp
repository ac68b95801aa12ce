/*
 * Keeps the operator table and the password journal. Every routine opens its own handle through
 * `otworz`, which retries for up to 5 s. Locks are taken through `czekaj_na`, which also retries.
 * Passwords are padded or cut to 10 characters before hashing or comparing. Routines that journal
 * do so only after their own handle on OPERATOR.DBF is released, because `ZAPISZ_LOGI_HASLA`
 * reopens that table to read the name. `przygotuj_operatorow` must run before the others, since it
 * creates the tables and brings their structure up to date.
 */
#include "core/operators.h"

#include "core/rights.h"
#include "core/run_state.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace {

const fs::path kOperator = "OPERATOR.DBF";
const fs::path kZmiany = "ZMIANY_OP.DBF";
// The time, in milliseconds, that both `otworz` and `czekaj_na` spend retrying every 100 ms before
// they give up.
constexpr std::uint64_t kCzekaj = 5000;

// Cuts or blanks `s` to exactly `n` characters. For example, `pad("ab",4)` gives "ab  ". With n =
// 10, "abc" and "abc " compare equal, and only the first 10 characters of a password count.
std::string pad(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, n));
    r.resize(n, ' ');
    return r;
}

std::unique_ptr<xbase::Table> otworz(const fs::path& p, std::uint64_t ms = kCzekaj) {
    auto start = sys::ticks_ms();
    for (;;) {
        auto o = xbase::Table::open(p);
        if (o.status == sys::OpenStatus::Ok) return std::move(o.table);
        // A missing file fails at once; any other failure is retried until `ms` has passed.
        if (o.status == sys::OpenStatus::NotFound || sys::ticks_ms() - start >= ms) return nullptr;
        sys::sleep_ms(100);
    }
}

template <class F>
bool czekaj_na(F&& proba) {
    auto start = sys::ticks_ms();
    for (;;) {
        if (proba() == xbase::LockStatus::Ok) return true;
        if (sys::ticks_ms() - start >= kCzekaj) return false;
        sys::sleep_ms(100);
    }
}

std::string trim(std::string_view s) { return ALLTRIM(s); }

}  // namespace

std::vector<xbase::FieldSpec> struktura_operatora() {
    return {{"NAZWISKO", 'C', 26}, {"HASLO", 'C', kSzerokoscHasla}, {"XYZ", 'C', 65}};
}

std::vector<xbase::FieldSpec> struktura_zmian_op() {
    return {{"DATA", 'C', 8},      {"GODZ", 'C', 5},   {"NAZWISKO", 'C', 26},
            {"OPERACJA", 'C', 1}, {"REKORD", 'C', 3}, {"HASLO", 'C', 10}};
}

StanOperatorow przygotuj_operatorow() {
    if (!sys::file_exists(kZmiany)) xbase::Table::create(kZmiany, struktura_zmian_op());
    // A leftover OPERATOR.DB (of a table without rights, or a stopped
    // rebuild) is appended into a new operator table.
    if (auto r = odzyskaj_przebudowe(kOperator, struktura_operatora()); r && *r != Przebudowa::Stan::Ok)
        return StanOperatorow::Zajete;
    if (!sys::file_exists(kOperator)) {
        xbase::Table::create(kOperator, struktura_operatora());
        return StanOperatorow::Ok;
    }
    std::vector<xbase::FieldSpec> stara;
    {
        auto t = otworz(kOperator);
        if (!t) return StanOperatorow::Zajete;
        stara = t->structure();
    }
    bool ma_xyz = false;
    bool waskie = false;
    for (const auto& f : stara) {
        if (f.name == "XYZ") ma_xyz = true;
        if (f.name == "HASLO" && f.length < kSzerokoscHasla) waskie = true;
    }
    if (!ma_xyz) {
        // When the rename fails, for example because an OPERATOR.DB is already present, the table
        // stays as it is and Zajete is returned.
        if (!sys::rename_no_replace(kOperator, plik_db(kOperator))) return StanOperatorow::Zajete;
        return StanOperatorow::BezPraw;
    }
    if (waskie) {
        // Keep a wider XYZ of an older table as it is.
        auto nowa = struktura_operatora();
        // `nowa[2]` is XYZ, the third field. An old XYZ of 80 keeps 80 rather than shrinking to
        // 65.
        for (const auto& f : stara)
            if (f.name == "XYZ" && f.length > nowa[2].length) nowa[2].length = f.length;
        if (przebuduj_tabele(kOperator, nowa).stan != Przebudowa::Stan::Ok) return StanOperatorow::Zajete;
    }
    return StanOperatorow::Ok;
}

std::vector<Operator> lista_operatorow() {
    std::vector<Operator> out;
    auto t = otworz(kOperator);
    if (!t) return out;
    int n = t->field_or_throw("NAZWISKO"), x = t->field_or_throw("XYZ");
    for (t->go_top(); !t->eof(); t->skip())
        if (!trim(t->raw(x)).empty()) out.push_back({t->recno(), t->text(n)});
    return out;
}

std::string linia_operatora(const Operator& o) {
    char num[16];
    // Right-aligned in 7. For example, record 3 gives "      3", so each line is 1 + 26 + 7 = 34
    // characters.
    std::snprintf(num, sizeof num, "%7u", o.rekord);
    return " " + pad(o.nazwisko, 26) + num;
}

std::uint32_t dodaj_operatora(std::string_view nazwisko, std::string_view haslo) {
    std::uint32_t rek = 0;
    {
        auto t = otworz(kOperator);
        if (!t) return 0;
        // The append is retried until its lock is had or the wait runs out.
        if (!czekaj_na([&] { return t->append_blank(); })) return 0;
        t->set_text(t->field_or_throw("NAZWISKO"), mz_upper(trim(nazwisko)));
        t->set_text(t->field_or_throw("HASLO"), hash_hasla(pad(haslo, 10)));
        t->set_text(t->field_or_throw("XYZ"), "1");
        t->commit();
        // The record number is read after the commit, while the appended record is still current.
        rek = t->recno();
        t->unlock_all();
    }
    // Runs after the block, once this handle on OPERATOR.DBF is released.
    ZAPISZ_LOGI_HASLA(rek, '1');
    return rek;
}

bool haslo_przyjete(std::uint32_t rekord, std::string_view wpisane) {
    // The master code is accepted for any record, even 0 or one that does not exist.
    if (kod_glowny(wpisane)) return true;
    auto t = otworz(kOperator);
    if (!t || rekord == 0 || rekord > t->record_count()) return false;
    t->go(rekord);
    const int pole = t->field_or_throw("HASLO");
    std::string zapisany(t->raw(pole));
    if (!zgodne_haslo(pad(wpisane, 10), zapisany)) return false;
    // A hash of an earlier form or count is stored anew; when the record is
    // held by someone else, at a later good entry.
    if (hash_do_odnowienia(zapisany) && t->lock_record() == xbase::LockStatus::Ok) {
        std::string nowy = hash_hasla(pad(wpisane, 10));
        // The hash is rewritten only when the stored value has not changed since it was read and
        // the new hash fits the field's width.
        if (std::string(t->raw(pole)) == zapisany && nowy.size() <= t->fields()[pole].length) {
            t->set_text(pole, nowy);
            t->commit();
        }
        t->unlock_all();
    }
    return true;
}

ZmianaHasla zmien_haslo(std::uint32_t rekord, std::string_view stare, std::string_view nowe,
                        std::string_view powtorzone) {
    // The checks run in a fixed order. Only a wrong old password is journaled ("2"), and both the
    // equality and the repeat check compare the padded forms.
    if (stare.empty()) return ZmianaHasla::Rezygnacja;
    if (!haslo_przyjete(rekord, stare)) {
        ZAPISZ_LOGI_HASLA(rekord, '2');
        return ZmianaHasla::BledneStare;
    }
    if (nowe.empty()) return ZmianaHasla::BrakNowego;
    if (pad(nowe, 10) == pad(stare, 10)) return ZmianaHasla::Identyczne;
    if (powtorzone.empty() || pad(powtorzone, 10) != pad(nowe, 10)) return ZmianaHasla::RozneNowe;
    {
        auto t = otworz(kOperator);
        if (!t) return ZmianaHasla::Zablokowane;
        t->go(rekord);
        if (!czekaj_na([&] { return t->lock_record(); })) return ZmianaHasla::Zablokowane;
        t->set_text(t->field_or_throw("HASLO"), hash_hasla(pad(nowe, 10)));
        t->commit();
        t->unlock_all();
    }
    ZAPISZ_LOGI_HASLA(rekord, '3');
    return ZmianaHasla::Zmienione;
}

std::vector<std::string> komunikat_zmiany(ZmianaHasla z) {
    switch (z) {
        case ZmianaHasla::Zmienione: return {std::string("Hasło operatora zostało zmienione."_mz)};
        case ZmianaHasla::BledneStare: return {std::string("Błędne hasło operatora !!!"_mz)};
        case ZmianaHasla::BrakNowego: return {std::string("Nie podano hasła operatora !!!"_mz)};
        case ZmianaHasla::Identyczne:
            return {std::string("Hasło stare i nowe są identyczne !!!"_mz), std::string("Hasło nie zostanie zmienione."_mz)};
        case ZmianaHasla::RozneNowe:
            return {std::string("Podane hasła nie są identyczne !!!"_mz), std::string("Hasło nie zostanie zmienione."_mz)};
        default: return {};
    }
}

void ZAPISZ_LOGI_HASLA(std::uint32_t rekord, char operacja) {
    std::string nazwisko;
    {
        auto t = otworz(kOperator);
        if (!t || rekord == 0 || rekord > t->record_count()) return;
        t->go(rekord);
        nazwisko = t->text(t->field_or_throw("NAZWISKO"));
    }
    auto z = otworz(kZmiany);
    if (!z) return;
    if (!czekaj_na([&] { return z->append_blank(); })) return;
    auto teraz = sys::now();
    char num[8];
    // Keeps the last three digits, right-aligned. For example, record 1234 gives "234" and record
    // 7 gives "  7".
    std::snprintf(num, sizeof num, "%3u", rekord % 1000);
    z->set_text(z->field_or_throw("DATA"), teraz.date.text());
    z->set_text(z->field_or_throw("GODZ"), teraz.time_text().substr(0, 5));
    z->set_text(z->field_or_throw("NAZWISKO"), nazwisko);
    z->set_text(z->field_or_throw("OPERACJA"), std::string(1, operacja));
    z->set_text(z->field_or_throw("REKORD"), num);
    z->set_text(z->field_or_throw("HASLO"), "");
    z->commit();
    z->unlock_all();
}

std::string CO_MOZE(std::uint32_t rekord) {
    auto t = otworz(kOperator);
    if (!t || rekord == 0 || rekord > t->record_count()) return {};
    t->go(rekord);
    // `litery_praw` is given both XYZ and the name. When it yields no value, the operator gets no
    // letters.
    return litery_praw(t->raw(t->field_or_throw("XYZ")), t->raw(t->field_or_throw("NAZWISKO"))).value_or("");
}

bool nadaj_prawa(std::uint32_t rekord, std::string_view litery) {
    auto t = otworz(kOperator);
    if (!t || rekord == 0 || rekord > t->record_count()) return false;
    t->go(rekord);
    if (!czekaj_na([&] { return t->lock_record(); })) return false;
    // The stored code is built from the letters together with the operator's name. Empty letters
    // store a single blank.
    std::string kod = litery.empty() ? " " : UPRAWNIENIA(litery, t->raw(t->field_or_throw("NAZWISKO"))) + " ";
    t->set_text(t->field_or_throw("XYZ"), kod);
    t->commit();
    t->unlock_all();
    return true;
}

void START_UPRAWNIEN() {
    // OPERATOR.QL marks that the grant has been done, so it runs only once per installation.
    if (!sys::file_exists(kOperator) || sys::file_exists("OPERATOR.QL")) return;
    std::uint32_t n = 0;
    {
        auto t = otworz(kOperator);
        if (!t) return;
        // The count is read and the handle is dropped before the loop, because each `nadaj_prawa`
        // call opens its own handle.
        n = t->record_count();
    }
    // Every record from 1 to n is granted the rights, including those whose XYZ was blank.
    for (std::uint32_t r = 1; r <= n; ++r) nadaj_prawa(r, WSZYSTKIE_PRAWA);
    sys::write_whole("OPERATOR.QL", "GOTOWE");
}

std::string nazwisko_operatora(std::uint32_t rekord) {
    auto t = otworz(kOperator);
    if (!t || rekord == 0 || rekord > t->record_count()) return {};
    t->go(rekord);
    return trim(t->raw(t->field_or_throw("NAZWISKO")));
}

void zaloguj(std::uint32_t rekord) {
    std::string nazwisko = nazwisko_operatora(rekord);
    char opera[8];
    // Right-aligned in 2. For example, record 5 gives " 5".
    std::snprintf(opera, sizeof opera, "%2u", rekord);
    auto& s = rs();
    s.AUTOR = "OPERATOR - " + nazwisko;
    s.OPERA = opera;
    s.NAZWISKO_OPERATORA = nazwisko;
    s.OPERATOR = static_cast<int>(rekord);
    s.MOZLIWOSCI = CO_MOZE(rekord);
}

}  // namespace torva::core
