#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>

namespace morv {

namespace fs = std::filesystem;

fs::path temporarySiblingOf(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path tmp = target;
    tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    return tmp;
}

bool commitTemporary(const fs::path& temporary, const fs::path& target) {
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
    }
    return ok;
}

bool writeFileAtomically(const fs::path& target, std::string_view bytes) {
    const fs::path tmp = temporarySiblingOf(target);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    }
    return commitTemporary(tmp, target);
}

}  // namespace morv
