// Points a standard handle somewhere else for the length of a scope, and reads back what was
// written to it.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace xel::testing {

class Redirect {
public:
    // Sends handle to the file at path (opened with flags), or to a fresh temporary file.
    explicit Redirect(int handle, const char* path = nullptr, int flags = O_RDWR)
        : handle_(handle), saved_(dup(handle)) {
        if (path != nullptr) {
            target_ = open(path, flags);
        } else {
            char name[] = "/tmp/xel-capture-XXXXXX";
            target_ = mkstemp(name);
            unlink(name);
        }
        dup2(target_, handle_);
    }
    ~Redirect() {
        dup2(saved_, handle_);
        close(saved_);
        close(target_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    std::string text() const {
        std::string result;
        char buffer[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t got = pread(target_, buffer, sizeof buffer, offset);
            if (got <= 0) break;
            result.append(buffer, static_cast<std::size_t>(got));
            offset += got;
        }
        return result;
    }

private:
    int handle_;
    int saved_;
    int target_ = -1;
};

}  // namespace xel::testing
