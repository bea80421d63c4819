// The files this run has converted, by device and inode. A file that several names reach (a
// symbolic or hard link, a name given twice) is converted once: converting it again, with a
// forced input code, would garble the text it already holds.
#pragma once
#include "platform/file_services.h"

namespace xel {

bool isConvertedAlready(const FileIdentity& file);
// Notes the file open on handle as converted: the file that the converted text is written to,
// which holds it under the input's name once the file is done (the input itself, or the
// temporary file that replaces it).
void recordConverted(Handle handle);
// Notes the file itself as converted (a dry run, which writes nothing, notes the file it read).
void recordConverted(const FileIdentity& file);
// A dry run writes no temporary file, so it notes the name that one would have replaced: a name
// reaching it later (through a symbolic link) finds it converted, another hard link does not.
void recordConvertedName(const FileLocation& location);
bool isConvertedName(const FileLocation& location);
// Starts afresh, for a process that plays several runs in turn (the unit tests).
void forgetConvertedFiles();

}  // namespace xel
