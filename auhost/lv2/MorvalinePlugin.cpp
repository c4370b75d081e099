#include "auhost/lv2/MorvalinePlugin.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "auhost/BundleContent.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/MainQueue.h"

namespace morv::lv2 {

namespace fs = std::filesystem;

namespace {

template <typename T>
const T* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return static_cast<const T*>((*f)->data);
    return nullptr;
}

// Quarter notes of a beat count in the host's beat unit (4 = quarter notes).
double quarters(double beats, double beatUnit) { return beatUnit > 0.0 ? beats * 4.0 / beatUnit : beats; }

}  // namespace

MorvalinePlugin* MorvalinePlugin::create(double rate, const char* bundlePath, const LV2_Feature* const* features) {
    const auto* map = feature<LV2_URID_Map>(features, LV2_URID__map);
    const auto* log = feature<LV2_Log_Log>(features, LV2_LOG__log);
    if (!map) {
        if (log) {
            LV2_Log_Logger logger;
            lv2_log_logger_init(&logger, nullptr, const_cast<LV2_Log_Log*>(log));
            lv2_log_error(&logger, "Morvaline: the host gives no urid:map\n");
        }
        return nullptr;
    }
    auto plugin = std::unique_ptr<MorvalinePlugin>(
        new MorvalinePlugin(map, feature<LV2_Worker_Schedule>(features, LV2_WORKER__schedule), log));

    // Any block length works (the engine cuts every run into 32-frame blocks), so of the
    // options only the rate matters, and the one instantiate gives wins.
    if (const auto* options = feature<LV2_Options_Option>(features, LV2_OPTIONS__options)) {
        const LV2_URID sampleRate = map->map(map->handle, LV2_PARAMETERS__sampleRate);
        for (const LV2_Options_Option* o = options; o->key; ++o) {
            if (o->key == sampleRate && o->type == plugin->m_uris.atomFloat && o->value &&
                *static_cast<const float*>(o->value) != static_cast<float>(rate))
                lv2_log_warning(&plugin->m_logger, "Morvaline: options say %g Hz, instantiate %g Hz\n",
                                *static_cast<const float*>(o->value), rate);
        }
    }

    Morv_AUAudioUnit::Options options;
    options.contentFolder = contentFolderBesideBundle(bundlePath ? fs::path(bundlePath) : fs::path());
    options.sampleRate = static_cast<float>(rate);
    plugin->m_sampleRate = rate;
    plugin->m_unit = std::make_unique<Morv_AUAudioUnit>(options);
    MorvalinePlugin* self = plugin.get();
    plugin->m_unit->setMusicalContextBlock(
        [self](double* tempo, double* beat) { return self->musicalContext(tempo, beat); });
    plugin->m_unit->setProgramChangeHandler(
        [self](int program) { self->schedule(WorkItem::ProgramChange, program); });
    plugin->m_unit->allocateRenderResources();
    if (!plugin->m_schedule)
        lv2_log_note(&plugin->m_logger, "Morvaline: no worker, so program changes are ignored\n");
    return plugin.release();
}

MorvalinePlugin::MorvalinePlugin(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule, const LV2_Log_Log* log)
    : m_map(map), m_schedule(schedule), m_sampleRate(44100.0) {
    lv2_log_logger_init(&m_logger, const_cast<LV2_URID_Map*>(map), const_cast<LV2_Log_Log*>(log));
    mapUris();
}

void MorvalinePlugin::mapUris() {
    auto map = [this](const char* uri) { return m_map->map(m_map->handle, uri); };
    m_uris.atomBlank = map(LV2_ATOM__Blank);
    m_uris.atomObject = map(LV2_ATOM__Object);
    m_uris.atomFloat = map(LV2_ATOM__Float);
    m_uris.atomDouble = map(LV2_ATOM__Double);
    m_uris.atomInt = map(LV2_ATOM__Int);
    m_uris.atomLong = map(LV2_ATOM__Long);
    m_uris.atomString = map(LV2_ATOM__String);
    m_uris.atomChunk = map(LV2_ATOM__Chunk);
    m_uris.atomSequence = map(LV2_ATOM__Sequence);
    m_uris.midiEvent = map(LV2_MIDI__MidiEvent);
    m_uris.timePosition = map(LV2_TIME__Position);
    m_uris.timeBar = map(LV2_TIME__bar);
    m_uris.timeBarBeat = map(LV2_TIME__barBeat);
    m_uris.timeBeat = map(LV2_TIME__beat);
    m_uris.timeBeatUnit = map(LV2_TIME__beatUnit);
    m_uris.timeBeatsPerBar = map(LV2_TIME__beatsPerBar);
    m_uris.timeBeatsPerMinute = map(LV2_TIME__beatsPerMinute);
    m_uris.timeSpeed = map(LV2_TIME__speed);
    m_uris.stateName = map(kStateName);
    m_uris.stateBinary = map(kStateBinary);
}

void MorvalinePlugin::connectPort(uint32_t port, void* data) {
    if (port < kAUExposedParamCount) {
        m_controls[port] = static_cast<const float*>(data);
    } else if (port == kEventsPort) {
        m_events = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port == kLeftPort) {
        m_left = static_cast<float*>(data);
    } else if (port == kRightPort) {
        m_right = static_cast<float*>(data);
    }
}

// LV2 asks an activated instance to forget its history: a host that deactivated it sends no
// note-off for the keys it let go of meanwhile.
void MorvalinePlugin::activate() {
    m_haveBaseline = false;
    m_unit->reset();
}

// ---------------------------------------------------------------- run

namespace {

// A number of any of the atom number types, as a double. The atom's own size must hold the
// number: a shorter one would have the next property's bytes read as its value.
bool atomNumber(const LV2_Atom* atom, LV2_URID f, LV2_URID d, LV2_URID i, LV2_URID l, double& out) {
    if (!atom) return false;
    if (atom->type == f && atom->size >= sizeof(float))
        out = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    else if (atom->type == d && atom->size >= sizeof(double))
        out = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    else if (atom->type == i && atom->size >= sizeof(int32_t))
        out = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    else if (atom->type == l && atom->size >= sizeof(int64_t))
        out = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    else return false;
    return std::isfinite(out);
}

}  // namespace

void MorvalinePlugin::readPosition(const LV2_Atom_Object* object, uint32_t offset) {
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beat = nullptr, *beatUnit = nullptr, *beatsPerBar = nullptr,
                   *bpm = nullptr, *speed = nullptr;
    const std::pair<LV2_URID, const LV2_Atom**> wanted[] = {{m_uris.timeBar, &bar},
                                                            {m_uris.timeBarBeat, &barBeat},
                                                            {m_uris.timeBeat, &beat},
                                                            {m_uris.timeBeatUnit, &beatUnit},
                                                            {m_uris.timeBeatsPerBar, &beatsPerBar},
                                                            {m_uris.timeBeatsPerMinute, &bpm},
                                                            {m_uris.timeSpeed, &speed}};
    // The properties are walked here rather than with lv2_atom_object_get, which trusts every
    // header: a property must lie whole inside the object's body (its header, then its value),
    // or the walk ends there. The caller has the whole body in `object`.
    const auto* body = reinterpret_cast<const uint8_t*>(&object->body);
    const size_t size = object->atom.size;
    size_t at = sizeof(LV2_Atom_Object_Body);
    while (at <= size && size - at >= sizeof(LV2_Atom_Property_Body)) {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(body + at);
        const size_t valueAt = at + sizeof(LV2_Atom_Property_Body);
        if (property->value.size > size - valueAt) break;
        for (const auto& [key, found] : wanted) {
            // The first of a key counts, as with lv2_atom_object_get.
            if (property->key == key && !*found) *found = &property->value;
        }
        at = valueAt + lv2_atom_pad_size(property->value.size);
    }
    const auto number = [this](const LV2_Atom* a, double& out) {
        return atomNumber(a, m_uris.atomFloat, m_uris.atomDouble, m_uris.atomInt, m_uris.atomLong, out);
    };
    double value = 0.0;
    // A tempo that is no readable number is no tempo from the host.
    const bool haveTempo = number(bpm, value);
    if (haveTempo && value > 0.0) m_tempo = value;
    if (number(speed, value)) m_speed = value;
    double unit = 4.0;
    number(beatUnit, unit);
    double position = 0.0;
    bool havePosition = number(beat, position);
    double barNumber = 0.0, inBar = 0.0, perBar = 0.0;
    if (!havePosition && number(bar, barNumber) && number(barBeat, inBar) && number(beatsPerBar, perBar)) {
        position = barNumber * perBar + inBar;
        havePosition = true;
    }
    if (havePosition) {
        // Where the transport stood at the start of this run.
        const double quartersPerFrame = m_speed * m_tempo / 60.0 / m_sampleRate;
        m_beatAtRunStart = quarters(position, unit) - quartersPerFrame * offset;
    }
    m_havePosition = m_havePosition || havePosition || haveTempo;
}

bool MorvalinePlugin::musicalContext(double* tempo, double* beat) const {
    if (!m_havePosition) return false;
    if (tempo) *tempo = m_tempo;
    if (beat) *beat = m_beatAtRunStart;
    return true;
}

void MorvalinePlugin::renderPiece(uint32_t from, uint32_t to) {
    for (size_t i = 0; i + 1 < m_pendingCount; ++i) m_pending[i].next = &m_pending[i + 1];
    if (m_pendingCount > 0) m_pending[m_pendingCount - 1].next = nullptr;
    AudioTimeStamp stamp;
    stamp.sampleTime = static_cast<double>(m_frame + from);
    float* right = m_right ? m_right + from : nullptr;
    m_unit->render(stamp, to - from, m_left + from, right, m_pendingCount ? &m_pending[0] : nullptr);
    m_pendingCount = 0;
}

void MorvalinePlugin::addEvent(const AURenderEvent& event, uint32_t offset, uint32_t& renderedUpTo) {
    if (m_pendingCount == kEventCapacity) {
        // Render up to this event with what is collected: the pieces join without a seam.
        renderPiece(renderedUpTo, offset);
        renderedUpTo = offset;
    }
    AURenderEvent& slot = m_pending[m_pendingCount++];
    slot = event;
    slot.eventSampleTime = m_frame + offset;
}

// The events of the sequence in order. Some hosts (jalv 1.6) place the sequence 4 bytes off the
// 8-byte alignment that an event's frame time and the number atoms are declared with, so each
// event's header is copied out and a time position is read from an aligned copy. An event that
// claims more bytes than the sequence holds ends the walk.
void MorvalinePlugin::readEvents(uint32_t frames, uint32_t& renderedUpTo) {
    const auto* body = reinterpret_cast<const uint8_t*>(&m_events->body);
    const uint8_t* const end = body + m_events->atom.size;
    const uint8_t* at = body + sizeof(LV2_Atom_Sequence_Body);
    while (at < end && static_cast<size_t>(end - at) >= sizeof(LV2_Atom_Event)) {
        LV2_Atom_Event ev;
        std::memcpy(&ev, at, sizeof ev);
        const uint8_t* const data = at + sizeof ev;
        if (ev.body.size > static_cast<size_t>(end - data)) break;
        at = data + lv2_atom_pad_size(ev.body.size);
        const uint32_t offset =
            static_cast<uint32_t>(std::clamp<int64_t>(ev.time.frames, renderedUpTo, frames ? frames - 1 : 0));
        if (ev.body.type == m_uris.midiEvent) {
            if (ev.body.size == 0 || ev.body.size > 3) continue;  // sysex and the like: not for us
            AURenderEvent event;
            event.eventType = AURenderEventType::MIDI;
            event.MIDI = {static_cast<uint16_t>(ev.body.size), 0, {0, 0, 0}};
            std::memcpy(event.MIDI.data, data, ev.body.size);
            addEvent(event, offset, renderedUpTo);
        } else if (ev.body.type == m_uris.atomObject || ev.body.type == m_uris.atomBlank) {
            alignas(8) uint8_t object[kLargestObject];
            if (sizeof(LV2_Atom) + ev.body.size > sizeof object) continue;
            std::memcpy(object, &ev.body, sizeof(LV2_Atom));
            std::memcpy(object + sizeof(LV2_Atom), data, ev.body.size);
            const auto* position = reinterpret_cast<const LV2_Atom_Object*>(object);
            if (ev.body.size >= sizeof(LV2_Atom_Object_Body) && position->body.otype == m_uris.timePosition)
                readPosition(position, offset);
        }
    }
}

void MorvalinePlugin::run(uint32_t frames) {
    if (!m_left) return;
    uint32_t renderedUpTo = 0;
    m_pendingCount = 0;

    // Control ports: only a value that moved since the last run reaches the engine; the
    // first run takes the values as the baseline (hosts start ports at their defaults).
    for (size_t i = 0; i < kAUExposedParamCount; ++i) {
        if (!m_controls[i]) continue;
        const float value = *m_controls[i];
        if (m_haveBaseline && value != m_lastControls[i] && std::isfinite(value)) {
            AURenderEvent event;
            event.eventType = AURenderEventType::Parameter;
            event.parameter = {i, std::clamp(value, kAUParamMin, kAUParamMax), 0};
            addEvent(event, 0, renderedUpTo);
        }
        m_lastControls[i] = value;
    }
    m_haveBaseline = true;

    if (m_events) readEvents(frames, renderedUpTo);
    renderPiece(renderedUpTo, frames);
    m_frame += frames;
    // The transport moves on by the frames just rendered.
    m_beatAtRunStart += m_speed * m_tempo / 60.0 / m_sampleRate * frames;

    m_framesSinceMainQueue += frames;
    if (m_framesSinceMainQueue >= kMainQueueInterval) {
        m_framesSinceMainQueue = 0;
        schedule(WorkItem::PumpMainQueue, 0);
    }
}

void MorvalinePlugin::schedule(WorkItem::Kind kind, int32_t value) {
    if (!m_schedule) return;
    const WorkItem item{kind, value};
    m_schedule->schedule_work(m_schedule->handle, sizeof item, &item);
}

std::mutex& MorvalinePlugin::soundAccess() { return m_unit->getEngine()->library().soundAccess(); }

LV2_Worker_Status MorvalinePlugin::work(LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                                        const void* data) {
    if (size != sizeof(WorkItem) || !data) return LV2_WORKER_ERR_UNKNOWN;
    WorkItem item;
    std::memcpy(&item, data, sizeof item);
    switch (item.kind) {
        case WorkItem::ProgramChange: {
            // Loads into the other buffer pair and switches: the render thread keeps going.
            const std::lock_guard<std::mutex> lock(soundAccess());
            m_unit->getEngine()->library().selectMIDIProgram(item.value);
            return LV2_WORKER_SUCCESS;
        }
        case WorkItem::PumpMainQueue:
            MainQueue::shared().pump();
            return LV2_WORKER_SUCCESS;
    }
    return LV2_WORKER_ERR_UNKNOWN;
}

// ---------------------------------------------------------------- state

LV2_State_Status MorvalinePlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    const std::lock_guard<std::mutex> lock(soundAccess());
    const AUFullState state = m_unit->fullState();
    const auto name = state.find("Name");
    const auto binary = state.find("Binary");
    if (binary == state.end() || binary->second.empty()) return LV2_STATE_ERR_UNKNOWN;
    std::string text = name != state.end() ? std::string(name->second.begin(), name->second.end()) : std::string();
    store(handle, m_uris.stateName, text.c_str(), text.size() + 1, m_uris.atomString,
          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // The engine's own byte format, in this machine's byte order: plain data, not portable. A
    // host that refuses it (one that keeps only portable values) holds no sound: say so, or the
    // host would keep a state that restores nothing.
    return store(handle, m_uris.stateBinary, binary->second.data(), binary->second.size(), m_uris.atomChunk,
                 LV2_STATE_IS_POD);
}

LV2_State_Status MorvalinePlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* binary = retrieve(handle, m_uris.stateBinary, &size, &type, &flags);
    if (!binary || size == 0) return LV2_STATE_ERR_NO_PROPERTY;
    const std::lock_guard<std::mutex> lock(soundAccess());
    AUFullState state;
    const auto* bytes = static_cast<const uint8_t*>(binary);
    state["Binary"] = std::vector<uint8_t>(bytes, bytes + size);
    size_t nameSize = 0;
    const void* name = retrieve(handle, m_uris.stateName, &nameSize, &type, &flags);
    if (name && type == m_uris.atomString) {
        const auto* text = static_cast<const uint8_t*>(name);
        while (nameSize > 0 && text[nameSize - 1] == 0) --nameSize;  // the string's terminating zero
        state["Name"] = std::vector<uint8_t>(text, text + nameSize);
    }
    // A blob the engine refuses (cut short, or no sound at all) leaves the sound as it
    // was, and the host hears so instead of taking the session as restored.
    return m_unit->setFullState(state) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

}  // namespace morv::lv2
