// The sharing list on a temporary library: the rows it offers, a copy of the sound and a zip
// of its folder that are made anew every time, zips that unpack under the app's import rules
// to the same files and leave links out, the exports listed with their sizes, deletes, and
// the selected export handed to another program.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#include "editor/SettingsMenus.h"
#include "editor/SharingExports.h"
#include "editor/SharingsTableController.h"
#include "engine/iEngine.h"
#include "library/LibraryTestSupport.h"
#include "platform/core/Log.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/MailComposer.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
namespace fs = std::filesystem;

namespace {

// Takes the place of the real opener while a Replacement is in scope. It notes each target and
// reports success, so no other program is started.
class RecordingOpener : public ExternalOpener {
  public:
    bool open(const QString& target) override {
        opened.push_back(target);
        return true;
    }
    std::vector<QString> opened;
};

// Notes the attachment of each mail and reports success without composing one. The first argument
// is ignored.
class RecordingComposer : public MailComposer {
  public:
    bool compose(const QString&, const QString& attachment) override {
        attached.push_back(attachment);
        return true;
    }
    std::vector<QString> attached;
};

// A throwaway sound library with an engine whose current sound is "Fat Saw" in Factory/Bass. Log
// output and TMPDIR belong to the whole process, so the destructor puts both back for the tests
// that follow.
struct Library {
    Library() {
        morv::setLogQuiet(true);
        // The staging folder lands here, where the test can see that it goes again.
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        // The folder has to exist before TMPDIR names it. setenv copies the string, so the
        // temporary path may go at the end of the statement.
        fs::create_directories(dir.path() / "tmp");
        setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
        // The first sound holds a zero byte, so its length of 10 is given: four letters, two
        // control bytes and "deep". Without it the string would end after the fourth letter, and a
        // copy that stops at a zero byte would go unnoticed.
        for (const auto& [file, bytes] : std::vector<std::pair<const char*, std::string>>{
                 {"Factory/Bass/Deep.morv", std::string("mMRV\0\1deep", 10)},
                 {"Factory/Bass/Fat Saw.morv", "fat saw"},
                 {"Factory/Bass/Layers/Sub.morv", "sub"},
                 {"Factory/Keys/E Piano.morv", "e piano"},
                 {"Top.morv", "top"}})
            libtest::writeBytes(instruments() / file, bytes);
        // Lies outside the instruments folder. The tests with links aim them at this file or its
        // folder.
        libtest::writeBytes(dir.path() / "outside/secret.morv", "not the library's");
        // Folders are relative to the instruments folder and end in a slash; an empty one means
        // the library's root.
        engine->presetFolder = "Factory/Bass/";
        engine->presetName = "Fat Saw";
    }
    ~Library() {
        if (oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp.c_str(), 1);
        morv::setLogQuiet(false);
    }
    // Sounds and exports share one container but lie in separate trees, so an export does not turn
    // up among the sounds that are zipped.
    fs::path instruments() const { return dir.container() / "instruments"; }
    // The constructor does not create this folder, which lets a test begin with no exports at all.
    fs::path exports() const { return dir.container() / "Documents" / "morvaline" / "export"; }
    // The cast is unchecked and relies on the sharing list being on top, as it is after listFor.
    SharingsTableController& list(NavigationStack& stack) {
        return *static_cast<SharingsTableController*>(stack.top());
    }
    // Lets the worker finish, with the main loop turning as it does in the programs.
    static void waitForZip(SharingsTableController& list) {
        // A steady clock is not moved by changes of the system time, and the limit turns a stuck
        // worker into a failure instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Sleeping alone would not do: events have to be processed for the list to learn that the
        // work is done. When nothing is being zipped, the loop ends at once.
        while (list.isZipping() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An ASSERT leaves only this function. The calling test is marked as failed but carries on
        // with its next line.
        ASSERT_FALSE(list.isZipping());
    }

    // Declared first and so destroyed last, after the engine and the window.
    TempDir dir;
    std::string oldTmp;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

// Every file below `root`, relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    // Links are passed over: symlink_status looks at the link itself, and the iterator does not
    // enter linked folders unless told to. Two trees are equal when their maps are, in names and
    // in contents.
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->symlink_status().type() == fs::file_type::regular)
            files[fs::relative(it->path(), root).generic_string()] = libtest::readBytes(it->path());
    return files;
}

TEST(SharingList, OffersTheSoundAndItsFolder) {
    struct Case {
        const char* folder;
        const char* name;
        int rows;
        QString soundRow;
        QString folderRow;
    };
    // The sound in a folder is offered four rows, the one at the library's root three. The root is
    // shown as '/', though its folder string is empty.
    const Case cases[] = {
        {"Factory/Bass/", "Fat Saw", 4, "Create file for Instrument 'Fat Saw'",
         "Create Zip for Instrument Folder '/Factory/Bass/'"},
        {"", "Top", 3, "Create file for Instrument 'Top'", "Create Zip for Instrument Folder '/'"},
    };
    for (const Case& c : cases) {
        // A new library for each case, so that exports and status do not carry over.
        Library lib;
        lib.engine->presetFolder = c.folder;
        lib.engine->presetName = c.name;
        auto stack = SharingsTableController::listFor(lib.engine.get());
        auto& list = lib.list(*stack);
        EXPECT_EQ(stack->barTitle(), "Preset sharing");
        EXPECT_EQ(list.sectionHeader(0), "Zip for sharing");
        EXPECT_EQ(list.sectionHeader(1), "Exported objects");
        EXPECT_EQ(list.rowCount(0), c.rows) << c.folder;
        EXPECT_EQ(list.rowCount(1), 0) << "no export folder yet";
        EXPECT_EQ(list.cell(0, 0).text, c.soundRow);
        EXPECT_EQ(list.cell(0, 1).text, c.folderRow);
        EXPECT_TRUE(list.cell(0, 1).subtitle.isEmpty());
        EXPECT_FALSE(list.cell(0, 0).deletable);
    }
}

TEST(SharingList, TheSoundsCopyIsMadeAnewEachTime) {
    Library lib;
    auto stack = SharingsTableController::listFor(lib.engine.get());
    auto& list = lib.list(*stack);
    // The copy is there as soon as the call returns, so unlike the folder row it needs no wait.
    list.rowSelected(0, 0);
    EXPECT_EQ(list.content(), std::vector<std::string>{"Fat Saw.morv"});
    EXPECT_EQ(libtest::readBytes(lib.exports() / "Fat Saw.morv"), "fat saw");

    // The source changes between the two taps. The second copy has to replace the first under the
    // same name, without a numbered sibling or a temporary file staying behind.
    libtest::writeBytes(lib.instruments() / "Factory/Bass/Fat Saw.morv", "fat saw, edited");
    list.rowSelected(0, 0);
    EXPECT_EQ(libtest::readBytes(lib.exports() / "Fat Saw.morv"), "fat saw, edited");
    EXPECT_EQ(list.content(), std::vector<std::string>{"Fat Saw.morv"}) << "nothing left beside it";
}

TEST(SharingList, NothingFromOutsideTheLibraryIsExported) {
    struct Case {
        const char* what;
        const char* folder;
        const char* name;
        std::vector<std::string> exports;  // after both rows were tapped
    };
    // In the first and last case the folder is a proper one, so its zip is still made and only the
    // sound is refused. In the two middle cases the folder itself is refused, which leaves both
    // rows without a result.
    const Case cases[] = {
        {"a sound that is a link", "Factory/Bass/", "Linked", {"Factory-Bass-library.morv.zip"}},
        {"a folder that is a link", "Linked/", "secret", {}},
        {"a folder leaving the library", "../../outside/", "secret", {}},
        {"a name leaving the folder", "Factory/Bass/", "../../../outside/secret", {"Factory-Bass-library.morv.zip"}},
    };
    for (const Case& c : cases) {
        Library lib;
        // Both links are present in every case, so the folder zipped in the first and last case
        // also contains one.
        fs::create_symlink(lib.dir.path() / "outside/secret.morv", lib.instruments() / "Factory/Bass/Linked.morv");
        fs::create_directory_symlink(lib.dir.path() / "outside", lib.instruments() / "Linked");
        lib.engine->presetFolder = c.folder;
        lib.engine->presetName = c.name;
        auto stack = SharingsTableController::listFor(lib.engine.get());
        auto& list = lib.list(*stack);
        list.rowSelected(0, 0);
        // The sound row is tapped first and its refusal must not stop the folder row from working.
        list.rowSelected(0, 1);
        Library::waitForZip(list);
        EXPECT_EQ(list.content(), c.exports) << c.what;
        // The text tells the outcome of the folder row. A refused sound does not show in it when
        // the zip succeeds.
        EXPECT_EQ(list.statusText(), c.exports.empty() ? "The folder could not be zipped." : "finished") << c.what;
    }
}

TEST(SharingList, AFolderZipUnpacksToTheSameFilesWithoutItsLinks) {
    struct Case {
        const char* folder;
        const char* archive;
        const char* below;  // the unpacked folder compared with the library's
    };
    // The archive's name is the folder with its slashes turned into dashes and "library.morv.zip"
    // at the end. The root has nothing to put in front.
    const Case cases[] = {
        {"Factory/Bass/", "Factory-Bass-library.morv.zip", "instruments/Factory/Bass"},
        {"", "library.morv.zip", "instruments"},
    };
    for (const Case& c : cases) {
        Library lib;
        // One link to a file and one to a folder, because a walk through the library can follow
        // either kind.
        fs::create_symlink(lib.dir.path() / "outside/secret.morv", lib.instruments() / "Factory/Bass/Linked.morv");
        fs::create_directory_symlink(lib.dir.path() / "outside", lib.instruments() / "Factory/Bass/Elsewhere");
        lib.engine->presetFolder = c.folder;
        auto stack = SharingsTableController::listFor(lib.engine.get());
        auto& list = lib.list(*stack);
        list.rowSelected(0, 1);
        // The work goes on after rowSelected returns, so the running state has to be checked here,
        // before waitForZip turns the main loop.
        EXPECT_TRUE(list.isZipping());
        EXPECT_TRUE(list.statusText().startsWith("Zip files...")) << list.statusText().toStdString();
        Library::waitForZip(list);
        EXPECT_EQ(list.statusText(), "finished");
        EXPECT_EQ(list.cell(0, 1).subtitle, "finished");
        ASSERT_EQ(list.content(), std::vector<std::string>{c.archive});

        // Unpacked as the app imports a bundle: only below "instruments/", every entry taken.
        const fs::path out = lib.dir.path() / "unpacked";
        const morv::UnzipReport report = morv::unzipArchive(lib.exports() / c.archive, out, "instruments/");
        EXPECT_TRUE(report.complete()) << c.folder;
        const auto library = filesBelow(lib.dir.container() / c.below);
        // Two empty maps would be equal too, so this keeps the comparison below from passing on
        // nothing.
        EXPECT_FALSE(library.empty());
        EXPECT_EQ(filesBelow(out / c.below), library) << c.folder;
        // Counts everything that was unpacked, so a file from elsewhere in the library would show
        // although the folder itself matches.
        EXPECT_EQ(filesBelow(out).size(), library.size()) << "nothing but the folder";
        // Asks about the entry itself. A plain exists follows links and would report a dangling
        // one as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(out / "instruments/Factory/Bass/Linked.morv")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(out / "instruments/Factory/Bass/Elsewhere")));
        EXPECT_TRUE(fs::is_empty(lib.dir.path() / "tmp")) << "the staging folder goes again";
    }
}

TEST(SharingList, AFolderZipIsRebuiltEachTime) {
    Library lib;
    auto stack = SharingsTableController::listFor(lib.engine.get());
    auto& list = lib.list(*stack);
    list.rowSelected(0, 1);
    Library::waitForZip(list);
    // Added between the two zips, so finding it in the archive shows that the second tap did not
    // reuse the first result.
    libtest::writeBytes(lib.instruments() / "Factory/Bass/New.morv", "new");
    list.rowSelected(0, 1);
    Library::waitForZip(list);
    const fs::path out = lib.dir.path() / "unpacked";
    EXPECT_TRUE(morv::unzipArchive(lib.exports() / "Factory-Bass-library.morv.zip", out, "instruments/").complete());
    EXPECT_EQ(libtest::readBytes(out / "instruments/Factory/Bass/New.morv"), "new");
}

TEST(SharingList, AFileCutShortWhileStagingIsLeftOutOfTheFolderZip) {
    Library lib;
    // 64 KiB is twice the limit set below, while the other sounds are a few bytes each and fit
    // easily.
    const std::string whole(64 * 1024, 'b');
    libtest::writeBytes(lib.instruments() / "Factory/Bass/Big.morv", whole);
    // The staging folder runs out of room part way through the big sound, as a full temporary
    // folder does; the zip itself, being small, still fits.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the file size limit raises this signal, which ends the process by default. Ignored,
    // it lets the write fail with an error that the export can deal with.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again afterwards.
    cut.rlim_cur = 32 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    // Called directly and not through the list, so the export is finished, and its result known,
    // before the limit is lifted.
    const auto written = morv::exportLibraryFolder(lib.dir.container(), "Factory/Bass/", lib.exports());
    // The limit holds for the whole process, so it is restored before the next ASSERT, which could
    // leave the test early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_TRUE(written.has_value()) << "the rest is still shared";

    const fs::path out = lib.dir.path() / "unpacked";
    ASSERT_TRUE(morv::unzipArchive(*written, out, "instruments/").complete());
    const fs::path bass = out / "instruments/Factory/Bass";
    // The message is put together only on failure, so the missing file is not read when the test
    // passes.
    EXPECT_FALSE(fs::exists(bass / "Big.morv")) << "shared cut off at "
                                                << libtest::readBytes(bass / "Big.morv").size() << " bytes";
    EXPECT_EQ(libtest::readBytes(bass / "Fat Saw.morv"), "fat saw");
    EXPECT_EQ(libtest::readBytes(bass / "Layers/Sub.morv"), "sub");
}

// Every sound name the library takes (up to 250 bytes) and every folder is exported: a deep
// folder's names joined used to pass 255 bytes as the bundle's name, and a name just short of
// that failed for the hidden temporary beside it. Thirty CJK characters are 90 bytes.
TEST(SharingList, EveryNameTheLibraryTakesIsExported) {
    // The export functions are called without an engine or a list, which lets names be tried that
    // no sound of the fixture has.
    TempDir dir;
    const fs::path exports = dir.path() / "export";
    // With ".morv" the longest name comes to 255 bytes, the usual limit for a file name on Linux.
    // Each file holds its own name, so a copy of the wrong sound would show.
    for (size_t length = 200; length <= 250; ++length) {
        const std::string name(length, 'a');
        libtest::writeBytes(dir.container() / "instruments/User" / (name + ".morv"), name);
        const auto sound = morv::exportInstrument(dir.container(), "User/", name, exports);
        ASSERT_TRUE(sound.has_value()) << length;
        EXPECT_EQ(libtest::readBytes(*sound), name);
    }
    std::string cjk;
    for (int i = 0; i < 30; ++i) cjk += "\u97f3";
    // Each part is 91 bytes. Joined by two dashes they make 275, and "-library.morv.zip" adds 17,
    // so the plain bundle name would be 292 bytes long.
    std::vector<std::string> folders = {cjk + "1/" + cjk + "2/" + cjk + "3/"};
    // With the 17 bytes of the ending, these names reach 256 bytes from a length of 239 on, so the
    // range covers both sides of the limit.
    for (size_t length = 200; length <= 250; ++length) folders.push_back(std::string(length, 'f') + "/");
    for (const std::string& folder : folders) {
        libtest::writeBytes(dir.container() / "instruments" / folder / "Sound.morv", folder);
        const auto bundle = morv::exportLibraryFolder(dir.container(), folder, exports);
        ASSERT_TRUE(bundle.has_value()) << folder.size();
        // The archive is found through the returned path, since a name that is too long cannot be
        // kept in its plain form.
        const fs::path out = dir.path() / "unpacked";
        EXPECT_TRUE(morv::unzipArchive(*bundle, out, "instruments/").complete());
        EXPECT_EQ(libtest::readBytes(out / "instruments" / folder / "Sound.morv"), folder);
        // Cleared after every folder, so what the next check reads comes from its own bundle.
        fs::remove_all(out);
    }
    // The list hides names that begin with a dot, so the folder itself is searched for leftovers.
    for (const auto& entry : fs::directory_iterator(exports))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary left: " << entry.path();
}

TEST(SharingList, TheSelectedExportStaysSelectedWhenNewOnesAreListed) {
    Library lib;
    // Written before the list is made, so it is the one export there and sits at row 0.
    libtest::writeBytes(lib.exports() / "z.morv", "z");
    RecordingOpener opener;
    // Declared after the opener, so the replacement ends before the object it refers to is
    // destroyed.
    ExternalOpener::Replacement useOpener(opener);
    lib.engine->presetName = "Deep";
    auto stack = SharingsTableController::listFor(lib.engine.get());
    auto& list = lib.list(*stack);
    list.rowSelected(1, 0);
    ASSERT_EQ(list.selectedExport(), 0);

    // New exports sort in above it: the one the player picked is still the one handed on.
    list.rowSelected(0, 0);
    list.rowSelected(0, 1);
    Library::waitForZip(list);
    ASSERT_EQ(list.content(), (std::vector<std::string>{"Deep.morv", "Factory-Bass-library.morv.zip", "z.morv"}));
    // "Deep" and the folder's zip sort ahead of "z", which moves the selection from row 0 to row
    // 2. A selection kept as a bare row number would now point at "Deep".
    EXPECT_EQ(list.selectedExport(), 2);
    EXPECT_TRUE(list.cell(1, 2).highlighted);
    list.openInOtherApp();
    EXPECT_EQ(opener.opened, std::vector<QString>{QString::fromStdString((lib.exports() / "z.morv").string())});

    // Gone from the folder behind the list's back: nothing is selected, not its neighbour.
    fs::remove(lib.exports() / "z.morv");
    // Exporting again makes the list read the folder anew, and that is when the missing file is
    // noticed.
    list.rowSelected(0, 0);
    EXPECT_EQ(list.selectedExport(), -1);
    list.openInOtherApp();
    // Still the one entry from before: without a selection nothing is handed on.
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(SharingList, SizesReadInKilobytesUpToAMillionBytes) {
    struct Case {
        uintmax_t bytes;
        const char* text;
    };
    // Units are decimal, so 1500 bytes are 1.5 kb. Exactly a million still reads as kb and one
    // byte more as Mb. Numbers are padded to five characters; 1000.0 needs six and takes them.
    const Case cases[] = {
        {0, "File size :   0.0 kb"},
        {1500, "File size :   1.5 kb"},
        {1000000, "File size : 1000.0 kb"},
        {1000001, "File size :   1.0 Mb"},
        {25300000, "File size :  25.3 Mb"},
    };
    for (const Case& c : cases) EXPECT_EQ(morv::exportSizeText(c.bytes), c.text) << c.bytes;

    Library lib;
    // The two files lie one byte apart on either side of the change of unit, so the rows are seen
    // to use the same rule as the function.
    libtest::writeBytes(lib.exports() / "big.morv.zip", std::string(1000001, 'x'));
    libtest::writeBytes(lib.exports() / "Just a million.morv", std::string(1000000, 'x'));
    auto stack = SharingsTableController::listFor(lib.engine.get());
    auto& list = lib.list(*stack);
    // Upper and lower case sort together: by plain byte values the capital J would come before the
    // b.
    ASSERT_EQ(list.content(), (std::vector<std::string>{"big.morv.zip", "Just a million.morv"}));
    EXPECT_EQ(list.cell(1, 0).subtitle, "File size :   1.0 Mb");
    EXPECT_EQ(list.cell(1, 1).subtitle, "File size : 1000.0 kb");
}

TEST(SharingList, ExportsAreListedDeletedAndHandedOn) {
    Library lib;
    // Written out of order and with a hidden name among them, which must not appear in the list.
    for (const char* name : {"b.morv", "A.morv", "c.morv.zip", ".unfinished.morv"})
        libtest::writeBytes(lib.exports() / name, name);
    RecordingOpener opener;
    ExternalOpener::Replacement useOpener(opener);
    RecordingComposer composer;
    MailComposer::Replacement useComposer(composer);
    // Mailing depends on which program is running, and this setting is shared by the whole
    // process.
    setSettingsProgram(SettingsProgram::App);
    auto stack = SharingsTableController::listFor(lib.engine.get());
    auto& list = lib.list(*stack);
    EXPECT_EQ(list.content(), (std::vector<std::string>{"A.morv", "b.morv", "c.morv.zip"}));

    // Nothing selected, or a row of the first section: nothing to hand on.
    list.openInOtherApp();
    // A tap in the first section must not count as choosing an export, though the export list also
    // has a row 2.
    list.rowSelected(0, 2);
    list.openInOtherApp();
    list.mailTo();
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(composer.attached.empty());

    list.rowSelected(1, 2);
    EXPECT_TRUE(list.cell(1, 2).highlighted);
    list.deleteRow(0, 0);  // the first section has nothing to delete
    // Deletes the file as well as the row. "c.morv.zip" moves up from row 2 to row 1, and the
    // selection has to move with it.
    list.deleteRow(1, 0);
    EXPECT_FALSE(fs::exists(lib.exports() / "A.morv"));
    EXPECT_EQ(list.content(), (std::vector<std::string>{"b.morv", "c.morv.zip"}));
    EXPECT_EQ(list.selectedExport(), 1) << "the selection follows its row";
    list.openInOtherApp();
    list.mailTo();
    const QString zip = QString::fromStdString((lib.exports() / "c.morv.zip").string());
    EXPECT_EQ(opener.opened, std::vector<QString>{zip});
    EXPECT_EQ(composer.attached, std::vector<QString>{zip});

    // The zip is still selected, so if the count stays at one, that is due to the program and not
    // to a missing selection.
    setSettingsProgram(SettingsProgram::Plugin);
    list.mailTo();
    EXPECT_EQ(composer.attached.size(), 1u) << "the plugin mails nothing";
}

}  // namespace
