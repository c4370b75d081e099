/*
 * Holds one arpeggiator's settings and 32-step pattern, edits them, and moves them to and from the
 * "ARPG" chunk. Each setting change goes through setValue, which keeps the raw value in iparam and
 * derives the member that goes with it; menus, increments, defaults and loading all end there.
 * Saving writes the raw values, so the derived members are rebuilt by setValue on the next load.
 * Lane edits work on the member arrays directly and take their range from activeSteps. Loading
 * reads into a temporary Chunk first, so a refused chunk leaves settings and pattern as they were.
 */
#include "engine/CIPolyArpeggiator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/CIMasterClock.h"
#include "engine/CKeyboard.h"
#include "engine/EngineGlobals.h"
#include "engine/OwnRandomSeeds.h"
#include "library/CUFile.h"

namespace {

// Values 0..3 pick an entry of a list: entry = integer part of (value × entries-per-unit +
// rounding); a menu sets entry k as the value k / entries-per-unit. Values are held to
// 0..maxValue, so that no value from a file or a host can index past the lists.
struct Selection {
    float perUnit;
    // Keeps a stored entry from falling one short through float error: entry 3 at 4 per unit is
    // stored as 0.75 and comes back as 3.1, so 3. A larger rounding also moves the switching
    // points: with 2 per unit and 0.49, entry 1 starts near 0.255 instead of near 0.45.
    float rounding;
    int count;
    float maxValue;
};

constexpr const char* kTypTexts[] = {"Off", "On", "Hold"};
constexpr const char* kModeTexts[] = {"Up", "Down", "Excl", "Incl", "Rand"};
constexpr const char* kTriggerTexts[] = {"Standard", "Hold", "Key sync"};

// Indexed by the value enum, so the rows must stay in the order kTyp, kMode, kTrigger, kClock.
constexpr Selection kSelections[] = {
    {2.0f, 0.49f, 3, 1.0f},
    {4.0f, 0.1f, 5, 1.0f},
    {2.0f, 0.1f, 3, 1.0f},
    {4.0f, 0.1f, CIPolyArpeggiator::kClockEntries, CIPolyArpeggiator::kClockMaxValue},
};
constexpr int kSelectionCount = static_cast<int>(std::size(kSelections));
// There is no row for the clock; getValueText has to deal with kClock before it indexes this
// table.
constexpr const char* const* kSelectionTexts[] = {kTypTexts, kModeTexts, kTriggerTexts};

// Clock entries come in families of ten indices: plain, triplet, dotted, each with the
// divisions "1/32".."1/1".
constexpr int kClockFamilyStride = 10;
constexpr const char* kClockTexts[] = {"1/32", "1/16", "1/8", "1/4", "1/2", "1/1"};
constexpr int kClockDivisions = static_cast<int>(std::size(kClockTexts));
constexpr const char* kClockFamilySuffixes[] = {"", " T", " D"};
constexpr int kClockFamilies = static_cast<int>(std::size(kClockFamilySuffixes));
// The last family needs no padding after its six divisions: 3 * 10 - (10 - 6) = 26 entries, 0..25.
static_assert(kClockFamilies * kClockFamilyStride - (kClockFamilyStride - kClockDivisions) ==
              CIPolyArpeggiator::kClockEntries);
// The largest clock value must reach the last entry and no further: int(4 * 6.25 + 0.1) + 1 = 26.
static_assert(CIPolyArpeggiator::kClockEntries ==
              static_cast<int>(4 * CIPolyArpeggiator::kClockMaxValue + 0.1f) + 1);

// Folds the unused indices of a family onto its longest division: 17 has remainder 7, so it
// becomes 17 - 7 + 5 = 15. Out-of-range indices are clamped first, so the result can index the
// division and family tables directly.
constexpr int clockEntryOf(int index) {
    const int i = std::clamp(index, 0, CIPolyArpeggiator::kClockEntries - 1);
    const int division = i % kClockFamilyStride;
    return i - division + (division < kClockDivisions ? division : kClockDivisions - 1);
}

// Step lengths in 96ths of a quarter note, by index: a 1/32 lasts 12 and each plain division
// doubles the one before; a triplet lasts 2/3 of its plain division, a dotted one 3/2.
constexpr std::array<int, CIPolyArpeggiator::kClockEntries> makeClockTicks() {
    // With 12 as the shortest step each triplet and dotted length stays a whole number: a 1/32
    // triplet is 12 * 2 / 3 = 8 and a dotted 1/32 is 12 * 3 / 2 = 18.
    constexpr int kShortestTicks = 12;
    constexpr int kNumerator[kClockFamilies] = {1, 2, 3};
    constexpr int kDenominator[kClockFamilies] = {1, 3, 2};
    std::array<int, CIPolyArpeggiator::kClockEntries> ticks{};
    for (int index = 0; index < CIPolyArpeggiator::kClockEntries; ++index) {
        const int entry = clockEntryOf(index);
        const int family = entry / kClockFamilyStride;
        const int plain = kShortestTicks << (entry % kClockFamilyStride);
        // Multiplying before dividing matters in integer arithmetic: entry 12 is 48 * 2 / 3 = 32,
        // while 2 / 3 taken first would give 0.
        ticks[static_cast<size_t>(index)] = plain * kNumerator[family] / kDenominator[family];
    }
    return ticks;
}
constexpr auto kClockTicks = makeClockTicks();
static_assert(kClockTicks[0] == 12 && kClockTicks[5] == 384 && kClockTicks[12] == 32 &&
              kClockTicks[22] == 72);

struct ValueInfo {
    const char* label;
    float defaultValue;
};
// Indexed by the value enum. The clock default 0.5 gives int(4 * 0.5 + 0.1) = 2, the entry "1/8";
// the key velocity default 1.0 lies above its 0.5 threshold and so means on.
constexpr ValueInfo kValues[CIPolyArpeggiator::kValueCount] = {
    {"Arp", 0.0f},       {"Arp Mode", 0.0f}, {"Arp Trigger", 0.0f}, {"Arp Clock", 0.5f},
    {"Gate time", 0.5f}, {"Velocity", 0.7f}, {"Accent", 1.0f},      {"", 1.0f},
};

constexpr int kValueBase = 0xD000;  // sub 13 of the synth's ids
constexpr int kOrderCycle = 8;

// The entry a selection value picks.
int selectionOf(const Selection& s, float value) {
    // The value must not be NaN: std::clamp would pass it through and the cast to int below would
    // be undefined. setValue turns NaN away before it gets here.
    const float v = std::clamp(value, 0.0f, s.maxValue) * s.perUnit + s.rounding;
    return std::min(static_cast<int>(v), s.count - 1);
}

// A draw of the arpeggiator's generator, 0..2^31-1 as the platform's rand() gives.
int draw(morv::RandomDraws& random) {
    return static_cast<int>(random.next());
}
// Draws with the thresholds patterns have always been randomised with.
bool chance70(morv::RandomDraws& random) {
    // The comparison is inverted: the threshold is 30% of 2^31, so about 70% of the draws lie
    // above it. The other chance functions test for the low end of the range.
    return draw(random) > 644245094;
}
bool chance20(morv::RandomDraws& random) {
    return draw(random) < 429496730;
}
bool chance10(morv::RandomDraws& random) {
    return draw(random) <= 214748364;
}
bool chance05(morv::RandomDraws& random) {
    return draw(random) <= 107374182;
}

// Rotates by one step within the first `steps` entries. Toward the start, 1 2 3 becomes 2 3 1; the
// other way it becomes 3 1 2. `steps` must be at least 1, which activeSteps guarantees; with 1
// nothing moves.
template <typename T>
void rotateSteps(T* lane, int steps, bool toStart) {
    if (toStart) {
        std::rotate(lane, lane + 1, lane + steps);
    } else {
        std::rotate(lane, lane + steps - 1, lane + steps);
    }
}

}  // namespace

// A chunk as read, applied only once it has been read whole.
struct CIPolyArpeggiator::Chunk {
    char name[kNameSize] = {};
    float values[kValueCount] = {};
    // Wider than the stored word and not yet range-checked; load clamps it to 1..32 before it
    // reaches iLength.
    int length = kDefaultLength;
    bool tie[kSteps] = {};
    bool accent[kSteps] = {};
    int16_t transpose[kSteps] = {};
    int16_t order[kSteps] = {};
    int16_t octave[kSteps] = {};
};

CIPolyArpeggiator::CIPolyArpeggiator() {
    m_random.seed(morv::nextOwnRandomSeed());
    // The same formula as SetTempo, at 120 BPM. restoreDefault leaves the tempo alone, so it has
    // to be given its first value here.
    m_fTempoTicks = SAMPLERATE * 60.0f / (120.0f * 96.0f);
    // Runs before attach, so the keyboard pointer is still null when the default type reaches
    // forgetReleasedKeys; the null check there is what makes this work.
    restoreDefault();
}

// Only stores the pointers. The class never deletes them, so whatever is passed must outlive its
// use here.
void CIPolyArpeggiator::attach(CIMasterClock* clock, CKeyboard* keyboard, int timbreOfPart,
                               CArpeggiatorOwner* owner) {
    m_pClock = clock;
    m_pKeyboard = keyboard;
    timbre = timbreOfPart;
    m_pOwner = owner;
}

void CIPolyArpeggiator::restoreDefault() {
    iLength = kDefaultLength;
    fGateFactor = 0.5f;
    bFixRunParameter = false;
    m_iMasterStep = 0;
    m_iNextTick = 0;
    m_bArpDirectionUp = true;
    m_bIsOn = false;
    m_bIsHold = true;
    // Goes through setValue so that iparam and the derived members agree afterwards. The type
    // default switches the arpeggiator off, which also forgets released keys.
    for (int i = 0; i < kValueCount; ++i) setDefault(kValueBase + i);
    std::memset(m_sArpeggioName, 0, sizeof m_sArpeggioName);
    reset();
}

int CIPolyArpeggiator::activeSteps() const {
    // The explicit int is needed because iLength is 16 bits wide while the limits are int, and
    // std::clamp deduces a single type.
    return std::clamp<int>(iLength, 1, kSteps);
}

void CIPolyArpeggiator::forgetReleasedKeys() {
    if (m_pKeyboard) m_pKeyboard->ResetHold(CKeyboard::kAllChannels);
}

// ---------------------------------------------------------------- values

void CIPolyArpeggiator::applyTyp(float value) {
    // The previous type is kept because only leaving Off restarts the step counters; a change
    // between On and Hold lets them run on.
    const int16_t was = iARP_TYP;
    iARP_TYP = static_cast<int16_t>(selectionOf(kSelections[kTyp], value));
    if (iARP_TYP == 0) forgetReleasedKeys();
    if (iARP_TYP != 0 && was == 0) Start();
}

// Takes the index from the low 12 bits, so any id stays inside iparam. Indices above 7 are stored
// and have no further effect. A NaN is dropped and the old value stays.
int CIPolyArpeggiator::setValue(int id, float value) {
    if (std::isnan(value)) return 0;
    const int index = paramIndex(id);
    // Selections keep the value they act on, so that what is stored reloads the same.
    if (index < kSelectionCount) value = std::clamp(value, 0.0f, kSelections[index].maxValue);
    iparam[index] = value;
    switch (index) {
        case kTyp:
            applyTyp(value);
            break;
        case kMode:
            iARP_MODE = static_cast<int16_t>(selectionOf(kSelections[kMode], value));
            break;
        case kTrigger:
            iARP_TRIGGER = static_cast<int16_t>(selectionOf(kSelections[kTrigger], value));
            break;
        case kClock:
            // Two mappings in a row: the value 1.75 selects int(7.1) = 7, which lies between two
            // families and becomes entry 5, "1/1". iparam still holds 1.75, so saving writes the
            // value as it was set.
            iARP_CLOCK = static_cast<int16_t>(clockEntryOf(selectionOf(kSelections[kClock], value)));
            break;
        case kGate:
            fGateFactor = value;
            break;
        case kVelocity:
            fVelocity = value;
            break;
        case kAccent:
            fAccent = value;
            break;
        case kKeyVelocity:
            bKeyVelocity = value > 0.5f;
            break;
        default:
            break;
    }
    return 0;
}

float CIPolyArpeggiator::getValue(int id) {
    return iparam[paramIndex(id)];
}

void CIPolyArpeggiator::setDefault(int id) {
    const int index = paramIndex(id);
    // Indices above 7 are left alone, unlike the base class, which would set them to 0.5.
    if (index < kValueCount) setValue(id, kValues[index].defaultValue);
}

int CIPolyArpeggiator::clockEntry(int index) {
    return clockEntryOf(index);
}

int CIPolyArpeggiator::clockTicks(int index) {
    // Indices between the families need no special case, since the table was filled through
    // clockEntryOf: index 7 gives 384, just as entry 5 does.
    return kClockTicks[static_cast<size_t>(std::clamp(index, 0, kClockEntries - 1))];
}

// The next clock entry in menu order, from the longest dotted one back to "1/32".
int CIPolyArpeggiator::nextClockEntry(int entry) {
    int next = clockEntryOf(entry) + 1;
    // Skips the gap to the next family: after 5 comes 6, which moves on to 10, and after 15 comes
    // 20. After 25 the result is 30, past the end, so the line below wraps it to 0.
    if (next % kClockFamilyStride >= kClockDivisions) next += kClockFamilyStride - next % kClockFamilyStride;
    return next < kClockEntries ? next : 0;
}

// The value index a menu entry of `id` sets, or -1 for ids without a menu.
int CIPolyArpeggiator::selectionIndex(int id) {
    // The two menu ids have indices 0x70 and 0x71, outside the value range, so they must be
    // matched before the plain range check.
    if (paramIndex(id) == paramIndex(kTriggerMenuId)) return kTrigger;
    if (paramIndex(id) == paramIndex(kClockMenuId)) return kClock;
    const int index = paramIndex(id);
    return index < kSelectionCount ? index : -1;
}

bool CIPolyArpeggiator::setSelectionValue(int id, int k) {
    const int index = selectionIndex(id);
    if (index < 0) return false;
    // The inverse of selectionOf: clock entry 22 becomes 22 / 4 = 5.5, which setValue turns back
    // into int(22.1) = 22. The id is rebuilt from the index so that a menu id writes the real
    // value and not a slot of its own. An entry out of range is clamped by setValue.
    setValue(kValueBase + index, static_cast<float>(k) / kSelections[index].perUnit);
    return true;
}

int CIPolyArpeggiator::getSelectionValue(int id) const {
    switch (selectionIndex(id)) {
        case kTyp:
            return iARP_TYP;
        case kMode:
            return iARP_MODE;
        case kTrigger:
            return iARP_TRIGGER;
        case kClock:
            return iARP_CLOCK;
        default:
            return 0;
    }
}

int CIPolyArpeggiator::incrValue(int id) {
    const int index = paramIndex(id);
    switch (index) {
        case kTyp:
            // Steps between off and on only; hold is chosen from the menu.
            setSelectionValue(id, iARP_TYP != 0 ? 0 : 1);
            break;
        case kMode:
        case kTrigger:
            // Wraps from the last entry to the first: mode 4, "Rand", goes on to 0, "Up".
            setSelectionValue(id, (getSelectionValue(id) + 1) % kSelections[index].count);
            break;
        case kClock:
            // The clock can't use the modulo step above, because its entry numbers have gaps
            // between the families.
            setSelectionValue(id, nextClockEntry(iARP_CLOCK));
            break;
        case kKeyVelocity:
            setValue(id, bKeyVelocity ? 0.0f : 1.0f);
            break;
        default:
            break;
    }
    return 0;
}

// The text lives in the module's one buffer, so the next call overwrites it. Key velocity and
// unknown indices give an empty string.
const char* CIPolyArpeggiator::getValueText(int id) {
    const int index = paramIndex(id);
    sValueText[0] = 0;
    if (index == kClock) {
        // Splits the entry into division and family: 12 has remainder 2 and quotient 1, which
        // reads "1/8 T".
        const int entry = clockEntryOf(iARP_CLOCK);
        std::snprintf(sValueText, sizeof sValueText, "%s%s", kClockTexts[entry % kClockFamilyStride],
                      kClockFamilySuffixes[entry / kClockFamilyStride]);
    } else if (index < kSelectionCount) {
        std::snprintf(sValueText, sizeof sValueText, "%s", kSelectionTexts[index][getSelectionValue(id)]);
    } else if (index == kGate || index == kVelocity || index == kAccent) {
        std::snprintf(sValueText, sizeof sValueText, "%3.0f%%", iparam[index] * 100.0f);
    }
    return sValueText;
}

const char* CIPolyArpeggiator::getLabelText(int id) {
    const int index = paramIndex(id);
    return index < kValueCount ? kValues[index].label : "";
}

// ---------------------------------------------------------------- running state

void CIPolyArpeggiator::SetTempo(float bpm) {
    // A tempo that is zero, negative or not finite keeps the last good one, which also keeps the
    // division valid. At 48000 samples per second, 120 BPM would give 48000 * 60 / (120 * 96) =
    // 250 samples per tick.
    if (std::isfinite(bpm) && bpm > 0.0f) m_fTempoTicks = SAMPLERATE * 60.0f / (bpm * 96.0f);
}

// Rewinds only this arpeggiator's counters; the master clock keeps its position, unlike in
// resetClock.
void CIPolyArpeggiator::Start() {
    m_iMasterStep = 0;
    m_iNextTick = 0;
    m_iCurrStep = 0;
    voice_no = 0;
    forgetReleasedKeys();
}

void CIPolyArpeggiator::resetClock() {
    // Without a clock the whole call does nothing, so the step counters below keep their values
    // too.
    if (!m_pClock) return;
    // This rewinds the master clock itself, so everything else that reads its position sees the
    // jump.
    m_pClock->reset();
    m_iMasterStep = 0;
    m_iCurrStep = 0;
    m_npOctave = 0;
    m_npNoteIndex = 1;
    m_npPatternIndex = 0;
}

bool CIPolyArpeggiator::isOn() {
    // m_bIsOn still holds the answer of the previous poll here, which is how switching on is
    // noticed once. It must therefore be updated after this test and not before.
    if ((iARP_TYP != 0 && !m_bIsOn) || !m_bIsHold) forgetReleasedKeys();
    m_bIsOn = iARP_TYP != 0;
    return m_bIsOn;
}

// ---------------------------------------------------------------- lanes

void CIPolyArpeggiator::resetTie() {
    std::fill(std::begin(baTie), std::end(baTie), false);
}
void CIPolyArpeggiator::resetAccent() {
    std::fill(std::begin(baAccent), std::end(baAccent), false);
}
void CIPolyArpeggiator::resetTranspose() {
    std::fill(std::begin(iaTranspose), std::end(iaTranspose), 0);
}
void CIPolyArpeggiator::resetOctave() {
    std::fill(std::begin(iaOctave), std::end(iaOctave), 0);
}

void CIPolyArpeggiator::resetOrder() {
    // The lane reads 1 to 8 four times over. It is the one lane whose reset state is not zero or
    // false, since 0 in this lane has a meaning of its own.
    for (int i = 0; i < kSteps; ++i) iaOrder[i] = static_cast<int16_t>(i % kOrderCycle + 1);
}

void CIPolyArpeggiator::reset() {
    resetTie();
    resetAccent();
    resetTranspose();
    resetOrder();
    resetOctave();
}

void CIPolyArpeggiator::rotateTie(bool toStart) {
    rotateSteps(baTie, activeSteps(), toStart);
}
void CIPolyArpeggiator::rotateAccent(bool toStart) {
    rotateSteps(baAccent, activeSteps(), toStart);
}
void CIPolyArpeggiator::rotateTranspose(bool toStart) {
    rotateSteps(iaTranspose, activeSteps(), toStart);
}
void CIPolyArpeggiator::rotateOrder(bool toStart) {
    rotateSteps(iaOrder, activeSteps(), toStart);
}
void CIPolyArpeggiator::rotateOctave(bool toStart) {
    rotateSteps(iaOctave, activeSteps(), toStart);
}

void CIPolyArpeggiator::rotate(bool toStart) {
    rotateTie(toStart);
    rotateAccent(toStart);
    rotateTranspose(toStart);
    rotateOrder(toStart);
    rotateOctave(toStart);
}

void CIPolyArpeggiator::randomizeTie() {
    for (int i = 0; i < activeSteps(); ++i) baTie[i] = chance20(m_random);
}

void CIPolyArpeggiator::randomizeAccent() {
    for (int i = 0; i < activeSteps(); ++i) baAccent[i] = chance20(m_random);
}

void CIPolyArpeggiator::randomizeTranspose() {
    for (int i = 0; i < activeSteps(); ++i) {
        if (chance20(m_random)) {
            iaTranspose[i] = kRest;
        } else if (chance20(m_random)) {
            iaTranspose[i] = static_cast<int16_t>(draw(m_random) % 12 - 5);
        } else {
            iaTranspose[i] = 0;
        }
    }
}

void CIPolyArpeggiator::randomizeOrder() {
    const int steps = activeSteps();
    // Clears only the steps in use; those beyond the pattern length keep their order for when the
    // pattern is lengthened.
    std::fill(iaOrder, iaOrder + steps, 0);
    // Cleared steps play every held key; otherwise the steps pick among the first c keys.
    if (chance20(m_random)) return;
    if (!chance20(m_random)) {
        // Gives 0..7. On 0 the lane stays cleared; otherwise each step draws from 1 up to this
        // limit, so no step is 0.
        const int c = draw(m_random) & 7;
        if (c > 0)
            for (int i = 0; i < steps; ++i) iaOrder[i] = static_cast<int16_t>(draw(m_random) % c + 1);
    } else {
        // Gives 0..4, and the steps draw from 0 up to one less than that. Here single steps can be
        // 0 among others that pick a key; a limit of 1 leaves them all at 0.
        const int c = draw(m_random) % 5;
        if (c > 0)
            for (int i = 0; i < steps; ++i) iaOrder[i] = static_cast<int16_t>(draw(m_random) % c);
    }
}

// The tests run in sequence, so each one applies only to what the earlier ones left: about 5% get
// -2, 4.75% get 2, 9% get -1, 8.1% get 1, and some 73% stay at 0.
void CIPolyArpeggiator::randomizeOctave() {
    for (int i = 0; i < activeSteps(); ++i) {
        if (chance05(m_random)) {
            iaOctave[i] = -2;
        } else if (chance05(m_random)) {
            iaOctave[i] = 2;
        } else if (chance10(m_random)) {
            iaOctave[i] = -1;
        } else if (chance10(m_random)) {
            iaOctave[i] = 1;
        } else {
            iaOctave[i] = 0;
        }
    }
}

void CIPolyArpeggiator::randomize() {
    using Lane = void (CIPolyArpeggiator::*)();
    struct LaneOps {
        Lane randomise;
        Lane reset;
    };
    // All lanes draw from the one generator in this order, so reordering the table or adding a
    // draw changes the pattern that a given seed produces.
    static constexpr LaneOps kLanes[] = {
        {&CIPolyArpeggiator::randomizeTie, &CIPolyArpeggiator::resetTie},
        {&CIPolyArpeggiator::randomizeAccent, &CIPolyArpeggiator::resetAccent},
        {&CIPolyArpeggiator::randomizeTranspose, &CIPolyArpeggiator::resetTranspose},
        {&CIPolyArpeggiator::randomizeOrder, &CIPolyArpeggiator::resetOrder},
        {&CIPolyArpeggiator::randomizeOctave, &CIPolyArpeggiator::resetOctave},
    };
    for (const LaneOps& lane : kLanes) {
        // For each lane, 70% are randomised, 70% of the remaining 30% (21%) are reset, and 9% keep
        // their content. Randomising touches the steps in use, a reset all 32.
        if (chance70(m_random)) {
            (this->*lane.randomise)();
        } else if (chance70(m_random)) {
            (this->*lane.reset)();
        }
    }
}

// ---------------------------------------------------------------- "ARPG" chunk

int CIPolyArpeggiator::save(int /*part*/, CUFile* file) {
    if (!file) return 0;
    bool ok = file->writeItem("ARPG");
    // The write stands before `&& ok` on purpose: the other way round, a first failure would skip
    // all later writes. The order of the writes is the chunk format and must match readChunk.
    ok = file->writeString(m_sArpeggioName, kNameSize) && ok;
    for (int i = 0; i < kValueCount; ++i) ok = file->writeFloat(iparam[i]) && ok;
    // Writes the clamped length, so the file holds 1..32 even if iLength was left outside that
    // range.
    ok = file->writeWord(static_cast<uint16_t>(activeSteps())) && ok;
    for (bool step : baTie) ok = file->writeWord(step ? 1 : 0) && ok;
    for (bool step : baAccent) ok = file->writeWord(step ? 1 : 0) && ok;
    // Negative entries survive the unsigned word: kRest, -200, is written as 65336 and becomes
    // -200 again through the int16_t cast in readChunk.
    for (const int16_t* lane : {iaTranspose, iaOrder, iaOctave})
        for (int i = 0; i < kSteps; ++i) ok = file->writeWord(static_cast<uint16_t>(lane[i])) && ok;
    return ok ? 1 : 0;
}

// Reads the chunk after its tag. A name longer than the field keeps its first 31 bytes
// (the rest is skipped); a chunk that is cut short or whose name length does not fit the
// stream is refused.
bool CIPolyArpeggiator::readChunk(CUFile& file, Chunk& chunk) {
    // What must follow the name: 394 - 4 - 4 - 32 = 354 bytes, made up of 32 for the values, 2 for
    // the length and 320 for the lanes. Checking it once up front spares a check at each read
    // below.
    constexpr unsigned kAfterName = kChunkBytes - 4 - 4 - kNameSize;
    if (file.remaining() < 4) return false;
    const int nameLength = file.readInt();
    // The sign is tested first because a negative length cast to unsigned would turn into a huge
    // number.
    if (nameLength < 0 || static_cast<uint64_t>(nameLength) > file.remaining()) return false;
    if (!file.readFixedString(chunk.name, sizeof chunk.name, nameLength)) return false;
    if (file.remaining() < kAfterName) return false;

    for (float& value : chunk.values) value = file.readFloat();
    // Read as signed, so a word above 32767 becomes negative and load clamps it to 1, not to 32.
    chunk.length = static_cast<int16_t>(file.readWord());
    for (bool& step : chunk.tie) step = file.readWord() != 0;
    for (bool& step : chunk.accent) step = file.readWord() != 0;
    for (int16_t* lane : {chunk.transpose, chunk.order, chunk.octave})
        for (int i = 0; i < kSteps; ++i) lane[i] = static_cast<int16_t>(file.readWord());
    return true;
}

int CIPolyArpeggiator::load(int /*part*/, CUFile* file, int /*version*/) {
    if (!file || !file->takeItem("ARPG")) return 0;
    Chunk chunk;
    // Up to this point only the local chunk has been written, so returning here leaves the current
    // arpeggio intact.
    if (!readChunk(*file, chunk)) return 0;

    std::memcpy(m_sArpeggioName, chunk.name, sizeof m_sArpeggioName);
    for (int i = 0; i < kValueCount; ++i) {
        // A locked arpeggiator keeps running as it is: on/off and trigger stay.
        if (bFixRunParameter && (i == kTyp || i == kTrigger)) continue;
        // Going through setValue clamps the selections, refreshes the derived members and restarts
        // the counters if the type leaves Off. A NaN in the file is skipped there, and that
        // setting keeps its present value.
        setValue(kValueBase + i, chunk.values[i]);
    }
    iLength = static_cast<int16_t>(std::clamp(chunk.length, 1, kSteps));
    std::copy(std::begin(chunk.tie), std::end(chunk.tie), baTie);
    std::copy(std::begin(chunk.accent), std::end(chunk.accent), baAccent);
    std::copy(std::begin(chunk.transpose), std::end(chunk.transpose), iaTranspose);
    std::copy(std::begin(chunk.order), std::end(chunk.order), iaOrder);
    std::copy(std::begin(chunk.octave), std::end(chunk.octave), iaOctave);
    return 1;
}

void CIPolyArpeggiator::writePresetCopy() {
    // The chunk is shorter than the buffer: 4 bytes of "ARP " plus 394 make 398 of 512. Clearing
    // first keeps the tail free of old content.
    std::memset(m_PresetArp, 0, sizeof m_PresetArp);
    CUFile copy;
    copy.setMemory(m_PresetArp, sizeof m_PresetArp);
    copy.writeItem("ARP ");
    // Saves the module's present state, not the bytes that were read, so the copy holds clamped
    // values and the length actually in use.
    save(0, &copy);
}

int CIPolyArpeggiator::loadFromPreset(int part, CUFile* file, int version) {
    if (bFixRunParameter) {
        // The running pattern stays; only the sound's name for it is taken.
        if (!file || !file->takeItem("ARPG")) return 0;
        Chunk chunk;
        // The chunk is read whole although only its name is used, which leaves the stream behind
        // it for whatever is read next. Neither the embedded copy nor the owner is touched on this
        // path.
        if (!readChunk(*file, chunk)) return 0;
        std::memcpy(m_sArpeggioName, chunk.name, sizeof m_sArpeggioName);
        return 1;
    }
    const int result = load(part, file, version);
    // Runs whatever load returned; if nothing was loaded, the copy holds the arpeggio that was
    // already there. It has to come before the owner is told, because the owner's callback relies
    // on m_PresetArp being filled.
    writePresetCopy();
    if (m_pOwner) m_pOwner->presetArpeggioLoaded();
    return result;
}
