/*
 * Picks folders from environment variables with fixed fallbacks, and creates them on request. The
 * path functions work out their answer on each call and create nothing, so code that needs the
 * folder to exist calls one of the ensure functions first. Those judge success by whether a
 * directory is there afterwards.
 */
#include "platform/core/Folders.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/core/Log.h"

namespace morv {

namespace fs = std::filesystem;

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the caller moves on to its next
    // choice.
    return (value && *value) ? value : nullptr;
}

fs::path executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

fs::path sharedContainer() {
    if (const char* home = nonEmptyEnv("MORVALINE_HOME")) return fs::path(home);
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME")) return fs::path(xdg) / "morvaline";
    if (const char* home = nonEmptyEnv("HOME")) return fs::path(home) / ".local/share/morvaline";
    return fs::temp_directory_path() / "morvaline";
}

fs::path documentsFolder(const std::string& program) { return sharedContainer() / "Documents" / program; }

fs::path bundleContentFolder() {
    if (const char* content = nonEmptyEnv("MORVALINE_CONTENT")) return fs::path(content);
    std::error_code ec;
    const fs::path installed = executableFolder() / ".." / "share" / "morvaline" / "content";
    // Normalising folds the "..": /opt/bin/../share/morvaline/content becomes
    // /opt/share/morvaline/content.
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
#ifdef MORV_BUILD_CONTENT_DIR
    return fs::path(MORV_BUILD_CONTENT_DIR);
#else
    return installed.lexically_normal();
#endif
}

bool ensureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories returns false for a folder that already exists, so its result cannot tell
    // success from failure.
    return fs::is_directory(folder, ec);
}

bool ensureSharedContainer() {
    const fs::path container = sharedContainer();
    std::error_code ec;
    fs::create_directories(container, ec);
    // A separate code, so that this check does not overwrite the reason creation failed, which the
    // log line needs.
    std::error_code statError;
    if (fs::is_directory(container, statError)) return true;
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    // Every start asks again; the reason is told once for each place it fails at.
    static std::mutex mutex;
    static fs::path reported;
    const std::lock_guard<std::mutex> lock(mutex);
    if (reported != container)
        logLine("cannot create the shared folder %s: %s; sounds cannot be loaded or saved\n", container.c_str(),
                ec.message().c_str());
    reported = container;
    return false;
}

}  // namespace morv
