/*
 * Remembers in runState what has been converted: files by device and inode, so a hard link matches
 * too, and names by their directory's device and inode plus the name.
 */
#include "files/converted_files.h"

#include <utility>

#include "files/run_state.h"

namespace xel {

namespace {

FileKey keyOf(const FileIdentity& file) { return {file.device, file.inode}; }

// On false the key is left unset, so recordConvertedName stores nothing and isConvertedName
// answers false.
bool nameKeyOf(const FileLocation& location, NameKey& key) {
    FileIdentity directory;
    if (identifyHandle(directoryDescriptor(location.directory), directory) != noError) return false;
    key = NameKey{directory.device, directory.inode, location.name};
    return true;
}

}  // namespace

bool isConvertedAlready(const FileIdentity& file) { return runState.convertedFiles.count(keyOf(file)) != 0; }

// A handle that cannot be identified is skipped without an error, and later lookups will not find
// its file.
void recordConverted(Handle handle) {
    FileIdentity file;
    if (identifyHandle(handle, file) == noError) recordConverted(file);
}

void recordConverted(const FileIdentity& file) { runState.convertedFiles.insert(keyOf(file)); }

void recordConvertedName(const FileLocation& location) {
    NameKey key;
    if (nameKeyOf(location, key)) runState.convertedNames.insert(std::move(key));
}

bool isConvertedName(const FileLocation& location) {
    NameKey key;
    return nameKeyOf(location, key) && runState.convertedNames.count(key) != 0;
}

void forgetConvertedFiles() {
    runState.convertedFiles.clear();
    runState.convertedNames.clear();
}

}  // namespace xel
