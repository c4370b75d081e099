// Device MIDI: ids that stay the same while a device stays plugged in, and the ALSA sequencer
// where the machine has one.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/midi/MidiDevices.h"

namespace {

TEST(MidiDevices, IdsIgnoreAlsaPortNumbersAndTellEqualNamesApart) {
    using morv::MidiDevices;
    EXPECT_EQ(MidiDevices::stableName("Keystation 49:Keystation 49 MIDI 1 24:0"), "Keystation 49:Keystation 49 MIDI 1");
    EXPECT_EQ(MidiDevices::stableName("system:midi_capture_1"), "system:midi_capture_1");
    EXPECT_EQ(MidiDevices::stableName("Synth 2:0"), "Synth");
    // Plugged in again, the device gets other client numbers but keeps its id.
    EXPECT_EQ(MidiDevices::stableId("Keystation 49:Keystation 49 MIDI 1 24:0"),
              MidiDevices::stableId("Keystation 49:Keystation 49 MIDI 1 28:0"));
    EXPECT_NE(MidiDevices::stableId("Keystation 49:Keystation 49 MIDI 1 24:0", 0),
              MidiDevices::stableId("Keystation 49:Keystation 49 MIDI 1 25:0", 1));
    EXPECT_NE(MidiDevices::stableId("a"), MidiDevices::stableId("b"));
    EXPECT_NE(MidiDevices::stableId("a"), 0u);
}

TEST(MidiDevices, AlsaSequencerOffersTheVirtualDestination) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq) on this machine";
    morv::MidiDevices midi(morv::MidiDevices::Api::Alsa);
    ASSERT_TRUE(midi.start([](std::span<const morv::MidiPacket>) {})) << midi.lastError();
    EXPECT_TRUE(midi.virtualDestinationOpen());
    for (const morv::MidiEndpoint& source : midi.sources()) EXPECT_EQ(source.name.rfind("Morvaline", 0), std::string::npos);
}

}  // namespace
