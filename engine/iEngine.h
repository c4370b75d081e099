#pragma once
// CEngine: the one object a program embeds to make sound.
//
// It owns everything that sounds and renders it in blocks of exactly 32 frames: a host
// buffer of any length is cut into 32-frame slices, and a trailing partial slice is
// rendered whole into the carry buffer `overheadSamples` and handed out over the next
// calls. It routes parameter ids to their owners, keeps the level meters and the DSP load,
// and reports to its view controller through the main queue.
//
// CEngine holds megabytes by value: allocate it on the heap.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CAnalogAmp.h"
#include "engine/CArpeggioPlayer.h"
#include "engine/CEngineMORV.h"
#include "engine/CIMasterClock.h"
#include "engine/CIModule.h"
#include "engine/CIScale.h"
#include "engine/CKeyboard.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineViewDelegate.h"
#include "engine/FlushDenormals.h"
#include "engine/RenderGate.h"
#include "library/CIWaveRecorder.h"
#include "library/WavetableLibrary.h"
#include "platform/core/MainQueue.h"

class CArpeggioLibrary;
class CEngineLibraryHost;
class CInstrumentLibrary;
class CUFile;
class MIDILearn;

class CEngine : public CIModule {
public:
    static constexpr int kMaxVoices = 128;
    // Module numbers of parameter ids (the id shifted right by 20).
    static constexpr int kModuleSynth = 0;          // the synth's edited part
    static constexpr int kModuleTimbreA = 2;        // the synth, timbre A of the current pair
    static constexpr int kModuleTimbreB = 3;        // the synth, timbre B of the current pair
    static constexpr int kModuleEffectsA = 4;       // effect host of timbre A of the current pair
    static constexpr int kModuleEffectsB = 5;       // effect host of timbre B of the current pair
    static constexpr int kModuleEffectsEdited = 6;  // effect host of the edited timbre
    static constexpr int kModuleScale = 7;
    static constexpr int kModuleClock = 8;
    static constexpr int kModuleSwing = 10;
    static constexpr int kModuleEngine = 12;
    // The part's voice count: changing it first releases the other buffer pair's notes.
    static constexpr int kVoiceCountId = 344;

    CEngine();
    ~CEngine() override;
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // --- block loop (render thread) ---
    void modtick() override;
    void sampletick(float* left, float* right, unsigned count);

    // Serves a host buffer of any length through the carry buffer. `beforeBlock(offset)` is
    // called before each block's control tick with the frame offset in the host buffer where
    // the block's first frame lands (hosts apply their timed events there). While the sample
    // rate changes the call hands out silence instead of waiting.
    template <typename BeforeBlock>
    void renderHostBuffer(float* left, float* right, uint32_t frames, BeforeBlock&& beforeBlock);
    void renderHostBuffer(float* left, float* right, uint32_t frames) {
        renderHostBuffer(left, right, frames, [](uint32_t) {});
    }
    // The app's render step: a host buffer of any length (inputs are not used), with the DSP
    // load of the call measured.
    void renderBuffer(const float* const* inputs, float* left, float* right, uint32_t frames);

    // --- sample rate ---
    // Changes the rate of everything that sounds (1000..768000 Hz; anything else, NaN
    // included, is refused). Callable from any thread but from inside a render call: it
    // closes the render gate, waits for a render call in progress to end (one host buffer
    // at most) and rebuilds the rate's tables; render calls meanwhile give silence. So a
    // host never has to stop its audio thread, and the render thread never waits or
    // allocates for a rate change.
    bool setSampleRate(float rate);
    float sampleRate() const { return SAMPLERATE; }
    // The synth's concert pitch (415..450 Hz; anything else is taken as 440). The Hz used.
    int setConcertPitch(int hz);
    // The bend range of MPE member channels (1..96 semitones; anything else is taken as 48).
    // The semitones used.
    int setMPEBendRange(int semitones);

    // --- DSP load ---
    void setDSPTimer();
    void sampleDSPTimer(int frames);

    // --- meters ---
    float getPeak(unsigned short which) const;
    float getLiveKeyboardRange() const;

    // --- parameters ---
    int setValue(int id, float value, bool notify);
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int incrValue(int id) override;
    const char* getTimbreValueText(int timbre, int id);
    int setSelectionValue(int id, int value);
    int getSelectionValue(int id);
    int getSelectionDialog(int id);
    int getMenu(int id);

    // --- view controller ---
    void notifyView(int what);
    void updateView();
    void newPresetView();
    void setViewController(EngineViewDelegate* controller) { viewController = controller; }

    // --- recording controls (main thread) ---
    bool inAutoRecord() const { return m_AudioRecorder.m_bRecording; }
    void recordStop();
    void autoRecord();

    // --- recordings (engine/EngineRecordings.cpp, main thread) ---
    // Drains the recorder into its file; when a recording of bars has passed its end, stops
    // it and returns true (the recording then waits for a name). The engine is the one
    // poller: it polls by itself from the main queue every 20 ms while a recording is armed
    // or running, in both programs and with no window open. Views only read inAutoRecord().
    bool pollRecorder();
    // Keeps the name and moves the finished recording into "recordings" under it, or under
    // the first free "name N" when it is taken; the name it got, nothing when it failed.
    // With `replace` a recording of that name is replaced in one rename, so a failure keeps
    // both files.
    std::optional<std::string> saveRecord(const std::string& name, bool replace = false);
    bool recordingExists(const std::string& name) const;
    // Deletes "recordings/" + name + ".wav"; names that are not plain file names delete nothing.
    bool removeRecording(const std::string& name);
    // Rebuilds recordingsContent; getRecordings rebuilds and returns it.
    void loadRecordings();
    const std::vector<std::string>& getRecordings();

    // --- banks of the desktop predecessor (engine/EngineLegacyBank.cpp, main thread) ---
    // Loads each program of a ".vsb" bank as the sound and saves it as "NNN <program>" (numbered
    // from 001 over the programs saved) in "instruments/Legacy Banks/<bank>/". Programs named
    // "new program" and records that do not load or save are left out. Returns the number of
    // files saved; 0 is a failure (unreadable, cut short, or a bank name that names no folder).
    int importLegacyBank(const std::filesystem::path& file);

    // --- user wavetables (engine/EngineWavetables.cpp, main thread) ---
    CWavetableLibrary& wavetables() { return m_Wavetables; }
    const std::vector<std::filesystem::path>& loadWavetables(const std::string& folder);
    void loadAllWavetables();
    bool loadWavetable(unsigned short slot, const std::string& path);
    bool loadWavetableFromURL(unsigned short slot, const std::filesystem::path& url);
    bool loadNextWavetable(unsigned short slot);
    bool loadPrevWavetable(unsigned short slot);
    bool setRandomWavetable();
    bool createWavetableFolder(const std::string& name, const std::string& parent);

    // --- the libraries the engine holds (built with it, main thread) ---
    CInstrumentLibrary& library() { return *m_library; }
    CArpeggioLibrary& arpeggios() { return *m_arpeggios; }
    CEngineLibraryHost& libraryHost() { return *m_libraryHost; }

    // --- notes and voice allocation (EngineNotes.cpp) ---
    // Note entries of every source (host MIDI, device MIDI, on-screen keys): channel 0..15,
    // note and velocity 0..127. A note outside 0..127 before or after the scale, or on a
    // channel outside 0..15, is dropped (noteOn then returns 0); velocities are clamped.
    // noteOn returns the note as the scale maps it.
    unsigned short noteOn(int channel, int note, int velocity);
    void noteOff(int channel, int note, int velocity);
    // Start the voices of one timbre, or of both in pairs (morph); the note, or 0 when an
    // overloaded engine found too few voices.
    // An arpeggio marks the slots it starts (`arpeggio`), so that it ends only its own.
    unsigned short _noteOn(int timbre, int channel, int note, int velocity, bool arpeggio = false);
    unsigned short _noteOnMorph(int channel, int note, int velocity, bool arpeggio = false);
    // Releases every slot that holds the note (-1: every slot). The first two are unused.
    void _noteOff(int channel, int timbre, int note, int velocity);
    // Releases every held note of a timbre (-1 for both) and clears its note stack.
    void allNotesOff(int timbre);
    // Releases the held notes of one buffer pair (part slots pair and pair + 1).
    void allRRNotesOff(int pair);
    void panic();
    // The arpeggios play from their first step at the next block (a sequencer's Start). Any
    // thread; the render thread takes the request.
    void restartArpeggios() { m_bRestartArpeggios.store(true, std::memory_order_release); }
    // 2..128 voices; other counts change nothing.
    void setMaxVoices(int count);
    // Whether a note stack holds the key in the channel (-1: in any channel).
    bool isNoteOn(int channel, int note) const;
    unsigned short getNoteFromScaled(unsigned short note) const;
    // Controllers go straight to the synth.
    void setPitchbendFromMIDI(int channel, float bend);
    // A bend on one channel by the sound's bend range (MIDI input outside MPE).
    void setPitchbendFromMIDIInSoundRange(int channel, float bend);
    void setPitchbend(int channel, float semitones);
    void setController(int channel, int controller, float value, bool immediate);
    void setChannelAftertouch(int channel, float value);
    void setPolyAftertouch(int note, float value);

    // --- engine state "last.state" and the state blob (library/EngineState.cpp) ---
    // The state record: the sound with the names and folders of both timbres. save closes the
    // stream. A record without its sound, or cut short, loads nothing, sets no name and
    // reports failure (0 or false).
    int save(CUFile* file) override;
    int load(CUFile* file) override;
    static std::filesystem::path lastStatePath(const std::string& program);
    // The program whose Documents folder keeps "last.state" (the app's unless a host says).
    static constexpr const char* kAppProgram = "morvaline";
    std::string m_DocumentsProgram = kAppProgram;
    // Saves "last.state" of m_DocumentsProgram and the MIDI learn map "midictrl", each
    // written aside and renamed; the map is saved even when the state cannot be. True when
    // both were written.
    bool saveLastState();
    // Written aside and renamed, so a failed save keeps the previous file.
    bool saveState(const std::filesystem::path& file);
    // Start-up: the state file when there is one; with a library, the shared container is
    // prepared first and, without a state file, the library's first sound loaded.
    // `content` is the factory content to copy (empty: the program's bundle content folder;
    // a plugin passes the one beside its own bundle).
    bool loadState(const std::filesystem::path& file, CInstrumentLibrary* library = nullptr,
                   const std::filesystem::path& content = {});
    // The blob: the version and the sound's container; empty when it could not be written.
    std::vector<unsigned char> savePresetToNSData();
    bool loadPresetFromNSData(const void* data, size_t length, const std::string& name);

    // The libraries: built before the members below, some of which are theirs.
    std::unique_ptr<CEngineLibraryHost> m_libraryHost;
    std::unique_ptr<CArpeggioLibrary> m_arpeggios;
    std::unique_ptr<CInstrumentLibrary> m_library;

    // --- members, in the order the engine has always kept them ---
    std::string recordFileName = "record";
    // The names and folders of the two timbres belong to the instrument library, which the
    // browsers, the loaders and the state all reach through these.
    std::string& presetPrintName;
    std::string& presetPrintNameB;
    int& presetCategory;
    std::string& presetName;
    std::string& presetNameB;
    std::string& presetFolder;
    std::string& presetFolderB;
    std::string wavetablePath[2][2];
    std::vector<std::string> recordingsContent;

    void* audioUnit = nullptr;
    // Output stages: analogStagePost soft-clips every block after the meters; analogStage is
    // built with the engine but never runs.
    CAnalogAmp analogStage;
    CAnalogAmp analogStagePost;
    CKeyboard m_Keyboard[2];
    // Plays the arpeggio of each timbre of the current pair from its keyboard's keys.
    CArpeggioPlayer m_ArpPlayer[2];
    CIWaveRecorder m_AudioRecorder;
    CIMasterClock m_Clock;
    CEngineMORV m_MORV;
    CIScale m_Scale;
    // The wavetable lists and choices; the synth reads a sound's wavetables through it.
    CWavetableLibrary m_Wavetables{m_MORV, wavetablePath};

    uint64_t hostTime = 0;
    std::atomic<float> cpu_load{0.0f};
    uint64_t startDSPTime = 0;
    std::atomic<bool> m_bMuteAudio{false};
    uint64_t m_iMastertick = 0;
    bool m_BackgroundAudio = false;
    bool m_MIDIClockSync = false;
    bool m_ClockSync2Host = true;
    int& lastMIDIProgramChange;  // the instrument library's
    uint32_t m_RecordOptions = 0;
    bool m_bSetSplitpoint = false;
    int m_iPart = 0;
    float peakMaster = 0.0f;
    std::atomic<float> peakMasterL{0.0f};
    std::atomic<float> peakMasterR{0.0f};

    bool m_bKeyQuantize = false;
    bool m_bKeyHold = false;
    bool m_bKeyVelocity = false;
    float m_fPitchBendRange = 0.0f;
    std::atomic<bool> m_bKeyboardChanged{false};
    bool m_bInputRecording = false;
    // The arpeggio names and list selection belong to the arpeggio library.
    std::string& m_sArpeggioName;
    std::string& m_sArpeggioNameB;
    int& m_iArpeggioNo;
    bool m_LocalOn[4] = {};
    uint32_t m_iKeyboardOffset[16] = {};
    uint32_t m_iKeyboardSize = 0;
    uint64_t m_iSamplePos = 0;
    uint64_t iModTicks = 0;
    uint32_t m_numInputs = 0;
    uint32_t m_numOutputs = 2;
    bool m_bNoteIsOn[kMaxVoices] = {};
    int m_LastNoteOn[kMaxVoices] = {};
    // Whether an arpeggio started the slot's key (read only while the slot holds it).
    bool m_bArpeggioSlot[kMaxVoices] = {};
    // The timbre whose arpeggio started it: both voices of a morph pair are timbre A's, also
    // after a later start took the pair's other voice.
    uint8_t m_iArpeggioTimbre[kMaxVoices] = {};
    // The note each pressed key (by MIDI channel and key) plays, as the scale mapped it at the
    // press, plus one; 0 while the key is up. The release and the key's pressure go to that note
    // even after the scale changed, and a note stays while another key held on it is down.
    uint8_t m_iKeyNote[16][128] = {};
    // How many pressed keys play each note (the entries of m_iKeyNote, counted by note).
    uint16_t m_iKeysOnNote[128] = {};
    int m_iNoteIndex = 2;
    int m_iArpChannel = 2;
    float fMASTER_FRQ_C = 0.0f;
    float fMASTER_FRQ_F = 0.0f;
    float masterEnvelope = 0.0f;
    float masterDecay = 0.0f;
    float m_fSwing = 0.0f;
    EngineViewDelegate* viewController = nullptr;
    float _loop_ppq = 0.0f;
    uint32_t& m_PopupObjectID;
    uint32_t& m_PopupObjectSource;
    std::atomic<bool> m_bMIDINoteReceived{false};
    std::atomic<bool> m_bMIDIControllerReceived{false};
    std::unique_ptr<MIDILearn> midiLearn;
    bool m_bSomethingRecorded = false;
    std::string _DebugNSString = "TEST DEBUG";
    float overheadSamples[2][kBlockFrames] = {};

protected:
    // Renders the sounding parts of one block into the cleared buffers: the synth's voices,
    // the parts' output stages and effect hosts and their sum. Tests replace it with a
    // signal of their own to watch the rest of the loop.
    virtual void renderParts(float* left, float* right, unsigned count);

    // Releases the notes of the other buffer pair, the sound that was playing before the last
    // load: allRRNotesOff((rrprog + 2) mod 4) of the note handling. Tests watch it.
    virtual void _releaseOtherPair();

private:
    void setEngineSetting(int index, float value);

    // --- the render gate: a rate change and the synth's voice resets run outside every
    // render call (RenderGate.h) ---
    bool enterRender() { return m_renderGate.enter(); }
    void leaveRender() { m_renderGate.leave(); }
    template <typename BeforeBlock>
    void renderBlocks(float* left, float* right, uint32_t frames, BeforeBlock& beforeBlock);
    morv::RenderGate m_renderGate;

    // --- voice allocation (EngineNotes.cpp) ---
    int _soundingVoices() const;
    int _voicesWanted(int note) const;
    bool _isOverloaded(int want) const;
    // Moves the round robin on by one slot (within the voices in use) and names it.
    int _advanceNoteIndex();
    bool _takeFreeSlot(int slot, bool reduced);
    void _startSlot(int timbre, int channel, int slot, int note, int velocity, bool legato, bool arpeggio);
    // Whether _takeFreeSlot would take the slot (without taking it).
    bool _canTakeSlot(int slot, bool reduced) const;
    // Starts timbre A on slot first and B on first + 1 and links them as a morph pair.
    void _startMorphPair(int channel, int first, int note, int velocity, bool roundRobin,
                         bool legato = false, bool arpeggio = false);
    bool _playsPolyphonically(int timbre) const;
    // Fixed slot i of a mono timbre, and whether the other timbre's fixed voices hold `slot`.
    int _fixedSlot(int timbre, int i) const;
    bool _reservedByOtherTimbre(int timbre, int slot) const;
    // The note a pressed key plays, or CIScale::kNoNote when the key is not down.
    int _pressedKeyNote(int channel, int key) const;
    // Whether any pressed key plays the note.
    bool _noteHasPressedKey(int note) const;
    // Sets the note a pressed key plays (CIScale::kNoNote: the key is up), keeping the counts.
    void _setKeyNote(int channel, int key, int note);
    // Ends the note a slot plays and frees the slot.
    void _releaseSlot(int slot, int velocity);
    // --- arpeggios (EngineArpeggio.cpp) ---
    // Whether the arpeggiator of a timbre of the current pair plays its keys: then a key
    // starts no voice itself.
    bool _arpeggiates(int timbre) const;
    // Once per block, before the voices render: each arpeggio that plays starts and ends its
    // notes.
    void _runArpeggiators();
    void _releaseOrRetrigger(int timbre, int channel, int note, int velocity, bool morph);
    int _partSlotOfSlot(int slot) const;
    static void runNoVoicesLog(void* engine);
    morv::RealtimeTask m_noVoicesLogTask{&CEngine::runNoVoicesLog, this};
    std::atomic<int> m_noVoicesSounding{0};
    std::atomic<bool> m_bRestartArpeggios{false};
    // The effect host of the edited timbre (module 6).
    CIModule* editedEffectHost() { return m_MORV.effectHost(m_MORV.rrprog + m_MORV.currentTimbre); }

    // --- call sites of parts to come ---
    // Effect hosts: getMenu of a part's host; -1 while there is none.
    int _effectHostMenu(int partSlot, int id);
    // Scale: its value operations.
    int _scaleSetValue(int id, float value);
    float _scaleGetValue(int id);
    const char* _scaleGetValueText(int id);
    const char* _scaleGetLabelText(int id);
    void _scaleSetDefault(int id);
    int _scaleIncrValue(int id);
    // Master clock: its value operations and the shuffle that swing drives.
    int _clockSetValue(int id, float value);
    float _clockGetValue(int id);
    const char* _clockGetValueText(int id);
    const char* _clockGetLabelText(int id);
    void _clockSetDefault(int id);
    void _clockSetShuffle(float shuffle);
    float _clockShuffle() const;
    void postSaveRecord();
    // Whether the block at clock `position` (quarter notes, after its clock steps) is the first
    // of a bar: the start signal of recordings of bars.
    bool _isFirstBlockOfBar(double position) const;
    void scheduleRecorderPoll();
    void runRecorderPoll();
    bool m_bRecorderPollScheduled = false;
    static void runUpdateView(void* engine);
    static void runNewPresetView(void* engine);

    morv::RealtimeTask m_updateViewTask;
    morv::RealtimeTask m_newPresetViewTask;
    // Delayed main-queue work checks this before touching the engine, which may be gone.
    std::shared_ptr<CEngine*> m_alive;
};

template <typename BeforeBlock>
void CEngine::renderHostBuffer(float* left, float* right, uint32_t frames, BeforeBlock&& beforeBlock) {
    if (!enterRender()) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    renderBlocks(left, right, frames, beforeBlock);
    leaveRender();
}

template <typename BeforeBlock>
void CEngine::renderBlocks(float* left, float* right, uint32_t frames, BeforeBlock& beforeBlock) {
    const morv::FlushDenormals flush;
    // Frames of the block already rendered into the carry buffer go out first.
    const uint32_t inBlock = static_cast<uint32_t>(m_iSamplePos % kBlockFrames);
    uint32_t done = 0;
    if (inBlock != 0) {
        const uint32_t carried = std::min<uint32_t>(kBlockFrames - inBlock, frames);
        for (uint32_t i = 0; i < carried; ++i) {
            left[i] = overheadSamples[0][inBlock + i];
            right[i] = overheadSamples[1][inBlock + i];
        }
        done = carried;
        m_iSamplePos += carried;
    }
    while (done < frames) {
        beforeBlock(done);
        modtick();
        const uint32_t left_over = frames - done;
        if (left_over >= kBlockFrames) {
            sampletick(left + done, right + done, kBlockFrames);
            done += kBlockFrames;
            m_iSamplePos += kBlockFrames;
        } else {
            // A trailing partial slice: render the whole block aside, hand out its start.
            sampletick(overheadSamples[0], overheadSamples[1], kBlockFrames);
            for (uint32_t i = 0; i < left_over; ++i) {
                left[done + i] = overheadSamples[0][i];
                right[done + i] = overheadSamples[1][i];
            }
            done = frames;
            m_iSamplePos += left_over;
        }
    }
}
