// Files given to the program: zip bundles unpack only into the library's instruments folder,
// legacy banks become instruments of "Legacy Banks", and the message says what happened.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/OpenedFiles.h"
#include "engine/iEngine.h"
#include "library/LegacyFixtures.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Builds small archives and banks in a temporary folder, hands them to the import functions and
// checks both the outcome reported and the files left on disk. The zip tests cover a bundle with
// entries outside the instruments folder, a plain archive and an unreadable one. The later tests
// open a legacy bank through an engine and map file endings to kinds.
TEST(ZipImport, SharedBundleUnpacksBelowInstrumentsOnly) {
    TempDir dir;
    const fs::path container = dir.container();
    fs::create_directories(container);
    // Written before the import so that an overwrite by the archive's entry of the same name would
    // show in the text read back below.
    std::ofstream(container / "settings.json") << "{\"max_polyphony\": 64}";
    const fs::path archive = dir.path() / "Factory-Bass-library.morv.zip";
    {
        // The inner block ends the writer's life before the import opens the archive.
        ZipWriter zip(archive.string());
        EXPECT_TRUE(zip.add("instruments/Factory/Bass/Deep.morv", "deep"));
        EXPECT_TRUE(zip.add("settings.json", "{}"));
        EXPECT_TRUE(zip.add("Documents/morvaline/last.state", "evil"));
    }
    const ZipImportOutcome outcome = importInstrumentZip(archive, container);
    // One refused entry is enough to make the outcome unsuccessful, even though the valid file
    // beside it is imported and stays.
    EXPECT_FALSE(outcome.successful);
    EXPECT_EQ(outcome.title, "Import Presets/Folder");
    EXPECT_EQ(outcome.message,
              "Imported 1 file. Refused (unsafe or outside the instruments folder): \"settings.json\", "
              "\"Documents/morvaline/last.state\".");
    EXPECT_TRUE(fs::exists(container / "instruments/Factory/Bass/Deep.morv"));
    std::ifstream settings(container / "settings.json");
    // The empty braces make a default iterator, which marks the end of the stream, so the whole
    // file is read.
    std::string text((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_EQ(text, "{\"max_polyphony\": 64}");
    EXPECT_FALSE(fs::exists(container / "Documents"));
}

TEST(ZipImport, PlainZipUnpacksIntoInstrumentsAndReportsSuccess) {
    TempDir dir;
    const fs::path archive = dir.path() / "sounds.zip";
    {
        ZipWriter zip(archive.string());
        // This entry has no leading "instruments/", yet lands below that folder; the bundle above
        // carries the prefix and does not get it twice.
        EXPECT_TRUE(zip.add("Mine/Pad.morv", "pad"));
    }
    const ZipImportOutcome outcome = importInstrumentZip(archive, dir.container());
    EXPECT_TRUE(outcome.successful);
    EXPECT_EQ(outcome.message, "Successful");
    EXPECT_TRUE(fs::exists(dir.container() / "instruments/Mine/Pad.morv"));
}

TEST(ZipImport, UnreadableArchiveSaysNothingWasImported) {
    TempDir dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // import reads it.
    std::ofstream(dir.path() / "broken.zip") << "no zip";
    const ZipImportOutcome outcome = importInstrumentZip(dir.path() / "broken.zip", dir.container());
    EXPECT_FALSE(outcome.successful);
    EXPECT_EQ(outcome.message, "The archive could not be read: nothing was imported.");
}

TEST(OpenedFiles, ALegacyBankIsImportedIntoTheLibrary) {
    TempDir dir;
    auto engine = std::make_unique<CEngine>();
    const fs::path bank = dir.path() / "Old Sounds.vsb";
    std::ofstream(bank, std::ios::binary)
        << legacytest::bankFile("Old Sounds", {legacytest::playingProgram("Lead"), legacytest::playingProgram("Bass")});
    const OpenedFileOutcome outcome = openFile(*engine, bank, dir.container());
    EXPECT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.message, "Imported 2 sounds of Old Sounds.vsb into \"Legacy Banks\"");
    // The bank's file name without its ending names the folder, and the second program, "Bass",
    // gets the number 002.
    EXPECT_TRUE(fs::exists(dir.container() / "instruments/Legacy Banks/Old Sounds/002 Bass.morv"));

    std::ofstream(dir.path() / "cut.vsb") << "too short";
    EXPECT_FALSE(openFile(*engine, dir.path() / "cut.vsb", dir.container()).handled);
    // The queue is shared by the whole process: what is still in it is dropped here, while the
    // engine is alive, and cannot run in a later test.
    morv::MainQueue::shared().clear();
}

TEST(OpenedFiles, KindsByEnding) {
    EXPECT_EQ(openedFileKind("a/b.morv"), OpenedFileKind::Instrument);
    EXPECT_EQ(openedFileKind("b.fxp"), OpenedFileKind::Instrument);
    EXPECT_EQ(openedFileKind("b.vsb"), OpenedFileKind::LegacyBank);
    // The last ending decides: ".morv" before ".zip" does not make it an instrument.
    EXPECT_EQ(openedFileKind("b.morv.zip"), OpenedFileKind::ZipBundle);
    EXPECT_EQ(openedFileKind("b.wav"), OpenedFileKind::Unknown);
}

}  // namespace
