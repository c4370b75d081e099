// The app's whole window on a real display (a virtual X server in the test run), with its
// audio and MIDI on a JACK server of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/core/SettingsSuite.h"
#include "support/JackServer.h"

// Started before Qt: the server's name goes into the environment, which must not change while
// Qt's threads read it.
JackServer* g_jackServer = nullptr;

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::printf("no display: the app's window test needs an X server (it runs under xvfb-run)\n");
        return 77;
    }
    JackServer server;
    g_jackServer = &server;
    QApplication app(argc, argv);
    morv::SettingsSuite::shared();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
