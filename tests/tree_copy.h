// A copy of a test's tree beside it, to put the tree back as it was before
// each case of a table of cases; the copy goes with the object.
#pragma once

#include <filesystem>
#include <system_error>

namespace torva::testing {

class KopiaDrzewa {
public:
    explicit KopiaDrzewa(std::filesystem::path drzewo)
        : drzewo_(std::move(drzewo)), kopia_(drzewo_.string() + "_kopia") {
        std::filesystem::remove_all(kopia_);
        std::filesystem::copy(drzewo_, kopia_, std::filesystem::copy_options::recursive);
    }
    ~KopiaDrzewa() {
        std::error_code ec;
        std::filesystem::remove_all(kopia_, ec);
    }
    KopiaDrzewa(const KopiaDrzewa&) = delete;
    KopiaDrzewa& operator=(const KopiaDrzewa&) = delete;

    // The tree as it was when the copy was made (its tables closed first).
    void przywroc() const {
        for (const auto& e : std::filesystem::directory_iterator(drzewo_)) std::filesystem::remove_all(e.path());
        for (const auto& e : std::filesystem::directory_iterator(kopia_))
            std::filesystem::copy(e.path(), drzewo_ / e.path().filename(), std::filesystem::copy_options::recursive);
    }

private:
    std::filesystem::path drzewo_, kopia_;
};

}  // namespace torva::testing
