// Device MIDI: ids that stay the same while a device stays plugged in, the ALSA sequencer
// where the machine has one, and JACK's MIDI where it has none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/midi/MidiDevices.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"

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

// Counts the note-ons of key 64 that reach the devices.
struct NoteCounter {
    morv::MidiDevices::Receiver receiver() {
        return [this](std::span<const morv::MidiPacket> packets) {
            for (const morv::MidiPacket& p : packets)
                if (p.length == 3 && p.data[0] == 0x90 && p.data[1] == 64) ++notes;
        };
    }
    // A note sent over JACK to the virtual destination "Morvaline" arrives, once.
    bool arrivesFromJack() {
        Probe probe;
        if (!probe.ok() || !probe.connectMidiTo("Morvaline")) return false;
        probe.sendNoteOn(64, 100);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (notes.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return notes.load() == 1;
    }
    std::atomic<int> notes{0};
};

// Without ALSA's sequencer, the default MIDI system is JACK's where a server runs: a note sent to
// the virtual destination there arrives.
TEST(MidiDevices, WithoutTheAlsaSequencerTheDefaultIsJackMidi) {
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has ALSA's sequencer";
    JackServer server;
    if (!server.running()) GTEST_SKIP() << "no JACK server for this test: " << server.problem();
    NoteCounter counter;
    morv::MidiDevices midi;
    ASSERT_TRUE(midi.start(counter.receiver())) << midi.lastError();
    EXPECT_TRUE(midi.virtualDestinationOpen());
    EXPECT_TRUE(counter.arrivesFromJack());
}

// JACK MIDI without a server fails to start (RtMidi reports the port it could not make to an
// error callback rather than throwing), and opens on the server once one runs.
TEST(MidiDevices, JackMidiOpensOnAServerThatStartsLater) {
    JackServer server;
    if (!server.running()) GTEST_SKIP() << "no JACK server for this test: " << server.problem();
    server.stop();
    NoteCounter counter;
    morv::MidiDevices midi(morv::MidiDevices::Api::Jack);
    EXPECT_FALSE(midi.start(counter.receiver()));
    EXPECT_FALSE(midi.virtualDestinationOpen());
    EXPECT_FALSE(midi.rescan());

    ASSERT_TRUE(server.start()) << server.problem();
    EXPECT_TRUE(midi.rescan());
    EXPECT_TRUE(midi.virtualDestinationOpen());
    EXPECT_TRUE(counter.arrivesFromJack());
}

}  // namespace
