/*
 * Turns one handed-over file into an outcome with a readable message. openFile() picks the route
 * by the name's ending through openedFileKind(), checks that the path is a regular file, then
 * calls the library, the engine or importInstrumentZip(). Failures come back in the outcome:
 * `handled` stays false and the message tells what went wrong.
 */
#include "app/OpenedFiles.h"

#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "platform/zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnreadableArchive = "The archive could not be read: nothing was imported.";

// The size test keeps the subtraction from wrapping on short names. Case counts, so "A.FXP" does
// not match ".fxp".
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Seven names give the first five in quotes, then " and 2 more".
std::string listOf(const std::vector<std::string>& names) {
    constexpr size_t kShown = 5;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i) text += ", ";
        text += "\"" + names[i] + "\"";
    }
    if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

}  // namespace

ZipImportOutcome importInstrumentZip(const fs::path& archive, const fs::path& container) {
    // The ending decides the target: this bundle carries "instruments/" in its entry names and
    // unpacks at the container, where a plain zip goes below "instruments". Swapped, the folder
    // would be doubled or missing.
    const bool bundle = endsWith(archive.filename().string(), ".morv.zip");
    const morv::UnzipReport report = bundle ? morv::unzipArchive(archive, container, "instruments/")
                                            : morv::unzipArchive(archive, container / "instruments");
    ZipImportOutcome outcome;
    if (!report.opened) {
        outcome.message = kUnreadableArchive;
        return outcome;
    }
    if (report.complete()) {
        outcome.successful = true;
        outcome.message = "Successful";
        return outcome;
    }
    // A partial import leaves `successful` false, though the files counted here have been written.
    outcome.message = "Imported " + std::to_string(report.filesWritten) + (report.filesWritten == 1 ? " file." : " files.");
    if (!report.refused.empty()) {
        outcome.message += " Refused (unsafe or outside the instruments folder): " + listOf(report.refused) + ".";
    }
    if (!report.failed.empty()) outcome.message += " Could not be written: " + listOf(report.failed) + ".";
    return outcome;
}

OpenedFileKind openedFileKind(const fs::path& file) {
    const std::string name = file.filename().string();
    // "kit.morv.zip" ends in ".zip", not ".morv", so it falls through to the bundle test.
    if (endsWith(name, ".fxp") || endsWith(name, ".morv")) return OpenedFileKind::Instrument;
    if (endsWith(name, ".vsb")) return OpenedFileKind::LegacyBank;
    if (endsWith(name, ".zip")) return OpenedFileKind::ZipBundle;
    return OpenedFileKind::Unknown;
}

OpenedFileOutcome openFile(CEngine& engine, const fs::path& file, const fs::path& container) {
    OpenedFileOutcome outcome;
    outcome.kind = openedFileKind(file);
    // Only files are read: opening a named pipe would wait for a writer with the window frozen.
    std::error_code ec;
    // With an error code the check does not throw: a missing or inaccessible path gives false and
    // leads to the failure message of its kind.
    const bool readable = fs::is_regular_file(file, ec);
    switch (outcome.kind) {
        case OpenedFileKind::Instrument:
            outcome.handled = readable && engine.library().loadInstrumentFromURL(file, /*imported=*/true);
            outcome.message = outcome.handled ? "Imported " + file.filename().string()
                                              : "Could not load " + file.filename().string();
            break;
        case OpenedFileKind::ZipBundle: {
            const ZipImportOutcome zip = readable ? importInstrumentZip(file, container)
                                                  : ZipImportOutcome{.message = kUnreadableArchive};
            outcome.handled = zip.successful;
            outcome.message = zip.message;
            break;
        }
        case OpenedFileKind::LegacyBank: {
            // The count decides: 0 saved sounds reads as a failure, whether the file was
            // unreadable or gave none.
            const int saved = readable ? engine.importLegacyBank(file) : 0;
            outcome.handled = saved > 0;
            outcome.message = saved > 0 ? "Imported " + std::to_string(saved) + (saved == 1 ? " sound" : " sounds") +
                                              " of " + file.filename().string() + " into \"Legacy Banks\""
                                        : "Could not import the bank " + file.filename().string();
            break;
        }
        case OpenedFileKind::Unknown:
            outcome.message = "Not a file Morvaline opens: " + file.filename().string();
            break;
    }
    return outcome;
}
