#pragma once
// CIPolyArpeggiator: the arpeggiator settings and step pattern of one part.
//
// The settings (on/off/hold, mode, trigger, clock division, gate time, velocity, accent, key
// velocity) are values 0..7 of sub 13 of the synth's ids; the pattern has up to 32 steps in
// five lanes (tie, accent, transpose, order, octave), edited by the editor's lane
// operations. Both are stored with every sound and in arpeggio files as the "ARPG" chunk.
// The engine's CArpeggioPlayer plays the pattern from these settings; the module's own
// per-sample and per-block steps keep their defaults, and the step counters here only follow
// starts and clock resets.
#include <cstdint>

#include "engine/CIModule.h"
#include "engine/RandomDraws.h"

class CIMasterClock;
class CKeyboard;

// What the arpeggiator asks of the engine that owns it.
class CArpeggiatorOwner {
public:
    virtual ~CArpeggiatorOwner() = default;
    // A sound brought its own arpeggio (now in m_PresetArp): the owner clears its object-list
    // selection and makes the embedded arpeggio, entry 0 of its arpeggio list, current.
    virtual void presetArpeggioLoaded() = 0;
};

class CIPolyArpeggiator : public CIModule {
public:
    static constexpr int kSteps = 32;
    static constexpr int kNameSize = 32;
    static constexpr int kDefaultLength = 8;
    // Transpose value of a step that plays no note.
    static constexpr int16_t kRest = -200;
    static constexpr int kValueCount = 8;
    // "ARPG" chunk: tag, counted name, 8 values, length and five lanes of 32 words.
    static constexpr unsigned kChunkBytes = 4 + 4 + kNameSize + kValueCount * 4 + 2 + 5 * kSteps * 2;
    static constexpr unsigned kPresetArpBytes = 512;

    enum Value { kTyp = 0, kMode, kTrigger, kClock, kGate, kVelocity, kAccent, kKeyVelocity };
    // The editor's trigger and clock menus reach these ids too; they stand for the trigger and
    // the clock wherever a menu entry is set or read.
    static constexpr int kTriggerMenuId = 0xD070, kClockMenuId = 0xD071;

    // Clock entries: the plain divisions "1/32".."1/1" are 0..5, their triplets 10..15 and
    // their dotted forms 20..25. A clock value v picks int(4v + 0.1), so the values 0..1 that
    // older sounds hold keep meaning "1/32".."1/2".
    static constexpr int kClockEntries = 26;
    static constexpr float kClockMaxValue = 6.25f;
    // The entry an index stands for: indices between the families (6..9, 16..19) are the
    // nearest lower entry, indices outside 0..25 the nearer end.
    static int clockEntry(int index);
    // The length of a step at clock entry `index`, in 96ths of a quarter note.
    static int clockTicks(int index);

    CIPolyArpeggiator();

    // Set by the owner: the engine's master clock, the note stack of this part's timbre and
    // the owner's hook for embedded arpeggios. Any of them may stay null.
    void attach(CIMasterClock* clock, CKeyboard* keyboard, int timbreOfPart, CArpeggiatorOwner* owner);

    void restoreDefault();

    // Values 0..7 (index = id & 0xFFF). setValue and incrValue return 0 in every case, as
    // the arpeggiator always has; callers do not learn from it whether the index was taken.
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int incrValue(int id) override;
    // Menu entries of values 0..3 (and of the menu ids above): entry k is the value k times
    // the value's step.
    bool setSelectionValue(int id, int k);
    int getSelectionValue(int id) const;

    void SetTempo(float bpm);
    void Start();
    void resetClock();
    // Polled by the editor: whether the arpeggio runs. Released keys are forgotten when it
    // has just been switched on, and all the time while hold is off.
    bool isOn();
    void initState() {}

    // Lane editing. Rotation and randomising work on the first iLength steps; resets clear
    // all 32.
    void reset();
    void resetTie();
    void resetAccent();
    void resetTranspose();
    void resetOrder();
    void resetOctave();
    void rotate(bool toStart);
    void rotateTie(bool toStart);
    void rotateAccent(bool toStart);
    void rotateTranspose(bool toStart);
    void rotateOrder(bool toStart);
    void rotateOctave(bool toStart);
    // The randomisers draw from the arpeggiator's own generator, seeded at construction, so
    // that no draw takes the C library's lock.
    void seedRandomDraws(uint32_t seed) { m_random.seed(seed); }
    void randomize();
    void randomizeTie();
    void randomizeAccent();
    void randomizeTranspose();
    void randomizeOrder();
    void randomizeOctave();

    // The "ARPG" chunk. The part and version arguments are there for the callers' sake.
    int save(int part, CUFile* file);
    int load(int part, CUFile* file, int version);
    // Reads the arpeggio of a sound being loaded and keeps a copy of it as the sound's
    // embedded arpeggio. While bFixRunParameter is set only the name is taken.
    int loadFromPreset(int part, CUFile* file, int version);
    // Slots 10 and 11 keep the module's defaults; the chunk needs the calls above.
    using CIModule::load;
    using CIModule::save;

    // The number of steps in use, always within 1..32 whatever a caller left in iLength.
    int activeSteps() const;

    int timbre = 0;
    CIMasterClock* m_pClock = nullptr;
    CKeyboard* m_pKeyboard = nullptr;
    CArpeggiatorOwner* m_pOwner = nullptr;
    char m_sArpeggioName[kNameSize] = {};
    int16_t iLength = kDefaultLength;
    bool baTie[kSteps] = {};
    bool baAccent[kSteps] = {};
    int16_t iaTranspose[kSteps] = {};
    int16_t iaOrder[kSteps] = {};
    int16_t iaOctave[kSteps] = {};
    int voice_no = 0;
    float fGateFactor = 0.5f;
    bool bFixRunParameter = false;
    bool inAutoRecord = false;
    int recordStep = 0;
    int16_t iARP_MODE = 0;
    int16_t iARP_CLOCK = 0;
    int16_t iARP_TYP = 0;
    int16_t iARP_TRIGGER = 0;
    float fVelocity = 0.0f;
    float fAccent = 0.0f;
    bool bKeyVelocity = false;
    bool m_bIsOn = false;
    bool m_bIsHold = true;
    int m_iCurrStep = 0;
    int m_iMasterStep = 0;
    int m_iNextTick = 0;
    // Samples per 96th of a quarter note at the current tempo.
    float m_fTempoTicks = 0.0f;
    int m_npNoteIndex = 0;
    int m_npPatternIndex = 0;
    int m_npOctave = 0;
    bool m_bArpDirectionUp = true;
    // The arpeggio of the last loaded sound: an "ARP " item followed by its "ARPG" chunk.
    unsigned char m_PresetArp[kPresetArpBytes] = {};

private:
    struct Chunk;

    morv::RandomDraws m_random;
    static bool readChunk(CUFile& file, Chunk& chunk);
    void writePresetCopy();
    void forgetReleasedKeys();
    void applyTyp(float value);
    static int selectionIndex(int id);
    static int nextClockEntry(int entry);
};
