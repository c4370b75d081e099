#pragma once
// MorvalinePlugin: one LV2 instance of the synthesizer. It turns the host's ports, atom
// events, options and worker into the audio unit's terms: changed control ports become
// parameter events, MIDI and time:Position atoms become MIDI events and the musical
// context, program changes and the engine's main-queue work run on the worker, and the
// full state goes through state:interface.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

#include "auhost/Morv_AUAudioUnit.h"
#include "auhost/lv2/MorvalineLV2Uris.h"

namespace morv::lv2 {

class MorvalinePlugin {
  public:
    // Events one render call takes at most; a run with more is rendered in pieces.
    static constexpr size_t kEventCapacity = 512;
    // The engine's main-queue work runs about this often (in frames) through the worker.
    static constexpr uint32_t kMainQueueInterval = 4096;
    // The largest atom object read from the event sequence (a time position is under 200 bytes).
    static constexpr size_t kLargestObject = 1024;

    // Null when the host lacks urid:map.
    static MorvalinePlugin* create(double rate, const char* bundlePath, const LV2_Feature* const* features);

    void connectPort(uint32_t port, void* data);
    void activate();
    void run(uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);

    Morv_AUAudioUnit& unit() { return *m_unit; }

  private:
    struct Uris {
        LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong, atomString, atomChunk, atomSequence;
        LV2_URID midiEvent, timePosition, timeBar, timeBarBeat, timeBeat, timeBeatUnit, timeBeatsPerBar,
            timeBeatsPerMinute, timeSpeed;
        LV2_URID stateName, stateBinary;
    };
    // Work the worker runs: a program change or a turn of the main queue.
    struct WorkItem {
        enum Kind : uint32_t { ProgramChange = 1, PumpMainQueue = 2 } kind;
        int32_t value;
    };

    MorvalinePlugin(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule, const LV2_Log_Log* log);
    void mapUris();
    void readEvents(uint32_t frames, uint32_t& renderedUpTo);
    void readPosition(const LV2_Atom_Object* object, uint32_t offset);
    bool musicalContext(double* tempo, double* beat) const;
    // Renders [from, to) of this run with the events collected so far.
    void renderPiece(uint32_t from, uint32_t to);
    void addEvent(const AURenderEvent& event, uint32_t offset, uint32_t& renderedUpTo);
    void schedule(WorkItem::Kind kind, int32_t value);

    const LV2_URID_Map* m_map;
    const LV2_Worker_Schedule* m_schedule;
    LV2_Log_Logger m_logger{};
    Uris m_uris{};
    std::unique_ptr<Morv_AUAudioUnit> m_unit;
    // Hosts save the state on one thread while the worker loads a program on another, and the
    // window steps through the sounds on a third: they never run at once, or a save would
    // catch half of each sound. The library's lock, which the window's steps take too.
    std::mutex& soundAccess();

    const float* m_controls[kAUExposedParamCount] = {};
    const LV2_Atom_Sequence* m_events = nullptr;
    float* m_left = nullptr;
    float* m_right = nullptr;

    // The control values last applied; the first run only takes them as they are.
    float m_lastControls[kAUExposedParamCount] = {};
    bool m_haveBaseline = false;

    std::array<AURenderEvent, kEventCapacity> m_pending{};
    size_t m_pendingCount = 0;
    int64_t m_frame = 0;  // frames rendered since activation: the render calls' sample time

    // The host's transport as the last time:Position told it, carried forward.
    bool m_havePosition = false;
    double m_tempo = 120.0;
    double m_speed = 0.0;
    double m_beatAtRunStart = 0.0;  // quarter notes
    double m_sampleRate;
    uint32_t m_framesSinceMainQueue = 0;
};

}  // namespace morv::lv2
