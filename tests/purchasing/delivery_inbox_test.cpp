// The listing of the delivery inbox: what each file's first line (or an
// e-invoice's header) shows, and what cannot be read, whatever was left there.
#include "purchasing/delivery_inbox.h"

#include "tests/purchasing/delivery_fixture.h"
#include "tests/purchasing/fa2_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace torva::purchasing::testing {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;

class SkrzynkaDowodow : public DeliveryTest {};

TEST_F(SkrzynkaDowodow, EachFileShowsItsHeaderOrWhyItCannotBeRead) {
    const fs::path k = dir_ / "DOWODY";
    fs::create_directories(k);
    plik(k / "DOST1.TXT",
         "ABCDE:20241231:5901234123457:10.51.11.0:MLEKO:T:3.50:4.99:szt:2:23:FV/1/:+:V:SKL01:2:\r\n"
         "ABCDE:20241231:5901234123458:10.51.11.0:SER:T:3.50:4.99:szt:2:23:FV/1/:+:V:SKL01:2:\r\n");
    plik(k / "KROTKI.TXT", "AB:1\r\n");
    Fa2 f;
    f.wiersze = {{"Mleko", "5901234123457"}};
    plik(k / "FAKTURA.XML", fa2_xml(f));
    // Left by someone else: FIFOs (an open of one waits for a writer) and a
    // link to a device.
    ASSERT_EQ(::mkfifo((k / "RURA.TXT").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((k / "RURA.XML").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", k / "ZERO.XML");

    auto lista = std::async(std::launch::async, [&] { return pliki_dowodow(k); });
    if (lista.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the listing go, so that the test ends and says why.
        do
            for (const char* r : {"RURA.TXT", "RURA.XML"}) {
                const int fd = ::open((k / r).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        while (lista.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
        FAIL() << "the listing waits on a FIFO";
    }
    const std::vector<PlikDowodow> w = lista.get();

    struct Wiersz {
        const char* nazwa;
        const char* data;
        const char* numer;
        const char* nadawca;
        std::string blad;
    };
    const Wiersz oczekiwane[] = {
        {"DOST1.TXT", "20241231", "FV/1/", "ABCDE", ""},
        {"FAKTURA.XML", nullptr, "FV/1/2024", "5260250274", ""},
        {"KROTKI.TXT", "", "", "", std::string("ZŁY FORMAT (2)"_mz)},
        {"RURA.TXT", "", "", "", "PLIK BLOKOWANY"},
        {"RURA.XML", "", "", "", "PLIK BLOKOWANY"},
        {"ZERO.XML", "", "", "", "PLIK BLOKOWANY"},
    };
    std::string nazwy;
    for (const auto& p : w) nazwy += p.nazwa + " ";
    ASSERT_EQ(w.size(), std::size(oczekiwane)) << nazwy;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const Wiersz& o = oczekiwane[i];
        SCOPED_TRACE(o.nazwa);
        EXPECT_EQ(w[i].nazwa, o.nazwa);
        EXPECT_EQ(w[i].blad, o.blad);
        if (o.data) EXPECT_EQ(w[i].data, o.data);
        else EXPECT_FALSE(w[i].data.empty());
        EXPECT_EQ(w[i].numer, o.numer);
        EXPECT_EQ(w[i].nadawca, o.nadawca);
    }
}

}  // namespace
}  // namespace torva::purchasing::testing
