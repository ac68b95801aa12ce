/*
 * Creates a directory of xBase tables from a SystemFaktur value: invoices, suppliers, two name
 * lists, the single-record SPOSOB table and operators, plus an empty FAKTURY.EXE. Each table is
 * created through tabela, filled record by record with append_blank followed by set_text on named
 * fields, given its index tags, and closed before the next table is made.
 */
#include "sim/siblings/invoicing_system.h"

#include "xbase/table.h"

#include <fstream>

namespace torva::sim {

namespace fs = std::filesystem;

namespace {

// Moves the table out of the result of Table::create.
std::unique_ptr<xbase::Table> tabela(const fs::path& plik, const std::vector<xbase::FieldSpec>& pola) {
    return std::move(xbase::Table::create(plik, pola).table);
}

// The field is looked up by name on every call, so the name must be one the table was created
// with.
void tekst(xbase::Table& t, const char* pole, std::string_view v) { t.set_text(t.field_or_throw(pole), v); }

// A single NAZWA column of the given width, with one record per name in the order given.
void lista_nazw(const fs::path& plik, std::uint32_t szerokosc, const std::vector<std::string>& nazwy) {
    auto t = tabela(plik, {{"NAZWA", 'C', szerokosc, 0}});
    for (const auto& n : nazwy) {
        t->append_blank();
        tekst(*t, "NAZWA", n);
    }
    t->close();
}

}  // namespace

void utworz_system_faktur(const fs::path& katalog, const SystemFaktur& s) {
    fs::create_directories(katalog);
    {
        std::vector<xbase::FieldSpec> pola = {
            {"KONTO", 'C', 11, 0},     {"DATA", 'D', 8, 0},       {"WPLYW", 'D', 8, 0},      {"KWOTA", 'N', 12, 2},
            {"DO_ZAPLATY", 'N', 12, 2}, {"NUMER", 'C', 20, 0},    {"RODZAJ", 'C', 1, 0},     {"TERMIN", 'D', 8, 0},
            {"SPOSOB", 'C', 1, 0},     {"VAT_22", 'N', 12, 2},    {"V_22", 'N', 11, 2},      {"VAT_12", 'N', 12, 2},
            {"V_12", 'N', 11, 2},      {"VAT_7", 'N', 12, 2},     {"V_7", 'N', 11, 2},       {"VAT_17", 'N', 12, 2},
            {"V_17", 'N', 11, 2},      {"VAT_0", 'N', 12, 2},     {"VAT_ZW", 'N', 12, 2},    {"PLACOWKA", 'C', 1, 0},
            {"STER1", 'C', 1, 0},      {"STER2", 'C', 1, 0},      {"DOKUMENT", 'C', 1, 0},   {"POZA_VAT", 'N', 12, 2},
            {"POZYCJA", 'C', 4, 0},    {"DATA_OPER", 'D', 8, 0},  {"PODZIEL_P", 'C', 1, 0},  {"BANK_NR", 'C', 1, 0},
            {"FF", 'C', 3, 0},
        };
        // The invoice table always has 29 fields; PELNY_NR is added as a 30th only when s.pelny_nr
        // is set.
        if (s.pelny_nr) pola.push_back({"PELNY_NR", 'C', 40, 0});
        auto t = tabela(katalog / "FAKTURY.DBF", pola);
        t->create_tag("FAKTURY", "KONTO + DTOS(DATA) + NUMER");
        // With sposob "1" the POZYCJA key starts with the WPLYW date, otherwise with DATA. The
        // same sposob value is stored in SPOSOB.DBF below.
        t->create_tag("POZYCJA", std::string(s.sposob == "1" ? "DTOS(WPLYW)" : "DTOS(DATA)") +
                                     " + RODZAJ + PLACOWKA + POZYCJA");
        t->close();
    }
    {
        std::vector<xbase::FieldSpec> pola = {{"KONTO", 'C', 11, 0}, {"NUMER", 'C', 13, 0}, {"NAZWA", 'C', 40, 0},
                                              {"ADRES", 'C', 40, 0}, {"BANK", 'C', 40, 0},  {"RACHUNEK", 'C', 32, 0}};
        // These name the second to sixth bank pairs: d.banki[i] for i from 1 to 5 goes to kBank[i
        // - 1], so i = 3 fills BANK4 and RACHUNEK4. d.banki must hold at least six entries.
        static const char* kBank[] = {"BANK2", "BANK3", "BANK4", "BANK5", "BANK6"};
        static const char* kRach[] = {"RACHUNEK2", "RACHUNEK3", "RACHUNEK4", "RACHUNEK5", "RACHUNEK6"};
        for (int i = 0; i < 5; ++i) {
            pola.push_back({kBank[i], 'C', 40, 0});
            pola.push_back({kRach[i], 'C', 32, 0});
        }
        pola.push_back({"STER1", 'C', 1, 0});
        auto t = tabela(katalog / "DOSTAWCA.DBF", pola);
        for (const auto& d : s.dostawcy) {
            t->append_blank();
            tekst(*t, "KONTO", d.konto);
            tekst(*t, "NUMER", d.nip);
            tekst(*t, "NAZWA", d.nazwa);
            tekst(*t, "ADRES", d.adres);
            for (int i = 0; i < 6; ++i) {
                tekst(*t, i == 0 ? "BANK" : kBank[i - 1], d.banki[static_cast<std::size_t>(i)].first);
                tekst(*t, i == 0 ? "RACHUNEK" : kRach[i - 1], d.banki[static_cast<std::size_t>(i)].second);
            }
            // STER1 is written only when dni is set, as the one character whose code is dni + 32.
            // For example, dni 33 gives code 65, "A".
            if (d.dni) tekst(*t, "STER1", std::string(1, static_cast<char>(*d.dni + 32)));
        }
        // Tags are created after all records are appended, so they cover every supplier.
        t->create_tag("NIP", "NUMER");
        t->create_tag("DOSTAWCA", "KONTO");
        t->close();
    }
    lista_nazw(katalog / "PLACOWKI.DBF", 30, s.placowki);
    // DALSZE.DBF is created only when s.dalsze holds a list.
    if (s.dalsze) lista_nazw(katalog / "DALSZE.DBF", 13, *s.dalsze);
    {
        auto t = tabela(katalog / "SPOSOB.DBF", {{"SPOSOB", 'C', 1, 0}});
        t->append_blank();
        tekst(*t, "SPOSOB", s.sposob);
        t->close();
    }
    {
        auto t = tabela(katalog / "OPERATOR.DBF", {{"NAZWISKO", 'C', 26, 0}});
        for (const auto& n : s.operatorzy) {
            t->append_blank();
            tekst(*t, "NAZWISKO", n);
        }
        t->close();
    }
    // The temporary stream creates or truncates FAKTURY.EXE as an empty file and closes it at the
    // end of the statement.
    std::ofstream(katalog / "FAKTURY.EXE", std::ios::binary);
}

}  // namespace torva::sim
