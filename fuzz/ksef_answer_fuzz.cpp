// Fuzzes the reading of the e-invoice service's JSON answers: any bytes,
// JSON or not, nested however deep, must give texts and rows whose national
// numbers are of the service's form and an error description of at most 38
// characters; never a crash or an exception. The target works in a scratch
// directory of its own (the readers log what they skip).
#include "fuzz/scratch_dir.h"
#include "invoicing/einvoice_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(fuzz::make_scratch_dir("ksef-answer-fuzz"));
        return true;
    }();
    (void)in_scratch;
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"token", "processingCode", "referenceNumber", "numberOfElements", "exceptionCode"})
        (void)invoicing::ODCZYTAJ_ELEMENT_JSON(json, key, true);
    if (invoicing::EFAKTURY_OPIS_BLEDU(json).size() > 38) std::abort();
    for (const auto& w : invoicing::EFAKTURY_UPO_DO_TABLICY(json)) {
        if (w.kod.empty() || w.element.empty()) std::abort();
        if (!w.nr_ksef.empty() && !invoicing::numer_ksef_poprawny(w.nr_ksef)) std::abort();
    }
    for (const auto& f : invoicing::FAKTURY_DO_TABLICY(json))
        if (!invoicing::numer_ksef_poprawny(f.nr_ksef)) std::abort();
    return 0;
}
