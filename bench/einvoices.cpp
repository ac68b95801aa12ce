// The e-invoices: the FA (2) document of an invoice of 1,000 lines written to
// its file (goal: under 50 ms), and F8's merge of a session's confirmations:
// a status list of 10,000 elements, in the form the service's stand-in
// answers, read and merged into a shop's 50,000 invoice headers (goal: under
// 1 s), without the network.
#include "bench/scratch.h"
#include "invoicing/einvoice_client.h"
#include "invoicing/einvoice_writer.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace torva;

namespace {

// Builds an invoice of linii lines, each with quantity 2.000, net 6.15, gross 12.30 and rate "23".
invoicing::WejscieEfaktury faktura(int linii) {
    invoicing::WejscieEfaktury w;
    w.firma = {"Sklep", "ul. Polna 1, 90-001 Lodz", "5260250274", "biuro@example.pl", "42 123 45 67",
               "PL61109010140000071219812874", "Bank", "0000012345", "123456785", ""};
    w.odbiorca.nazwa = "Hurtownia";
    w.odbiorca.numer = "7740001454";
    w.naglowek.numer = "AB/1";
    w.naglowek.data = {2024, 5, 6};
    w.miasto = "Lodz";
    std::int64_t brutto = 0;
    for (int i = 0; i < linii; ++i) {
        w.dane.pozycje.push_back({"Towar " + std::to_string(i), "10.61.21.0", "szt", core::Decimal(2000, 3), 'D',
                                  core::Decimal(615, 2), core::Decimal(1230, 2), "23"});
        // Gross is summed in hundredths: 1,000 lines give 1,230,000.
        brutto += 1230;
    }
    // Net is gross * 100 / 123 with integer division: 1,230,000 gives 1,000,000, that is 10000.00.
    // VAT takes the remainder, 230,000, so net plus VAT always equals the total.
    w.naglowek.netto[0] = core::Decimal(brutto * 100 / 123, 2);
    w.naglowek.vat[0] = core::Decimal(brutto - brutto * 100 / 123, 2);
    w.naglowek.razem = core::Decimal(brutto, 2);
    w.dane.platnosc.sposob = "PRZELEW";
    w.dane.platnosc.data = {2024, 5, 20};
    return w;
}

void BM_DokumentFa2(benchmark::State& state) {
    bench::Scratch s("einvoices_xml", true);
    const auto w = faktura(static_cast<int>(state.range(0)));
    // The path is relative, so the file lands under the scratch directory made current for the
    // run.
    const auto plik = std::filesystem::path("eFAKTURY/2024/V_AB_1.XML");
    // The directory is made once, outside the timed loop.
    sys::make_directories(plik.parent_path());
    for (auto _ : state) {
        // A fixed timestamp gives the same document in every iteration; building the document and
        // writing the file are both timed.
        const auto d = invoicing::dokument_efaktury(w, {{2024, 5, 6}, 12, 0, 0, 0});
        sys::write_whole(plik, d.tekst);
        benchmark::DoNotOptimize(d.tekst.size());
    }
}
// The argument 1000 reaches faktura through state.range(0).
BENCHMARK(BM_DokumentFa2)->Arg(1000)->Unit(benchmark::kMillisecond);

char const* kSesja = "20240506-SE-00000000AA-00000000AA-AA";

std::string element(int i) {
    char b[64];
    // Date, then i twice in 10 digits, then i % 100 in two: i = 7 gives
    // "20240506-EE-0000000007-0000000007-07".
    std::snprintf(b, sizeof b, "20240506-EE-%010d-%010d-%02d", i, i, i % 100);
    return b;
}

// The status list as the stand-in gives it.
std::string lista(int ile, int kod) {
    // numberOfElements and pageSize both equal ile, so the whole list comes as one page starting
    // at offset 0.
    std::string s = std::string("{\"timestamp\":\"2024-05-06T12:00:00.000Z\",\"referenceNumber\":\"") + kSesja +
                    "\",\"processingCode\":200,\"processingDescription\":\"Sesja przetworzona\",\"numberOfElements\":" +
                    std::to_string(ile) + ",\"pageSize\":" + std::to_string(ile) +
                    ",\"pageOffset\":0,\"invoiceStatusList\":[";
    for (int i = 0; i < ile; ++i) {
        char nr[64];
        // Numbers are written in hex, the last part as i % 256.
        std::snprintf(nr, sizeof nr, "5260250274-20240506-%06X-%06X-%02X", i, i, i % 256);
        // Every element after the first is preceded by a comma; each element gets the same
        // processing code kod.
        s += std::string(i ? "," : "") + "{\"invoiceNumber\":\"FV/" + std::to_string(i) + "\",\"ksefReferenceNumber\":\"" +
             nr + "\",\"elementReferenceNumber\":\"" + element(i) + "\",\"processingCode\":" + std::to_string(kod) +
             ",\"processingDescription\":\"Faktura przyj\xc4\x99ta\",\"acquisitionTimestamp\":\"2024-05-06T12:00:00.000Z\"}";
    }
    return s + "]}";
}

void BM_ScalenieUpo(benchmark::State& state) {
    bench::Scratch s("einvoices_upo", true);
    // 50,000 headers; the element count comes from the benchmark argument.
    const int naglowkow = 50000, elementow = static_cast<int>(state.range(0));
    auto t = xbase::Table::create("FAKTURY.DBF", {{"CZY_V", 'C', 1, 0}, {"NUMER", 'C', 10, 0}, {"N_SESJI", 'C', 40, 0},
                                                 {"N_ELEMENT", 'C', 40, 0}, {"NR_KSEF", 'C', 40, 0},
                                                 {"ESTATUS", 'C', 3, 0}, {"SERW_KSEF", 'C', 1, 0}})
                 .table;
    for (int i = 0; i < naglowkow; ++i) {
        t->append_blank();
        t->set_text(0, "V");
        t->set_text(1, "FV/" + std::to_string(i));
        // Every fifth header belongs to the session, up to the list's size.
        if (i % 5 == 0 && i / 5 < elementow) {
            t->set_text(2, kSesja);
            t->set_text(3, element(i / 5));
            t->set_text(5, "100");
        }
    }
    // The headers are committed and unlocked before any merge reads them.
    t->commit();
    t->unlock_all();
    // Both lists are built once, outside the timed loop. Alternating them gives consecutive
    // iterations different codes for the same elements.
    const std::string odpowiedzi[2] = {lista(elementow, 200), lista(elementow, 210)};
    int n = 0;
    for (auto _ : state) {
        // Parsing the list and merging it into the table are timed together.
        const auto wiersze = invoicing::EFAKTURY_UPO_DO_TABLICY(odpowiedzi[n++ % 2]);
        benchmark::DoNotOptimize(invoicing::EFAKTURY_SCAL_UPO(*t, kSesja, wiersze));
    }
}
BENCHMARK(BM_ScalenieUpo)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
