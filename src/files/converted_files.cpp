#include "files/converted_files.h"

#include <cstdint>
#include <set>
#include <utility>

namespace xel {

namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

std::set<FileKey> convertedFiles;

FileKey keyOf(const FileIdentity& file) { return {file.device, file.inode}; }

}  // namespace

bool isConvertedAlready(const FileIdentity& file) {
    return convertedFiles.count(keyOf(file)) != 0;
}

void recordConverted(Handle handle) {
    FileIdentity file;
    if (identifyHandle(handle, file) == noError) recordConverted(file);
}

void recordConverted(const FileIdentity& file) { convertedFiles.insert(keyOf(file)); }

void forgetConvertedFiles() { convertedFiles.clear(); }

}  // namespace xel
