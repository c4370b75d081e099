// The recordings list: lengths read from the files, rows checked against the folder as it is
// now, delete, play through the app's player and mail.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <QApplication>
#include <chrono>
#include <ctime>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/RecordingPlayer.h"
#include "app/ui/RecordingsTableController.h"
#include "library/Recordings.h"
#include "platform/ui/NavigationStack.h"
#include "support/TempDir.h"
#include "support/WavFile.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A WAV recording of `seconds` of a quiet sine, in the format given.
fs::path writeWav(const std::string& name, double seconds, int rate, int format) {
    const fs::path folder = morv::recordingsFolder();
    fs::create_directories(folder);
    const fs::path file = folder / (name + ".wav");
    const std::vector<float> frames(size_t(seconds * rate) * 2, 0.1f);
    EXPECT_TRUE(libtest::writeWavFile(file, frames, 2, rate, format)) << file;
    return file;
}

class MailRecorder : public RecordingMailer {
  public:
    bool compose(const QString& s, const QString& b, const fs::path& a) override {
        subject = s;
        body = b;
        attachment = a;
        ++mails;
        return true;
    }
    QString subject, body;
    fs::path attachment;
    int mails = 0;
};

TEST(RecordingsTableController, LengthComesFromTheFileWhateverItsFormat) {
    TempDir dir;
    struct Case {
        const char* name;
        double seconds;
        int rate;
        int format;
    };
    const Case cases[] = {{"twentyfour", 1.0, 48000, SF_FORMAT_PCM_24},
                          {"sixteen", 2.5, 44100, SF_FORMAT_PCM_16},
                          {"float", 0.5, 96000, SF_FORMAT_FLOAT}};
    for (const Case& c : cases) {
        const fs::path file = writeWav(c.name, c.seconds, c.rate, c.format);
        EXPECT_NEAR(RecordingsTableController::lengthSeconds(file), c.seconds, 1e-6) << c.name;
        EXPECT_TRUE(RecordingsTableController::detailFor(file).endsWith(
            QStringLiteral(" Length:%1 seconds").arg(c.seconds, 5, 'f', 1)))
            << RecordingsTableController::detailFor(file).toStdString();
    }
    std::ofstream(morv::recordingsFolder() / "junk.wav") << "not audio";
    EXPECT_EQ(RecordingsTableController::lengthSeconds(morv::recordingsFolder() / "junk.wav"), 0.0);
}

TEST(RecordingsTableController, RowsDeletePlayAndMail) {
    morv::ui::test::EditorWindow window;
    TempDir dir;
    writeWav("alpha", 0.2, 48000, SF_FORMAT_PCM_24);
    writeWav("beta", 0.2, 48000, SF_FORMAT_PCM_24);
    writeWav("gamma", 0.2, 48000, SF_FORMAT_PCM_24);
    RecordingPlayer player;
    MailRecorder mail;
    auto list = std::make_unique<RecordingsTableController>(QRectF(), nullptr, &player, &mail);
    RecordingsTableController* raw = list.get();
    auto stack = RecordingsTableController::inNavigationStack(std::move(list));
    ASSERT_EQ(raw->content(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(raw->title(), "Audio Recordings");

    // Nothing selected: every action does nothing.
    raw->togglePlay();
    raw->mailTo();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(mail.mails, 0);

    raw->rowSelected(0, 1);
    raw->mailTo();
    EXPECT_EQ(mail.subject, "Morvaline audio file: beta.wav");
    EXPECT_TRUE(mail.body.startsWith("Generated with Morvaline - "));
    EXPECT_EQ(mail.attachment.filename(), "beta.wav");
    raw->togglePlay();
    EXPECT_TRUE(player.isPlaying());
    raw->rowSelected(0, 2);
    raw->togglePlay();  // stops, and starts nothing else
    EXPECT_FALSE(player.isPlaying());

    // The folder changed under the list: the selected row no longer exists.
    fs::remove(morv::recordingsFolder() / "gamma.wav");
    raw->togglePlay();
    raw->mailTo();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(mail.mails, 1);
    EXPECT_EQ(raw->selectedRow(), -1);

    raw->rowSelected(0, 0);
    raw->removeRecording();
    EXPECT_FALSE(fs::exists(morv::recordingsFolder() / "alpha.wav"));
    EXPECT_EQ(raw->content(), (std::vector<std::string>{"beta"}));
    EXPECT_EQ(raw->rowCount(0), 1);
    player.collect(false);
}

// Recordings come and go beside the list (a save, the plugin, a file manager): the actions
// keep to the recording that was picked, not to whatever sits at its row now.
TEST(RecordingsTableController, ActionsKeepToThePickedRecordingWhenTheFolderChanges) {
    morv::ui::test::EditorWindow window;
    struct Case {
        const char* change;
        const char* added;    // a recording that appears (nothing: none)
        const char* removed;  // a recording that goes (nothing: none)
        int rowAfter;         // the picked recording's row in the list as it is now
    };
    const Case cases[] = {
        {"one sorting before it appears", "aardvark", nullptr, 2},
        {"the one before it goes", nullptr, "alpha", 0},
        {"one after it goes", nullptr, "gamma", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* name : {"alpha", "beta", "gamma"}) writeWav(name, 0.1, 48000, SF_FORMAT_PCM_24);
        MailRecorder mail;
        RecordingsTableController list(QRectF(), nullptr, nullptr, &mail);
        list.rowSelected(0, 1);  // beta
        if (c.added) writeWav(c.added, 0.1, 48000, SF_FORMAT_PCM_24);
        if (c.removed) fs::remove(morv::recordingsFolder() / (std::string(c.removed) + ".wav"));
        list.mailTo();
        EXPECT_EQ(mail.attachment.filename(), "beta.wav") << c.change;
        EXPECT_EQ(list.selectedRow(), c.rowAfter) << c.change;
    }
}

// An entry named like a recording that is no file (a named pipe) is listed, but neither its
// length nor Play waits on it: opening a pipe waits for a writer that may never come.
TEST(RecordingsTableController, AnEntryThatIsNoFileIsNeverOpened) {
    morv::ui::test::EditorWindow window;
    TempDir dir;
    fs::create_directories(morv::recordingsFolder());
    const fs::path pipe = morv::recordingsFolder() / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    RecordingPlayer player;
    auto waits = [&](const char* what, auto&& action) {
        auto done = std::async(std::launch::async, action);
        if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
        ADD_FAILURE() << what << " waits on the pipe";
        // A writer lets the waiting open go on.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        done.wait();
    };
    waits("the length", [&] { EXPECT_EQ(RecordingsTableController::lengthSeconds(pipe), 0.0); });
    waits("playing", [&] { EXPECT_FALSE(player.play(pipe, 48000.0)); });
    EXPECT_FALSE(player.isPlaying());
    player.collect(false);
}

TEST(RecordingsTableController, Screenshot) {
    morv::ui::test::EditorWindow window;
    TempDir dir;
    writeWav("Morning take", 1.0, 48000, SF_FORMAT_PCM_24);
    writeWav("Night bass", 2.0, 48000, SF_FORMAT_PCM_24);
    // Dates are part of the rows: fixed ones (in UTC) keep the picture the same.
    setenv("TZ", "UTC", 1);
    tzset();
    using namespace std::chrono;
    const auto when = file_clock::from_sys(time_point_cast<nanoseconds>(sys_days{year{2026} / 3 / 14} + hours(9) + minutes(26)));
    for (const char* name : {"Morning take", "Night bass"})
        fs::last_write_time(morv::recordingsFolder() / (std::string(name) + ".wav"), when);
    auto list = std::make_unique<RecordingsTableController>(QRectF(), nullptr);
    list->rowSelected(0, 1);
    auto stack = RecordingsTableController::inNavigationStack(std::move(list));
    stack->resize(stack->preferredSize());
    stack->show();
    QApplication::processEvents();
    morv::ui::test::expectMatchesReference(stack->grab().toImage(), "app-recordings-list.png");
}

}  // namespace
