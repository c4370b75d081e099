#pragma once
// Where things live on disk.
//
//  - the shared container: the one folder both programs share (library, settings, MIDI map):
//    $MORVALINE_HOME, else $XDG_DATA_HOME/morvaline, else ~/.local/share/morvaline;
//  - a Documents folder per program below it ("<container>/Documents/<program>");
//  - the bundle's content folder: the factory content shipped with the program.
#include <filesystem>
#include <string>

namespace morv {

std::filesystem::path sharedContainer();
std::filesystem::path documentsFolder(const std::string& program);

// $MORVALINE_CONTENT, else "../share/morvaline/content" next to the running executable,
// else the content folder of the build tree.
std::filesystem::path bundleContentFolder();

// Creates the folder (and its parents) when missing; false when that failed.
bool ensureFolder(const std::filesystem::path& folder);

// Creates the shared container with all its parents when it is missing: nothing else makes
// it on a new machine. A failure (a file in its place, no permission) is logged once per
// process with the path and the system's reason; the programs then go on without a library.
bool ensureSharedContainer();

}  // namespace morv
