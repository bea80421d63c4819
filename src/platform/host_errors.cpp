/*
 * Maps an errno to a DOS error code through one switch, with no state; several host errors share a
 * code, so the errno cannot be recovered from the result.
 */
#include "platform/host_errors.h"

#include <cerrno>

namespace xel {

DosError dosErrorFromErrno(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return errorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return errorPathNotFound;
        case EMFILE:
        case ENFILE:
            return errorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return errorAccessDenied;
        case EBADF:
            return errorInvalidHandle;
        case EROFS:
            return errorWriteProtected;
        case ENXIO:
        case ENODEV:
            return errorDriveNotReady;
        case EIO:
            return errorDeviceFault;
        case ENOMEM:
            return errorInsufficientMemory;
        case EXDEV:
            return errorNotSameDevice;
        // ENOSPC, EDQUOT and EFBIG land here too, so a caller that wants errorDiskFull has to test
        // for them first.
        default:
            return errorInvalidData;
    }
}

}  // namespace xel
