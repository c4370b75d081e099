#include "platform/core/Folders.h"

#include <cstdlib>
#include <system_error>

namespace morv {

namespace fs = std::filesystem;

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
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
    return fs::is_directory(folder, ec);
}

}  // namespace morv
