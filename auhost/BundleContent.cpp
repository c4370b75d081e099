/*
 * Only the first candidate is tested on disk; the fallback is pure path arithmetic.
 */
#include "auhost/BundleContent.h"

namespace fs = std::filesystem;

fs::path contentFolderBesideBundle(const fs::path& bundle) {
    std::error_code ec;
    const fs::path own = bundle / "content";
    if (fs::is_directory(own, ec)) return own;
    fs::path dir = bundle;
    if (!dir.has_filename()) dir = dir.parent_path();  // "morvaline.lv2/" as hosts pass it
    // Three parents up, /usr/lib/lv2/morvaline.lv2 gives /usr/share/morvaline/content.
    return (dir.parent_path().parent_path().parent_path() / "share" / "morvaline" / "content").lexically_normal();
}
