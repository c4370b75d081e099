#include "engine/iEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "editor/MIDILearn.h"
#include "library/CArpeggioLibrary.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "platform/core/HostClock.h"

namespace {

// The engine's own settings (module 12). A NaN default means "none": setDefault leaves it.
struct EngineSetting {
    const char* label;
    float defaultValue;
};
constexpr float kNoDefault = std::numeric_limits<float>::quiet_NaN();
constexpr EngineSetting kEngineSettings[] = {
    {"", 0.0f},           // 0 stored only
    {"", 0.0f},           // 1 key velocity from the touch position
    {"", 1.0f},           // 2 stored only
    {"Metronome", 0.5f},  // 3 stored only, shown in dB
    {"", 1.0f},           // 4 key quantize
    {"", kNoDefault},     // 5 preset category
    {"PITCH", 0.5f},      // 6 master coarse tuning
    {"FINE", 0.5f},       // 7 master fine tuning
    {"", 0.0f},           // 8 key hold
};
constexpr int kEngineSettingCount = static_cast<int>(std::size(kEngineSettings));

// The edited timbre's delay (effect sub number 15) and its tempo-sync value.
constexpr int kDelaySub = 15;
constexpr int kDelaySyncId = 0x60F008;

// Settings the constructor resets (the category and key hold keep their values).
constexpr int kDefaultedAtConstruction[] = {0, 1, 2, 3, 4, 6, 7};

// Pitch units: 1.0 spans 16 octaves, so a semitone is 1/192.
constexpr float kSemitone = 0.00520833f;
constexpr float kCentSquareStep = 5.20833e-5f;
constexpr float kPitchOf440Hz = 0.6470571f;

constexpr int kLowestConcertPitch = 415;
constexpr int kHighestConcertPitch = 450;
constexpr int kStandardConcertPitch = 440;

float clampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
int coarseSemitones(float v) { return static_cast<int>(clampUnit(v) * 48.0f) - 24; }

}  // namespace

CEngine::CEngine()
    : m_libraryHost(std::make_unique<CEngineLibraryHost>(*this)),
      m_arpeggios(std::make_unique<CArpeggioLibrary>(*m_libraryHost)),
      m_library(std::make_unique<CInstrumentLibrary>(*m_libraryHost, m_arpeggios.get())),
      presetPrintName(m_library->presetPrintName),
      presetPrintNameB(m_library->presetPrintNameB),
      presetCategory(m_library->presetCategory),
      presetName(m_library->presetName),
      presetNameB(m_library->presetNameB),
      presetFolder(m_library->presetFolder),
      presetFolderB(m_library->presetFolderB),
      lastMIDIProgramChange(m_library->lastMIDIProgramChange),
      m_sArpeggioName(m_arpeggios->m_sArpeggioName),
      m_sArpeggioNameB(m_arpeggios->m_sArpeggioNameB),
      m_iArpeggioNo(m_arpeggios->m_iArpeggioNo),
      m_PopupObjectID(m_arpeggios->m_PopupObjectID),
      m_PopupObjectSource(m_arpeggios->m_PopupObjectSource),
      m_alive(std::make_shared<CEngine*>(this)) {
    m_libraryHost->setInstrumentLibrary(m_library.get());
    m_updateViewTask.run = &CEngine::runUpdateView;
    m_updateViewTask.context = this;
    m_newPresetViewTask.run = &CEngine::runNewPresetView;
    m_newPresetViewTask.context = this;

    m_MORV.setEngine(this);
    m_MORV.m_renderGate = &m_renderGate;
    m_MORV.m_pWavetableLoader = &m_Wavetables;
    // A new engine plays the default sound until a sound is loaded, not silence.
    m_MORV.newInstrument();
    m_iKeyboardOffset[0] = 36;
    m_iKeyboardOffset[1] = 36;
    for (int index : kDefaultedAtConstruction) setDefault(makeId(kModuleEngine, 0, index));
    midiLearn = std::make_unique<MIDILearn>(this);
    lastMIDIProgramChange = -1;
}

CEngine::~CEngine() {
    *m_alive = nullptr;
    midiLearn.reset();
    morv::MainQueue::shared().cancelRealtime(&m_updateViewTask);
    morv::MainQueue::shared().cancelRealtime(&m_newPresetViewTask);
    morv::MainQueue::shared().cancelRealtime(&m_noVoicesLogTask);
}

// ---------------------------------------------------------------- block loop

void CEngine::modtick() {
    if (!m_bMuteAudio.load(std::memory_order_relaxed)) m_MORV.modtick();
    for (CIPolyArpeggiator& arp : m_MORV.m_Arpeggiator) arp.SetTempo(m_Clock.m_fTempo);
    if (!m_bMuteAudio.load(std::memory_order_relaxed)) _runArpeggiators();
    ++iModTicks;
}

void CEngine::sampletick(float* left, float* right, unsigned count) {
    std::memset(left, 0, count * sizeof(float));
    std::memset(right, 0, count * sizeof(float));

    // The block's clock steps all run before any of its audio.
    for (unsigned i = 0; i < count; ++i, ++m_iMastertick) {
        if (m_iMastertick % 4 == 0) m_Clock.run(m_iMastertick);
    }

    if (m_bMuteAudio.load(std::memory_order_relaxed)) return;

    renderParts(left, right, count);

    // Meters compare signed samples: a negative signal never raises them.
    float peakL = peakMasterL.load(std::memory_order_relaxed);
    float peakR = peakMasterR.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        peakL = std::max(peakL, left[i]);
        peakR = std::max(peakR, right[i]);
    }

    // The output stage soft-clips after the meters: they show what the voices made.
    float* buffers[2] = {left, right};
    analogStagePost.oversample = false;
    analogStagePost.processBlock(buffers, count);

    const double position = m_Clock.getPPQPos();
    m_AudioRecorder.putSamples(left, right, count, position, _isFirstBlockOfBar(position));

    peakMasterL.store(peakL * 0.99f, std::memory_order_relaxed);
    peakMasterR.store(peakR * 0.99f, std::memory_order_relaxed);
}

void CEngine::renderParts(float* left, float* right, unsigned count) {
    // The synth renders whole 32-frame blocks.
    if (count == static_cast<unsigned>(kBlockFrames)) {
        float* out[2] = {left, right};
        m_MORV.process(out);
        return;
    }
    float l[kBlockFrames], r[kBlockFrames];
    float* out[2] = {l, r};
    m_MORV.process(out);
    for (unsigned i = 0; i < count && i < static_cast<unsigned>(kBlockFrames); ++i) {
        left[i] = l[i];
        right[i] = r[i];
    }
}

void CEngine::renderBuffer(const float* const* /*inputs*/, float* left, float* right, uint32_t frames) {
    if (!enterRender()) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    // The load is measured inside the gate: it reads the rate.
    setDSPTimer();
    auto noEvents = [](uint32_t) {};
    renderBlocks(left, right, frames, noEvents);
    sampleDSPTimer(static_cast<int>(frames));
    leaveRender();
}

// ---------------------------------------------------------------- sample rate

bool CEngine::setSampleRate(float rate) {
    if (!isSupportedSampleRate(rate)) return false;
    // A take's file keeps the rate it was opened at: frames of another rate would play at the
    // wrong speed in it. The take ends first and is offered for saving as a stopped one is;
    // an armed recording is disarmed.
    if (rate != SAMPLERATE && (m_AudioRecorder.m_bActive.load() || m_AudioRecorder.m_bRecording.load())) {
        const bool taking = m_AudioRecorder.m_bRecording.load();
        m_AudioRecorder.stop();
        if (taking) postSaveRecord();
    }
    // The tables are rebuilt on this thread, never on the render thread.
    m_renderGate.runClosed([&] {
        setGlobalSampleRate(rate);
        m_MORV.updateSamplerate();
        m_Clock.setTempo(m_Clock.m_fTempo);  // frames per quarter follow the rate
    });
    return true;
}

int CEngine::setConcertPitch(int hz) {
    if (hz < kLowestConcertPitch || hz > kHighestConcertPitch) hz = kStandardConcertPitch;
    // log2(hz / 440) / 16, in single precision as the pitch arithmetic of the voices.
    m_MORV.masterConcertPitchDeviation =
        std::log(static_cast<float>(hz) / 440.0f) * 0.062499963f / 0.6931472f;
    return hz;
}

int CEngine::setMPEBendRange(int semitones) {
    if (semitones < 1 || semitones > 96) semitones = 48;
    m_MORV.mpeBendRange.store(static_cast<float>(semitones), std::memory_order_relaxed);
    return semitones;
}

// ---------------------------------------------------------------- DSP load

void CEngine::setDSPTimer() { startDSPTime = morv::hostClockNow(); }

void CEngine::sampleDSPTimer(int frames) {
    // A host may ask for no frames at all; there is no load to measure then, and dividing by
    // zero would leave an infinite load that voice allocation reads as overload.
    if (frames <= 0) return;
    const double elapsed = morv::hostTicksToSeconds(morv::hostClockNow() - startDSPTime);
    const float load = static_cast<float>(elapsed / (frames / static_cast<double>(SAMPLERATE)));
    cpu_load.store(load, std::memory_order_relaxed);
    m_MORV.cpu_load = load;  // voice allocation reads it
}

// ---------------------------------------------------------------- meters

float CEngine::getPeak(unsigned short which) const {
    if (which == 14) return peakMasterL.load(std::memory_order_relaxed);
    if (which == 15) return peakMasterR.load(std::memory_order_relaxed);
    return 0.0f;
}

// A desktop screen has room for the wide keyboard.
float CEngine::getLiveKeyboardRange() const { return 24.0f; }

// ---------------------------------------------------------------- parameters

int CEngine::setValue(int id, float value, bool notify) {
    // Hosts, MIDI learn and stored files all come through here: a value that is not a
    // number never reaches a module.
    if (!std::isfinite(value)) return 0;
    if (id == kVoiceCountId) {
        // The sound still ringing in the other pair was started with the old voice count.
        _releaseOtherPair();
        const int result = m_MORV.setValue(id, value);
        if (notify) updateView();
        return result;
    }
    const int module = moduleOf(id);
    switch (module) {
        case kModuleSynth: {
            const int result = m_MORV.setValue(id, value);
            // A pitch mode changes which pitch controls the editor shows.
            if (id == 152 || id == 160 || id == 169) updateView();
            if (notify) updateView();
            return result;
        }
        case kModuleTimbreA:
        case kModuleTimbreB:
            if (notify) updateView();
            return m_MORV.setTimbreValue(module - kModuleTimbreA, id, value);
        case kModuleEffectsA:
        case kModuleEffectsB: {
            if (notify) updateView();
            CIModule* host = m_MORV.effectHost(m_MORV.rrprog + module - kModuleEffectsA);
            return host ? host->setValue(id, value) : 0;
        }
        case kModuleEffectsEdited: {
            CIModule* host = editedEffectHost();
            const int result = host ? host->setValue(id, value) : 0;
            // The delay's tempo sync changes which delay controls the editor shows.
            const bool delaySynced = host && subOf(id) == kDelaySub && host->getValue(kDelaySyncId) > 0.0f;
            if (delaySynced) updateView();
            if (notify) updateView();
            return result;
        }
        case kModuleScale:
            // Notes of the previous sound were started in the old scale.
            _releaseOtherPair();
            return _scaleSetValue(id, value);
        case kModuleClock:
            return _clockSetValue(id, value);
        case kModuleSwing:
            m_fSwing = value;
            _clockSetShuffle(value);
            if (notify) updateView();
            return 1;
        case kModuleEngine:
            iparam[paramIndex(id)] = value;
            setEngineSetting(paramIndex(id), value);
            if (notify) updateView();
            return 1;
        default:
            return 0;
    }
}

void CEngine::setEngineSetting(int index, float v) {
    switch (index) {
        case 1:
            m_bKeyVelocity = v > 0.5f;
            break;
        case 4:
            m_bKeyQuantize = v > 0.5f;
            break;
        case 5:
            if (v >= 0.0f) presetCategory = static_cast<int>(std::min(v, 1.0e6f));
            break;
        case 6:
            fMASTER_FRQ_C = coarseSemitones(v) * kSemitone + kPitchOf440Hz + 1e-12f;
            break;
        case 7: {
            const float cents = v * 100.0f;
            const float g = (cents - 50.0f) * (cents - 50.0f) / 50.0f;
            fMASTER_FRQ_F = cents < 50.0f ? 1e-12f - g * kCentSquareStep : 1e-12f + g * kCentSquareStep;
            break;
        }
        case 8:
            m_bKeyHold = v > 0.5f;
            if (!m_bKeyHold) {
                allNotesOff(-1);
                m_bMIDINoteReceived = true;
            }
            break;
        default:
            break;  // stored only
    }
}

float CEngine::getValue(int id) {
    const int module = moduleOf(id);
    switch (module) {
        case kModuleSynth:
            return m_MORV.getValue(id);
        case kModuleTimbreA:
        case kModuleTimbreB:
            return m_MORV.getTimbreValue(module - kModuleTimbreA, id);
        case kModuleEffectsA:
        case kModuleEffectsB: {
            CIModule* host = m_MORV.effectHost(m_MORV.rrprog + module - kModuleEffectsA);
            return host ? host->getValue(id) : 0.0f;
        }
        case kModuleEffectsEdited: {
            CIModule* host = editedEffectHost();
            return host ? host->getValue(id) : 0.0f;
        }
        case kModuleScale:
            return _scaleGetValue(id);
        case kModuleClock:
            return _clockGetValue(id);
        case kModuleSwing:
            return _clockShuffle();
        case kModuleEngine:
            return iparam[paramIndex(id)];
        default:
            return 0.0f;
    }
}

const char* CEngine::getValueText(int id) {
    sValueText[0] = 0;
    const int index = paramIndex(id);
    switch (moduleOf(id)) {
        case kModuleSynth:
            return m_MORV.getValueText(id);
        case kModuleEffectsEdited: {
            CIModule* host = editedEffectHost();
            return host ? host->getValueText(id) : "";
        }
        case kModuleScale:
            return _scaleGetValueText(id);
        case kModuleClock:
            return _clockGetValueText(id);
        case kModuleSwing:
            std::snprintf(sValueText, sizeof sValueText, "%2.0f%%", _clockShuffle() * 25.0f + 50.0f);
            return sValueText;
        case kModuleEngine: {
            const float v = iparam[index];
            if (index == 3) {
                const double dB = static_cast<double>(v) * 98.0 - 80.0;
                std::snprintf(sValueText, sizeof sValueText, "%-5.1fdb", dB);
            } else if (index == 6) {
                std::snprintf(sValueText, sizeof sValueText, "%d half", coarseSemitones(v));
            } else if (index == 7) {
                std::snprintf(sValueText, sizeof sValueText, "%-3.0f c", (v - 0.5f) * 100.0f);
            }
            return sValueText;
        }
        default:
            return sValueText;  // timbre modules 2 to 5 have no texts of their own here
    }
}

const char* CEngine::getTimbreValueText(int timbre, int id) {
    if (timbre != 0 && timbre != 1) return "";
    switch (moduleOf(id)) {
        case kModuleSynth:
            return m_MORV.getTimbreValueText(timbre, id);
        case kModuleEffectsEdited: {
            CIModule* host = m_MORV.effectHost(m_MORV.rrprog + timbre);
            return host ? host->getValueText(id) : "";
        }
        default:
            return "";
    }
}

const char* CEngine::getLabelText(int id) {
    switch (moduleOf(id)) {
        case kModuleSynth:
            return m_MORV.getLabelText(id);
        case kModuleEffectsEdited: {
            CIModule* host = editedEffectHost();
            return host ? host->getLabelText(id) : "";
        }
        case kModuleScale:
            return _scaleGetLabelText(id);
        case kModuleClock:
            return _clockGetLabelText(id);
        case kModuleSwing:
            return "Swing";
        case kModuleEngine: {
            const int index = paramIndex(id);
            return index >= 3 && index <= 7 ? kEngineSettings[index].label : "";
        }
        default:
            return "";
    }
}

void CEngine::setDefault(int id) {
    switch (moduleOf(id)) {
        case kModuleSynth:
            m_MORV.setDefault(id);
            break;
        case kModuleEffectsEdited:
            if (CIModule* host = editedEffectHost()) host->setDefault(id);
            break;
        case kModuleScale:
            _scaleSetDefault(id);
            break;
        case kModuleClock:
            _clockSetDefault(id);
            break;
        case kModuleSwing:
            m_fSwing = 0.0f;
            _clockSetShuffle(0.0f);
            break;
        case kModuleEngine: {
            const int index = paramIndex(id);
            if (index < kEngineSettingCount && !std::isnan(kEngineSettings[index].defaultValue)) {
                setValue(id, kEngineSettings[index].defaultValue, false);
            }
            break;
        }
        default:
            break;
    }
}

int CEngine::incrValue(int id) {
    switch (moduleOf(id)) {
        case kModuleScale:
            _releaseOtherPair();
            return _scaleIncrValue(id);
        case kModuleSynth:
            return m_MORV.incrValue(id);
        default:
            return 0;
    }
}

int CEngine::setSelectionValue(int id, int value) {
    switch (moduleOf(id)) {
        case kModuleEngine:
            if (paramIndex(id) == 5) {
                iparam[5] = static_cast<float>(value);
                setEngineSetting(5, static_cast<float>(value));
            }
            return 0;
        case kModuleSynth:
            return m_MORV.setSelectionValue(id, value);
        default:
            return 0;
    }
}

int CEngine::getSelectionValue(int id) {
    switch (moduleOf(id)) {
        case kModuleSynth:
            return m_MORV.getSelectionValue(id);
        case kModuleEngine:
            return paramIndex(id) == 5 ? presetCategory : 0;
        case kModuleEffectsEdited: {
            CIModule* host = editedEffectHost();
            const float v = host ? host->getValue(id) : 0.0f;
            return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f)) : 0;
        }
        default:
            return 0;
    }
}

int CEngine::getSelectionDialog(int id) {
    if (static_cast<unsigned>(id) > 0xFFFFFu) return -1;
    return m_MORV.getSelectionDialog(id);
}

int CEngine::getMenu(int id) {
    switch (moduleOf(id)) {
        case kModuleSynth:
            return m_MORV.getMenu(id);
        case kModuleEffectsEdited:
            return _effectHostMenu(m_MORV.rrprog + m_MORV.currentTimbre, id);
        default:
            return -1;
    }
}

// ---------------------------------------------------------------- view controller

void CEngine::notifyView(int /*what*/) { updateView(); }

// Both go through preallocated, coalescing tasks: callable from any thread, the render
// thread included, without allocating or locking.
void CEngine::updateView() { morv::MainQueue::shared().postRealtime(&m_updateViewTask); }
void CEngine::newPresetView() { morv::MainQueue::shared().postRealtime(&m_newPresetViewTask); }

void CEngine::runUpdateView(void* engine) {
    auto* self = static_cast<CEngine*>(engine);
    if (self->viewController) self->viewController->updateView();
}

void CEngine::runNewPresetView(void* engine) {
    auto* self = static_cast<CEngine*>(engine);
    if (self->viewController) self->viewController->newPresetView();
}

// ---------------------------------------------------------------- recording

void CEngine::postSaveRecord() {
    if (!viewController) return;
    // The engine or its controller may be gone by the time this runs: look both up then.
    std::weak_ptr<CEngine*> alive = m_alive;
    morv::MainQueue::shared().postAfter(0.1, [alive] {
        auto engine = alive.lock();
        if (engine && *engine && (*engine)->viewController) (*engine)->viewController->saveRecord();
    });
}

void CEngine::recordStop() {
    if (!m_AudioRecorder.m_bRecording) return;
    m_AudioRecorder.stop();
    allNotesOff(-1);
    m_MORV.panic();
    m_bMIDINoteReceived = true;
    postSaveRecord();
}

void CEngine::autoRecord() {
    if (m_AudioRecorder.m_bRecording) {
        if (m_RecordOptions == 0) recordStop();
        return;
    }
    // A recording starts at the song's beginning.
    for (CIPolyArpeggiator& arp : m_MORV.m_Arpeggiator) arp.resetClock();
    if (m_AudioRecorder.m_bActive) {
        m_AudioRecorder.stop();
    } else {
        m_AudioRecorder.autoRecord(std::string(), m_RecordOptions == 0 ? -1 : static_cast<int>(m_RecordOptions));
        scheduleRecorderPoll();
    }
}

// ---------------------------------------------------------------- call sites of parts to come
// The engine's one place for each object that joins it later; until it exists, the neutral
// answer (nothing changes, 0, an empty text, no menu).

// Effect hosts: getMenu of m_Effects[partSlot].
int CEngine::_effectHostMenu(int partSlot, int id) {
    const CIEffect* host = m_MORV.effectHost(partSlot);
    return host ? host->getMenu(id) : -1;
}

// Scale (module 7).
int CEngine::_scaleSetValue(int id, float value) { return m_Scale.setValue(id, value); }
float CEngine::_scaleGetValue(int id) { return m_Scale.getValue(id); }
const char* CEngine::_scaleGetValueText(int id) { return m_Scale.getValueText(id); }
const char* CEngine::_scaleGetLabelText(int id) { return m_Scale.getLabelText(id); }
void CEngine::_scaleSetDefault(int id) { m_Scale.setDefault(id); }
int CEngine::_scaleIncrValue(int id) { return m_Scale.incrValue(id); }

// Master clock (module 8), and the shuffle that swing (module 10) drives.
int CEngine::_clockSetValue(int id, float value) { return m_Clock.setValue(id, value); }
float CEngine::_clockGetValue(int id) { return m_Clock.getValue(id); }
const char* CEngine::_clockGetValueText(int id) { return m_Clock.getValueText(id); }
const char* CEngine::_clockGetLabelText(int id) { return m_Clock.getLabelText(id); }
void CEngine::_clockSetDefault(int id) { m_Clock.setDefault(id); }
void CEngine::_clockSetShuffle(float shuffle) { m_Clock.setShuffle(shuffle); }
float CEngine::_clockShuffle() const { return m_Clock.m_fShuffle; }
