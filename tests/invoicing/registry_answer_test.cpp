// The registry's answer as the look-up reads it: a firm found, with its
// working address split and street, house and flat joined again; answers
// that name no firm or are no answer at all.
#include "invoicing/registry_lookup.h"

#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::invoicing {
namespace {

TEST(RegistryAnswer, Cases) {
    struct Przypadek {
        const char* json;
        bool jest;
        const char *nazwa, *miasto, *kod, *ulica;
    };
    const Przypadek przypadki[] = {
        {R"({"result":{"subject":{"name":"FIRMA ŻÓŁW SP. Z O.O.","nip":"1234563218",
            "workingAddress":"UL. DŁUGA 15/3, 00-950 WARSZAWA","residenceAddress":null}}})",
         true, "FIRMA ŻÓŁW SP. Z O.O.", "WARSZAWA", "00-950", "DŁUGA 15/3"},
        {R"({"result":{"subject":{"name":"JAN NOWAK","workingAddress":null,
            "residenceAddress":"POLNA 7, 12-345 KOLNO"}}})",
         true, "JAN NOWAK", "KOLNO", "12-345", "POLNA 7"},
        {R"({"result":{"subject":null,"requestId":"x"}})", false, "", "", "", ""},
        {R"({"code":"WL-113","message":"Pole 'NIP' ma nieprawidłową długość."})", false, "", "", "", ""},
        {R"({"result":{"subject":{"name":12,"workingAddress":["x"]}}})", false, "", "", "", ""},
        {"not json", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {"[1,2]", false, "", "", "", ""},
    };
    for (const auto& p : przypadki) {
        const auto d = odczytaj_odpowiedz_rejestru(p.json);
        ASSERT_EQ(d.has_value(), p.jest) << p.json;
        if (!d) continue;
        EXPECT_EQ(text::mazovia_to_utf8(d->nazwa), p.nazwa);
        EXPECT_EQ(text::mazovia_to_utf8(d->miasto), p.miasto);
        EXPECT_EQ(d->kod, p.kod);
        EXPECT_EQ(text::mazovia_to_utf8(d->ulica), p.ulica);
    }
    // Texts are cut to the form's widths and keep no control characters.
    const auto d = odczytaj_odpowiedz_rejestru(R"({"result":{"subject":{"name":")" + std::string(100, 'A') +
                                               R"(\n\u0007B","workingAddress":"00-950 WARSZAWA"}}})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nazwa, std::string(64, 'A'));
    const auto e = odczytaj_odpowiedz_rejestru(R"({"result":{"subject":{"name":"A\nB"}}})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nazwa, "A B");
}

TEST(RegistryAnswer, AddressOfTheQuestion) {
    ::unsetenv("TORVA_REJESTR_NIP");
    EXPECT_EQ(adres_zapytania("1234563218", "2026-03-10"),
              "https://wl-api.mf.gov.pl/api/search/nip/1234563218?date=2026-03-10");
    ::setenv("TORVA_REJESTR_NIP", "https://127.0.0.1:4443/nip", 1);
    EXPECT_EQ(adres_zapytania("1234563218", "2026-03-10"), "https://127.0.0.1:4443/nip/1234563218?date=2026-03-10");
    ::unsetenv("TORVA_REJESTR_NIP");
}

}  // namespace
}  // namespace torva::invoicing
