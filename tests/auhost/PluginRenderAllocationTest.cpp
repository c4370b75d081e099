// The plugin's run() allocates nothing and takes no lock once warm: notes, controllers,
// moved control ports and the host's transport, in runs of odd lengths, through lilv.
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "tests/auhost/LilvTestHost.h"

namespace {

void countDuringRun(bool starting) { tCounting = starting; }

void play(morvtest::PluginInstance& p, int steps) {
    for (int step = 0; step < steps; ++step) {
        const int note = 36 + (step * 7) % 60;
        const int64_t at = p.frame() + 17;
        p.noteOn(at, note, 60 + step % 60);
        p.midi(at + 40, {0xB0, 1, static_cast<uint8_t>(step * 9 % 128)});
        p.midi(at + 50, {0xE0, 0, static_cast<uint8_t>(step * 13 % 128)});
        p.midi(at + 60, {0xD0, static_cast<uint8_t>(step % 128)});
        p.midi(at + 70, {0xB0, 64, static_cast<uint8_t>(step % 2 ? 127 : 0)});
        morvtest::PluginInstance::Position position;
        position.bar = step;
        p.position(at + 5, position);
        p.controls[step % kAUExposedParamCount] = static_cast<float>(step % 10) / 10.0f;
        p.render(2000, 100 + step % 37);
        p.noteOff(p.frame() + 3, note);
    }
}

}  // namespace

TEST(PluginRenderAllocation, RunAllocatesNothingOnceWarm) {
    morvtest::PluginInstance p;
    ASSERT_TRUE(p.valid());
    play(p, 8);  // warm-up
    gAllocations = 0;
    p.aroundRun = &countDuringRun;
    play(p, 24);
    p.aroundRun = nullptr;
    EXPECT_EQ(gAllocations.load(), 0);
}

// The counter sees what the plugin allocates: restoring a state allocates inside the plugin
// (the test's own retrieve callback allocates nothing).
TEST(PluginRenderAllocation, TheCounterSeesThePluginsAllocations) {
    morvtest::PluginInstance p;
    const auto state = p.saveState();
    gAllocations = 0;
    tCounting = true;
    p.restoreState(state);
    tCounting = false;
    EXPECT_GT(gAllocations.load(), 0);
}
