#include "library/SharedContainer.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/Log.h"

namespace morv {

namespace fs = std::filesystem;

void createSingleFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directory(folder, ec);  // the parent must exist: never builds a chain of folders
}

void createLibraryFolders(const fs::path& container) {
    for (const char* name : kLibraryFolders) createSingleFolder(container / name);
}

bool addSkipBackupAttributeToItemAtURL(const fs::path& item) {
    static const char kValue[] = "false";
    if (::setxattr(item.c_str(), "user.xdg.robots.backup", kValue, sizeof kValue - 1, 0) == 0) return true;
    logLine("Error excluding %s from backup %s\n", item.filename().c_str(), std::strerror(errno));
    return false;
}

int copyDirectoryRecursive(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return 0;
    int copied = 0;
    for (const fs::directory_entry& entry : it) {
        const fs::path target = destination / entry.path().filename();
        std::error_code typeError;
        // Links are copied as what they point to only when that is a regular file; a linked
        // folder could lead the walk out of the content folder or round in circles.
        if (entry.is_symlink(typeError)) {
            if (!entry.is_regular_file(typeError)) continue;
        } else if (entry.is_directory(typeError)) {
            createSingleFolder(target);
            copied += copyDirectoryRecursive(entry.path(), target);
            continue;
        }
        if (!entry.is_regular_file(typeError) || fs::exists(fs::symlink_status(target, typeError))) continue;
        std::error_code copyError;
        if (fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, copyError) && !copyError) {
            addSkipBackupAttributeToItemAtURL(target);
            ++copied;
        } else if (copyError) {
            logLine("%s\n", copyError.message().c_str());
        }
    }
    return copied;
}

int copyFactoryFolder(const fs::path& content, const fs::path& container, const std::string& name) {
    createSingleFolder(container / name);
    return copyDirectoryRecursive(content / name, container / name);
}

}  // namespace morv
