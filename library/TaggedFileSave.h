#pragma once
// Saving a stored format without risking the file it replaces: the tagged stream writes a
// temporary sibling, and only a complete, flushed file is renamed over the target.
#include <filesystem>
#include <functional>

class CUFile;

namespace morv {

// Runs `write` on a stream open on a temporary sibling of `target`, then renames it over
// `target`. False (and the old file as it was, no temporary left) when `write` returns
// false, when any write of the stream failed, or when flushing or renaming failed.
bool saveTaggedFile(const std::filesystem::path& target, const std::function<bool(CUFile&)>& write);

}  // namespace morv
