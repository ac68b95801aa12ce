// Another process that takes something (a table, a marker) and keeps it until
// the test lets it go: a pipe handshake tells when it holds, closing the
// other pipe ends it.
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::core::testing {

class Holder {
public:
    // `take` runs in the child; it returns false when it could not take.
    explicit Holder(const std::function<bool()>& take) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char ok = take() ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 'n';
        if (::read(ready[0], &c, 1) == 1) holds_ = c == 'y';
        ::close(ready[0]);
    }
    ~Holder() { let_go(); }
    bool holds() const { return holds_; }
    // Ends the child and waits until it is gone (its opens are closed).
    void let_go() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holds_ = false;
};

// Runs `work` in a child process; its result (true/false) comes back.
inline bool in_child(const std::function<bool()>& work) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace torva::core::testing
