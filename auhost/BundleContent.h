#pragma once
// Where a plugin bundle finds its factory content: its own "content" folder when it has
// one, else share/morvaline/content of the prefix that holds lib/lv2/<bundle> (the layout
// of both the build tree and an install).
#include <filesystem>

std::filesystem::path contentFolderBesideBundle(const std::filesystem::path& bundle);
