#pragma once
// Files handed to the program (command-line arguments, the desktop's "open with", a second
// start passing its files on): instruments and legacy presets load into timbre A as imported
// sounds, zip bundles unpack into the library.
#include <filesystem>
#include <string>

class CEngine;

struct ZipImportOutcome {
    std::string title = "Import Presets/Folder";
    std::string message;  // "Successful" only when every entry was unpacked
    bool successful = false;
};

// Unpacks a zip bundle into the library: only below "instruments" of the shared container.
// A ".morv.zip" bundle holds its entries under "instruments/" (the sharing list writes them
// so) and anything else in it is refused; any other zip unpacks into "instruments" itself.
ZipImportOutcome importInstrumentZip(const std::filesystem::path& archive, const std::filesystem::path& container);

enum class OpenedFileKind { Instrument, LegacyBank, ZipBundle, Unknown };
OpenedFileKind openedFileKind(const std::filesystem::path& file);

// Opens one handed-over file: what happened, in a line a person can read.
struct OpenedFileOutcome {
    OpenedFileKind kind = OpenedFileKind::Unknown;
    bool handled = false;
    std::string message;
};
OpenedFileOutcome openFile(CEngine& engine, const std::filesystem::path& file, const std::filesystem::path& container);
