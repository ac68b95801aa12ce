// FA (2) e-invoices built by the tests, and their check against the
// published schema with xmllint (skipped, with a message, where the schema
// or xmllint is absent). The schema is read where it lies, never copied in.
#pragma once

#include "sim/fa2_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace torva::purchasing::testing {

// One invoice line. Tests that give only P_7 and Indeks get one piece (szt) at 1.00 with a rate of
// 23; an empty Indeks or PKWiU leaves that element out.
struct WierszFa {
    std::string p7, indeks, pkwiu = {}, p8a = "szt", p8b = "1", p9a = "1.00", p12 = "23";
    // The spaces go right after the line's opening tag, before NrWierszaFa.
    std::size_t odstep = 0;  // blank bytes inside the line's block
};

// Defaults give a complete invoice with no lines; tests change only the fields a case is about.
struct Fa2 {
    std::string nip = "5260250274";
    std::string p1 = "2024-12-31";
    std::string p2 = "FV/1/2024";
    std::vector<WierszFa> wiersze;
    std::string prefiks;  // "" the default namespace, else "<prefix>:" on every element
};

inline std::string fa2_xml(const Fa2& f) {
    // The prefix is applied both to each element name and to the xmlns declaration, so a prefixed
    // file declares the same namespace under "fa".
    const std::string p = f.prefiks.empty() ? "" : f.prefiks + ":";
    // Values are placed into the element unescaped, so a test can write an entity such as "&amp;"
    // directly.
    auto el = [&](const std::string& n, const std::string& v) { return "<" + p + n + ">" + v + "</" + p + n + ">"; };
    // The KodFormularza attributes and the text ">FA</KodFormularza>" are removed as exact
    // substrings by the CheckCodes test, so their spelling here must stay as it is.
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "Faktura xmlns" +
                    (f.prefiks.empty() ? "" : ":" + f.prefiks) +
                    "=\"http://crd.gov.pl/wzor/2023/06/29/12648/\">\n<" + p + "Naglowek>\n<" + p +
                    "KodFormularza kodSystemowy=\"FA (2)\" wersjaSchemy=\"1-0E\">FA</" + p + "KodFormularza>\n" +
                    el("WariantFormularza", "2") + el("DataWytworzeniaFa", "2024-12-31T10:00:00Z") + "</" + p +
                    "Naglowek>\n<" + p + "Podmiot1>" + "<" + p + "DaneIdentyfikacyjne>" + el("NIP", f.nip) +
                    el("Nazwa", "Dostawca") + "</" + p + "DaneIdentyfikacyjne>" + "<" + p + "Adres>" +
                    el("KodKraju", "PL") + el("AdresL1", "Ulica 1") + "</" + p + "Adres></" + p + "Podmiot1>\n<" + p +
                    "Podmiot2><" + p + "DaneIdentyfikacyjne>" + el("NIP", "7740001454") + el("Nazwa", "Sklep") + "</" +
                    p + "DaneIdentyfikacyjne></" + p + "Podmiot2>\n<" + p + "Fa>" + el("KodWaluty", "PLN") +
                    el("P_1", f.p1) + el("P_2", f.p2) + el("P_15", "100.00") + "<" + p + "Adnotacje>" +
                    el("P_16", "2") + el("P_17", "2") + el("P_18", "2") + el("P_18A", "2") + "<" + p +
                    "Zwolnienie>" + el("P_19N", "1") + "</" + p + "Zwolnienie><" + p + "NoweSrodkiTransportu>" +
                    el("P_22N", "1") + "</" + p + "NoweSrodkiTransportu>" + el("P_23", "2") + "<" + p + "PMarzy>" +
                    el("P_PMarzyN", "1") + "</" + p + "PMarzy></" + p + "Adnotacje>" + el("RodzajFaktury", "VAT") + "\n";
    // NrWierszaFa counts from 1 in the order of wiersze, which is the numbering the operator
    // message about rates relies on.
    int nr = 0;
    for (const auto& w : f.wiersze) {
        x += "<" + p + "FaWiersz>" + std::string(w.odstep, ' ') + el("NrWierszaFa", std::to_string(++nr)) +
             el("P_7", w.p7);
        if (!w.indeks.empty()) x += el("Indeks", w.indeks);
        if (!w.pkwiu.empty()) x += el("PKWiU", w.pkwiu);
        x += el("P_8A", w.p8a) + el("P_8B", w.p8b) + el("P_9A", w.p9a) + el("P_12", w.p12) + "</" + p + "FaWiersz>\n";
    }
    // Closes Fa after the lines, so all FaWiersz blocks lie inside Fa, after RodzajFaktury.
    x += "</" + p + "Fa>\n</" + p + "Faktura>\n";
    return x;
}

// Is the file valid against the schema? Skips the test when it cannot be
// told (the one check of sim/fa2_schema.h).
#define TORVA_FA2_WAZNY(plik)                                                                          \
    do {                                                                                               \
        std::string opis_;                                                                             \
        const auto w_ = ::torva::sim::sprawdz_fa2((plik), &opis_);                                     \
        if (w_ == ::torva::sim::WynikFa2::BrakSchematu)                                                \
            GTEST_SKIP() << "the FA (2) schema is absent (../shared/ksef/fa2)";                        \
        if (w_ == ::torva::sim::WynikFa2::BrakXmllint) GTEST_SKIP() << "xmllint is absent";           \
        ASSERT_EQ(w_, ::torva::sim::WynikFa2::Wazny) << "not valid against the schema: " << (plik) << "\n" << opis_; \
    } while (0)

}  // namespace torva::purchasing::testing
