/*
 * Finds the FA (2) schema and runs xmllint over a file, turning its exit status into a result. The
 * schema is looked for only when TORVA_KSEF_FA2 was defined at build time; otherwise every check
 * reports the schema as missing.
 */
#include "sim/fa2_schema.h"

#include "sys/process.h"

namespace torva::sim {

std::string schemat_fa2() {
#ifdef TORVA_KSEF_FA2
    std::filesystem::path s = std::filesystem::path(TORVA_KSEF_FA2) / "schemat_FA(2)_v1-0E.xsd";
    if (std::filesystem::exists(s)) return s.string();
#endif
    return {};
}

WynikFa2 sprawdz_fa2(const std::filesystem::path& plik, std::string* opis) {
    const std::string schemat = schemat_fa2();
    if (schemat.empty()) return WynikFa2::BrakSchematu;
    if (!sys::program_exists("xmllint")) return WynikFa2::BrakXmllint;
    sys::ProcessOptions o;
    o.capture_output = true;
    o.timeout = std::chrono::milliseconds(60000);
    // xmllint tells its verdict on stderr; keep it with the result.
    auto r = sys::run_program({"/bin/sh", "-c", "exec xmllint --noout --nonet --schema \"$1\" \"$2\" 2>&1", "xmllint",
                               schemat, plik.string()},
                              o);
    if (opis) *opis = r.output;
    if (r.exit_code == 127) return WynikFa2::BrakXmllint;
    return r.exit_code == 0 ? WynikFa2::Wazny : WynikFa2::Niewazny;
}

}  // namespace torva::sim
