#include "files/converted_files.h"

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace xel {

namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

std::set<FileKey> convertedFiles;

// A name in a directory: the directory's device and inode, and the name.
using NameKey = std::tuple<std::uint64_t, std::uint64_t, std::string>;
std::set<NameKey> convertedNames;

FileKey keyOf(const FileIdentity& file) { return {file.device, file.inode}; }

bool nameKeyOf(const FileLocation& location, NameKey& key) {
    FileIdentity directory;
    if (identifyHandle(directoryDescriptor(location.directory), directory) != noError) return false;
    key = NameKey{directory.device, directory.inode, location.name};
    return true;
}

}  // namespace

bool isConvertedAlready(const FileIdentity& file) {
    return convertedFiles.count(keyOf(file)) != 0;
}

void recordConverted(Handle handle) {
    FileIdentity file;
    if (identifyHandle(handle, file) == noError) recordConverted(file);
}

void recordConverted(const FileIdentity& file) { convertedFiles.insert(keyOf(file)); }

void recordConvertedName(const FileLocation& location) {
    NameKey key;
    if (nameKeyOf(location, key)) convertedNames.insert(std::move(key));
}

bool isConvertedName(const FileLocation& location) {
    NameKey key;
    return nameKeyOf(location, key) && convertedNames.count(key) != 0;
}

void forgetConvertedFiles() {
    convertedFiles.clear();
    convertedNames.clear();
}

}  // namespace xel
