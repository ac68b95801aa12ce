// A unit's journal written by hand, as anyone who may write the tree could
// leave one: the mark, then records [kind][length, 4][bytes][check, 4] with
// the check every station computes (FNV-1a over the kind, the length and
// the bytes). What the records say is the writer's choice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torva::core::testing {

class ForgedJournal {
public:
    ForgedJournal& record(char kind, std::string_view body) {
        std::string head(1, kind);
        put(head, body.size(), 4);
        std::uint32_t h = 2166136261u;
        for (std::string_view s : {std::string_view(head), body})
            for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        bytes_ += head;
        bytes_ += body;
        put(bytes_, h, 4);
        return *this;
    }
    // 'H': the unit's name, station, process and data.
    ForgedJournal& head(std::string_view name = "ZLY", std::string_view station = "OBCA", std::string_view pid = "1",
                        std::string_view data = {}) {
        std::string b(name);
        ((((b += '\0') += station) += '\0') += pid) += '\0';
        return record('H', b += data);
    }
    // 'F' (no device and inode) or 'G' (with them): a covered file.
    ForgedJournal& file(std::uint32_t number, std::uint64_t size, const std::filesystem::path& path) {
        std::string b;
        put(b, number, 4);
        put(b, size, 8);
        return record('F', b += path.string());
    }
    ForgedJournal& file(std::uint32_t number, std::uint64_t size, std::uint64_t dev, std::uint64_t ino,
                        const std::filesystem::path& path) {
        std::string b;
        put(b, number, 4);
        put(b, size, 8);
        put(b, dev, 8);
        put(b, ino, 8);
        return record('G', b += path.string());
    }
    // 'B': the bytes a covered file held at an offset.
    ForgedJournal& before(std::uint32_t number, std::uint64_t offset, std::string_view held) {
        std::string b;
        put(b, number, 4);
        put(b, offset, 8);
        return record('B', b += held);
    }
    // 'E': the size a covered file may reach.
    ForgedJournal& bound(std::uint32_t number, std::uint64_t size) {
        std::string b;
        put(b, number, 4);
        put(b, size, 8);
        return record('E', b);
    }
    // 'P': a small file's content, or that it was missing.
    ForgedJournal& small(const std::filesystem::path& path, std::optional<std::string_view> content) {
        std::string b = (content ? "1" : "0") + path.string();
        b += '\0';
        if (content) b += *content;
        return record('P', b);
    }
    // 'L': another name of the journal.
    ForgedJournal& name(const std::filesystem::path& path) { return record('L', path.string()); }
    // Raw bytes after the records (a torn tail).
    ForgedJournal& raw(std::string_view b) {
        bytes_ += b;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    static void put(std::string& s, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::string bytes_ = "TORVA JEDNOSTKA 1\r\n";
};

}  // namespace torva::core::testing
