/*
 * Prepares the complete new content beside the target and then renames it, so the target's name
 * changes over in one step. Both writers get their temporary's name from temporarySiblingOf;
 * writeFileAtomically finishes through commitTemporary, while copyFileIntoPlace renames by itself
 * because it may have to refuse an existing target. On failure they try to remove the temporary.
 */
#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>

namespace morv {

namespace fs = std::filesystem;

fs::path temporarySiblingOf(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    // The process id keeps programs apart and the counter keeps calls and threads apart: process
    // 4242 starts with ".tmp.4242.0".
    const std::string suffix = ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    // A name the folder takes can pass its longest name once the suffix is added (80 CJK
    // characters and ".morv" are 245 bytes): such a temporary takes a short hidden name.
    if (target.filename().native().size() + suffix.size() > NAME_MAX) return target.parent_path() / suffix;
    fs::path tmp = target;
    tmp += suffix;
    return tmp;
}

bool commitTemporary(const fs::path& temporary, const fs::path& target) {
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // Flushed before the rename, or a crash could leave the target's name on data that never
    // reached the disk.
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
    }
    return ok;
}

bool copyFileIntoPlace(const fs::path& from, const fs::path& target, bool replace, std::error_code& ec) {
    const fs::path aside = temporarySiblingOf(target);
    bool copied = fs::copy_file(from, aside, fs::copy_options::overwrite_existing, ec) && !ec;
    if (copied) {
        // With RENAME_NOREPLACE the kernel checks and renames in one step, so a file created
        // during the copy is not overwritten.
        const unsigned flags = replace ? 0u : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), flags) != 0) {
            ec = std::error_code(errno, std::generic_category());
            copied = false;
        }
    }
    // A separate code, so that the cleanup leaves the reason in `ec` alone.
    std::error_code ignored;
    if (!copied) fs::remove(aside, ignored);
    return copied;
}

bool writeFileAtomically(const fs::path& target, std::string_view bytes) {
    const fs::path tmp = temporarySiblingOf(target);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closed even after a short write; buffered bytes go out here, so a full disk may show only
    // now.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    }
    return commitTemporary(tmp, target);
}

}  // namespace morv
