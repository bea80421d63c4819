// Every code a run can fail with, each under one name. Below 100 the DOS error codes that the
// platform's services return (dosErrorFromErrno maps errno onto them); from 100 up the codes of
// the run's own failures. The code is the exit status of the run; the error table
// (report/error_report.cpp) gives each its message.
#pragma once
#include <cstdint>

namespace xel {

using DosError = std::uint8_t;
inline constexpr DosError noError = 0;

inline constexpr DosError errorFileNotFound = 2;
inline constexpr DosError errorPathNotFound = 3;
inline constexpr DosError errorTooManyOpenFiles = 4;
inline constexpr DosError errorAccessDenied = 5;
inline constexpr DosError errorInvalidHandle = 6;
inline constexpr DosError errorInsufficientMemory = 8;
inline constexpr DosError errorInvalidData = 13;  // every errno without a better DOS counterpart
inline constexpr DosError errorNotSameDevice = 17;
inline constexpr DosError errorShortRead = 100;  // a block read delivered fewer bytes than asked
inline constexpr DosError errorDiskFull = 101;
inline constexpr DosError errorCtrlZTrim = 103;      // a trailing ^Z could not be cut from the output
inline constexpr DosError errorUnconvertible = 107;  // a character the target code has no form for
inline constexpr DosError errorWriteProtected = 150;
inline constexpr DosError errorDriveNotReady = 152;
inline constexpr DosError errorDeviceFault = 162;  // EIO
inline constexpr DosError errorOutOfMemory = 203;
inline constexpr DosError errorInternal = 215;
inline constexpr DosError errorInvalidOption = 255;

// A wait of the platform (for another process's lock, for standard input) given up because an
// interrupt is pending. Never an exit status: the caller acts on the interrupt (checkInterrupt).
inline constexpr DosError errorInterrupted = 254;

// A rename refused because a mount stands at the name or between the names (EBUSY, EXDEV): the
// file cannot be replaced, only rewritten in place. Never an exit status: the file is left.
inline constexpr DosError errorNotReplaceable = 253;

// The exit status of a run ended by an interrupt, which reports no error.
inline constexpr std::uint8_t exitInterrupted = 255;

}  // namespace xel
