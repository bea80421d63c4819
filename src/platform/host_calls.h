// Small helpers that the file services share: how an errno is read, whether two stat records
// are one file, and whether a file is still as it was read.
#pragma once
#include <ctime>
#include <sys/stat.h>

#include "platform/error_codes.h"
#include "platform/file_identity.h"
#include "platform/file_location.h"

namespace xel {

bool isDiskFullErrno(int errorNumber);
bool isWouldBlock(int errorNumber);
// A descriptor inherited in non-blocking mode (a terminal shared with another program) answers
// EAGAIN; waiting for it is what a blocking DOS handle would have done.
void waitUntilReady(int fd, short events);
bool sameFile(const struct stat& a, const struct stat& b);
bool isFile(const struct stat& status, const FileIdentity& identity);
// An open with O_NOFOLLOW that failed: a symbolic link in the place of the file is refused with
// 5, whatever errno the refusal gives (ELOOP on Linux and macOS, EMLINK on FreeBSD).
DosError refusedOpen(int failure, const FileLocation& location);
std::timespec modifiedTime(const struct stat& status);
std::timespec changeTime(const struct stat& status);
// Whether the file still has the size, last-written time and change time it had when it was read,
// each time to the nanosecond.
bool isUnchanged(const struct stat& status, const FileIdentity& read);

}  // namespace xel
