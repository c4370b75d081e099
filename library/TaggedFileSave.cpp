/*
 * Saves a file by writing a temporary sibling and renaming it only when the write, the stream's
 * error state and the close all report success.
 */
#include "library/TaggedFileSave.h"

#include <system_error>

#include "library/CUFile.h"
#include "platform/core/AtomicFile.h"

namespace morv {

namespace fs = std::filesystem;

bool saveTaggedFile(const fs::path& target, const std::function<bool(CUFile&)>& write) {
    const fs::path temporary = temporarySiblingOf(target);
    CUFile file;
    if (!file.open4write(temporary.c_str())) return false;
    bool ok = write(file) && !file.writeFailed();
    // close() stands first so that it runs even after a failed write.
    ok = file.close() && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
        return false;
    }
    return commitTemporary(temporary, target);
}

}  // namespace morv
