// How a failing host call reads as a DOS error code: ENOENT 2; ENOTDIR, ENAMETOOLONG, ELOOP 3;
// EMFILE, ENFILE 4; EACCES, EPERM, EISDIR, ETXTBSY, EEXIST 5; EBADF 6; EROFS 150; ENXIO, ENODEV
// 152; EIO 162; anything else a code of the "DOS error." group (a code from 7 to 17).
#pragma once
#include "platform/error_codes.h"

namespace xel {

DosError dosErrorFromErrno(int errorNumber);

}  // namespace xel
