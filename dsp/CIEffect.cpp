/*
 * Hosts seven effects for one stereo block and routes parameter calls to them. An id's sub number
 * selects the host's own four values, the slot order or one effect, and calls for an effect are
 * passed on unchanged. Audio enters through processBlock, which cuts it into slices; a slice is
 * copied as the dry signal, run in place through the effects in m_FX order, then mixed with the
 * copy and faded by the host switch. Loading reads a whole chunk into a staging struct before
 * anything is applied, so a refused chunk leaves the sound as it was. The control side requests a
 * jump of the switch fade through an atomic flag, because the fade position belongs to the render
 * thread.
 */
#include "dsp/CIEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dsp/FxCommon.h"
#include "dsp/RenderRequest.h"
#include "engine/OwnRandomSeeds.h"
#include "library/CUFile.h"

namespace {

// Indexed by HostValue: input level, output gain, dry/wet, on/off. The gain default gives 72 *
// 0.8333333 - 60 = 0 dB, a factor of 1, so a fresh host is fully wet, switched on and at unity
// gain.
constexpr float kHostDefaults[CIEffect::kHostValueCount] = {1.0f, 0.8333333f, 1.0f, 1.0f};
constexpr const char* kHostLabels[] = {"Input", "Level", "FX"};
// The sub number sits in bits 12..19: 0x19 is 25, kSubHost. Adding a HostValue to this base gives
// the id of that value.
constexpr int kHostIdBase = 0x619000;  // sub 25 of module 6: what the loader applies through

float inputLevelDb(float v) {
    return 90.0f * v - 90.0f;
}  // -90..0 dB
float outputGainDb(float v) {
    return 72.0f * v - 60.0f;
}  // -60..+12 dB
float dbToGain(float db) {
    // Amplitude decibels: 0 dB gives 1 and -60 dB gives 0.001, so the lowest output gain setting
    // is very quiet but not silent.
    return std::pow(10.0f, db / 20.0f);
}

using Lanes = float __attribute__((vector_size(16)));
using MaskLanes = int32_t __attribute__((vector_size(16)));
// Sixteen bytes over four-byte floats: four samples per group.
constexpr unsigned kLanes = sizeof(Lanes) / sizeof(float);

// morv::fx::finiteOr0 lane by lane: |x| <= FLT_MAX holds exactly for the finite x (a NaN
// compares false), and a lane that fails becomes +0 as there.
Lanes finiteOr0(Lanes x) {
    // Clearing the sign bit gives |x| without arithmetic. Infinity becomes 0x7f800000, one step
    // above FLT_MAX at 0x7f7fffff, so the comparison below rejects it for either sign.
    const MaskLanes magnitude = reinterpret_cast<MaskLanes>(x) & 0x7fffffff;
    const MaskLanes finite = reinterpret_cast<Lanes>(magnitude) <= std::numeric_limits<float>::max();
    // A vector comparison yields all ones or all zeros per lane, so the AND keeps a finite value
    // bit for bit, the sign of -0 included, and turns the others into +0.
    return reinterpret_cast<Lanes>(reinterpret_cast<MaskLanes>(x) & finite);
}

// out = g (w out + (1 - w) dry) per sample and side: the same float operations in lanes, then
// one by one for the samples past the last whole group. The dry copy is cleaned like every
// effect's input: 0 x NaN would still be NaN.
void mixDryWet(float* const (&out)[2], const float* const (&dry)[2], const float* w, const float* g,
               unsigned count) {
    // i carries over from the lane loop to the tail loop: 30 samples give seven groups for 0..27,
    // then 28 and 29 singly. Both loops must keep the same formula, or the sound would depend on
    // the slice length.
    unsigned i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Lanes wi, gi;
        // memcpy loads the lanes without requiring 16-byte alignment, which a caller's buffer or a
        // slice of it need not have.
        std::memcpy(&wi, w + i, sizeof wi);
        std::memcpy(&gi, g + i, sizeof gi);
        for (int side = 0; side < 2; ++side) {
            Lanes o, d;
            std::memcpy(&o, out[side] + i, sizeof o);
            std::memcpy(&d, dry[side] + i, sizeof d);
            // With w = 0.25, g = 2, wet 0.8 and dry 0.4 this gives 2 * (0.2 + 0.3) = 1.0. The gain
            // covers the dry share too, not just the effects. The wet input is read before the
            // result is stored over it.
            const Lanes mixed = gi * (wi * o + (1.0f - wi) * finiteOr0(d));
            std::memcpy(out[side] + i, &mixed, sizeof mixed);
        }
    }
    for (; i < count; ++i)
        for (int side = 0; side < 2; ++side)
            out[side][i] = g[i] * (w[i] * out[side][i] + (1.0f - w[i]) * morv::fx::finiteOr0(dry[side][i]));
}

}  // namespace

// Everything a chunk holds, read before any of it is applied.
struct CIEffect::StagedChunk {
    // Row numbers for values and present, in the sequence in which save writes the items.
    enum Item {
        kPhaserItem,
        kChorusItem,
        kFlangerItem,
        kDelayItem,
        kEqualizerItem,
        kDistortionItem,
        kReverbItem
    };
    // Must equal the number of enumerators above, since it sizes both arrays they index.
    static constexpr int kItems = 7;
    // Row length shared by all items. readItem writes straight into a row, so this has to cover
    // the largest itemFloats result of any effect and version.
    static constexpr int kMaxFloats = morv::fx::kMaxItemFloats;
    float host[kHostValueCount] = {};
    float values[kItems][kMaxFloats] = {};
    bool present[kItems] = {};
    unsigned order[kSlots] = {};
};

CIEffect::CIEffect() {
    m_random.seed(morv::nextOwnRandomSeed());
    m_pINPUT_LEVEL.setTime(1.0f);
    m_pOUTPUT_GAIN.setTime(0.5f);
    m_pOUTPUT_DRY_WET.setTime(1.0f);
    // Defaults go through setDefault and setValue, so iparam and the smoothers start in agreement.
    // The module number 0 in the id plays no part, as the dispatch looks at the sub number and
    // index.
    for (int i = 0; i < kHostValueCount; ++i) setDefault(makeId(0, kSubHost, i));
}

// Returns 1 when the host takes the call and 0 for an unknown sub number, an index out of range or
// a value that acceptValue refuses; for an effect, the effect's own answer is returned.
int CIEffect::setValue(int id, float value) {
    const int index = paramIndex(id);
    switch (subOf(id)) {
        case kSubHost: {
            float v;
            if (index >= kHostValueCount || !morv::fx::acceptValue(value, v)) return 0;
            switch (index) {
                case kInputLevel:
                    // iparam holds the plain control value, which getValue returns and save
                    // writes; the smoother receives the converted gain as its target. Both have to
                    // be set together, or the stored sound and the heard one would differ.
                    iparam[0] = v;
                    m_pINPUT_LEVEL.set(v, dbToGain(inputLevelDb(v)), false);
                    break;
                case kOutputGain:
                    iparam[1] = v;
                    m_pOUTPUT_GAIN.set(v, dbToGain(outputGainDb(v)), false);
                    break;
                case kDryWet:
                    iparam[2] = v;
                    m_pOUTPUT_DRY_WET.set(v, v, false);
                    break;
                default:
                    // The switch is stored as exactly 0 or 1, whatever was passed: 0.5 counts as
                    // off, 0.51 as on.
                    iparam[3] = v > 0.5f ? 1.0f : 0.0f;
                    break;
            }
            return 1;
        }
        case kSubOrder: {
            // Index 0 passes this test, but setFXinSlot refuses position 0, so slot 0 keeps its
            // content although the call answers 1. The value is cut to a whole number below: 3.7
            // places effect 3.
            if (index > kSlots - 1) return 0;
            // The value is the effect to place at this position; moving it keeps every effect
            // at exactly one position. A value that names no effect changes nothing.
            if (std::isfinite(value) && value >= 1.0f && value < 8.0f)
                setFXinSlot(static_cast<unsigned>(value), static_cast<unsigned>(index));
            return 1;
        }
        case kSubDelay:
            return m_Delay.setValue(id, value);
        case kSubChorus:
            return m_Chorus.setValue(id, value);
        case kSubPhaser:
            return m_Phaser.setValue(id, value);
        case kSubEqualizer:
            return m_EQ.setValue(id, value);
        case kSubDistortion:
            return m_Distortion.setValue(id, value);
        case kSubReverb:
            return m_Reflect.setValue(id, value);
        case kSubFlanger:
            return m_Flanger.setValue(id, value);
        default:
            return 0;
    }
}

float CIEffect::getValue(int id) {
    const int index = paramIndex(id);
    switch (subOf(id)) {
        case kSubHost:
            return iparam[index];
        case kSubOrder:
            // An index past the last slot reads as 1; an unknown sub number reads as -1 further
            // down.
            return index < kSlots ? static_cast<float>(m_FX[index]) : 1.0f;
        case kSubDelay:
            return m_Delay.getValue(id);
        case kSubChorus:
            return m_Chorus.getValue(id);
        case kSubPhaser:
            return m_Phaser.getValue(id);
        case kSubEqualizer:
            return m_EQ.getValue(id);
        case kSubDistortion:
            return m_Distortion.getValue(id);
        case kSubReverb:
            return m_Reflect.getValue(id);
        case kSubFlanger:
            return m_Flanger.getValue(id);
        default:
            return -1.0f;
    }
}

const char* CIEffect::getValueText(int id) {
    // Cleared first, so that a value without a text, such as the on/off switch, gives an empty
    // string instead of the previous call's text. The host's texts share this one buffer: a caller
    // that keeps a text must copy it before asking for the next.
    sValueText[0] = 0;
    const int index = paramIndex(id);
    switch (subOf(id)) {
        case kSubHost:
            if (index == kInputLevel)
                std::snprintf(sValueText, kTextSize, "%4.1fdB", inputLevelDb(iparam[0]));
            if (index == kOutputGain)
                std::snprintf(sValueText, kTextSize, "%4.1fdB", outputGainDb(iparam[1]));
            if (index == kDryWet)
                std::snprintf(sValueText, kTextSize, "%3.0f%%", m_pOUTPUT_DRY_WET.m_fSetting * 100.0f);
            return sValueText;
        case kSubDelay:
            return m_Delay.getValueText(id);
        case kSubChorus:
            return m_Chorus.getValueText(id);
        case kSubPhaser:
            return m_Phaser.getValueText(id);
        case kSubEqualizer:
            return m_EQ.getValueText(id);
        case kSubDistortion:
            return m_Distortion.getValueText(id);
        case kSubReverb:
            return m_Reflect.getValueText(id);
        case kSubFlanger:
            return m_Flanger.getValueText(id);
        default:
            return sValueText;
    }
}

const char* CIEffect::getLabelText(int id) {
    const int index = paramIndex(id);
    switch (subOf(id)) {
        case kSubHost:
            // kHostLabels has three entries, so the test against kOnOff (3) also keeps the lookup
            // within the table; the switch itself reads "undef".
            return index < kOnOff ? kHostLabels[index] : "undef";
        case kSubDelay:
            return m_Delay.getLabelText(id);
        case kSubChorus:
            return m_Chorus.getLabelText(id);
        case kSubPhaser:
            return m_Phaser.getLabelText(id);
        case kSubEqualizer:
            return m_EQ.getLabelText(id);
        case kSubDistortion:
            return m_Distortion.getLabelText(id);
        case kSubReverb:
            return m_Reflect.getLabelText(id);
        case kSubFlanger:
            return m_Flanger.getLabelText(id);
        default:
            return "";
    }
}

void CIEffect::setDefault(int id) {
    const int index = paramIndex(id);
    switch (subOf(id)) {
        case kSubHost:
            // Runs through setValue so that the smoother follows along with the stored value. The
            // slot order has no default here: kSubOrder ends in the default branch and changes
            // nothing.
            if (index < kHostValueCount) setValue(id, kHostDefaults[index]);
            break;
        case kSubDelay:
            m_Delay.setDefault(id);
            break;
        case kSubChorus:
            m_Chorus.setDefault(id);
            break;
        case kSubPhaser:
            m_Phaser.setDefault(id);
            break;
        case kSubEqualizer:
            m_EQ.setDefault(id);
            break;
        case kSubDistortion:
            m_Distortion.setDefault(id);
            break;
        case kSubReverb:
            m_Reflect.setDefault(id);
            break;
        case kSubFlanger:
            m_Flanger.setDefault(id);
            break;
        default:
            break;
    }
}

int CIEffect::incrValue(int id) {
    // Only the equalizer and the delay receive increments; the result is 0 in either case.
    if (subOf(id) == kSubEqualizer) m_EQ.incrValue(id);
    if (subOf(id) == kSubDelay) m_Delay.incrValue(id);
    return 0;
}

int CIEffect::getMenu(int id) const {
    // The mask drops the module bits. 0x13 is sub 19, the distortion, and the low twelve bits
    // select its value 1; other ids have no menu.
    return (id & 0xFFFFF) == 0x13001 ? kDistortionTypeMenu : 0;
}

void CIEffect::setFXinSlot(unsigned id, unsigned position) {
    // Rejects kNone and position 0, so a move can neither place the empty id nor disturb slot 0.
    if (id < kDistortion || id > kReverb || position < 1 || position > kSlots - 1) return;
    unsigned p = 1;
    for (unsigned k = 1; k < kSlots; ++k)
        if (m_FX[k] == id) {
            p = k;
            break;
        }
    if (p > position) {
        // Moving forward: the slots are copied from the old position downwards, so each is read
        // before it is overwritten. From 0 1 2 3 4 5 6 7, placing effect 5 at position 2 gives 0 1
        // 5 2 3 4 6 7.
        for (unsigned k = p; k > position; --k) m_FX[k] = m_FX[k - 1];
    } else if (p < position) {
        // Moving back: the copy runs upwards for the same reason. From the initial order, placing
        // effect 2 at position 5 gives 0 1 3 4 5 2 6 7.
        for (unsigned k = p; k < position; ++k) m_FX[k] = m_FX[k + 1];
    }
    m_FX[position] = id;
}

// Uses the same tests as runEffect; a change to one belongs in the other.
bool CIEffect::effectRuns(unsigned id) const {
    switch (id) {
        case kDistortion:
            return m_Distortion.isRunning();
        case kEqualizer:
            return m_EQ.isRunning();
        case kPhaser:
            return m_Phaser.isRunning();
        case kFlanger:
            return m_Flanger.isRunning();
        case kDelay:
            return m_Delay.isRunning();
        case kChorus:
            return m_Chorus.isRunning();
        case kReverb:
            return true;  // it decides itself
        default:
            return false;
    }
}

// Works in place. count must not exceed kBlockFrames, the size of the pads; processBlock ensures
// this by its slicing.
void CIEffect::runReverb(float** channels, unsigned count) {
    if (count == kBlockFrames) {
        m_Reflect.process(channels, channels);
        return;
    }
    // The reverb reads and writes exactly 32 frames: a shorter slice runs on a padded copy.
    float padL[kBlockFrames] = {}, padR[kBlockFrames] = {};
    // The frames after count stay zero from the initialiser, so the reverb reads silence there.
    // What it writes past count is dropped.
    std::copy_n(channels[0], count, padL);
    std::copy_n(channels[1], count, padR);
    float* padded[2] = {padL, padR};
    m_Reflect.process(padded, padded);
    std::copy_n(padL, count, channels[0]);
    std::copy_n(padR, count, channels[1]);
}

// Each effect overwrites the channels, so the next slot hears its result. An id that names no
// effect, such as the 0 in slot 0, leaves the block as it is.
void CIEffect::runEffect(unsigned id, float** channels, unsigned count) {
    switch (id) {
        case kDistortion:
            if (m_Distortion.isRunning()) m_Distortion.processBlock(channels, count);
            break;
        case kEqualizer:
            if (m_EQ.isRunning()) m_EQ.processBlock(channels, count);
            break;
        case kPhaser:
            if (m_Phaser.isRunning()) m_Phaser.processBlock(channels, count);
            break;
        case kFlanger:
            if (m_Flanger.isRunning()) m_Flanger.processBlock(channels, count);
            break;
        case kDelay:
            if (m_Delay.isRunning()) m_Delay.processBlock(channels, count);
            break;
        case kChorus:
            if (m_Chorus.isRunning()) m_Chorus.processBlock(channels, count);
            break;
        case kReverb:
            runReverb(channels, count);
            break;
        default:
            break;
    }
}

void CIEffect::processSlice(float** channels, unsigned count) {
    float* left = channels[0];
    float* right = channels[1];
    // The copy has to come before the chain, which overwrites the channels; both the dry/wet mix
    // and the switch fade need the original input.
    std::memcpy(input_l, left, count * sizeof(float));
    std::memcpy(input_r, right, count * sizeof(float));
    const bool on = iparam[kOnOff] > 0.5f;
    // The jump comes before the off test, so a host loaded as off passes this very block untouched
    // instead of fading out first.
    if (morv::fx::takeRequest(m_bSwitchJumpRequest)) m_fSoftSwitch = on ? 1.0f : 0.0f;
    // Switched off but not yet at 0, the chain keeps running, so the fade has a processed signal
    // to fade from. This exact test, and the one against 1 below, rely on the fade ending at
    // exactly 0 or 1.
    if (!on && m_fSoftSwitch == 0.0f) return;  // off: the block passes untouched
    for (unsigned slot = 0; slot < kSlots; ++slot) runEffect(m_FX[slot], channels, count);
    // The two glides step per sample, each a serial chain; taken apart from the mix, the mix
    // runs in lanes, and a settled glide costs no steps at all.
    float wet[kBlockFrames], gain[kBlockFrames];
    CParam::modtickRuns(m_pOUTPUT_DRY_WET, wet, m_pOUTPUT_GAIN, gain, count);
    mixDryWet({left, right}, {input_l, input_r}, wet, gain, count);
    // Fully on, the mix stands as it is. Otherwise the block is faded against the input copy,
    // which carries no output gain, upwards when on and downwards when off.
    if (on && m_fSoftSwitch == 1.0f) return;
    morv::fx::crossfadeWithDry(left, right, input_l, input_r, count, m_fSoftSwitch, on ? 1.0f : -1.0f);
}

void CIEffect::processBlock(float** channels, unsigned count) {
    // The dry copy holds 32 frames: longer buffers are served in slices.
    for (unsigned done = 0; done < count; done += kBlockFrames) {
        float* slice[2] = {channels[0] + done, channels[1] + done};
        processSlice(slice, std::min(count - done, kBlockFrames));
    }
}

void CIEffect::initState() {
    // Only a flag is raised, since m_fSoftSwitch is the render thread's alone; processSlice takes
    // the request at its next slice. The host's values and the slot order are kept.
    m_bSwitchJumpRequest.store(true, std::memory_order_release);
    m_Distortion.init();
    m_EQ.init();
    m_Flanger.init();
    m_Phaser.init();
    m_Chorus.init();
    m_Delay.init();
    m_Reflect.clear();
}

void CIEffect::updateSamplerate() {
    // Rendering is stopped while the rate changes, so the effects may recompute tables and
    // states the render thread reads; whatever clears a line still goes through the effect's
    // own request, carried out by the render thread before it next reads the line.
    morv::fx::retimeSmoothers({&m_pINPUT_LEVEL, &m_pOUTPUT_GAIN, &m_pOUTPUT_DRY_WET});
    m_Distortion.updateSamplerate();
    m_EQ.updateSamplerate();
    m_Phaser.updateSamplerate();
    m_Flanger.updateSamplerate();
    m_Chorus.updateSamplerate();
    m_Delay.updateSamplerate();
    m_Reflect.updateSamplerate();
}

void CIEffect::restoreDefault() {
    // The slot order stays as it is. No jump is requested either, so a host that was off fades in
    // when the default switches it on.
    for (int i = 0; i < kHostValueCount; ++i) setDefault(kHostIdBase + i);
    m_Distortion.restoreDefault();
    m_EQ.restoreDefault();
    m_Phaser.restoreDefault();
    m_Flanger.restoreDefault();
    m_Chorus.restoreDefault();
    m_Delay.restoreDefault();
    m_Reflect.restoreDefault();
}

void CIEffect::randomize() {
    // The effects draw from one generator in turn, so the sequence of these calls is part of the
    // result: the same seed gives the same sound only while it is kept.
    m_Distortion.randomize(m_random);
    m_EQ.randomize(m_random);
    m_Phaser.randomize(m_random);
    m_Flanger.randomize(m_random);
    m_Chorus.randomize(m_random);
    m_Delay.randomize(m_random);
    m_Reflect.randomize(m_random);
    // Two statements fix which draw is the effect and which the position; as arguments of one call
    // their order would be unspecified. Draws of 13 and 8 give 13 % 7 + 1 = 7 and 8 % 7 + 1 = 2:
    // the reverb moves to position 2. It is a single move, not a full shuffle.
    const int r1 = static_cast<int>(m_random.next());
    const int r2 = static_cast<int>(m_random.next());
    setFXinSlot(static_cast<unsigned>(r1 % 7 + 1), static_cast<unsigned>(r2 % 7 + 1));
}

int CIEffect::save(CUFile* file) {
    bool ok = file->writeItem(kTag);
    // The write stands to the left of &&, so it is still carried out after an earlier failure;
    // swapping the operands would skip the remaining writes. The sequence of values, items and
    // slot words must match readStaged.
    for (int i = 0; i < kHostValueCount; ++i) ok = file->writeFloat(iparam[i]) && ok;
    ok = m_Phaser.save(file) && ok;
    ok = m_Chorus.save(file) && ok;
    ok = m_Flanger.save(file) && ok;
    ok = m_Delay.save(file) && ok;
    ok = m_EQ.save(file) && ok;
    ok = m_Distortion.save(file) && ok;
    ok = m_Reflect.save(file) && ok;
    for (unsigned id : m_FX) ok = file->writeWord(id) && ok;
    return ok ? 1 : 0;
}

namespace {

// Reads one inner item into `out` when its tag comes next. False only when the item is there
// but cut short; a missing item (its tag left pending) is fine.
bool readItem(CUFile* file, const char* tag, int count, float* out, bool& present) {
    present = false;
    if (!file->takeItem(tag)) return true;
    // A failure may leave the row partly filled; present is still false then, and load drops the
    // whole staging struct.
    if (!morv::fx::readFloats(file, out, count)) return false;
    present = true;
    return true;
}

}  // namespace

// Tries the items in the sequence save uses; a tag is compared only when its turn comes, so items
// cannot be reordered on one side alone.
bool CIEffect::readStaged(CUFile* file, int version, bool older, StagedChunk& s) {
    using S = StagedChunk;
    // The older chunk holds no host values, flanger, equalizer or order, and the version-0
    // layouts of its items.
    const int v = older ? 0 : version;
    // The host values carry no tag of their own, so unlike the items they cannot be missing from a
    // current chunk.
    if (!older && !morv::fx::readFloats(file, s.host, kHostValueCount)) return false;
    if (!readItem(file, CIPhaser::kTag, CIPhaser::itemFloats(v), s.values[S::kPhaserItem],
                  s.present[S::kPhaserItem]))
        return false;
    if (!readItem(file, CIChorus::kTag, CIChorus::itemFloats(v), s.values[S::kChorusItem],
                  s.present[S::kChorusItem]))
        return false;
    if (!older && !readItem(file, CIFlanger::kTag, CIFlanger::itemFloats(v), s.values[S::kFlangerItem],
                            s.present[S::kFlangerItem]))
        return false;
    if (!readItem(file, CEngineDELAY::kTag, CEngineDELAY::itemFloats(v), s.values[S::kDelayItem],
                  s.present[S::kDelayItem]))
        return false;
    if (!older && !readItem(file, CIEqualizer::kTag, CIEqualizer::itemFloats(v), s.values[S::kEqualizerItem],
                            s.present[S::kEqualizerItem]))
        return false;
    if (!readItem(file, CIDistortion::kTag, CIDistortion::itemFloats(v), s.values[S::kDistortionItem],
                  s.present[S::kDistortionItem]))
        return false;
    if (!readItem(file, CReflect::kTag, CReflect::itemFloats(v), s.values[S::kReverbItem],
                  s.present[S::kReverbItem]))
        return false;
    if (older) return true;
    // Checked ahead of the loop because readWord's result is stored without a test: eight words of
    // two bytes need 16 bytes.
    if (file->remaining() < 2u * kSlots) return false;
    for (unsigned& id : s.order) id = file->readWord();
    return true;
}

// Has no failure path: whatever can be cut short has been checked by readStaged. The version must
// be the one used for reading, as it tells applyItem the layout of the floats.
void CIEffect::applyStaged(const StagedChunk& s, int version, bool older) {
    using S = StagedChunk;
    const int v = older ? 0 : version;
    // A loaded sound starts with its switch as stored, unfaded.
    m_bSwitchJumpRequest.store(true, std::memory_order_release);
    // An older chunk has no host values, so the current level, mix and switch remain.
    if (!older)
        for (int i = 0; i < kHostValueCount; ++i) setValue(kHostIdBase + i, s.host[i]);
    if (s.present[S::kPhaserItem]) m_Phaser.applyItem(s.values[S::kPhaserItem], v);
    if (s.present[S::kChorusItem]) m_Chorus.applyItem(s.values[S::kChorusItem], v);
    // The older format knows neither flanger nor equalizer, so they go to their defaults rather
    // than keep settings from the previous sound. In a current chunk, a missing item leaves its
    // effect unchanged.
    if (older) {
        m_Flanger.restoreDefault();
    } else if (s.present[S::kFlangerItem]) {
        m_Flanger.applyItem(s.values[S::kFlangerItem], v);
    }
    if (s.present[S::kDelayItem]) m_Delay.applyItem(s.values[S::kDelayItem], v);
    if (older) {
        m_EQ.restoreDefault();
    } else if (s.present[S::kEqualizerItem]) {
        m_EQ.applyItem(s.values[S::kEqualizerItem], v);
    }
    if (s.present[S::kDistortionItem]) m_Distortion.applyItem(s.values[S::kDistortionItem], v);
    if (s.present[S::kReverbItem]) m_Reflect.applyItem(s.values[S::kReverbItem], v);
    // An older chunk gets the initial order, 0 to 7 by slot number, with the distortion first and
    // the reverb last.
    for (int k = 0; k < kSlots; ++k) m_FX[k] = older ? static_cast<unsigned>(k) : s.order[k];
}

int CIEffect::load(CUFile* file, int version) {
    bool older = false;
    if (!file->takeItem(kTag)) {
        if (!file->takeItem(kOlderTag)) return 0;
        older = true;
    }
    // Starts zeroed with nothing marked present, so applyStaged passes over items that were not
    // found.
    StagedChunk staged;
    if (!readStaged(file, version, older, staged)) return 0;
    applyStaged(staged, version, older);
    return 1;
}
