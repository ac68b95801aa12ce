/*
 * Builds the directories of three sibling systems that tests and the demo tree read: personnel,
 * customer cards and reports. Each table is made in its own block: created with its fields, filled
 * one record at a time by appending a blank record and setting its fields by name, given its tags
 * after the records are in, and then closed. The personnel and card tables are filled from the
 * records passed in, while the report tables and the card system's BRAKI and RACH are left empty,
 * with only their fields and tags. Extra files written beside the tables, VESTRAN. and Q.EXE, are
 * plain streams.
 */
#include "sim/siblings/sibling_systems.h"

#include "core/scramble.h"
#include "xbase/table.h"

#include <fstream>

namespace torva::sim {

namespace fs = std::filesystem;

namespace {

// Moves the table out of the result of Table::create so that the caller owns it through the
// unique_ptr.
std::unique_ptr<xbase::Table> tabela(const fs::path& plik, const std::vector<xbase::FieldSpec>& pola) {
    return std::move(xbase::Table::create(plik, pola).table);
}

// Both helpers look the field up by name on every call, so a name must match a field given when
// the table was created.
void tekst(xbase::Table& t, const char* pole, std::string_view v) { t.set_text(t.field_or_throw(pole), v); }
void liczba(xbase::Table& t, const char* pole, double v) { t.set_number(t.field_or_throw(pole), v); }

}  // namespace

void utworz_kadry(const fs::path& katalog, const std::vector<Pracownik>& ludzie, const std::optional<std::string>& haslo) {
    fs::create_directories(katalog);
    {
        // A single record naming the system.
        auto t = tabela(katalog / "_KADRY.DBF", {{"NAZWA", 'C', 30, 0}});
        t->append_blank();
        tekst(*t, "NAZWA", "KADRY");
        t->close();
    }
    {
        auto t = tabela(katalog / "SPISKADR.DBF", {{"NAZWISKO", 'C', 30, 0},
                                                   {"IMIONA", 'C', 30, 0},
                                                   {"NREWID", 'N', 4, 0},
                                                   {"KOMORKA", 'C', 8, 0},
                                                   {"WYMIARZATR", 'N', 1, 0}});
        for (const auto& p : ludzie) {
            t->append_blank();
            tekst(*t, "NAZWISKO", p.nazwisko);
            tekst(*t, "IMIONA", p.imiona);
            liczba(*t, "NREWID", p.nrewid);
            tekst(*t, "KOMORKA", p.komorka);
            liczba(*t, "WYMIARZATR", p.wymiar);
        }
        // STR(NREWID,4) turns the number into four characters, right-aligned, so that 7 becomes "
        // 7" and the keys sort by number.
        t->create_tag("NREWID", "STR(NREWID,4)");
        t->close();
    }
    {
        auto t = tabela(katalog / "ETAT.DBF", {{"NREWID", 'N', 4, 0},
                                               {"KOMORKA", 'C', 8, 0},
                                               {"PRACUJEOD", 'C', 8, 0},
                                               {"PRACUJEDO", 'C', 8, 0},
                                               {"WYMIARZATR", 'N', 1, 0}});
        for (const auto& p : ludzie) {
            t->append_blank();
            liczba(*t, "NREWID", p.nrewid);
            tekst(*t, "KOMORKA", p.komorka);
            tekst(*t, "PRACUJEOD", p.od);
            tekst(*t, "PRACUJEDO", p.do_);
            liczba(*t, "WYMIARZATR", p.wymiar);
        }
        // The condition keeps only current staff in KOM_AKT: a Pracownik left with the default
        // blank do_ is indexed, and one with an end date is not. ETATKOM has no condition, so it
        // covers every row.
        xbase::TagOptions aktualni;
        aktualni.condition = "EMPTY(PRACUJEDO)";
        t->create_tag("KOM_AKT", "KOMORKA + STR(NREWID,4)", aktualni);
        t->create_tag("ETATKOM", "KOMORKA + PRACUJEOD");
        t->close();
    }
    // Written only when a password is given; the file holds the KODUJ form of the password, not
    // its plain text.
    if (haslo) std::ofstream(katalog / "VESTRAN.", std::ios::binary) << core::KODUJ(*haslo);
}

void utworz_system_kart(const fs::path& katalog, const std::vector<Czlonek>& osoby,
                        const std::vector<std::string>& placowki) {
    fs::create_directories(katalog);
    {
        auto t = tabela(katalog / "_KARTA.DBF", {{"NAZWA", 'C', 30, 0}});
        t->append_blank();
        tekst(*t, "NAZWA", "KARTA KLIENTA");
        t->close();
    }
    {
        auto t = tabela(katalog / "ADRES.DBF", {{"NR_IDENT", 'N', 6, 0},
                                                {"NR_CZLON", 'N', 5, 0},
                                                {"NREWID", 'N', 4, 0},
                                                {"NAZWISKO", 'C', 30, 0},
                                                {"IMIONA", 'C', 30, 0}});
        for (const auto& o : osoby) {
            t->append_blank();
            liczba(*t, "NR_IDENT", o.nr_ident);
            liczba(*t, "NR_CZLON", o.nr_czlon);
            liczba(*t, "NREWID", o.nrewid);
            tekst(*t, "NAZWISKO", o.nazwisko);
            tekst(*t, "IMIONA", o.imiona);
        }
        // Only members are indexed under NR_CZLON, so a holder with nr_czlon 0 appears only in the
        // NR_IDENT tag.
        xbase::TagOptions czlonkowie;
        czlonkowie.condition = "NR_CZLON > 0";
        t->create_tag("NR_CZLON", "STR(NR_CZLON,5)", czlonkowie);
        t->create_tag("NR_IDENT", "STR(NR_IDENT,6)");
        t->close();
    }
    {
        auto t = tabela(katalog / "KARTY.DBF", {{"NR_KARTY", 'N', 6, 0}, {"NR_IDENT", 'N', 6, 0}});
        // One KARTY record per card, each carrying its holder's NR_IDENT; a holder with an empty
        // karty list adds no records.
        for (const auto& o : osoby)
            for (int k : o.karty) {
                t->append_blank();
                liczba(*t, "NR_KARTY", k);
                liczba(*t, "NR_IDENT", o.nr_ident);
            }
        t->create_tag("NR_KARTY", "STR(NR_KARTY,6)");
        t->close();
    }
    {
        auto t = tabela(katalog / "PLAC.DBF", {{"SYMBOL", 'C', 5, 0}, {"NAZWA", 'C', 30, 0}});
        // Only SYMBOL is filled, so every NAZWA stays blank.
        for (const auto& p : placowki) {
            t->append_blank();
            tekst(*t, "SYMBOL", p);
        }
        t->create_tag("SYMBOL", "SYMBOL");
        t->close();
    }
    // BRAKI and RACH share one layout and one tag and are left without records.
    for (const char* nazwa : {"BRAKI.DBF", "RACH.DBF"}) {
        auto t = tabela(katalog / nazwa, {{"SYMBOL", 'C', 5, 0},
                                          {"NR_KARTY", 'N', 6, 0},
                                          {"NR_RACH", 'N', 6, 0},
                                          {"DATA", 'C', 8, 0},
                                          {"BRUTTO", 'N', 10, 2},
                                          {"PROCENT", 'N', 2, 0}});
        t->create_tag("SYMBOL", "SYMBOL + DATA + STR(NR_KARTY,6) + STR(NR_RACH,6)");
        t->close();
    }
}

void utworz_system_raportow(const fs::path& katalog) {
    fs::create_directories(katalog);
    {
        // Left empty: only its fields and the FINANSE tag are made.
        auto t = tabela(katalog / "FINANSE.DBF", {{"DATA", 'C', 8, 0},
                                                  {"VEDUV", 'C', 5, 0},
                                                  {"LITERA", 'C', 1, 0},
                                                  {"KWOTA", 'N', 12, 2},
                                                  {"STER", 'C', 1, 0}});
        t->create_tag("FINANSE", "VEDUV + DATA + LITERA");
        t->close();
    }
    {
        std::vector<xbase::FieldSpec> pola = {{"DATA", 'C', 8, 0}, {"KASA", 'C', 1, 0}, {"VEDUV", 'C', 5, 0}};
        // Ten amount fields, each N 8,2, sit between VEDUV and STER, so KASY has fourteen fields
        // in all.
        for (const char* p : {"KWOTA_22", "KWOTA_12", "KWOTA_7", "KWOTA_3", "KWOTA_0", "KWOTA_ZW", "VAT_22", "VAT_12",
                              "VAT_7", "VAT_3"})
            pola.push_back({p, 'N', 8, 2});
        pola.push_back({"STER", 'C', 1, 0});
        auto t = tabela(katalog / "KASY.DBF", pola);
        t->create_tag("KASY", "DATA + VEDUV + KASA");
        t->close();
    }
    // Q.EXE holds the single byte "Q" and serves only as a marker of the directory.
    std::ofstream(katalog / "Q.EXE", std::ios::binary) << "Q";
}

}  // namespace torva::sim
