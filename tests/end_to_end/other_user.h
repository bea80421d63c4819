// Acting as another local user from a test that runs as root: a child process takes the user's
// identity, the group of the same number and no supplementary groups.
#pragma once
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xel::e2e {

// In a child process: whether it now is that user.
inline bool becomeUser(uid_t user) {
    setgroups(0, nullptr);
    return setgid(user) == 0 && setuid(user) == 0;
}

// Runs body in a child process of the given user and returns its exit code.
template <typename Body>
int asUser(uid_t user, Body body) {
    const pid_t child = fork();
    if (child == 0) {
        if (!becomeUser(user)) _exit(126);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether a process of that user may run the binary (its directories may be private to root).
inline bool userMayRunXel(uid_t user) {
    return asUser(user, [] { return access(XEL_BINARY, X_OK) == 0 ? 0 : 1; }) == 0;
}

}  // namespace xel::e2e
