/*
 * Opens directories as shared descriptors and splits a path into an open directory and a name
 * within it. locatePath goes through openDirectory, which resolves its path against a base
 * directory or, without one, the working directory.
 */
#include "platform/file_location.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_services.h"

namespace xel {

OpenDirectory::~OpenDirectory() { close(descriptor_); }

int directoryDescriptor(const DirectoryRef& directory) { return directory ? directory->descriptor() : AT_FDCWD; }

DosError openDirectory(const DirectoryRef& base, const std::string& path, DirectoryRef& directory) {
    // openat refuses an empty path with ENOENT, so an empty one becomes the base directory itself.
    const char* name = path.empty() ? "." : path.c_str();
    int fd = openat(directoryDescriptor(base), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
#ifdef O_PATH
    // Search permission alone is enough to open, create and rename the files in it.
    if (fd < 0 && errno == EACCES) fd = openat(directoryDescriptor(base), name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd < 0) return dosErrorFromErrno(errno);
    directory = std::make_shared<const OpenDirectory>(fd);
    return noError;
}

DosError locatePath(const std::string& path, FileLocation& location) {
    const std::size_t slash = path.rfind('/');
    std::string directoryPart;
    // The path /a gives / and a, and x/y gives x and y; a bare a leaves this part empty, which
    // opens the working directory.
    if (slash != std::string::npos) directoryPart = slash == 0 ? std::string("/") : path.substr(0, slash);
    DirectoryRef directory;
    // Opened into a local first, so a failure leaves location unchanged.
    if (const DosError opened = openDirectory(nullptr, directoryPart, directory); opened != noError) return opened;
    location.directory = std::move(directory);
    location.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return noError;
}

}  // namespace xel
