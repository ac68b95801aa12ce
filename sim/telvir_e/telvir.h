// The outside modem transfer programs TELVIR_E and TELVIR_S, stood in for:
// each records its arguments (one a line) in <shop dir>/<NAME>.ARG and then
// plays the scenario file <shop dir>/<NAME>.SCN line by line:
//     SPIJ <ms>          wait
//     PISZ <text>        TORVA/POSTEP.QL := text (a percentage "P12.5", a step
//                        number, "KONIEC", "BLAD")
//     BL <text>          TORVA/POSTEP.BL := text
//     PACZKA <file>      the file received: copied to TORVA/ZIREZU.QL
//                        (TELVIR_E) or to _333.LOG (TELVIR_S)
//     OK                 MODEM.OK written
//     PADNIJ             the program dies at once (abort), writing nothing more
//     KOD <n>            the exit status
// Without a scenario file it ends at once with status 0.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace torva::sim::telvir {

inline std::filesystem::path katalog(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

inline int uruchom(const char* nazwa, int argc, char** argv, int arg_katalogu, const char* cel_paczki) {
    if (argc <= arg_katalogu) {
        std::fprintf(stderr, "%s: brak katalogu sklepu\n", nazwa);
        return 1;
    }
    namespace fs = std::filesystem;
    const fs::path sklep = katalog(argv[arg_katalogu]);
    {
        std::ofstream a(sklep / (std::string(nazwa) + ".ARG"), std::ios::binary | std::ios::trunc);
        for (int i = 1; i < argc; ++i) a << argv[i] << "\n";
    }
    std::ifstream s(sklep / (std::string(nazwa) + ".SCN"));
    int kod = 0;
    std::string linia;
    auto pisz = [](const fs::path& p, const std::string& t) {
        fs::create_directories(p.parent_path());
        const fs::path tmp = p.string() + ".tmp";
        std::ofstream(tmp, std::ios::binary | std::ios::trunc) << t;
        fs::rename(tmp, p);
    };
    while (std::getline(s, linia)) {
        if (!linia.empty() && linia.back() == '\r') linia.pop_back();
        const auto sp = linia.find(' ');
        const std::string slowo = linia.substr(0, sp);
        const std::string reszta = sp == std::string::npos ? std::string() : linia.substr(sp + 1);
        if (slowo == "SPIJ") std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(reszta.c_str())));
        else if (slowo == "PISZ") pisz(sklep / "TORVA" / "POSTEP.QL", reszta);
        else if (slowo == "BL") pisz(sklep / "TORVA" / "POSTEP.BL", reszta);
        else if (slowo == "PACZKA") {
            fs::create_directories((sklep / cel_paczki).parent_path());
            fs::copy_file(reszta, sklep / cel_paczki, fs::copy_options::overwrite_existing);
        } else if (slowo == "OK") pisz(sklep / "MODEM.OK", "");
        else if (slowo == "PADNIJ") std::abort();
        else if (slowo == "KOD") kod = std::atoi(reszta.c_str());
    }
    return kod;
}

}  // namespace torva::sim::telvir
