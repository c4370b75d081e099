// The tempo-sync page: what its switches leave for the next start.
#include <gtest/gtest.h>

#include "app/ui/TempoSyncPane.h"
#include "appui/AppWindowFixture.h"

using morvtest::AppWindow;

namespace {

// Flips one switch on a pane bound to the running app's host, then launches a second, silent
// AppHost on the same settings suite and reads the switch back from that host's link session, so
// the value has to travel through the stored settings.
TEST(TempoSyncPane, EachSwitchComesBackAfterARestartAsItWasLeft) {
    struct Case {
        int tag;
        bool on;
    };
    // Each tag is left both on and off, so a stored value that ignored the switch would fail one
    // of its two cases.
    const Case cases[] = {{TempoSyncPane::kEnabledTag, true},   {TempoSyncPane::kEnabledTag, false},
                          {TempoSyncPane::kStartStopTag, false}, {TempoSyncPane::kStartStopTag, true}};
    AppWindow app;
    TempoSyncPane pane(app.delegate->host());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << (c.on ? " on" : " off"));
        pane.switchChanged(c.tag, c.on);
        // The next start reads the same settings.
        AppHost next;
        AppHost::Options options;
        options.openAudio = false;
        options.startMidi = false;
        options.settings = &app.settings;
        next.launch(options);
        morv::LinkSession& link = next.audioEngine().link();
        EXPECT_EQ(c.tag == TempoSyncPane::kEnabledTag ? link.isEnabled() : link.isStartStopSyncEnabled(), c.on);
    }
}

}  // namespace
