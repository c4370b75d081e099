// One app per library: a second start hands its files over, and only absolute paths of a
// sane length are taken from what it sends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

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

}  // namespace
