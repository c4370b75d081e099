#include "library/LegacyPreset.h"

#include "library/CUFile.h"

namespace morv {

bool isMORVOrgPreset(const std::filesystem::path& file) {
    CUFile stream;
    if (!stream.open4read(file.c_str())) return false;
    stream.readItem();
    const bool legacy = stream.itemIs("CcnK");
    stream.close();
    return legacy;
}

}  // namespace morv
