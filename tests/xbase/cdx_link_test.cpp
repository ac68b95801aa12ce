// An index file of the shared tree is written only as itself: a symbolic
// link planted under its name (pointing at another account's file, or at a
// name not there yet) makes the open fail with the file named, and its
// target stays as it was. Reading through a link still works.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/xbase/temp_dir.h"
#include "xbase/cdx_file.h"

namespace torva::xbase {
namespace {

std::string czytaj(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(CdxLink, AnIndexIsNeitherCreatedNorOpenedForWritingThroughALink) {
    testing::TempDir dir;
    CdxFile::create((dir / "PRAWDZIWY.CDX").string())->close();
    const std::string indeks = czytaj(dir / "PRAWDZIWY.CDX");
    std::filesystem::copy_file(dir / "PRAWDZIWY.CDX", dir / "CUDZY");
    std::filesystem::create_symlink(dir / "CUDZY", dir / "MA.CDX");
    std::filesystem::create_symlink(dir / "NIGDZIE", dir / "OB1.CDX");

    for (const char* nazwa : {"MA.CDX", "OB1.CDX"}) {
        SCOPED_TRACE(nazwa);
        const std::string sciezka = (dir / nazwa).string();
        try {
            CdxFile::create(sciezka);
            ADD_FAILURE() << "created through the link";
        } catch (const CdxError& e) {
            EXPECT_EQ(e.file(), sciezka);
            EXPECT_NE(std::string(e.what()).find(std::strerror(ELOOP)), std::string::npos) << e.what();
        }
        EXPECT_THROW(CdxFile::open(sciezka), CdxError);
    }
    EXPECT_EQ(czytaj(dir / "CUDZY"), indeks);
    EXPECT_FALSE(std::filesystem::exists(dir / "NIGDZIE"));
    CdxOpenOptions tylko_odczyt;
    tylko_odczyt.read_only = true;
    EXPECT_NO_THROW(CdxFile::open((dir / "MA.CDX").string(), tylko_odczyt)->close());
}

}  // namespace
}  // namespace torva::xbase
