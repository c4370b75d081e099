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

}  // namespace morv
