/*
 * Keeps a musical position in quarter notes from a running sample counter and reports when it
 * enters a new 384th note. Setters change tempo, shuffle or position and hand the change on to the
 * sub-clocks; run() notices a changed rate or position and takes a new base before it advances.
 * Between such changes the position is computed from that base and a whole frame count, so
 * rounding errors do not pile up.
 */
#include "engine/CIMasterClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

constexpr double kPPQ384 = 96.0;  // 384ths of a whole note per quarter
constexpr double kPPQ64 = 16.0;

// The whole part of a position, saturated: a runaway host tempo must not turn a double
// into an out-of-range integer.
int64_t wholePart(double v) {
    // Below 2^63, about 9.22e18, so the cast stays in range. The negated test also sends NaN to
    // the lower limit.
    constexpr double kLimit = 9.0e18;
    if (!(v > -kLimit)) return static_cast<int64_t>(-kLimit);
    if (v >= kLimit) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(v);
}

float clampUnit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

int indexOf(int64_t id) {
    return static_cast<int>(id & 0xFFF);
}

}  // namespace

CIMasterClock::CIMasterClock() {
    iparam[kIndexTempo] = kDefaultTempoValue;
    setTempo(120.0f);
    setShuffle(0.0f);
    reset();
}

// m_OwnPPQ remembers the position the clock itself last wrote; needsRebase() compares it exactly,
// so a write from elsewhere, such as setPPQ(), shows up at the next run().
void CIMasterClock::rebase() {
    m_BasePPQ = m_MasterPPQ;
    m_OwnPPQ = m_MasterPPQ;
    m_FramesSinceBase = 0;
    m_BaseTempoFactor = m_TempoFactor;
    m_BaseFramesPerMinute = m_FramesPerMinute;
}

bool CIMasterClock::needsRebase() const {
    return m_MasterPPQ != m_OwnPPQ || m_TempoFactor != m_BaseTempoFactor ||
           m_FramesPerMinute != m_BaseFramesPerMinute;
}

// A refused tempo leaves m_fTempo alone, but the rates are still recomputed from subtempo and
// SAMPLERATE. At 120 bpm, subtempo 1 and 44100 Hz, a minute has 2646000 frames and a quarter lasts
// 22050. Sub-clocks receive the plain bpm and apply their own subtempo.
void CIMasterClock::setTempo(float bpm) {
    if (std::isfinite(bpm) && bpm >= 1.0f) m_fTempo = bpm;
    m_TempoFactor = subtempo * m_fTempo;
    m_FramesPerMinute = static_cast<double>(SAMPLERATE) * 60.0;
    ppq_per_sample = m_TempoFactor / m_FramesPerMinute;
    for (CIMasterClock* slave : m_SubClock)
        if (slave) slave->setTempo(bpm);
}

void CIMasterClock::setExternalSync(bool external) {
    for (CIMasterClock* slave : m_SubClock)
        if (slave) slave->setExternalSync(external);
    m_bLinkEnabled = external;
}

int CIMasterClock::setShuffle(float shuffle) {
    if (std::isnan(shuffle)) return 0;
    // Beyond 1 the off-beat would never end (1 / (1 - s/2) grows without bound at 2).
    m_fShuffle = clampUnit(shuffle);
    // Speed factors for the off-beat and on-beat steps: shuffle 0 gives 1 and 1, so run() adds no
    // offset; shuffle 1 gives 2 and 2/3.
    m_fShuffleUp = 1.0f / (1.0f - m_fShuffle / 2.0f);
    m_fShuffleDown = 1.0f / (1.0f + m_fShuffle / 2.0f);
    for (CIMasterClock* slave : m_SubClock)
        if (slave) slave->setShuffle(m_fShuffle);
    return 1;
}

void CIMasterClock::setPPQ(double ppq) {
    if (!std::isfinite(ppq)) return;
    // Taken before the position is overwritten: sub-clocks at another subtempo move by the same
    // distance. If this clock goes from 4 to 8, one standing at 2 goes to 6.
    const double moved = ppq - m_MasterPPQ;
    m_MasterPPQ = ppq;
    for (CIMasterClock* slave : m_SubClock) {
        if (!slave) continue;
        slave->setPPQ(slave->subtempo == 1.0 ? ppq : slave->m_MasterPPQ + moved);
    }
}

void CIMasterClock::setTempoFromTap(float bpm) {
    if (std::isnan(bpm)) return;
    iparam[kIndexTempo] = clampUnit((bpm - kMinBPM) / kBPMRange);
    setTempo(kMinBPM + kBPMRange * iparam[kIndexTempo]);
}

void CIMasterClock::reset() {
    m_MasterPPQ = 0.0;
    m_ShufflePPQ = 0.0;
    m_KeySyncPPQ = 0.0;
    m_Curr64th = 0;
    m_Curr384th = 0;
    // -1 differs from index 0 of the start position, so the first run() after a reset reports a
    // tick.
    m_Last64th = -1;
    m_Last384th = -1;
    m_iSampleTick = 0;
    m_bRestartTick = true;
    for (CIMasterClock* slave : m_SubClock)
        if (slave) slave->reset();
}

bool CIMasterClock::run(uint64_t tick) {
    // After a reset, and should the counter ever go back, the clock starts over from this
    // tick instead of jumping by every frame counted meanwhile.
    const bool restart = m_bRestartTick || tick < m_iSampleTick;
    if (restart) {
        m_bRestartTick = false;
        m_iSampleTick = tick;
    }
    if (restart || needsRebase()) rebase();
    const uint64_t elapsed = tick - m_iSampleTick;
    const double frames = static_cast<double>(elapsed);

    // The index of the current sixteenth, from the unshuffled position.
    const int64_t step = wholePart(m_MasterPPQ * kPPQ384 / shuffleNotePPQ);
    // Tested against 0 because an odd negative step leaves -1, not 1. All elapsed frames count
    // toward the step at the position before this advance.
    if (step % 2 != 0) {
        m_ShufflePPQ += ppq_per_sample * (m_fShuffleUp - 1.0) * frames;
        bShuffleStart = true;
    } else {
        // The first run of an on-beat sixteenth after an off-beat one starts a fresh offset.
        const double start = bShuffleStart ? 0.0 : m_ShufflePPQ;
        bShuffleStart = false;
        m_ShufflePPQ = start + ppq_per_sample * (m_fShuffleDown - 1.0) * frames;
    }
    m_FramesSinceBase += elapsed;
    m_MasterPPQ = m_BasePPQ + static_cast<double>(m_FramesSinceBase) * m_TempoFactor / m_FramesPerMinute;
    m_OwnPPQ = m_MasterPPQ;
    m_iSampleTick = tick;

    const double position = getPPQPos();
    m_Curr64th = wholePart(position * kPPQ64);
    m_Curr384th = wholePart(position * kPPQ384);
    // Unequal rather than greater, so a jump backwards ticks too; crossing several 384ths in one
    // call still gives a single tick.
    m_bTick = m_Curr384th != m_Last384th;
    if (m_bTick) m_Last384th = m_Curr384th;
    return m_bTick;
}

int CIMasterClock::setValue(int64_t id, float value) {
    if (std::isnan(value)) return 0;
    switch (indexOf(id)) {
        case kIndexTempo:
            iparam[kIndexTempo] = clampUnit(value);
            setTempo(kMinBPM + kBPMRange * iparam[kIndexTempo]);
            return 1;
        case kIndexShuffle:
            setShuffle(value);
            iparam[kIndexShuffle] = m_fShuffle;
            return 1;
        // Adding 0.49 before the cast rounds to the nearest of three positions: 0.5 gives 1.49,
        // hence c = 1, three taps, and 0.5 is stored back.
        case kIndexTapAmount: {
            // Two, three or four taps are averaged.
            const int c = static_cast<int>(std::clamp(value * 2.0f + 0.49f, 0.0f, 2.0f));
            m_iTapAmount = c + 2;
            iparam[kIndexTapAmount] = static_cast<float>(c) / 2.0f;
            return 1;
        }
        case kIndexTempoBPM:
            // A host's tempo is followed as it is, also outside the range of index 0; one
            // that setTempo would refuse leaves the stored values alone too.
            if (!std::isfinite(value) || value < 1.0f) return 0;
            iparam[kIndexTempoBPM] = (value - kMinBPM) / kBPMRange;
            iparam[kIndexTempo] = iparam[kIndexTempoBPM];
            setTempo(value);
            return 1;
        default:
            return 0;
    }
}

float CIMasterClock::getValue(int64_t id) {
    return iparam[indexOf(id)];
}

void CIMasterClock::setDefault(int64_t id) {
    switch (indexOf(id)) {
        case kIndexTempo:
            setValue(id, kDefaultTempoValue);
            break;
        case kIndexShuffle:
        case kIndexTapAmount:
            setValue(id, 0.0f);
            break;
        default:
            break;
    }
}

const char* CIMasterClock::getValueText(int64_t id) {
    switch (indexOf(id)) {
        case kIndexTempo:
            std::snprintf(sValueText, sizeof sValueText, "%4.1f bpm", m_fTempo);
            break;
        case kIndexShuffle:
            std::snprintf(sValueText, sizeof sValueText, "%2.0f%%", 50.0f + 25.0f * m_fShuffle);
            break;
        case kIndexTapAmount:
            std::snprintf(sValueText, sizeof sValueText, "%d", m_iTapAmount);
            break;
        case kIndexPosition: {
            // Bar, beat within the four-quarter bar and sixteenth within the beat, each
            // counted from 1.
            const int64_t sixteenths = wholePart(std::floor(getPPQPos() * 4.0));
            // Rounds down for negative counts, where plain division would round toward zero:
            // sixteenth -1 gives beat -1 and bar -1, shown as 000:04:04. A position of 5.25
            // quarters is sixteenth 21, shown as 002:02:02.
            const int64_t beats = sixteenths >= 0 ? sixteenths / 4 : (sixteenths - 3) / 4;
            const int64_t bars = beats >= 0 ? beats / 4 : (beats - 3) / 4;
            std::snprintf(sValueText, sizeof sValueText, "%03lld:%02lld:%02lld",
                          static_cast<long long>(bars + 1), static_cast<long long>(beats - bars * 4 + 1),
                          static_cast<long long>(sixteenths - beats * 4 + 1));
            break;
        }
        case kIndexTempoBPM:
            std::snprintf(sValueText, sizeof sValueText, "%4.0f", m_fTempo);
            break;
        default:
            sValueText[0] = 0;
            break;
    }
    return sValueText;
}

const char* CIMasterClock::getLabelText(int64_t id) {
    switch (indexOf(id)) {
        case kIndexTempo:
            return "Tempo";
        case kIndexShuffle:
            return "Shuffle";
        case kIndexTapAmount:
            return "Tap Amount";
        default:
            return "";
    }
}

int CIMasterClock::save(CUFile* file) {
    if (!file) return 0;
    bool ok = file->writeItem("CLCK");
    // The write stands before "&& ok", so a failed item does not keep the later ones from being
    // written. The order tempo, shuffle, tap amount is the stored layout.
    for (int index : {kIndexTempo, kIndexShuffle, kIndexTapAmount})
        ok = file->writeFloat(iparam[index]) && ok;
    return ok ? 1 : 0;
}
