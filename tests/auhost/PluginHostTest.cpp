// The plugin as a host sees it: found and described by lilv, instantiated in-process, played
// with MIDI, automated through its control ports, saved and restored, and its presets loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "auhost/AUExposedParams.h"
#include "auhost/BundleContent.h"
#include "auhost/lv2/MorvalinePlugin.h"
#include "library/CInstrumentLibrary.h"
#include "tests/auhost/LilvTestHost.h"

namespace {

using morvtest::PluginInstance;
using morvtest::PluginWorld;
using morvtest::StereoBuffer;

bool finite(const StereoBuffer& b) {
    for (size_t i = 0; i < b.left.size(); ++i)
        if (!std::isfinite(b.left[i]) || !std::isfinite(b.right[i])) return false;
    return true;
}

float peak(const StereoBuffer& b, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, b.left.size()); ++i)
        p = std::max({p, std::fabs(b.left[i]), std::fabs(b.right[i])});
    return p;
}

::testing::AssertionResult same(const StereoBuffer& a, const StereoBuffer& b) {
    if (a.left.size() != b.left.size()) return ::testing::AssertionFailure() << "lengths differ";
    for (size_t i = 0; i < a.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return ::testing::AssertionFailure() << "first difference at frame " << i;
    return ::testing::AssertionSuccess();
}

// The synth draws its random values from the C library: renders that are compared start
// from the same seed.
StereoBuffer seededRender(PluginInstance& p, uint32_t total, uint32_t run) {
    std::srand(20);
    return p.render(total, run);
}

// A sound without arpeggio or random pattern, for renders that are compared. The first
// render of a sound after another instance played a different one can differ in the last
// bits (the synth's shaper and custom wave tables are process-wide), so compared renders
// come after one render of the same sound that is thrown away.
constexpr const char* kPlainSound = "Deep Sine Bass #003";

// Below anything audible: a silent engine's filters leave residues of this size.
constexpr float kSilent = 1e-9f;

CEngine& engineOf(PluginInstance& instance) { return instance.engine(); }

}  // namespace

TEST(PluginBundle, LilvFindsThePluginWithThePortsOfTheParameterTable) {
    const LilvPlugin* plugin = PluginWorld::shared().plugin();
    ASSERT_NE(plugin, nullptr);
    LilvWorld* world = PluginWorld::shared().world();
    ASSERT_TRUE(lilv_plugin_verify(plugin));
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), morv::lv2::kPortCount);

    LilvNode* mapFeature = lilv_new_uri(world, LV2_URID__map);
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(required, mapFeature));
    EXPECT_EQ(lilv_nodes_size(required), 1u);
    lilv_nodes_free(required);
    lilv_node_free(mapFeature);

    // lilv fills one value per port.
    std::vector<float> mins(morv::lv2::kPortCount), maxs(mins.size()), defs(mins.size());
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    for (uint32_t i = 0; i < kAUExposedParamCount; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_STREQ(lilv_node_as_string(name), iAUExposedParam[i].name);
        lilv_node_free(name);
        EXPECT_EQ(mins[i], 0.0f);
        EXPECT_EQ(maxs[i], 1.0f);
        EXPECT_EQ(defs[i], 1.0f);
    }
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, 8))),
                 "a_fx_dry_wet");
}

TEST(PluginBundle, Lv2infoReadsTheBundleFromLv2Path) {
    const std::string command = std::string("LV2_PATH=") + MORV_LV2_PATH + " lv2info " + morv::lv2::kPluginUri +
                                " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PluginBundle, ContentFolderIsFoundBesideTheBundle) {
    EXPECT_EQ(contentFolderBesideBundle("/opt/x/lib/lv2/morvaline.lv2/"),
              std::filesystem::path("/opt/x/share/morvaline/content"));
    EXPECT_EQ(contentFolderBesideBundle("/opt/x/lib/lv2/morvaline.lv2"),
              std::filesystem::path("/opt/x/share/morvaline/content"));
}

TEST(PluginRun, NotesSoundAndStayFinite) {
    PluginInstance p;
    ASSERT_TRUE(p.valid());
    const StereoBuffer silence = p.render(2048, 256);
    EXPECT_LT(peak(silence), kSilent);
    p.noteOn(p.frame(), 60);
    p.noteOn(p.frame(), 67);
    const StereoBuffer played = p.render(8192, 256);
    EXPECT_TRUE(finite(played));
    EXPECT_GT(peak(played), 0.01f);
}

// Events at block starts, cut into runs of every length: the carry buffer and the event
// placement make each the same as 32-frame rendering.
TEST(PluginRun, AnyRunLengthGivesTheOutputOf32FrameRuns) {
    const auto play = [](uint32_t run) {
        PluginInstance p;
        EXPECT_TRUE(p.loadPreset(kPlainSound));
        p.noteOn(0, 60);
        p.noteOn(0, 64, 90);
        p.midi(1024, {0xB0, 1, 90});  // mod wheel
        p.noteOff(2048, 60);
        p.noteOn(3072, 72);
        p.midi(4096, {0xE0, 0, 0x60});
        p.noteOff(5120, 64);
        p.noteOff(6144, 72);
        return seededRender(p, 8192, run);
    };
    play(32);
    const StereoBuffer reference = play(32);
    ASSERT_GT(peak(reference), 0.01f);
    for (uint32_t run : {1u, 16u, 31u, 48u, 100u, 512u, 4096u}) EXPECT_TRUE(same(play(run), reference)) << run;
}

// A call served from the carry buffer alone renders nothing; its note-off waits for the next
// block instead of being lost.
TEST(PluginRun, EventsOfCallsThatRenderNothingReachTheNextBlock) {
    const auto play = [](uint32_t run, int64_t offFrame) {
        PluginInstance p;
        EXPECT_TRUE(p.loadPreset(kPlainSound));
        p.noteOn(0, 60);
        p.noteOff(offFrame, 60);
        return seededRender(p, 4096 + 48000, run);
    };
    play(32, 1056);
    // With 16-frame runs the run at 1040 only hands out carried frames.
    const StereoBuffer held = play(16, 1040);
    EXPECT_TRUE(same(held, play(32, 1056)));
    EXPECT_LT(peak(held, held.left.size() - 512), 1e-4f);
}

TEST(PluginRun, ANoteStartsInTheSliceThatHoldsItsFrame) {
    const auto play = [](int64_t frame) {
        PluginInstance p;
        EXPECT_TRUE(p.loadPreset(kPlainSound));
        p.noteOn(frame, 60);
        return seededRender(p, 2048, 512);
    };
    play(400);
    const StereoBuffer at400 = play(400);
    EXPECT_TRUE(same(at400, play(384)));
    EXPECT_TRUE(same(at400, play(415)));
    EXPECT_FALSE(same(at400, play(416)));
    EXPECT_LT(peak(at400, 0, 384), kSilent);
    EXPECT_GT(peak(at400, 384, 416), 0.0f);
}

// jalv 1.6 hands the event sequence 4 bytes off the 8-byte alignment that the atom types
// assume: notes and the time position read from such a sequence play as from an aligned one.
TEST(PluginRun, ASequenceOffItsAlignmentPlaysAsAnAlignedOne) {
    const auto play = [](size_t offset, float& tempo) {
        PluginInstance p;
        p.offsetSequence(offset);
        EXPECT_TRUE(p.loadPreset(kPlainSound));
        PluginInstance::Position position;
        position.bpm = 96.5f;
        position.bar = 2;
        position.speed = 0.0f;
        p.position(0, position);
        p.noteOn(100, 60);
        p.noteOn(700, 64, 90);
        p.noteOff(5000, 60);
        const StereoBuffer out = seededRender(p, 8192, 256);
        tempo = engineOf(p).m_Clock.m_fTempo;
        return out;
    };
    float alignedTempo = 0.0f, offsetTempo = 0.0f;
    play(0, alignedTempo);
    const StereoBuffer aligned = play(0, alignedTempo);
    ASSERT_GT(peak(aligned), 0.01f);
    EXPECT_TRUE(same(play(4, offsetTempo), aligned));
    EXPECT_FLOAT_EQ(offsetTempo, 96.5f);
}

// A host that deactivates and activates the plugin (a bypass, a restart of its engine) sends
// no note-off for keys it released meanwhile: the instance starts again from silence.
TEST(PluginRun, ReactivationLeavesNoNoteSounding) {
    const std::pair<const char*, void (*)(PluginInstance&)> cases[] = {
        {"a key held down", [](PluginInstance& p) {
             p.noteOn(p.frame(), 60);
             p.noteOn(p.frame(), 67);
             p.render(4800, 256);
         }},
        {"a key pressed in a call that rendered nothing", [](PluginInstance& p) {
             p.render(16, 16);  // the next call is served from the carry buffer alone
             p.noteOn(p.frame(), 60);
             p.runOnce(16);
         }},
    };
    for (const auto& [what, play] : cases) {
        PluginInstance p;
        ASSERT_TRUE(p.loadPreset("Warm Analog Pad #020"));
        play(p);
        lilv_instance_deactivate(p.instance());
        lilv_instance_activate(p.instance());
        const StereoBuffer after = p.render(48000, 256);
        EXPECT_TRUE(finite(after)) << what;
        EXPECT_LT(peak(after, after.left.size() - 12000), 1e-4f) << what;
    }
}

// A host's or a controller's panic: All Sound Off and All Notes Off silence a pad whose keys
// are still down, release tail included.
TEST(PluginRun, AllSoundOffAndAllNotesOffSilenceHeldNotes) {
    for (const uint8_t controller : {uint8_t{120}, uint8_t{123}}) {
        PluginInstance p;
        ASSERT_TRUE(p.loadPreset("Warm Analog Pad #020"));
        p.noteOn(p.frame(), 60);
        p.noteOn(p.frame(), 67);
        ASSERT_GT(peak(p.render(4800, 256)), 1e-3f);
        p.midi(p.frame(), {0xB0, controller, 0});
        const StereoBuffer after = p.render(4800, 256);
        EXPECT_LT(peak(after, after.left.size() - 2400), 1e-4f) << int(controller);
    }
}

// Ports start at 1.0 in every host; only a port that moves reaches the engine.
TEST(PluginParameters, InitialPortValuesNeverReachTheEngine) {
    PluginInstance untouched;
    PluginInstance otherStart;
    for (float& c : otherStart.controls) c = 0.3f;
    untouched.render(64, 64);
    otherStart.render(64, 64);
    EXPECT_EQ(untouched.stateBinary(), otherStart.stateBinary());
    for (size_t i = 0; i < kAUExposedParamCount; ++i) {
        const int id = static_cast<int>(iAUExposedParam[i].engineId);
        EXPECT_EQ(engineOf(untouched).getValue(id), engineOf(otherStart).getValue(id)) << i;
    }
}

TEST(PluginParameters, EachMovedPortSetsItsEngineParameter) {
    for (size_t i = 0; i < kAUExposedParamCount; ++i) {
        PluginInstance p;
        p.render(64, 64);
        const std::vector<uint8_t> before = p.stateBinary();
        p.controls[i] = 0.25f;
        p.render(64, 64);
        EXPECT_FLOAT_EQ(engineOf(p).getValue(static_cast<int>(iAUExposedParam[i].engineId)), 0.25f) << i;
        EXPECT_NE(p.stateBinary(), before) << i;
    }
}

TEST(PluginParameters, AMovedCutoffChangesTheSound) {
    const auto play = [](bool move) {
        PluginInstance p;
        p.render(64, 64);
        if (move) p.controls[0] = 0.1f;
        p.noteOn(p.frame(), 48);
        return seededRender(p, 8192, 256);
    };
    EXPECT_FALSE(same(play(true), play(false)));
}

TEST(PluginState, RestoredStateGivesTheSameBlobAndTheSameAudio) {
    PluginInstance original;
    ASSERT_TRUE(original.loadPreset(kPlainSound));
    original.render(64, 64);
    original.controls[0] = 0.2f;
    original.controls[6] = 0.6f;
    original.render(64, 64);
    const auto saved = original.saveState();

    PluginInstance restored;
    ASSERT_EQ(restored.restoreState(saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(restored.stateBinary(), original.stateBinary());
    EXPECT_EQ(restored.stateName(), original.stateName());

    const auto play = [](const std::map<LV2_URID, PluginInstance::Property>& state) {
        PluginInstance p;
        EXPECT_EQ(p.restoreState(state), LV2_STATE_SUCCESS);
        p.noteOn(0, 60);
        return seededRender(p, 8192, 128);
    };
    play(saved);
    EXPECT_TRUE(same(play(saved), play(restored.saveState())));
}

TEST(PluginState, ARoundTripThroughLilvKeepsTheSound) {
    LilvWorld* world = PluginWorld::shared().world();
    PluginInstance original;
    original.render(64, 64);
    original.controls[2] = 0.7f;
    original.render(64, 64);
    LilvState* state = lilv_state_new_from_instance(
        PluginWorld::shared().plugin(), original.instance(), morvtest::UridMap::shared().mapFeature(), nullptr,
        nullptr, nullptr, nullptr, [](const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; },
        nullptr, 0, original.features());
    ASSERT_NE(state, nullptr);
    // Through Turtle and back, as a session file would carry it.
    char* text = lilv_state_to_string(world, morvtest::UridMap::shared().mapFeature(),
                                      morvtest::UridMap::shared().unmapFeature(), state, "urn:morvaline:test", nullptr);
    ASSERT_NE(text, nullptr);
    LilvState* parsed = lilv_state_new_from_string(world, morvtest::UridMap::shared().mapFeature(), text);
    ASSERT_NE(parsed, nullptr);
    PluginInstance restored;
    lilv_state_restore(parsed, restored.instance(), nullptr, nullptr, 0, restored.features());
    EXPECT_EQ(restored.stateBinary(), original.stateBinary());
    lilv_state_free(parsed);
    lilv_free(text);
    lilv_state_free(state);
}

// A host that keeps only portable values refuses the sound's bytes: the save must not report a
// state that would restore nothing as saved.
TEST(PluginState, ASoundTheHostRefusesToStoreFailsTheSave) {
    PluginInstance p;
    const auto portableOnly = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t,
                                 uint32_t flags) -> LV2_State_Status {
        return (flags & LV2_STATE_IS_PORTABLE) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_BAD_FLAGS;
    };
    EXPECT_EQ(p.saveStateWith(portableOnly, nullptr), LV2_STATE_ERR_BAD_FLAGS);
    const auto everything = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t,
                               uint32_t) -> LV2_State_Status { return LV2_STATE_SUCCESS; };
    EXPECT_EQ(p.saveStateWith(everything, nullptr), LV2_STATE_SUCCESS);
}

TEST(PluginState, AStateWithoutItsSoundChangesNothing) {
    PluginInstance p;
    const std::vector<uint8_t> before = p.stateBinary();
    EXPECT_EQ(p.restoreState({}), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ(p.stateBinary(), before);
}

TEST(PluginState, ARefusedSoundIsReportedAndTheSoundStays) {
    PluginInstance source;
    const auto good = source.saveState();
    const LV2_URID binaryKey = morvtest::UridMap::shared().map(morv::lv2::kStateBinary);
    const LV2_URID nameKey = morvtest::UridMap::shared().map(morv::lv2::kStateName);
    const std::vector<uint8_t>& blob = good.at(binaryKey).value;
    ASSERT_GT(blob.size(), 8u);
    const std::pair<const char*, std::vector<uint8_t>> refused[] = {
        {"three bytes", {1, 2, 3}},
        {"garbage", std::vector<uint8_t>(64, 0xAB)},
        {"cut in half", std::vector<uint8_t>(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(blob.size() / 2))},
    };
    for (const auto& [what, bytes] : refused) {
        PluginInstance p;
        const std::vector<uint8_t> before = p.stateBinary();
        const std::string nameBefore = p.stateName();
        auto state = good;
        state[binaryKey].value = bytes;
        state[nameKey].value = {'N', 'e', 'w', 0};
        EXPECT_EQ(p.restoreState(state), LV2_STATE_ERR_UNKNOWN) << what;
        EXPECT_EQ(p.stateBinary(), before) << what;
        EXPECT_EQ(p.stateName(), nameBefore) << what;
    }
}

TEST(PluginPresets, EveryExportedPresetLoadsAndSounds) {
    LilvWorld* world = PluginWorld::shared().world();
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(PluginWorld::shared().plugin(), presetClass);
    ASSERT_GT(lilv_nodes_size(presets), 10u);
    PluginInstance p;
    size_t count = 0;
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(world, preset);
        LilvState* state = lilv_state_new_from_world(world, morvtest::UridMap::shared().mapFeature(), preset);
        ASSERT_NE(state, nullptr) << lilv_node_as_uri(preset);
        lilv_state_restore(state, p.instance(), nullptr, nullptr, 0, p.features());
        const std::string label = lilv_state_get_label(state) ? lilv_state_get_label(state) : "";
        EXPECT_NE(p.stateName().find(label), std::string::npos) << label;
        p.noteOn(p.frame(), 60);
        p.noteOn(p.frame(), 67);
        const StereoBuffer out = p.render(24000, 512);
        EXPECT_TRUE(finite(out)) << label;
        EXPECT_GT(peak(out), 1e-3f) << label;
        p.midi(p.frame(), {0xB0, 123, 0});
        p.noteOff(p.frame(), 60);
        p.noteOff(p.frame(), 67);
        p.render(512, 512);
        lilv_state_free(state);
        ++count;
    }
    EXPECT_EQ(count, lilv_nodes_size(presets));
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
}

TEST(PluginHostContext, TimePositionReachesTheMasterClock) {
    PluginInstance p;
    PluginInstance::Position position;
    position.bpm = 96.5f;
    position.bar = 2;
    position.barBeat = 1.0f;
    position.speed = 0.0f;
    p.position(0, position);
    p.render(32, 32);
    CEngine& engine = engineOf(p);
    EXPECT_FLOAT_EQ(engine.m_Clock.m_fTempo, 96.5f);
    EXPECT_NEAR(engine.m_Clock.getPPQPos(), 9.0, 0.05);
}

// Position objects whose properties do not fit them: none of their numbers may reach the
// clock, and nothing past the object may be read (the last case fills the plugin's copy of
// the object to its end, so a header read past it is caught by the sanitizer build).
TEST(PluginHostContext, PropertiesThatDoNotFitTheirObjectAreIgnored) {
    auto& urids = morvtest::UridMap::shared();
    const LV2_URID floatType = urids.map(LV2_ATOM__Float), intType = urids.map(LV2_ATOM__Int);
    const LV2_URID bpm = urids.map(LV2_TIME__beatsPerMinute), other = urids.map("urn:morvaline:test:other");
    uint32_t bits9650 = 0;  // 96.5f, a tempo none of the cases may set
    const float tempo = 96.5f;
    std::memcpy(&bits9650, &tempo, sizeof bits9650);
    const auto word = [](std::vector<uint8_t>& out, uint32_t w) {
        const auto* b = reinterpret_cast<const uint8_t*>(&w);
        out.insert(out.end(), b, b + 4);
    };
    const auto property = [&](std::vector<uint8_t>& out, uint32_t key, uint32_t declared, uint32_t type,
                              std::vector<uint32_t> values) {
        word(out, key);
        word(out, 0);
        word(out, declared);
        word(out, type);
        for (uint32_t v : values) word(out, v);
    };
    const auto objectHead = [&] {
        std::vector<uint8_t> out;
        word(out, 0);
        word(out, urids.map(LV2_TIME__Position));
        return out;
    };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    {
        std::vector<uint8_t> o = objectHead();
        property(o, bpm, 1000, floatType, {bits9650, 0});
        cases.emplace_back("value longer than the object", o);
    }
    {
        std::vector<uint8_t> o = objectHead();
        property(o, bpm, 0, floatType, {});
        property(o, bits9650, 4, intType, {1, 0});  // the bytes right after the empty number
        cases.emplace_back("number shorter than its type", o);
    }
    {
        std::vector<uint8_t> o = objectHead();
        while (o.size() + 24 + 8 <= morv::lv2::MorvalinePlugin::kLargestObject - sizeof(LV2_Atom))
            property(o, other, 4, intType, {1, 0});
        property(o, other, 0, intType, {});
        word(o, bpm);  // half a property header, ending where the plugin's copy ends
        word(o, 0);
        ASSERT_EQ(o.size() + sizeof(LV2_Atom), morv::lv2::MorvalinePlugin::kLargestObject);
        cases.emplace_back("header cut short at the end", o);
    }
    double quietTempo = 0.0;
    {
        PluginInstance p;
        p.render(32, 32);
        quietTempo = engineOf(p).m_Clock.m_fTempo;
    }
    ASSERT_NE(quietTempo, 96.5);
    for (const auto& [what, object] : cases) {
        PluginInstance p;
        p.atom(0, urids.map(LV2_ATOM__Object), object);
        p.render(32, 32);
        EXPECT_EQ(engineOf(p).m_Clock.m_fTempo, quietTempo) << what;
    }
}

TEST(PluginWorker, ProgramChangeLoadsTheNumberedSoundThroughTheWorker) {
    PluginInstance p;
    p.render(64, 64);
    p.midi(p.frame(), {0xC0, 0});  // program 1: the sound whose name holds "#001"
    p.fillSequence(64);
    lilv_instance_run(p.instance(), 64);
    EXPECT_GE(p.scheduledWorkCount(), 1u);
    p.runScheduledWork();
    EXPECT_NE(p.stateName().find("#001"), std::string::npos) << p.stateName();
}

namespace {

// Runs a program change on the plugin's worker, as run() schedules it, on the calling thread.
void workProgramChange(PluginInstance& p, int32_t program) {
    const auto* worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(p.instance(), LV2_WORKER__interface));
    const struct {
        uint32_t kind;
        int32_t value;
    } item{1, program};
    worker->work(
        lilv_instance_get_handle(p.instance()),
        [](LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }, nullptr, sizeof item,
        &item);
}

}  // namespace

// A host saves the session on its own thread while the worker loads program changes: every
// saved state is one whole sound under its own name, never a mix of the two.
TEST(PluginWorker, AStateSavedDuringProgramChangesIsOneWholeSound) {
    const auto soundOf = [](uint8_t program) {
        PluginInstance p;
        p.render(64, 64);
        p.midi(p.frame(), {0xC0, program});
        p.render(64, 64);
        return std::make_pair(p.stateName(), p.stateBinary());
    };
    const std::pair<std::string, std::vector<uint8_t>> sounds[] = {soundOf(99), soundOf(100)};
    ASSERT_NE(sounds[0].second, sounds[1].second);

    PluginInstance p;
    const auto change = [&](int32_t program) { workProgramChange(p, program); };
    change(99);
    std::atomic<bool> done{false};
    std::thread programs([&] {
        for (int i = 0; i < 200; ++i) change(i % 2 ? 99 : 100);
        done = true;
    });
    int saves = 0, broken = 0;
    while (!done) {
        const auto state = p.saveState();
        std::vector<uint8_t> name = state.at(morvtest::UridMap::shared().map(morv::lv2::kStateName)).value;
        while (!name.empty() && name.back() == 0) name.pop_back();
        const std::vector<uint8_t>& blob = state.at(morvtest::UridMap::shared().map(morv::lv2::kStateBinary)).value;
        const bool whole = std::any_of(std::begin(sounds), std::end(sounds), [&](const auto& sound) {
            return blob == sound.second && std::string(name.begin(), name.end()) == sound.first;
        });
        ++saves;
        broken += whole ? 0 : 1;
    }
    programs.join();
    EXPECT_GT(saves, 0);
    EXPECT_EQ(broken, 0) << "of " << saves << " saves";
}

// The window's previous, next and dice buttons load sounds, and its browser lists them anew, on
// the window's thread while the worker answers program changes: a step or a new list rebuilds
// the library's lists, which a program change walks, so they must take turns (the address
// sanitizer sees a program change read a freed entry otherwise).
TEST(PluginWorker, TheWindowsStepsAndProgramChangesTakeTurns) {
    PluginInstance p;
    p.render(64, 64);
    const auto change = [&](int32_t program) { workProgramChange(p, program); };
    CInstrumentLibrary& library = p.engine().library();
    const struct {
        const char* what;
        void (*act)(CInstrumentLibrary&, int);
    } windows[] = {
        {"previous, next and dice",
         [](CInstrumentLibrary& l, int i) {
             if (i % 3 == 0) l.loadNextInstrument();
             else if (i % 3 == 1) l.loadPrevInstrument();
             else l.randomizePreset();
         }},
        {"the browser's search and refresh", [](CInstrumentLibrary& l, int) { l.loadAllPresets(); }},
    };
    for (const auto& w : windows) {
        std::atomic<bool> done{false};
        std::thread window([&] {
            for (int i = 0; i < 60; ++i) w.act(library, i);
            done = true;
        });
        int changes = 0;
        do change(changes++ % 2 ? 99 : 100);
        while (!done);
        window.join();
        change(1);  // and the worker still answers
        EXPECT_NE(p.stateName().find("#002"), std::string::npos) << w.what << ": " << p.stateName();
    }
}
