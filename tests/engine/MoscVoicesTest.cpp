// The synth's macro-oscillator voices: one per synth voice, set up by the synth's init over
// its own row of work memory, named in the engine choice's value text, and never rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/CEngineMORV.h"

namespace {

class MoscSynthVoices : public ::testing::Test {
protected:
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();
};

TEST_F(MoscSynthVoices, InitSetsUpEveryVoiceOverItsOwnRow) {
    for (int v = 0; v < CEngineMORV::kVoices; ++v) {
        const mosc::Voice& voice = synth->mosc_voice[v];
        ASSERT_EQ(voice.engines().size(), 16) << v;
        EXPECT_EQ(voice.previous_engine_index(), -1);
        EXPECT_NE(dynamic_cast<mosc::VirtualAnalogEngine*>(voice.engine(0)), nullptr);
        EXPECT_NE(dynamic_cast<mosc::HiHatEngine*>(voice.engine(15)), nullptr);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(synth->mosc_buffer) % 16, 0u);
}

TEST_F(MoscSynthVoices, EngineChoiceTextsAreTheEngineNames) {
    synth->setValue(2401, 0.0f);
    EXPECT_STREQ(synth->getValueText(2401), "VA");
    synth->setValue(2401, 1.0f);
    EXPECT_STREQ(synth->getValueText(2401), "HIHAT");
    synth->setValue(2401, 6.0f / 15.0f);
    EXPECT_STREQ(synth->getValueText(2401), "CHORD");
    // Values from files and hosts outside 0..1 still name an engine; NaN changes nothing.
    synth->setValue(2401, 40.0f);
    EXPECT_STREQ(synth->getValueText(2401), "HIHAT");
    synth->setValue(2401, -5.0f);
    EXPECT_STREQ(synth->getValueText(2401), "VA");
    synth->setValue(2401, NAN);
    EXPECT_STREQ(synth->getValueText(2401), "VA");
}

}  // namespace
