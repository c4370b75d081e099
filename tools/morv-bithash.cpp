// morv-bithash: renders a fixed set of scenes through the engine and prints, per scene, an
// FNV-1a hash of every output sample's bits and the output's energy. Two builds that print the
// same lines render bit for bit the same: the check for a change meant to make the voice path
// faster without changing its sound (the golden tests allow small differences; this does not).
//
// Scenes: the default sound in host buffers of 100 and 32 frames and as 128 held voices, the
// four part modes with the default routing and with every module on under random routings,
// a layered mono glide with every module on, random routings with inputs out of range, and
// eight factory sounds from the library (skipped with --no-factory).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/CModuleGraph.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"

namespace {

// Running FNV-1a state and sum of squares. Both carry on over successive calls of add, so the
// order in which samples are fed is part of the hash.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    double energy = 0.0;
    void add(const float* x, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t b;
            // The bits are hashed, not the number: 0.0 and -0.0 compare equal but give different
            // hashes.
            std::memcpy(&b, &x[i], 4);
            for (int k = 0; k < 4; ++k) {
                // The bytes are taken by shifting, lowest first, so the byte order of the machine
                // does not enter the result.
                h ^= (b >> (8 * k)) & 0xff;
                h *= 1099511628211ull;
            }
            energy += static_cast<double>(x[i]) * x[i];
        }
    }
};

using Before = std::function<void(CEngine&, int block)>;

// Renders `blocks` engine blocks in host buffers of `buffer` frames and calls `before` with the
// block number wherever the reported position falls on a block boundary. Positions count from the
// start of the scene, so a block's number does not depend on the host buffer size.
Hash render(CEngine& e, int blocks, unsigned buffer, const Before& before) {
    Hash hash;
    std::vector<float> l(buffer), r(buffer);
    long rendered = 0;
    const long total = static_cast<long>(blocks) * kBlockFrames;
    while (rendered < total) {
        // The last buffer is cut to what is left, so the total length is exact even when the
        // buffer size does not divide it.
        const unsigned frames = static_cast<unsigned>(std::min<long>(buffer, total - rendered));
        e.renderHostBuffer(l.data(), r.data(), frames, [&](uint32_t offset) {
            const long at = rendered + offset;
            if (at % kBlockFrames == 0) before(e, static_cast<int>(at / kBlockFrames));
        });
        // Left and right are hashed in turn, one buffer at a time. Hashes of runs with different
        // buffer sizes are therefore not comparable with each other.
        hash.add(l.data(), frames);
        hash.add(r.data(), frames);
        rendered += frames;
    }
    return hash;
}

void print(const char* name, const Hash& h) {
    std::printf("%-28s %016llx  energy %.9g\n", name, static_cast<unsigned long long>(h.h), h.energy);
}

// Chords and a melody, the wheel and the bend moving.
void phrase(CEngine& e, int b, int transpose = 0) {
    const int chord[] = {48, 55, 64, 67};
    const int melody[] = {72, 74, 76, 79, 81, 79, 76, 72};
    if (b == 0)
        for (int n : chord) e.noteOn(0, n + transpose, 90);
    // Melody notes start at blocks 5, 45, 85 and end 25 blocks later; b / 40 is the same at both
    // points, so the release finds its note. The velocity climbs by 5 a note from 60 to 115 and
    // then starts over.
    if (b % 40 == 5) e.noteOn(0, melody[(b / 40) % 8] + transpose, 60 + (b / 40) * 5 % 60);
    if (b % 40 == 30) e.noteOff(0, melody[(b / 40) % 8] + transpose, 0);
    // Scenes of 300 blocks end at block 299 and so hold the chord to their end.
    if (b == 300)
        for (int n : chord) e.noteOff(0, n + transpose, 0);
    // The wheel climbs from 0 towards 1 and jumps back every 200 blocks.
    if (b % 7 == 0) e.setController(0, 1, static_cast<float>((b % 200) / 200.0), false);
    if (b % 11 == 0) e.setPitchbendFromMIDI(0, static_cast<float>(std::sin(b * 0.05) * 0.3));
}

// Clears the mutes of the kTimbres parts that start at rrprog, unlike randomRouting, which goes
// through parts 0 to 3.
void everyModule(CEngineMORV& s) {
    for (int t = 0; t < CEngineMORV::kTimbres; ++t) s.p[s.rrprog + t].cMUTEMODUL = 0;
}

void randomRouting(CEngineMORV& s, unsigned seed, bool outOfRange) {
    // The standard fixes the number sequence of mt19937, and a plain remainder is used instead of
    // a distribution, whose results may differ between standard libraries. A seed thus names the
    // same routing everywhere.
    std::mt19937 g(seed);
    for (int part = 0; part < 4; ++part) {
        for (const auto& in : CModuleGraph::kInputs) {
            int v = CModuleGraph::getOutputOffset(static_cast<int>(g() % (CModuleGraph::kLastSource + 1)));
            // About one input in five gets a raw value from -2000 to 1999 in place of a real
            // output offset.
            if (outOfRange && g() % 5 == 0) v = static_cast<int>(g() % 4000) - 2000;
            s.p[part].*in.field = v;
        }
        s.p[part].cMUTEMODUL = 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool factory = !(argc > 1 && std::string(argv[1]) == "--no-factory");
    setGlobalSampleRate(48000.0f);
    const int blocks = 600;  // 0.4 s
    // Every call seeds rand before the engine is built, so what one scene draws cannot shift the
    // random numbers of the next.
    auto fresh = [] {
        std::srand(1234);
        return std::make_unique<CEngine>();
    };
    {
        auto e = fresh();
        print("default-phrase-100", render(*e, blocks, 100, [](CEngine& e, int b) { phrase(e, b); }));
    }
    {
        auto e = fresh();
        print("default-phrase-32", render(*e, blocks, 32, [](CEngine& e, int b) { phrase(e, b, -12); }));
    }
    {
        auto e = fresh();
        print("default-128-held", render(*e, 200, 256, [](CEngine& e, int b) {
                  if (b == 0)
                      for (int k = 0; k < 128; ++k) e.noteOn(0, k, 100);
                  // Releases every third key, 43 of the 128, so held and released voices sound
                  // together for the last 50 blocks.
                  if (b == 150)
                      for (int k = 0; k < 128; k += 3) e.noteOff(0, k, 0);
              }));
    }
    for (int mode = 0; mode < 4; ++mode) {
        for (int every = 0; every < 2; ++every) {
            auto e = fresh();
            CEngineMORV& s = e->m_MORV;
            s.timbralMode = mode;
            // Seeds 10 to 13 keep these routings apart from those of the routing scenes below,
            // which use 1 to 4.
            if (every) randomRouting(s, 10 + static_cast<unsigned>(mode), false);
            char name[64];
            std::snprintf(name, sizeof name, "mode%d-%s", mode, every ? "every" : "default");
            print(name, render(*e, blocks, 100, [every](CEngine& e, int b) {
                      if (every)
                          for (int part = 0; part < 4; ++part) e.m_MORV.p[part].cMUTEMODUL = 0;
                      phrase(e, b);
                  }));
        }
    }
    {
        auto e = fresh();
        CEngineMORV& s = e->m_MORV;
        s.timbralMode = 1;
        // Both timbres get the same settings except for id 16, which is 0.35 on the first and 0.55
        // on the second.
        for (int t = 0; t < 2; ++t) {
            s.setTimbreValue(t, 344, 1.0f);
            s.setTimbreValue(t, 145, 0.45f);
            s.setTimbreValue(t, 2502, 0.62f);
            s.setTimbreValue(t, 2572, 0.8f);
            s.setTimbreValue(t, 16, 0.35f + 0.2f * t);
        }
        everyModule(s);
        print("layered-glide-every", render(*e, blocks, 100, [](CEngine& e, int b) {
                  everyModule(e.m_MORV);
                  const int line[] = {50, 57, 62, 53, 65, 60};
                  // Each note lasts 80 blocks, with a gap of 20 before the next. The velocity
                  // rises from 70 to 95 over the scene while the bend sinks from 0 to about -0.5.
                  if (b % 100 == 0) e.noteOn(0, line[(b / 100) % 6], 70 + b / 20);
                  if (b % 100 == 80) e.noteOff(0, line[(b / 100) % 6], 0);
                  if (b % 9 == 0) e.setPitchbendFromMIDI(0, -b / 1200.0f);
              }));
    }
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto e = fresh();
        // Seeds 1 and 2 stay in range, 3 and 4 do not; as the mode follows seed % 2, each kind is
        // rendered in modes 1 and 0.
        randomRouting(e->m_MORV, seed, seed > 2);
        e->m_MORV.timbralMode = static_cast<int>(seed % 2);
        char name[64];
        std::snprintf(name, sizeof name, "routing-%u%s", seed, seed > 2 ? "-outside" : "");
        print(name, render(*e, 300, 100, [](CEngine& e, int b) { phrase(e, b); }));
    }
    if (factory) {
        const char* sounds[] = {"Factory/Morvaline Stack #001",     "Factory/Keys/Electric Tines #030",
                                "Factory/Bass/Sub Growl #002",      "Factory/Lead/Solo Saw Lead #010",
                                "Factory/Pad/Glass Choir",          "Factory/Bell/Tubular Bell #040",
                                "Factory/Brass/Brass Section #060", "Factory/Pluck/Crystal Pluck"};
        // One engine plays all the sounds in turn, so the order of the list belongs to the scene.
        // The library refers to the host and the host to the engine, hence this order of
        // declaration.
        auto e = fresh();
        CEngineLibraryHost host{*e};
        CInstrumentLibrary library{host};
        host.setInstrumentLibrary(&library);
        library.initAfterFirstStart(morv::bundleContentFolder());
        for (const char* name : sounds) {
            const bool ok = library.loadInstrument(name);
            morv::MainQueue::shared().clear();
            // Seeded after loading, so random numbers drawn during the load do not move those of
            // the render.
            std::srand(99);
            Hash h = render(*e, 400, 100, [](CEngine& e, int b) { phrase(e, b); });
            for (int n = 0; n < 128; ++n) e->noteOff(0, n, 0);
            Hash tail = render(*e, 100, 100, [](CEngine&, int) {});
            // Folds the tail in as if it were one more FNV step, so a change in the release alone
            // also changes the printed hash.
            h.h = (h.h ^ tail.h) * 1099511628211ull;
            h.energy += tail.energy;
            // Skips the 8 characters of "Factory/". A sound that fails to load still prints a
            // line, so two outputs keep lining up.
            print(ok ? name + 8 : "MISSING", h);
        }
    }
    return 0;
}
