// One app per library: a second start hands its files over, and only absolute paths of a
// sane length are taken from what it sends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "app/ui/SingleInstance.h"
#include "support/TempDir.h"

namespace {

TEST(SingleInstance, MessageKeepsOnlyAbsolutePathsOfASaneLength) {
    const QByteArray tooLong = "/" + QByteArray(SingleInstance::kMaxPathBytes + 1, 'a');
    const QByteArray message = "/home/player/Pad.morv\nrelative/Bass.morv\n\n/tmp/../tmp/Set.morv.zip\n" + tooLong +
                               "\n/last.fxp";
    EXPECT_EQ(SingleInstance::parseMessage(message),
              (QStringList{"/home/player/Pad.morv", "/tmp/Set.morv.zip", "/last.fxp"}));
    EXPECT_TRUE(SingleInstance::parseMessage(QByteArray()).isEmpty());
}

TEST(SingleInstance, SecondStartHandsItsFilesToTheFirst) {
    TempDir dir;  // a library of its own, so a socket of its own
    EXPECT_FALSE(SingleInstance::handOver({"/x.morv"}, 200)) << "nobody listens yet";
    SingleInstance first;
    QStringList received;
    bool called = false;
    ASSERT_TRUE(first.listen([&](const QStringList& files) {
        received = files;
        called = true;
    }));
    // The second start is another program: here a thread, while this one turns its loop.
    bool handed = false;
    std::thread second([&] { handed = SingleInstance::handOver({"/music/Lead.morv", "/music/Set.morv.zip"}); });
    QElapsedTimer timer;
    timer.start();
    while (!called && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    second.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, (QStringList{"/music/Lead.morv", "/music/Set.morv.zip"}));
}

// A start that launched while another did (neither found the other to hand its files to)
// leaves the socket to the app that listens already, and that app still gets hand-overs.
TEST(SingleInstance, AStartNeverTakesTheSocketOfAnAppThatRuns) {
    TempDir dir;
    SingleInstance first;
    QStringList received;
    ASSERT_TRUE(first.listen([&](const QStringList& files) { received += files; }));
    SingleInstance second;
    EXPECT_FALSE(second.listen([](const QStringList&) { ADD_FAILURE() << "the later start took the files"; }));
    bool handed = false;
    std::thread third([&] { handed = SingleInstance::handOver({"/music/Lead.morv"}); });
    QElapsedTimer timer;
    timer.start();
    while (received.isEmpty() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    third.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, QStringList{"/music/Lead.morv"});
}

// A socket left behind by an app that ended without closing it is taken over.
TEST(SingleInstance, ASocketLeftBehindIsTakenOver) {
    TempDir dir;
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + SingleInstance::serverName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the file stays, nobody answers on it
    SingleInstance app;
    EXPECT_TRUE(app.listen([](const QStringList&) {}));
}

// A list longer than one message reaches the running app whole: every file, none cut short.
TEST(SingleInstance, ALongListIsHandedOverWhole) {
    TempDir dir;
    SingleInstance first;
    QStringList received;
    ASSERT_TRUE(first.listen([&](const QStringList& files) { received += files; }));
    QStringList files;
    for (int i = 0; i < 1000; ++i)
        files << QStringLiteral("/home/player/Music/Synth sounds/Banks from the old machine, sorted by year/Bank %1.vsb").arg(i, 4, 10, QLatin1Char('0'));
    ASSERT_GT(files.join('\n').size(), SingleInstance::kMaxMessageBytes);
    bool handed = false;
    std::thread second([&] { handed = SingleInstance::handOver(files); });
    QElapsedTimer timer;
    timer.start();
    while (received.size() < files.size() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    second.join();
    EXPECT_TRUE(handed);
    received.sort();
    EXPECT_EQ(received, files);
}

}  // namespace
