#pragma once
// A small in-process LV2 host for the plugin's tests and benchmark: it finds the built
// bundle through lilv, instantiates the plugin with urid:map, options and a worker that
// runs scheduled work right after each run, and feeds it MIDI and time:Position events at
// absolute frames, cut into runs of any length as a host's buffers would cut them.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auhost/lv2/MorvalineLV2Uris.h"
#include "auhost/lv2/MorvalinePlugin.h"

namespace morvtest {

// Maps URIs to numbers for every instance of the process.
class UridMap {
  public:
    static UridMap& shared() {
        static UridMap map;
        return map;
    }
    LV2_URID map(const char* uri) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto [it, added] = m_ids.emplace(uri, static_cast<LV2_URID>(m_uris.size() + 1));
        if (added) m_uris.push_back(it->first);
        return it->second;
    }
    const char* unmap(LV2_URID id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return id >= 1 && id <= m_uris.size() ? m_uris[id - 1].c_str() : nullptr;
    }
    LV2_URID_Map* mapFeature() { return &m_map; }
    LV2_URID_Unmap* unmapFeature() { return &m_unmap; }

  private:
    UridMap() {
        m_map = {this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); }};
        m_unmap = {this, [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*>(h)->unmap(id); }};
    }
    std::mutex m_mutex;
    std::map<std::string, LV2_URID> m_ids;
    std::vector<std::string> m_uris;  // index id - 1; map keys never move
    LV2_URID_Map m_map{};
    LV2_URID_Unmap m_unmap{};
};

// The lilv world with the built bundle loaded, once per process.
class PluginWorld {
  public:
    static PluginWorld& shared() {
        static PluginWorld world;
        return world;
    }
    LilvWorld* world() { return m_world; }
    const LilvPlugin* plugin() { return m_plugin; }

  private:
    PluginWorld() : m_world(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(m_world, nullptr, MORV_LV2_BUNDLE_DIR);
        lilv_world_load_bundle(m_world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(m_world, morv::lv2::kPluginUri);
        m_plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(m_world), uri);
        lilv_node_free(uri);
    }
    ~PluginWorld() { lilv_world_free(m_world); }
    LilvWorld* m_world;
    const LilvPlugin* m_plugin = nullptr;
};

struct StereoBuffer {
    std::vector<float> left, right;
};

// One instance of the plugin with its ports and a queue of timed events.
class PluginInstance {
  public:
    static constexpr uint32_t kMaxRun = 8192;
    static constexpr size_t kSequenceBytes = 1 << 16;
    static constexpr size_t kWorkCapacity = 64;

    explicit PluginInstance(double rate = 48000.0, bool withWorker = true) : m_rate(rate) {
        UridMap& urids = UridMap::shared();
        m_maxBlock = static_cast<int32_t>(kMaxRun);
        m_options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                        urids.map(LV2_ATOM__Int), &m_maxBlock};
        m_rateOption = static_cast<float>(rate);
        m_options[1] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float),
                        urids.map(LV2_ATOM__Float), &m_rateOption};
        m_options[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        m_schedule = {this, &PluginInstance::scheduleWork};
        m_featureMap = {LV2_URID__map, urids.mapFeature()};
        m_featureUnmap = {LV2_URID__unmap, urids.unmapFeature()};
        m_featureOptions = {LV2_OPTIONS__options, m_options};
        m_featureSchedule = {LV2_WORKER__schedule, &m_schedule};
        size_t n = 0;
        m_features[n++] = &m_featureMap;
        m_features[n++] = &m_featureUnmap;
        m_features[n++] = &m_featureOptions;
        if (withWorker) m_features[n++] = &m_featureSchedule;
        m_features[n] = nullptr;

        m_instance = lilv_plugin_instantiate(PluginWorld::shared().plugin(), rate, m_features);
        if (!m_instance) return;
        connectAndActivate();
        warmUpProcess();
    }

  private:
    void connectAndActivate() {
        UridMap& urids = UridMap::shared();
        std::fill(std::begin(controls), std::end(controls), 1.0f);
        for (uint32_t i = 0; i < kAUExposedParamCount; ++i) lilv_instance_connect_port(m_instance, i, &controls[i]);
        m_sequence.resize(kSequenceBytes / sizeof(uint64_t));
        lilv_instance_connect_port(m_instance, morv::lv2::kEventsPort, m_sequence.data());
        m_left.resize(kMaxRun);
        m_right.resize(kMaxRun);
        lilv_instance_connect_port(m_instance, morv::lv2::kLeftPort, m_left.data());
        lilv_instance_connect_port(m_instance, morv::lv2::kRightPort, m_right.data());
        lv2_atom_forge_init(&m_forge, urids.mapFeature());
        m_worker = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(m_instance, LV2_WORKER__interface));
        m_state = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(m_instance, LV2_STATE__interface));
        lilv_instance_activate(m_instance);
        clearSequence();
    }
    // The first sounds played in a process build some process-wide tables and draw random
    // numbers while they do; renders that tests compare come after that.
    static void warmUpProcess() {
        static bool warming = false;
        if (warming) return;
        warming = true;
        PluginInstance first;
        for (int note = 36; note < 96; note += 5) first.noteOn(0, note);
        first.render(16384, 512);
    }

  public:
    ~PluginInstance() {
        if (!m_instance) return;
        lilv_instance_deactivate(m_instance);
        lilv_instance_free(m_instance);
    }
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool valid() const { return m_instance != nullptr; }
    // The instance's engine (the test reaches into the plugin it loaded).
    CEngine& engine() {
        return *static_cast<morv::lv2::MorvalinePlugin*>(lilv_instance_get_handle(m_instance))->unit().getEngine();
    }
    LilvInstance* instance() { return m_instance; }
    int64_t frame() const { return m_frame; }

    // Queues a MIDI message for the absolute frame (from this instance's first frame).
    void midi(int64_t frame, std::vector<uint8_t> bytes) { m_queue.push_back({frame, std::move(bytes), {}}); }
    // Queues an atom of `type` with `body` as is, for atoms no well-behaved host would forge.
    void atom(int64_t frame, LV2_URID type, std::vector<uint8_t> body) {
        Queued q{frame, std::move(body), {}};
        q.type = type;
        m_queue.push_back(std::move(q));
    }
    void noteOn(int64_t frame, int note, int velocity = 100, int channel = 0) {
        midi(frame, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
    }
    void noteOff(int64_t frame, int note, int channel = 0) {
        midi(frame, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0});
    }
    struct Position {
        float bpm = 120.0f;
        int64_t bar = 0;
        float barBeat = 0.0f;
        float beatsPerBar = 4.0f;
        int32_t beatUnit = 4;
        float speed = 1.0f;
    };
    void position(int64_t frame, const Position& p) {
        Queued q;
        q.frame = frame;
        q.position = p;
        q.isPosition = true;
        m_queue.push_back(q);
    }

    // Renders `total` frames in runs of `runFrames`, delivering each queued event in the run
    // that holds its frame, and returns what came out.
    StereoBuffer render(uint32_t total, uint32_t runFrames) {
        StereoBuffer out;
        out.left.reserve(total);
        out.right.reserve(total);
        for (uint32_t done = 0; done < total;) {
            const uint32_t n = std::min(runFrames, total - done);
            runOnce(n);
            out.left.insert(out.left.end(), m_left.begin(), m_left.begin() + n);
            out.right.insert(out.right.end(), m_right.begin(), m_right.begin() + n);
            done += n;
        }
        return out;
    }

    // One run of n frames (events of the queue that fall into it go along), then the work
    // the run scheduled.
    void runOnce(uint32_t n) {
        fillSequence(n);
        if (aroundRun) aroundRun(true);
        lilv_instance_run(m_instance, n);
        if (aroundRun) aroundRun(false);
        // The engine gives fewer voices to notes while it measures a high load; renders that
        // are compared must not depend on how busy the machine was.
        if (steadyLoad) engine().m_MORV.cpu_load = 0.0f;
        m_frame += n;
        clearSequence();
        runScheduledWork();
    }
    // Places the event sequence `bytes` past the 8-byte alignment that the atom types assume,
    // as jalv 1.6 does (the header of its event buffer is 12 bytes long).
    void offsetSequence(size_t bytes) {
        m_sequenceOffset = bytes;
        lilv_instance_connect_port(m_instance, morv::lv2::kEventsPort, sequenceStart());
        clearSequence();
    }
    // Only the run itself (for tests that watch it alone): the sequence must be filled.
    void fillSequence(uint32_t n) {
        LV2_Atom_Forge_Frame seq;
        lv2_atom_forge_set_buffer(&m_forge, sequenceStart(), kSequenceBytes - m_sequenceOffset);
        lv2_atom_forge_sequence_head(&m_forge, &seq, 0);
        UridMap& urids = UridMap::shared();
        std::stable_sort(m_queue.begin(), m_queue.end(), [](const Queued& a, const Queued& b) { return a.frame < b.frame; });
        size_t used = 0;
        for (const Queued& q : m_queue) {
            if (q.frame >= m_frame + n) break;
            ++used;
            lv2_atom_forge_frame_time(&m_forge, std::max<int64_t>(0, q.frame - m_frame));
            if (q.isPosition) {
                LV2_Atom_Forge_Frame obj;
                lv2_atom_forge_object(&m_forge, &obj, 0, urids.map(LV2_TIME__Position));
                lv2_atom_forge_key(&m_forge, urids.map(LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float(&m_forge, q.position.bpm);
                lv2_atom_forge_key(&m_forge, urids.map(LV2_TIME__bar));
                lv2_atom_forge_long(&m_forge, q.position.bar);
                lv2_atom_forge_key(&m_forge, urids.map(LV2_TIME__barBeat));
                lv2_atom_forge_float(&m_forge, q.position.barBeat);
                lv2_atom_forge_key(&m_forge, urids.map(LV2_TIME__beatsPerBar));
                lv2_atom_forge_float(&m_forge, q.position.beatsPerBar);
                lv2_atom_forge_key(&m_forge, urids.map(LV2_TIME__beatUnit));
                lv2_atom_forge_int(&m_forge, q.position.beatUnit);
                lv2_atom_forge_key(&m_forge, urids.map(LV2_TIME__speed));
                lv2_atom_forge_float(&m_forge, q.position.speed);
                lv2_atom_forge_pop(&m_forge, &obj);
            } else {
                lv2_atom_forge_atom(&m_forge, static_cast<uint32_t>(q.bytes.size()),
                                    q.type ? q.type : urids.map(LV2_MIDI__MidiEvent));
                lv2_atom_forge_write(&m_forge, q.bytes.data(), static_cast<uint32_t>(q.bytes.size()));
            }
        }
        lv2_atom_forge_pop(&m_forge, &seq);
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(used));
    }
    void runScheduledWork() {
        for (size_t i = 0; i < m_workCount; ++i) {
            const Work& w = m_work[i];
            if (m_worker) m_worker->work(lilv_instance_get_handle(m_instance), &PluginInstance::respond, this, w.size, w.bytes);
        }
        m_workCount = 0;
    }
    void clearSequence() {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequenceStart());
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->atom.type = UridMap::shared().map(LV2_ATOM__Sequence);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }

    // Restores the exported preset with that label, as a host's preset menu does.
    bool loadPreset(const std::string& label) {
        LilvWorld* world = PluginWorld::shared().world();
        LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNodes* presets = lilv_plugin_get_related(PluginWorld::shared().plugin(), presetClass);
        bool found = false;
        LILV_FOREACH (nodes, i, presets) {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            lilv_world_load_resource(world, preset);
            LilvState* state = lilv_state_new_from_world(world, UridMap::shared().mapFeature(), preset);
            if (state && lilv_state_get_label(state) && label == lilv_state_get_label(state)) {
                lilv_state_restore(state, m_instance, nullptr, nullptr, 0, m_features);
                found = true;
            }
            lilv_state_free(state);
            if (found) break;
        }
        lilv_nodes_free(presets);
        lilv_node_free(presetClass);
        return found;
    }

    // --- state through the plugin's own state interface ---
    struct Property {
        std::vector<uint8_t> value;
        uint32_t type = 0;
        uint32_t flags = 0;
    };
    std::map<LV2_URID, Property> saveState() {
        std::map<LV2_URID, Property> props;
        m_state->save(lilv_instance_get_handle(m_instance), &PluginInstance::store, &props, 0, m_features);
        return props;
    }
    // A save through the host's own store function.
    LV2_State_Status saveStateWith(LV2_State_Store_Function store, LV2_State_Handle handle) {
        return m_state->save(lilv_instance_get_handle(m_instance), store, handle, 0, m_features);
    }
    LV2_State_Status restoreState(const std::map<LV2_URID, Property>& props) {
        return m_state->restore(lilv_instance_get_handle(m_instance), &PluginInstance::retrieve,
                                const_cast<std::map<LV2_URID, Property>*>(&props), 0, m_features);
    }
    std::vector<uint8_t> stateBinary() { return saveState()[UridMap::shared().map(morv::lv2::kStateBinary)].value; }
    std::string stateName() {
        const std::vector<uint8_t> v = saveState()[UridMap::shared().map(morv::lv2::kStateName)].value;
        std::string s(v.begin(), v.end());
        while (!s.empty() && s.back() == 0) s.pop_back();
        return s;
    }
    const LV2_Feature* const* features() const { return m_features; }
    size_t scheduledWorkCount() const { return m_workCount; }

    float controls[kAUExposedParamCount] = {};
    bool steadyLoad = true;
    // Called right before (true) and after (false) each lilv_instance_run.
    void (*aroundRun)(bool starting) = nullptr;

  private:
    uint8_t* sequenceStart() { return reinterpret_cast<uint8_t*>(m_sequence.data()) + m_sequenceOffset; }

    struct Queued {
        int64_t frame = 0;
        std::vector<uint8_t> bytes;
        Position position;
        bool isPosition = false;
        LV2_URID type = 0;  // 0: a MIDI message
    };
    struct Work {
        uint32_t size;
        uint8_t bytes[64];
    };
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
        auto* self = static_cast<PluginInstance*>(handle);
        if (self->m_workCount == kWorkCapacity || size > sizeof(Work::bytes)) return LV2_WORKER_ERR_NO_SPACE;
        Work& w = self->m_work[self->m_workCount++];
        w.size = size;
        std::memcpy(w.bytes, data, size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }
    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t flags) {
        auto* props = static_cast<std::map<LV2_URID, Property>*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(value);
        (*props)[key] = {std::vector<uint8_t>(bytes, bytes + size), type, flags};
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
        auto* props = static_cast<std::map<LV2_URID, Property>*>(handle);
        const auto it = props->find(key);
        if (it == props->end()) return nullptr;
        *size = it->second.value.size();
        *type = it->second.type;
        *flags = it->second.flags;
        return it->second.value.data();
    }

    double m_rate;
    int32_t m_maxBlock = 0;
    float m_rateOption = 0.0f;
    LV2_Options_Option m_options[3]{};
    LV2_Worker_Schedule m_schedule{};
    LV2_Feature m_featureMap{}, m_featureUnmap{}, m_featureOptions{}, m_featureSchedule{};
    const LV2_Feature* m_features[5] = {};
    LilvInstance* m_instance = nullptr;
    const LV2_Worker_Interface* m_worker = nullptr;
    const LV2_State_Interface* m_state = nullptr;
    std::vector<uint64_t> m_sequence;
    size_t m_sequenceOffset = 0;
    std::vector<float> m_left, m_right;
    LV2_Atom_Forge m_forge{};
    std::vector<Queued> m_queue;
    std::array<Work, kWorkCapacity> m_work{};
    size_t m_workCount = 0;
    int64_t m_frame = 0;
};

}  // namespace morvtest
