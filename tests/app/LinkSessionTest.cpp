// One tempo-sync session on its own (two peers would need multicast on the machine's network,
// which test machines rarely allow): tempo, start and stop, and the beat at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "platform/core/MainQueue.h"
#include "platform/link/LinkSession.h"

namespace {

// Link hands the audio thread's commits to the app's view on its own thread.
bool eventually(const std::function<bool()>& condition, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TEST(LinkSession, TempoSetOnTheAudioThreadReachesTheAppAndItsCallback) {
    morv::MainQueue::shared().clear();
    morv::LinkSession link(120.0);
    EXPECT_DOUBLE_EQ(link.appTempo(), 120.0);
    double heard = 0.0;
    link.setTempoCallback([&](double bpm) { heard = bpm; });

    link.captureAudio();
    EXPECT_DOUBLE_EQ(link.audioTempo(), 120.0);
    link.audioSetTempo(133.0, link.clockMicros());
    link.commitAudio();
    EXPECT_TRUE(eventually([&] { return link.appTempo() == 133.0; }));
    EXPECT_TRUE(eventually([&] {
        morv::MainQueue::shared().pump();
        return heard == 133.0;
    }));
}

TEST(LinkSession, StartAndStopAtATime) {
    morv::LinkSession link(120.0);
    link.captureAudio();
    EXPECT_FALSE(link.audioIsPlaying());
    const int64_t at = link.clockMicros() + 1000;
    link.audioSetIsPlaying(true, at);
    link.commitAudio();
    link.captureAudio();
    EXPECT_TRUE(link.audioIsPlaying());
    EXPECT_EQ(link.audioTimeForIsPlaying(), at);
    EXPECT_TRUE(eventually([&] { return link.appIsPlaying(); }));

    link.appSetIsPlaying(false);
    EXPECT_TRUE(eventually([&] {
        link.captureAudio();
        return !link.audioIsPlaying();
    }));
}

TEST(LinkSession, BeatAtTimeFollowsTheTempoAndTheRequestedStartBeat) {
    morv::LinkSession link(120.0);
    link.captureAudio();
    const int64_t start = link.clockMicros();
    link.audioSetIsPlaying(true, start);
    link.audioRequestBeatAtStartPlayingTime(0.0, 4.0);
    EXPECT_NEAR(link.audioBeatAtTime(start, 4.0), 0.0, 1e-9);
    EXPECT_NEAR(link.audioBeatAtTime(start + 500000, 4.0), 1.0, 1e-9);  // 120 BPM: a beat per half second
    link.audioSetTempo(60.0, start + 1000000);
    EXPECT_NEAR(link.audioBeatAtTime(start + 2000000, 4.0), 3.0, 1e-9);  // 2 beats, then 1 at 60 BPM
    link.commitAudio();
}

TEST(LinkSession, EnabledOnlyWhileSwitchedOnAndActive) {
    morv::MainQueue::shared().clear();
    morv::LinkSession link(120.0);
    bool heard = false;
    link.setEnabledCallback([&](bool on) { heard = on; });
    EXPECT_FALSE(link.isEnabled());
    link.setEnabled(true);
    EXPECT_TRUE(link.isEnabled());
    morv::MainQueue::shared().pump();
    EXPECT_TRUE(heard);
    link.setActive(false);
    EXPECT_FALSE(link.isEnabled());
    link.setActive(true);
    EXPECT_TRUE(link.isEnabled());
    link.setEnabled(false);
    EXPECT_FALSE(link.isEnabled());
}

}  // namespace

namespace {

TEST(LinkSession, TwoPeersShareTheTempo) {
    morv::LinkSession first(120.0), second(90.0);
    first.setEnabled(true);
    second.setEnabled(true);
    if (!eventually([&] { return first.numPeers() == 1 && second.numPeers() == 1; }, 600)) {
        GTEST_SKIP() << "the two sessions did not find each other: no multicast on this machine's network";
    }
    first.appSetTempo(140.0);
    // The network carries the tempo in its own resolution: equal to a hundredth of a BPM.
    EXPECT_TRUE(eventually([&] { return std::fabs(second.appTempo() - 140.0) < 0.01; }, 1000)) << second.appTempo();
}

}  // namespace
