// Acting as another local user from a test that runs as root: a child process takes the user's
// identity, the group of the same number and no supplementary groups. Such a process runs a
// copy of the built xel, since the build may lie in a directory private to root (a checkout in
// root's home, a clone under `mktemp -d`).
#pragma once
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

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

namespace detail {

// Whether every directory from the root down to path lets anyone pass.
inline bool openToEveryone(const std::filesystem::path& path) {
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        struct stat status {};
        if (stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
        if (at == at.parent_path()) return true;
    }
}

// The built xel copied into a fresh directory that every user may enter, under the first
// temporary directory that everyone may pass; removed when the test process ends (not when a
// child forked from it does).
class CopiedXel {
public:
    CopiedXel() {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path bases[] = {fs::temp_directory_path(error), "/tmp", "/var/tmp"};
        for (const fs::path& base : bases) {
            if (base.empty() || !openToEveryone(base)) continue;
            std::string pattern = (base / "xel-program-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) continue;
            directory_ = pattern;
            const fs::path copy = directory_ / "xel";
            if (chmod(directory_.c_str(), 0755) == 0 && fs::copy_file(XEL_BINARY, copy, error) &&
                chmod(copy.c_str(), 0755) == 0) {
                path_ = copy.string();
                return;
            }
            fs::remove_all(directory_, error);
            directory_.clear();
        }
    }
    ~CopiedXel() {
        std::error_code ignored;
        if (!directory_.empty() && getpid() == creator_) std::filesystem::remove_all(directory_, ignored);
    }
    CopiedXel(const CopiedXel&) = delete;
    CopiedXel& operator=(const CopiedXel&) = delete;

    // Empty when no copy could be made.
    const std::string& path() const { return path_; }

private:
    pid_t creator_ = getpid();
    std::filesystem::path directory_;
    std::string path_;
};

}  // namespace detail

// The xel that runs as another user: a copy of the built one, the same for the whole test
// process; empty when none could be made.
inline const std::string& xelForOtherUsers() {
    static const detail::CopiedXel copy;
    return copy.path();
}

// Whether a process of that user may run xelForOtherUsers().
inline bool userMayRunXel(uid_t user) {
    const std::string& program = xelForOtherUsers();
    if (program.empty()) return false;
    return asUser(user, [&program] { return access(program.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

// Why a test that runs xel as that user skips.
inline std::string whyUserMayNotRunXel(uid_t user) {
    if (xelForOtherUsers().empty()) {
        return "no temporary directory open to every user, for a copy of xel that user " + std::to_string(user) +
               " may run";
    }
    return "user " + std::to_string(user) + " may not run the copy of xel at " + xelForOtherUsers();
}

}  // namespace xel::e2e

// Skips a test that runs xel as that user when no copy of xel is within the user's reach.
#define SKIP_UNLESS_USER_MAY_RUN_XEL(user) \
    if (!::xel::e2e::userMayRunXel(user)) GTEST_SKIP() << ::xel::e2e::whyUserMayNotRunXel(user)
