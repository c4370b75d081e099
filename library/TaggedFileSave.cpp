#include "library/TaggedFileSave.h"

#include <climits>
#include <system_error>

#include "library/CUFile.h"
#include "platform/core/AtomicFile.h"

namespace morv {

namespace fs = std::filesystem;

bool saveTaggedFile(const fs::path& target, const std::function<bool(CUFile&)>& write) {
    fs::path temporary = temporarySiblingOf(target);
    // A name that a folder still takes can be too long once the temporary's suffix is added
    // (80 CJK characters and ".morv" are 245 bytes): such a save takes a short name aside.
    if (temporary.filename().native().size() > NAME_MAX)
        temporary = temporarySiblingOf(target.parent_path() / ".save");
    CUFile file;
    if (!file.open4write(temporary.c_str())) return false;
    bool ok = write(file) && !file.writeFailed();
    ok = file.close() && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
        return false;
    }
    return commitTemporary(temporary, target);
}

}  // namespace morv
