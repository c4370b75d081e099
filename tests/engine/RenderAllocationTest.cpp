// The render thread allocates nothing: once warmed up, rendering blocks with notes, releases,
// the mod wheel, pitch bend and pressure in between allocates no memory.
//
// The test thread counts its allocations while it renders (support/AllocationCounter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/iEngine.h"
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

TEST(RenderAllocation, TheCounterSeesAnAllocation) {
    gAllocations = 0;
    tCounting = true;
    auto block = std::make_unique<float[]>(32);
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
}

}  // namespace
