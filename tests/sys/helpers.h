// Small helpers for the tests of sys/: a private temporary directory and a
// child process that obeys one-byte commands over a pipe.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace torva::sys::testing {

// A fresh directory removed with everything in it at the end of the test.
class TempDir {
 public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "torva-sys-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A forked child that runs `handler` for each command byte the test sends and
// answers with the byte it returns. It ends (by _exit, without closing
// anything itself) when the test calls finish() or the object goes away.
class Child {
 public:
    explicit Child(std::function<char(char)> handler) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            char command;
            while (::read(down[0], &command, 1) == 1) {
                char reply = '!';
                try {
                    reply = handler(command);
                } catch (...) {
                }
                if (::write(up[1], &reply, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        to_child_ = down[1];
        from_child_ = up[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { finish(); }

    // Sends a command and returns the child's answer ('!' when it threw, '\0' when it is gone).
    char ask(char command) {
        if (::write(to_child_, &command, 1) != 1) return '\0';
        char reply = '\0';
        if (::read(from_child_, &reply, 1) != 1) return '\0';
        return reply;
    }
    // Ends the child and waits for it.
    void finish() {
        if (pid_ <= 0) return;
        ::close(to_child_);
        ::close(from_child_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

 private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

}  // namespace torva::sys::testing
