#include "library/SharedContainer.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"

namespace morv {

namespace fs = std::filesystem;

namespace {

// What one factory folder's copy went through: a machine where copying fails tends to fail
// for every file, so the reason is told once per folder, with the first path it hit.
struct CopyReport {
    int copied = 0;
    int failed = 0;
    int unmarked = 0;
    int unmarkedErrno = 0;
    fs::path firstFailure;
    std::string reason;

    void fail(const fs::path& path, const std::error_code& ec) {
        if (failed++ == 0) {
            firstFailure = path;
            reason = ec.message();
        }
    }
};

bool createSingleFolder(const fs::path& folder, std::error_code& ec) {
    fs::create_directory(folder, ec);  // the parent must exist: never builds a chain of folders
    std::error_code statError;
    if (fs::is_directory(folder, statError)) return true;
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return false;
}

bool markSkipBackup(const fs::path& item) {
    static const char kValue[] = "false";
    return ::setxattr(item.c_str(), "user.xdg.robots.backup", kValue, sizeof kValue - 1, 0) == 0;
}

void copyTree(const fs::path& source, const fs::path& destination, CopyReport& report) {
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
        const fs::path target = destination / entry.path().filename();
        std::error_code typeError;
        // Links are copied as what they point to only when that is a regular file; a linked
        // folder could lead the walk out of the content folder or round in circles.
        if (entry.is_symlink(typeError)) {
            if (!entry.is_regular_file(typeError)) continue;
        } else if (entry.is_directory(typeError)) {
            std::error_code folderError;
            if (createSingleFolder(target, folderError)) {
                copyTree(entry.path(), target, report);
            } else {
                report.fail(target, folderError);
            }
            continue;
        }
        if (!entry.is_regular_file(typeError) || fs::exists(fs::symlink_status(target, typeError))) continue;
        std::error_code copyError;
        // Written aside and renamed: a copy cut short (a full disk) left under the name would
        // count as a player's own file at every later start.
        if (copyFileIntoPlace(entry.path(), target, /*replace=*/false, copyError)) {
            if (!markSkipBackup(target) && report.unmarked++ == 0) report.unmarkedErrno = errno;
            ++report.copied;
        } else if (copyError != std::errc::file_exists) {
            report.fail(target, copyError);
        }
    }
}

void logReport(const fs::path& destination, const CopyReport& report) {
    if (report.failed > 0)
        logLine("cannot copy the factory content into %s: %s: %s (%d item%s not copied)\n",
                destination.c_str(), report.firstFailure.c_str(), report.reason.c_str(), report.failed,
                report.failed == 1 ? "" : "s");
    // File systems without user attributes refuse the mark for every file: one line says so.
    if (report.unmarked > 0)
        logLine("Error excluding %d file%s in %s from backup %s\n", report.unmarked,
                report.unmarked == 1 ? "" : "s", destination.c_str(), std::strerror(report.unmarkedErrno));
}

}  // namespace

void createSingleFolder(const fs::path& folder) {
    std::error_code ec;
    createSingleFolder(folder, ec);
}

void createLibraryFolders(const fs::path& container) {
    for (const char* name : kLibraryFolders) createSingleFolder(container / name);
}

bool addSkipBackupAttributeToItemAtURL(const fs::path& item) {
    if (markSkipBackup(item)) return true;
    logLine("Error excluding %s from backup %s\n", item.filename().c_str(), std::strerror(errno));
    return false;
}

int copyDirectoryRecursive(const fs::path& source, const fs::path& destination) {
    CopyReport report;
    copyTree(source, destination, report);
    logReport(destination, report);
    return report.copied;
}

int copyFactoryFolder(const fs::path& content, const fs::path& container, const std::string& name) {
    std::error_code ec;
    if (!fs::is_directory(content / name, ec)) return 0;  // nothing of this kind ships
    CopyReport report;
    const fs::path destination = container / name;
    if (createSingleFolder(destination, ec)) {
        copyTree(content / name, destination, report);
    } else {
        report.fail(destination, ec);
    }
    logReport(destination, report);
    return report.copied;
}

}  // namespace morv
