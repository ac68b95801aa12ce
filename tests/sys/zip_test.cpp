#include "sys/zip.h"

#include "sys/files.h"
#include "sys/process.h"
#include "tests/sys/helpers.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

namespace torva::sys::testing {
namespace {

namespace zp = torva::sys::zip;

std::string bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 97) & 0xFF);
    return s;
}

// A password other than `right` that every member's one-byte check lets
// through (the traditional encryption checks one byte of its header): what
// a wrong password at a station reads as garbage behind the check.
std::string password_through_the_check(const std::filesystem::path& archive, const std::string& right) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za) return {};
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::string found;
    for (int i = 0; i < 1000000 && found.empty(); ++i) {
        const std::string pw = "W" + std::to_string(i);
        if (pw == right) continue;
        bool through = true;
        for (zip_int64_t m = 0; m < n && through; ++m) {
            zip_file_t* f = zip_fopen_index_encrypted(za, static_cast<zip_uint64_t>(m), 0, pw.c_str());
            through = f != nullptr;
            if (f) zip_fclose(f);
        }
        if (through) found = pw;
    }
    zip_close(za);
    return found;
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// An archive written by libzip directly, with any member names (as a foreign
// program could write them).
void raw_archive(const std::filesystem::path& p, const std::vector<std::pair<std::string, std::string>>& members) {
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (auto& [name, content] : members) {
        char* copy = static_cast<char*>(malloc(content.size() + 1));
        memcpy(copy, content.data(), content.size());
        zip_source_t* s = zip_source_buffer(za, copy, content.size(), 1);
        ASSERT_GE(zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_RAW), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);
}

TEST(Zip, PasswordRoundTripIsReadByDebianUnzipWithTheUpperCasePassword) {
    TempDir t;
    std::filesystem::create_directory(t / "src");
    std::map<std::string, std::string> files{{"MA.DBF", bytes(200000, 1)}, {"KODY.DBF", bytes(3000, 2)},
                                             {"PUSTY.DBF", ""}};
    std::vector<zp::PackItem> items;
    for (auto& [n, c] : files) {
        write_file(t / "src" / n, c);
        items.push_back({n, t / "src" / n});
    }
    zp::pack(t / "GLOWNE.QL", items, "tulm58");

    // Our own unpacking, with the password in either case.
    for (const char* pw : {"tulm58", "TULM58"}) {
        std::filesystem::path out = t / (std::string("out_") + pw);
        std::filesystem::create_directory(out);
        auto names = zp::unpack(t / "GLOWNE.QL", out, pw);
        EXPECT_EQ(names.size(), files.size());
        for (auto& [n, c] : files) EXPECT_EQ(read_file(out / n), c) << pw << " " << n;
    }

    // Traditional encryption: flag bit 0 set, and the method is not AES (99).
    std::string raw = read_file(t / "GLOWNE.QL");
    ASSERT_EQ(raw.substr(0, 4), std::string("PK\3\4"));
    EXPECT_TRUE(raw[6] & 1);
    EXPECT_NE(static_cast<unsigned char>(raw[8]), 99);

    // The peer's view: Debian's unzip takes the upper-case password only.
    std::filesystem::create_directory(t / "unzip");
    ProcessOptions quiet;
    quiet.capture_output = true;
    auto ok = run_program({"unzip", "-q", "-P", "TULM58", (t / "GLOWNE.QL").string(), "-d", (t / "unzip").string()}, quiet);
    ASSERT_EQ(ok.exit_code, 0) << ok.output;
    for (auto& [n, c] : files) EXPECT_EQ(read_file(t / "unzip" / n), c) << n;
    std::filesystem::create_directory(t / "unzip_lower");
    auto lower = run_program({"unzip", "-q", "-P", "tulm58", (t / "GLOWNE.QL").string(), "-d", (t / "unzip_lower").string()}, quiet);
    EXPECT_NE(lower.exit_code, 0);

    // A wrong password fails as an unpacking error.
    std::filesystem::create_directory(t / "wrong");
    try {
        zp::unpack(t / "GLOWNE.QL", t / "wrong", "INNE");
        FAIL() << "a wrong password unpacked";
    } catch (const zp::ZipError& e) {
        EXPECT_EQ(e.failure(), zp::Failure::Unpack);
    }
}

TEST(Zip, WithoutPasswordDebianUnzipReadsItAsItIs) {
    TempDir t;
    write_file(t / "A.DBF", bytes(5000, 3));
    zp::pack(t / "A.ZIP", {{"A.DBF", t / "A.DBF"}});
    std::filesystem::create_directory(t / "u");
    ProcessOptions quiet;
    quiet.capture_output = true;
    auto r = run_program({"unzip", "-q", (t / "A.ZIP").string(), "-d", (t / "u").string()}, quiet);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read_file(t / "u" / "A.DBF"), bytes(5000, 3));
}

TEST(Zip, MemberNamesAreFlattenedAndClimbingOnesRefused) {
    struct Case {
        const char* stored;
        std::optional<std::string> flat;
    } cases[] = {
        {"MA.DBF", "MA.DBF"},
        {"S_1/MA.DBF", "MA.DBF"},
        {"TORVA\\S_1\\KODY.DBF", "KODY.DBF"},
        {"/abs/X.DBF", "X.DBF"},
        {"S_1/", ""},  // a folder entry: passed over
        {"../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"a/../x", std::nullopt},
        {"C:x", std::nullopt},
        {"c:\\TORVA\\x", std::nullopt},
        {"x/..", std::nullopt},
        {"x/.", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(zp::flat_name(c.stored), c.flat) << c.stored;
}

TEST(Zip, AnArchiveWithARefusedMemberUnpacksNothing) {
    for (const char* bad : {"../x", "..\\x", "C:x"}) {
        TempDir t;
        std::filesystem::create_directory(t / "scratch");
        raw_archive(t / "P.ZIP", {{"OK.DBF", "ok"}, {bad, "evil"}});
        try {
            zp::unpack(t / "P.ZIP", t / "scratch");
            FAIL() << bad << " was unpacked";
        } catch (const zp::ZipError& e) {
            EXPECT_EQ(e.failure(), zp::Failure::BadMember) << bad;
        }
        EXPECT_TRUE(entries(t / "scratch").empty()) << bad;
        EXPECT_FALSE(std::filesystem::exists(t / "x")) << bad;
    }
}

// The bounds of unpacking, each refusal naming its member with nothing
// written. 4 MB of zeros deflate to about 4 KB (about 1000:1, above the
// 200:1 ratio); 2 MB of mixed bytes barely shrink, so only the member limit
// (set to 1 MB) refuses them, and with the default limit they unpack.
TEST(Zip, UnpackingIsBoundedByTheMemberLimitAndTheRatioNamingTheMember) {
    struct Case {
        const char* name;
        std::string content;
        const char* limit_mb;  // TORVA_ZIP_LIMIT_MB, nullptr: the default
        bool refused;
    };
    const Case cases[] = {
        {"BOMBA.DBF", std::string(4u << 20, '\0'), nullptr, true},
        {"DUZY.DBF", bytes(2u << 20, 5), "1", true},
        {"DUZY.DBF", bytes(2u << 20, 5), nullptr, false},
        {"MALY.DBF", std::string(512u << 10, ' '), nullptr, false},  // below 1 MB: no ratio
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.limit_mb ? " limit " + std::string(c.limit_mb) : ""));
        TempDir t;
        std::filesystem::create_directory(t / "cel");
        raw_archive(t / "P.ZIP", {{"A.DBF", "a"}, {c.name, c.content}});
        if (c.limit_mb) ::setenv("TORVA_ZIP_LIMIT_MB", c.limit_mb, 1);
        try {
            zp::unpack(t / "P.ZIP", t / "cel");
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(entries(t / "cel"), (std::vector<std::string>{"A.DBF", c.name}));
        } catch (const zp::ZipError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.failure(), zp::Failure::TooLarge);
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.name + "\""), std::string::npos) << e.what();
            EXPECT_TRUE(entries(t / "cel").empty());
        }
        ::unsetenv("TORVA_ZIP_LIMIT_MB");
    }
}

// An archive whose members declare far more than the target's free space
// (each 4,000,000,000 bytes from 2 packed, as a damaged or hostile
// directory can say; enough of them to pass the free space by two) is
// refused before a byte is written, even with the member limit and the
// ratio raised out of the way; the message gives the need and the free space.
TEST(Zip, MembersAboveTheFreeSpaceAreRefusedBeforeAnythingIsWritten) {
    TempDir t;
    std::filesystem::create_directory(t / "cel");
    constexpr std::uint64_t kDeklarowany = 4'000'000'000;
    const std::uint64_t wolne = disk_space(t / "cel").free;
    const std::uint64_t ile = wolne / kDeklarowany + 2;
    ASSERT_LT(ile, 65535u);
    // A zip written byte by byte: each member deflated (an empty final
    // block), its central entry the same, the end record.
    std::string zip, katalog;
    auto le = [](std::string& s, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    for (std::uint64_t i = 0; i < ile; ++i) {
        const std::string nazwa = "M" + std::to_string(i) + ".DBF";
        const std::uint64_t offset = zip.size();
        auto wspolne = [&](std::string& s) {
            le(s, 20, 2);            // version needed
            le(s, 0, 2);             // flags
            le(s, 8, 2);             // deflate
            le(s, 0, 2);             // time
            le(s, 0x21, 2);          // date 1980-01-01
            le(s, 0, 4);             // crc
            le(s, 2, 4);             // packed size
            le(s, kDeklarowany, 4);  // size
            le(s, nazwa.size(), 2);
            le(s, 0, 2);             // extra
        };
        le(zip, 0x04034b50, 4);
        wspolne(zip);
        zip += nazwa;
        zip += std::string("\x03\x00", 2);
        le(katalog, 0x02014b50, 4);
        le(katalog, 20, 2);  // made by
        wspolne(katalog);
        le(katalog, 0, 2);   // comment
        le(katalog, 0, 2);   // disk
        le(katalog, 0, 2);   // internal attributes
        le(katalog, 0, 4);   // external attributes
        le(katalog, offset, 4);
        katalog += nazwa;
    }
    const std::uint64_t poczatek = zip.size();
    zip += katalog;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 2);
    le(zip, 0, 2);
    le(zip, ile, 2);
    le(zip, ile, 2);
    le(zip, katalog.size(), 4);
    le(zip, poczatek, 4);
    le(zip, 0, 2);
    write_file(t / "P.ZIP", zip);
    ASSERT_EQ(zp::list(t / "P.ZIP").size(), ile);
    ::setenv("TORVA_ZIP_LIMIT_MB", "4000", 1);
    ::setenv("TORVA_ZIP_PROPORCJA", "4000000000", 1);
    try {
        zp::unpack(t / "P.ZIP", t / "cel");
        ADD_FAILURE() << "unpacked";
    } catch (const zp::ZipError& e) {
        EXPECT_EQ(e.failure(), zp::Failure::TooLarge);
        const std::string w = e.what();
        EXPECT_NE(w.find("the members need " + std::to_string(ile * kDeklarowany) + " bytes"), std::string::npos) << w;
        EXPECT_NE(w.find(" free, in "), std::string::npos) << w;
    }
    ::unsetenv("TORVA_ZIP_LIMIT_MB");
    ::unsetenv("TORVA_ZIP_PROPORCJA");
    EXPECT_TRUE(entries(t / "cel").empty());
}

TEST(Zip, FoldersAreDroppedAndALaterMemberOfTheSameNameWins) {
    TempDir t;
    std::filesystem::create_directory(t / "s");
    raw_archive(t / "P.ZIP", {{"A/", ""}, {"A/X.TXT", "first"}, {"B\\X.TXT", "second"}, {"Y.TXT", "y"}});
    auto names = zp::unpack(t / "P.ZIP", t / "s");
    EXPECT_EQ(names, (std::vector<std::string>{"X.TXT", "X.TXT", "Y.TXT"}));
    EXPECT_EQ(entries(t / "s"), (std::vector<std::string>{"X.TXT", "Y.TXT"}));
    EXPECT_EQ(read_file(t / "s" / "X.TXT"), "second");
}

// With the folders kept, a member goes to its own place below the folder;
// a name that would leave it (a leading separator, a drive, a climbing or
// empty part) refuses the whole archive.
TEST(Zip, KeptFoldersPutEachMemberInItsPlaceAndRefuseNamesThatLeaveTheFolder) {
    struct Case {
        const char* stored;
        std::optional<std::string> kept;
    } cases[] = {
        {"MA.DBF", "MA.DBF"},
        {"REMANENT/20240315.REM", "REMANENT/20240315.REM"},
        {"TOWARY\\MA.DBF", "TOWARY/MA.DBF"},
        {"GRAFIKA/", ""},
        {"/abs/X.DBF", std::nullopt},
        {"\\X.DBF", std::nullopt},
        {"../x", std::nullopt},
        {"a/../x", std::nullopt},
        {"a//x", std::nullopt},
        {"./x", std::nullopt},
        {"C:x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(zp::kept_path(c.stored), c.kept) << c.stored;

    TempDir t;
    std::filesystem::create_directory(t / "s");
    raw_archive(t / "P.ZIP", {{"TOWARY/", ""}, {"TOWARY/MA.DBF", "lista"}, {"MA.DBF", "baza"}, {"REMANENT\\1.REM", "r"}});
    auto names = zp::unpack(t / "P.ZIP", t / "s", {}, {}, true);
    EXPECT_EQ(names, (std::vector<std::string>{"TOWARY/MA.DBF", "MA.DBF", "REMANENT/1.REM"}));
    EXPECT_EQ(read_file(t / "s" / "TOWARY" / "MA.DBF"), "lista");
    EXPECT_EQ(read_file(t / "s" / "MA.DBF"), "baza");
    EXPECT_EQ(read_file(t / "s" / "REMANENT" / "1.REM"), "r");
    raw_archive(t / "Z.ZIP", {{"OK.DBF", "ok"}, {"a/../../x", "evil"}});
    std::filesystem::create_directory(t / "z");
    EXPECT_THROW(zp::unpack(t / "Z.ZIP", t / "z", {}, {}, true), zp::ZipError);
    EXPECT_TRUE(entries(t / "z").empty());
}

// The look that tells a damaged archive from a reader that failed: every
// member read through and checked against its CRC-32, nothing written.
// Damage is only what no reader can get past; a wrong password or a file
// that cannot be read shows nothing of the archive.
TEST(Zip, ACheckTellsADamagedArchiveFromAReaderThatFailed) {
    TempDir t;
    // A first member of bytes that do not pack, so that its data fill the
    // archive's first kilobytes; the second one small.
    std::string losowe(200000, '\0');
    std::uint32_t x = 12345;
    for (char& c : losowe) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    write_file(t / "HISTORIA.DBF", losowe);
    write_file(t / "XX1.DBF", bytes(3000, 2));
    const std::vector<zp::PackItem> czlonkowie{{"HISTORIA.DBF", t / "HISTORIA.DBF"}, {"XX1.DBF", t / "XX1.DBF"}};
    zp::pack(t / "ZIREZU.QL", czlonkowie, "Tulm58");
    zp::pack(t / "JAWNA.QL", czlonkowie);
    const std::string cala = read_file(t / "ZIREZU.QL");
    std::string zmieniona = cala;
    zmieniona[5000] = static_cast<char>(zmieniona[5000] ^ 0x5A);  // inside HISTORIA.DBF's data
    write_file(t / "ZMIENIONA.QL", zmieniona);
    write_file(t / "UCIETA.QL", cala.substr(0, cala.size() / 2));
    write_file(t / "TEKST.QL", "SA DANE, ale nie archiwum");
    raw_archive(t / "WSPINA.QL", {{"../HISTORIA.DBF", "x"}});
    // The small member alone, and damaged in its data: with one encrypted
    // member nothing can show the password right.
    zp::pack(t / "JEDEN.QL", {{"XX1.DBF", t / "XX1.DBF"}}, "Tulm58");
    std::string jeden = read_file(t / "JEDEN.QL");
    jeden[60] = static_cast<char>(jeden[60] ^ 0x5A);
    write_file(t / "JEDEN_ZMIENIONY.QL", jeden);
    const std::string przez_sprawdzenie = password_through_the_check(t / "ZIREZU.QL", "Tulm58");
    ASSERT_FALSE(przez_sprawdzenie.empty());

    struct Przypadek {
        const char* archiwum;
        const char* haslo;
        zp::Soundness stan;
        const char* w_powodzie;  // a part of the reason ("" for a sound one)
    } przypadki[] = {
        {"ZIREZU.QL", "Tulm58", zp::Soundness::Sound, ""},
        {"ZIREZU.QL", "TULM58", zp::Soundness::Sound, ""},
        {"JAWNA.QL", "", zp::Soundness::Sound, ""},
        {"ZMIENIONA.QL", "Tulm58", zp::Soundness::Damaged, "HISTORIA.DBF"},
        {"UCIETA.QL", "Tulm58", zp::Soundness::Damaged, "Not a zip archive"},
        {"TEKST.QL", "Tulm58", zp::Soundness::Damaged, "Not a zip archive"},
        {"WSPINA.QL", "", zp::Soundness::Damaged, "../HISTORIA.DBF"},
        // This station's password is not the shop's: the archive is sound
        // without it and no member decrypts with it, so nothing is shown of
        // the data, whether the one-byte check refuses it or lets it through
        // to garbage (an archive's checks take a wrong password through one
        // time in 256, so the reader's own words may be either).
        {"ZIREZU.QL", "Inne12", zp::Soundness::PasswordInDoubt, "no member decrypts to its CRC-32"},
        {"ZIREZU.QL", przez_sprawdzenie.c_str(), zp::Soundness::PasswordInDoubt, "HISTORIA.DBF"},
        {"JEDEN.QL", "Tulm58", zp::Soundness::Sound, ""},
        {"JEDEN_ZMIENIONY.QL", "Tulm58", zp::Soundness::PasswordInDoubt, "XX1.DBF"},
        {"BRAK.QL", "Tulm58", zp::Soundness::Unknown, "No such file"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.archiwum) + " / " + p.haslo);
        const zp::SoundnessCheck w = zp::check(t / p.archiwum, p.haslo);
        EXPECT_EQ(w.state, p.stan) << w.why;
        EXPECT_NE(w.why.find(p.w_powodzie), std::string::npos) << w.why;
        if (p.stan == zp::Soundness::Sound) {
            EXPECT_EQ(w.why, "");
        }
    }
    // Nothing written beside the archives.
    EXPECT_EQ(entries(t.path()),
              (std::vector<std::string>{"HISTORIA.DBF", "JAWNA.QL", "JEDEN.QL", "JEDEN_ZMIENIONY.QL", "TEKST.QL",
                                        "UCIETA.QL", "WSPINA.QL", "XX1.DBF", "ZIREZU.QL", "ZMIENIONA.QL"}));
}

TEST(Zip, AFailedPackLeavesTheOlderArchiveWholeAndNoScratchBehind) {
    TempDir t;
    write_file(t / "A.DBF", "aaaa");
    zp::pack(t / "K.QL", {{"A.DBF", t / "A.DBF"}});
    std::string before = read_file(t / "K.QL");
    try {
        zp::pack(t / "K.QL", {{"A.DBF", t / "A.DBF"}, {"B.DBF", t / "MISSING.DBF"}});
        FAIL();
    } catch (const zp::ZipError& e) {
        EXPECT_EQ(e.failure(), zp::Failure::Pack);
    }
    EXPECT_EQ(read_file(t / "K.QL"), before);
    EXPECT_EQ(entries(t.path()), (std::vector<std::string>{"A.DBF", "K.QL"}));
}

TEST(Zip, ProgressCountsEachMembersBytesAndAnEmptyListGivesAnEmptyArchive) {
    TempDir t;
    write_file(t / "A", bytes(300000, 4));
    write_file(t / "B", bytes(10, 5));
    std::map<std::size_t, std::pair<std::uint64_t, std::uint64_t>> last;
    std::vector<std::size_t> starts;
    zp::pack(t / "P.ZIP", {{"A", t / "A"}, {"B", t / "B"}}, "", [&](std::size_t i, const std::string&, std::uint64_t done, std::uint64_t total) {
        if (done == 0) starts.push_back(i);
        last[i] = {done, total};
    });
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(last[0], (std::pair<std::uint64_t, std::uint64_t>{300000, 300000}));
    EXPECT_EQ(last[1], (std::pair<std::uint64_t, std::uint64_t>{10, 10}));

    zp::pack(t / "E.ZIP", {});
    EXPECT_TRUE(zp::list(t / "E.ZIP").empty());

    write_file(t / "NOT.ZIP", "this is no archive at all");
    try {
        zp::list(t / "NOT.ZIP");
        FAIL();
    } catch (const zp::ZipError& e) {
        EXPECT_EQ(e.failure(), zp::Failure::Open);
    }
}

}  // namespace
}  // namespace torva::sys::testing
