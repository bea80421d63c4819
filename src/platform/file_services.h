// The DOS file services on POSIX, one header per concern: how host errors read as DOS codes,
// which file a handle holds, the input and its lock, the temporary file, the rewrite in place,
// and the reads and writes on a handle. Every call returns 0 on success or a DOS error code.
// Paths are never shortened; each file is reached through its directory, opened once
// (file_location.h).
#pragma once
#include "platform/file_identity.h"
#include "platform/file_location.h"
#include "platform/handle_io.h"
#include "platform/host_errors.h"
#include "platform/input_files.h"
#include "platform/input_locks.h"
#include "platform/rewrite_in_place.h"
#include "platform/temporary_files.h"
#include "platform/unwritable_files.h"
