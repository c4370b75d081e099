// The render thread allocates nothing: once warmed up, rendering blocks with notes, releases,
// the mod wheel, pitch bend and pressure in between allocates no memory.
//
// The test thread counts its allocations while it renders (support/AllocationCounter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "support/AllocationCounter.h"

namespace {

// Plays a bar of notes and controller moves while rendering host buffers of an odd length.
void play(CEngine& engine, int bars) {
    float left[100], right[100];
    for (int bar = 0; bar < bars; ++bar) {
        for (int step = 0; step < 16; ++step) {
            const int note = 36 + (bar * 7 + step * 5) % 60;
            engine.noteOn(0, note, 60 + step * 4);
            engine.setController(0, 1, step / 15.0f, false);
            engine.setPitchbendFromMIDI(0, (step - 8) / 8.0f);
            engine.setChannelAftertouch(0, step / 16.0f);
            for (int b = 0; b < 20; ++b) engine.renderHostBuffer(left, right, 100);
            engine.noteOff(0, note, 40);
        }
    }
}

TEST(RenderAllocation, RenderingAllocatesNothingOnceWarm) {
    auto engine = std::make_unique<CEngine>();
    for (int timbre = 0; timbre < 2; ++timbre) {
        for (int mode : {0, 1, 2, 3}) {
            engine->m_MORV.timbralMode = mode;
            // Every module of both timbres on, so that every step of the voice runs.
            if (timbre == 1) engine->m_MORV.p[0].cMUTEMODUL = engine->m_MORV.p[1].cMUTEMODUL = 0;
            play(*engine, 1);  // warm-up
            gAllocations = 0;
            tCounting = true;
            play(*engine, 2);
            tCounting = false;
            EXPECT_EQ(gAllocations.load(), 0) << "mode " << mode << (timbre ? ", every module" : "");
        }
    }
}

// Arpeggios start and end their notes on the render thread.
TEST(RenderAllocation, PlayingArpeggiosAllocatesNothing) {
    auto engine = std::make_unique<CEngine>();
    for (CIPolyArpeggiator& arp : engine->m_MORV.m_Arpeggiator) {
        arp.setValue(0xD000, 1.0f);  // "Hold": released keys keep playing
        arp.setValue(0xD003, 0.0f);  // "1/32"
        arp.setValue(0xD004, 1.0f);  // gate: each note lasts until the next starts
        arp.iaOrder[3] = 0;          // a chord step
    }
    for (int mode : {0, 1, 2, 3}) {
        engine->m_MORV.timbralMode = mode;
        play(*engine, 1);
        gAllocations = 0;
        tCounting = true;
        play(*engine, 2);
        tCounting = false;
        EXPECT_EQ(gAllocations.load(), 0) << "mode " << mode;
        EXPECT_TRUE(std::any_of(std::begin(engine->m_bNoteIsOn), std::end(engine->m_bNoteIsOn),
                                [](bool on) { return on; }));
    }
}

// In the plugin a MIDI-learned controller moves its control inside the render call. The sine
// raster rebuilds the part's spectral tables, which may wait for a table buffer to age: that
// is left to the main queue, and the render call goes on at once.
TEST(RenderAllocation, ARasterMovedInsideARenderCallNeverWaits) {
    constexpr int kSineRasterId = 329;
    auto engine = std::make_unique<CEngine>();
    float left[128], right[128];
    for (int i = 0; i < 8; ++i) engine->renderHostBuffer(left, right, 128);
    const int part = engine->m_MORV.rrprog + engine->m_MORV.currentTimbre;
    const CTLWaves& played = engine->m_MORV.partTables[part].TLWaves;
    const auto tablesAre = [&](const CTLWaves& other) {
        for (int k : {0, CTLWaves::kAFSTables - 1}) {
            if (!std::equal(played.afsTableA(k), played.afsTableA(k) + CTLWaves::kAFSTableFloats,
                            other.afsTableA(k)))
                return false;
        }
        return true;
    };
    auto before = std::make_unique<CEngine>();
    ASSERT_TRUE(tablesAre(before->m_MORV.partTables[part].TLWaves));
    for (int call = 0; call < 24; ++call) {
        const float raster = static_cast<float>(call % 32) / 32.0f;
        engine->renderHostBuffer(left, right, 128, [&](uint32_t offset) {
            if (offset == 0) engine->setValue(kSineRasterId, raster, false);
        });
    }
    // No render call rebuilt them (a rebuild may wait tens of milliseconds for a buffer)...
    EXPECT_TRUE(tablesAre(before->m_MORV.partTables[part].TLWaves));

    // ...and once the main queue has run, they are those the last raster builds.
    morv::MainQueue::shared().pump();
    auto reference = std::make_unique<CEngine>();
    reference->setValue(kSineRasterId, 23.0f / 32.0f, false);
    EXPECT_TRUE(tablesAre(reference->m_MORV.partTables[part].TLWaves));
}

TEST(RenderAllocation, TheCounterSeesAnAllocation) {
    gAllocations = 0;
    tCounting = true;
    auto block = std::make_unique<float[]>(32);
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
}

}  // namespace
