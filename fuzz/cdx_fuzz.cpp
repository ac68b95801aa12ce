// Feeds damaged index files to the CDX reader and writer. Errors must come
// out as CdxError; nothing may crash, hang or overflow.
//
// The first byte picks the mode:
//   0  the rest is one node page, decoded and, when it decodes, encoded and
//      decoded again to the same entries
//   1  the rest is a whole index file
//   2, 3  a healthy file with three tags is patched: each 3 bytes of the rest
//      are an offset (2 bytes) and a byte XORed in there
// Files are then opened (shared or exclusive), listed, walked both ways,
// sought, checked, changed and flushed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/cdx_format.h"
#include "xbase/cdx_page.h"
#include "xbase/index_key.h"

namespace {

using namespace torva::xbase;

std::string file_path() {
    static const std::string p = "/tmp/torva_cdx_fuzz_" + std::to_string(getpid()) + ".cdx";
    return p;
}

KeyType type_of(const CdxTagSpec& s) {
    if (s.key_length == 8 && !s.key_expr.empty() && s.key_expr[0] == 'N') return KeyType::Numeric;
    return KeyType::Character;
}

std::vector<unsigned char> healthy() {
    static std::vector<unsigned char> bytes = [] {
        const std::string path = file_path() + ".base";
        {
            auto f = CdxFile::create(path);
            CdxTag& a = f->add_tag({"NAME", "NAME", "", KeyType::Character, 24, false, false});
            CdxTag& b = f->add_tag({"QTY", "N(QTY)", "QTY > 0", KeyType::Numeric, 8, false, true});
            CdxTag& c = f->add_tag({"U", "U", "", KeyType::Character, 3, true, false});
            std::uint32_t x = 7;
            for (std::uint32_t r = 1; r <= 300; ++r) {
                std::string k;
                for (int i = 0; i < 24; ++i) k += static_cast<char>('A' + (x = x * 1103515245 + 12345) % 26);
                a.insert(k, r);
                b.insert(encode_numeric_key(static_cast<double>(x % 1000) - 500.0), r);
                c.insert(encode_char_key(std::to_string(r % 50), 3), r);
            }
        }
        FILE* in = std::fopen(path.c_str(), "rb");
        std::vector<unsigned char> out;
        int ch;
        while ((ch = std::fgetc(in)) != EOF) out.push_back(static_cast<unsigned char>(ch));
        std::fclose(in);
        unlink(path.c_str());
        return out;
    }();
    return bytes;
}

void exercise_page(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + cdx::kPageSize) return;
    const std::uint16_t kl = static_cast<std::uint16_t>(1 + data[0] % cdx::kMaxKeyLength);
    const char pad = (data[0] & 0x80) ? ' ' : '\0';
    CdxNode n;
    try {
        cdx_decode_node(data + 1, kl, pad, n);
    } catch (const CdxPageError&) {
        return;
    }
    if (!n.fits()) return;  // foreign packing can be tighter than ours
    unsigned char page[cdx::kPageSize];
    cdx_encode_node(n, page);
    CdxNode back;
    cdx_decode_node(page, kl, pad, back);
    if (back.keys != n.keys || back.recnos != n.recnos || back.children != n.children) __builtin_trap();
}

void exercise_file(const std::vector<unsigned char>& bytes, bool exclusive) {
    const std::string path = file_path();
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    try {
        CdxOpenOptions o;
        o.exclusive = exclusive;
        o.key_type_of = type_of;
        auto f = CdxFile::open(path, o);
        const auto specs = f->tags();
        for (const auto& s : specs) {
            CdxTag* t = f->find_tag(s.name);
            if (!t) continue;
            try {
                t->count();
                CdxCursor c(*t);
                int steps = 0;
                for (bool ok = c.first(); ok && steps < 2000; ok = c.next()) ++steps;
                steps = 0;
                for (bool ok = c.last(); ok && steps < 2000; ok = c.prev()) ++steps;
                c.seek("M");
                c.seek(std::string(s.key_length, 'Q'), true);
                t->verify();
            } catch (const CdxError&) {
            }
            try {
                const std::string k(s.key_length, 'K');
                for (std::uint32_t r = 1; r < 40; ++r) t->insert(k, r);
                for (std::uint32_t r = 1; r < 40; r += 2) t->remove(k, r);
                t->replace(k, std::string(s.key_length, 'L'), 2);
            } catch (const CdxError&) {
            }
        }
        try {
            f->add_tag({"EXTRA", "X", "", KeyType::Character, 5, false, false});
            if (!specs.empty()) f->drop_tag(specs.front().name);
        } catch (const CdxError&) {
        }
        f->close();
    } catch (const CdxError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    switch (data[0] & 3) {
        case 0:
            exercise_page(data + 1, size - 1);
            break;
        case 1:
            if (size > 1 + 64 * 1024) return 0;
            exercise_file(std::vector<unsigned char>(data + 1, data + size), (data[0] & 4) != 0);
            break;
        default: {
            std::vector<unsigned char> b = healthy();
            for (std::size_t i = 1; i + 3 <= size; i += 3) {
                const std::size_t at = (data[i] | (data[i + 1] << 8)) % b.size();
                b[at] ^= data[i + 2];
            }
            exercise_file(b, (data[0] & 4) != 0);
        }
    }
    return 0;
}
