// The first per-voice pass of the control tick: every voice's control record is rebuilt from
// its part (settings, the voice's fixed analog drift, glide towards its key, key follow),
// then the part's 104 matrix slots are applied to it in order, and the accumulated level
// modulation becomes gain factors (60 dB per unit). Later passes read and extend the record.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/FloatToInt.h"
#include "engine/VoiceModulation1.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using morv::mod::kAdsr;
using morv::forIndex;
using morv::mod::kLfo;
using namespace morv::mod1;

// The part settings a voice takes over unchanged, as runs of neighbouring slots of the voice
// record (first and last slot): the settings, the LFO rates and depths and the single settings
// (kSingleCopies), all in one run.
struct SlotRun {
    int first;
    int last;
};
constexpr SlotRun kCopyRuns[] = {
    {VI::cOSC1_PM, VI::cTERRAIN_MORPH_I},
};

// The copies placed in a record where the voice holds them.
template <typename F>
void forEachCopy(F&& f) {
    forEachEntry<kCopies>([&](auto i) { f(kCopies[i].voice, kCopies[i].part); });
    forEachEntry<kLfo>([&](auto k) {
        f(kLfo[k].rateI, kLfo[k].rate);
        f(kLfo[k].levelI, kLfo[k].level);
    });
}

// The settings whose voice slots are named apart from the part's (the envelopes' sustain and
// hold, the drum amount, the envelope time and the terrain filter). They lie side by side in
// the record, so that a voice takes them as one run.
struct SingleCopy {
    float sVoiceI::*voice;
    float sPart::*part;
};
constexpr SingleCopy kSingleCopies[] = {
    {&sVoiceI::cWG_DRUM_I, &sPart::cWG_DRUM},
    {kAdsr[0].sustainI, kAdsr[0].sustain},
    {kAdsr[0].holdI, kAdsr[0].hold},
    {kAdsr[1].sustainI, kAdsr[1].sustain},
    {kAdsr[1].holdI, kAdsr[1].hold},
    {kAdsr[2].sustainI, kAdsr[2].sustain},
    {kAdsr[2].holdI, kAdsr[2].hold},
    {kAdsr[3].sustainI, kAdsr[3].sustain},
    {kAdsr[3].holdI, kAdsr[3].hold},
    {&sVoiceI::cEGX_TIME_I, &sPart::cEG_TIME},
    {&sVoiceI::cTERRAIN_CUT_I, &sPart::cTERRAIN_CUT},
    {&sVoiceI::cTERRAIN_RESON_I, &sPart::cTERRAIN_RESON},
    {&sVoiceI::cTERRAIN_MORPH_I, &sPart::cTERRAIN_MORPH},
};

// The runs hold exactly the slots the copies write.
constexpr bool copyRunsMatchCopies() {
    sVoiceI marked{};
    for (const Copy& c : kCopies) marked.*c.voice = 1.0f;
    for (const morv::mod::LfoFields& f : kLfo) marked.*f.rateI = marked.*f.levelI = 1.0f;
    for (const SingleCopy& c : kSingleCopies) marked.*c.voice = 1.0f;
    const auto slots = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(marked);
    for (int i = 0; i < sVoiceI::kSlotCount; ++i) {
        bool inRun = false;
        for (const SlotRun& r : kCopyRuns) inRun = inRun || (i >= r.first && i <= r.last);
        if (inRun != (slots[i] == 1.0f)) return false;
    }
    return true;
}
static_assert(copyRunsMatchCopies(), "kCopyRuns covers exactly the copied settings");

// The accumulators cleared every tick: three apart, then a run of 15 slots up to the tempo
// slot, which the multipliers follow (see clearedSlotsAsLaidOut).
constexpr int kFirstCleared = VI::cEG1_ATTACK_I;

// The accumulators and the 18 multipliers after them, four slots at a time (an all-zero
// float is also the int 0 of the tempo slot).
void clearAccumulators(sVoiceI& v) {
    v.cMASTER_FRQ_I = v.cEG1_TIME_I = v.cEG2_TIME_I = 0.0f;
    float* const slots = reinterpret_cast<float*>(&v);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    _mm_storeu_ps(slots + kFirstCleared, zero);
    _mm_storeu_ps(slots + kFirstCleared + 4, zero);
    _mm_storeu_ps(slots + kFirstCleared + 8, zero);
    _mm_storeu_ps(slots + kFirstMultiplier - 4, zero);
    _mm_storeu_ps(slots + kFirstMultiplier, one);
    _mm_storeu_ps(slots + kFirstMultiplier + 4, one);
    _mm_storeu_ps(slots + kFirstMultiplier + 8, one);
    _mm_storeu_ps(slots + kFirstMultiplier + 12, one);
    _mm_storeu_ps(slots + kFirstMultiplier + 14, one);
}

// The voice's accumulators and multipliers cleared, and the inputs that move with them every
// tick. Nothing feeds the raw pressure input, so this pulls the pressure towards 0 by a tenth
// each tick on top of its smoother; the matrix source follows the bend at once, without the
// smoothing of the pitch.
[[gnu::always_inline]] inline void clearVoiceAccumulators(const CEngineMORV& s, sVoiceI& v, int channel) {
    clearAccumulators(v);
    v.cKB_AFTRTOUCH_I += 0.1f * (v.cKB_AFTRTOUCH_RI - v.cKB_AFTRTOUCH_I);
    v.cPITCHBEND = s.m_pPITCHBENDMOD[channel + kMidiChannels * (v.cTIMBRE & 1)].m_fValue;
}

// The oscillator pitches lie side by side in the order of kPitches.
constexpr int kPitchCount = static_cast<int>(std::size(kPitches));
constexpr int kFirstPitch = VI::cOSC1_FRQ_I;
constexpr bool pitchesSideBySide() {
    sVoiceI marked{};
    float tag = 1.0f;
    for (const Pitch& p : kPitches) {
        marked.*p.voice = tag;
        tag += 1.0f;
    }
    const auto slots = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(marked);
    for (int i = 0; i < kPitchCount; ++i) {
        if (slots[kFirstPitch + i] != static_cast<float>(i + 1)) return false;
    }
    return kPitchCount == 6;
}
static_assert(pitchesSideBySide(), "the oscillator pitches are six neighbouring slots in kPitches' order");

using morv::slotOf;

// A part's copied settings laid out as in the voice record, taken once per part and tick, so
// that every voice takes the run eight slots at a time; and its oscillator pitches with the
// drift of each of the vintage model's columns, which depend on the part alone as well.
struct PartImage {
    void take(const sPart& part, const CVCM& vcm) {
        forEachCopy([&](float sVoiceI::*voice, float sPart::*field) { record.*voice = part.*field; });
        forEachEntry<kSingleCopies>(
            [&](auto i) { record.*kSingleCopies[i].voice = part.*kSingleCopies[i].part; });
        clearAccumulators(record);
        const double drift = static_cast<double>(vcm.vintage) * kCent;
        forEachEntry<kPitches>([&](auto i) {
            constexpr Pitch p = kPitches[i];
            const float* const row = driftRow(vcm, p.driftRow);
            for (int column = 0; column < CVCM::kColumns; ++column)
                pitch[column][i] = static_cast<float>(part.*p.part + drift * row[column]);
            follow[i] = part.*p.follow;
        });
    }
    sVoiceI record;
    // Each column's pitches and the key follows, in the order of kPitches (and of the record).
    float pitch[CVCM::kColumns][kPitchCount];
    float follow[kPitchCount];
};

// Copies `count` floats four at a time; the last four may overlap the ones before.
template <int count>
[[gnu::always_inline]] inline void copyFloats(float* to, const float* from) {
    static_assert(count >= 1);
    if constexpr (count < 4) {
        for (int i = 0; i < count; ++i) to[i] = from[i];
    } else {
        forIndex<count / 4>([&](auto q) { _mm_storeu_ps(to + 4 * q, _mm_loadu_ps(from + 4 * q)); });
        if constexpr (count % 4 != 0) _mm_storeu_ps(to + count - 4, _mm_loadu_ps(from + count - 4));
    }
}

// Eight floats, moved as one: a single move in the AVX2 build, two in the baseline build.
using EightFloats [[gnu::vector_size(32), gnu::aligned(4), gnu::may_alias]] = float;

// Copies `count` floats eight at a time; the last eight may overlap the ones before. (A
// memcpy of this size becomes a string move, slower to start than the whole copy takes.)
template <int count>
[[gnu::always_inline]] inline void copyEights(float* to, const float* from) {
    static_assert(count >= 8);
    forIndex<count / 8>([&](auto q) {
        *reinterpret_cast<EightFloats*>(to + 8 * q) = *reinterpret_cast<const EightFloats*>(from + 8 * q);
    });
    if constexpr (count % 8 != 0)
        *reinterpret_cast<EightFloats*>(to + count - 8) = *reinterpret_cast<const EightFloats*>(from + count - 8);
}

void copySettings(sVoiceI& v, const PartImage& image, const sPart& part, bool amounts) {
    float* const to = reinterpret_cast<float*>(&v);
    const float* const from = reinterpret_cast<const float*>(&image.record);
    forEachEntry<kCopyRuns>([&](auto i) {
        constexpr SlotRun r = kCopyRuns[i];
        copyEights<r.last - r.first + 1>(to + r.first, from + r.first);
    });
    if (amounts) copyFloats<sPart::kMatrixSlots>(v.cMX_AMOUNT, part.cMX_AMOUNT);
}

// Everything of the pass before the matrix: the record rebuilt from the part. The voice's copy
// of the part's amounts is only read by a matrix that reads or writes the amount slots, and
// otherwise left as it was (`amounts` false).
void rebuildFromPart(CEngineMORV& s, int n, const PartImage& image, bool amounts) {
    sVoiceI& v = s.vi[n];
    const int t = v.cTIMBRE & 3;
    const sPart& part = s.p[t];

    s.vcm[t].modtick(n);
    if (v.cKB_GATE_I == 1) s.iVSVoiceMuteCounter[n] = 0;

    copySettings(v, image, part, amounts);

    const int channel = std::clamp(morv::fastTruncToInt(v.cKB_CHANNEL_I), 0, kMidiChannels - 1);
    clearVoiceAccumulators(s, v, channel);

    const float target = v.cKB_TRACK_I + part.cPITCHBEND[channel];
    float pitch = target;
    if (v.cKB_LEGATO_I != 0 || part.cPORTAMODE == 0) {
        pitch = glide(v, part, target);
    } else {
        v.cKB_PITCH_I = target;
    }

    // Each oscillator's pitch: the part's with the voice's drift, then the key follow; as lanes
    // 0-3 and 2-5 (lanes 2 and 3 twice, with the same result).
    const float* const drifted = image.pitch[n & (CVCM::kColumns - 1)];
    float* const pitches = slotOf(v, kFirstPitch);
    const __m128 key = _mm_set1_ps(pitch);
    const __m128 low = _mm_add_ps(_mm_loadu_ps(drifted), _mm_mul_ps(key, _mm_loadu_ps(image.follow)));
    const __m128 high = _mm_add_ps(_mm_loadu_ps(drifted + 2), _mm_mul_ps(key, _mm_loadu_ps(image.follow + 2)));
    _mm_storeu_ps(pitches, low);
    _mm_storeu_ps(pitches + 2, high);
    v.cWG_FRQ_BASE = part.cWG_FRQ + v.cKB_TRACK_I * part.cWG_PFOLLOW;
    v.cWG_FRQ_I = part.cWG_FRQ + pitch * part.cWG_PFOLLOW;

    v.cKB_TRACK_S = v.cKB_TRACK_I;
    v.cKB_PITCH_S = pitch;
    v.cKB_VELOCITY_S = v.cKB_VELOCITY_I;

    v.cFLT_CUTOFF += pitch * part.cFLT_PFOLLOW * kFilterKeyFollow;
    v.cFLT2_CUTOFF += pitch * part.cFLT2_PFOLLOW * kFilterKeyFollow;
}

constexpr bool clearedSlotsAsLaidOut() {
    sVoiceI marked{};
    for (float sVoiceI::*field : kCleared) marked.*field = 1.0f;
    marked.cSEQU_TEMPO_I = 1;
    const auto slots = std::bit_cast<std::array<uint32_t, sVoiceI::kSlotCount>>(marked);
    for (int i = 0; i < sVoiceI::kSlotCount; ++i) {
        const bool apart = i == VI::cMASTER_FRQ_I || i == VI::cEG1_TIME_I || i == VI::cEG2_TIME_I;
        const bool inRun = i >= kFirstCleared && i <= VI::cSEQU_TEMPO_I;
        if ((apart || inRun) != (slots[i] != 0)) return false;
    }
    return VI::cSEQU_TEMPO_I - kFirstCleared == 14 && VI::cSEQU_TEMPO_I + 1 == kFirstMultiplier;
}
static_assert(clearedSlotsAsLaidOut(), "the cleared accumulators as clearAccumulators stores them");

// The slots in which rebuildFromPart leaves every voice of a part with the part image's value:
// the copied settings but the two cutoffs that follow the key, and the cleared accumulators
// and multipliers.
constexpr std::array<bool, sVoiceI::kSlotCount> sameInEveryVoice() {
    sVoiceI marked{};
    for (const Copy& c : kCopies) marked.*c.voice = 1.0f;
    for (const morv::mod::LfoFields& f : kLfo) marked.*f.rateI = marked.*f.levelI = 1.0f;
    for (const SingleCopy& c : kSingleCopies) marked.*c.voice = 1.0f;
    marked.cFLT_CUTOFF = marked.cFLT2_CUTOFF = 0.0f;
    for (float sVoiceI::*field : kCleared) marked.*field = 1.0f;
    for (const Level& l : kLevels) marked.*l.multiplier = 1.0f;
    const auto slots = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(marked);
    std::array<bool, sVoiceI::kSlotCount> same{};
    for (int i = 0; i < sVoiceI::kSlotCount; ++i) same[i] = slots[i] == 1.0f || i == VI::cSEQU_TEMPO_I;
    return same;
}
constexpr std::array<bool, sVoiceI::kSlotCount> kSameInEveryVoice = sameInEveryVoice();

// The slots the matrix may leave to a module it skips are all set again by rebuildFromPart,
// every tick: the copied settings, the multipliers, the pitches.
constexpr bool moduleSlotsRebuilt() {
    sVoiceI marked{};
    for (const Copy& c : kCopies) marked.*c.voice = 1.0f;
    for (const SingleCopy& c : kSingleCopies) marked.*c.voice = 1.0f;
    for (const Level& l : kLevels) marked.*l.multiplier = 1.0f;
    for (const Pitch& p : kPitches) marked.*p.voice = 1.0f;
    marked.cWG_FRQ_I = 1.0f;
    const auto slots = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(marked);
    for (const ModuleSlot& s : kModuleSlots) {
        if (slots[s.slot] != 1.0f) return false;
    }
    return true;
}
static_assert(moduleSlotsRebuilt(), "every module slot the matrix may skip is rebuilt each tick");

// Everything of the pass after the matrix.
void finishVoice(CEngineMORV& s, sVoiceI& v, const TickContext& tick) {
    applyLevelCurves(v, tick.ampLog, tick.unitGain);
    v.cMASTER_FRQ_I += s.masterConcertPitchDeviation;
}

// Consecutive voices of one part waiting for the matrix.
struct Run {
    int first = 0;
    int count = 0;
};

// Each part's image, taken when a voice of the part first needs it.
struct PartImages {
    const PartImage& of(const sPart* parts, const CVCM* vcm, int t) {
        if (!taken[t]) {
            image[t].take(parts[t], vcm[t]);
            taken[t] = true;
        }
        return image[t];
    }
    bool taken[CEngineMORV::kParts] = {};
    PartImage image[CEngineMORV::kParts];
};

}  // namespace

void CEngineMORV::_Modulation1CPP() {
    if (m_wideVectors) {
        _Modulation1Wide();
    } else {
        _Modulation1Body();
    }
}

// The pass built for AVX2 (see CEngineMORV.h).
[[gnu::flatten, gnu::target("avx2")]] void CEngineMORV::_Modulation1Wide() {
    _Modulation1Body();
}

inline void CEngineMORV::_Modulation1Body() {
    MatrixCache& kept = mmx.tickMatrices();
    TickContext tick(sControlTables::table(CTLParameter::Table::AmpLogtoLin), kept);
    PartImages images;
    Run runs[kParts];
    // Building a part's destination programs costs about what they save on two full runs, so
    // they are built once more than two full runs have gone through since the matrix was
    // compiled (a matrix that changes every tick, such as one with an amount gliding, may never
    // have them).
    constexpr int kFullRunsBeforePrograms = 2;
    bool startsTaken[kParts] = {};
    const auto flush = [&](int t) {
        Run& r = runs[t];
        CompiledMatrix& m = kept.part[t].matrix;
        if (r.count >= kRun && m.byDestination) {
            if (m.programCount < 0 && (kept.part[t].fullRuns += r.count / kRun) > kFullRunsBeforePrograms) {
                const PartStart start{&images.image[t].record, &kSameInEveryVoice};
                compilePrograms(m, &start);
                startsTaken[t] = true;
            } else if (m.programCount >= 0 && !startsTaken[t]) {
                takeProgramStarts(m, images.image[t].record);
                startsTaken[t] = true;
            }
        }
        applyCompiledToRun(&vi[r.first], r.count, m, m_wideVectors);
        for (int k = 0; k < r.count; ++k) finishVoice(*this, vi[r.first + k], tick);
        r.count = 0;
    };
    // The modules each part's voices go without, for its matrix (see compileMatrix).
    int32_t unprepared[kParts];
    for (int t = 0; t < kParts; ++t) unprepared[t] = morv::mod::unpreparedModules(p, t);
    const int voices = morv::tickedVoiceEnd(iVSVoiceMuteCounter, voiceCount(), m_iLastVoice);
    for (int n = 0; n < voices; ++n) {
        // Voice 0 is always rebuilt, whatever its state.
        if (n != 0 && !morv::tickProcesses(iVSVoiceMuteCounter[n], n, m_iLastVoice)) continue;
        const int t = vi[n].cTIMBRE & 3;
        const PartImage& image = images.of(p, vcm, t);
        const CompiledMatrix& matrix = tick.matrixOf(t, p[t], unprepared[t]);
        rebuildFromPart(*this, n, image, matrix.readsAmounts);
        if (matrix.checkedSlots) {
            applyMatrix(vi[n], vi[n], p[t], 1.0f, 1.0f);
            finishVoice(*this, vi[n], tick);
            continue;
        }
        Run& r = runs[t];
        if (r.count > 0 && r.first + r.count != n) flush(t);
        if (r.count == 0) r.first = n;
        // Runs are gathered up to a pair of full runs, which go through the matrix as one.
        if (++r.count == kPairRun) flush(t);
    }
    for (int t = 0; t < kParts; ++t) flush(t);
}

void CEngineMORV::_Modulation1Voice(int n, TickContext& tick) {
    sVoiceI& v = vi[n];
    const int t = v.cTIMBRE & 3;
    PartImage image;
    image.take(p[t], vcm[t]);
    rebuildFromPart(*this, n, image, true);
    applyCompiled(v, v, tick.matrixOf(t, p[t]), p[t], 1.0f, 1.0f);
    finishVoice(*this, v, tick);
}

void CEngineMORV::_clearVoiceAccumulators(int n) {
    sVoiceI& v = vi[n];
    clearVoiceAccumulators(*this, v, std::clamp(morv::fastTruncToInt(v.cKB_CHANNEL_I), 0, kMidiChannels - 1));
}
