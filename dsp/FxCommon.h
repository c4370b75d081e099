#pragma once
// Rules every effect of the effect host shares: the on/off crossfade step, the guard on
// incoming samples, the guard on values from outside, the randomisers' draw, the label and
// default tables, and the checked read of an effect item's floats.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "engine/CParam.h"
#include "engine/RandomDraws.h"
#include "library/CUFile.h"

namespace morv::fx {

// The crossfade of an effect moves 0.0003 per sample toward on or off, so a full fade takes
// 3334 samples; it is computed in double so that it lands on 0 and 1 exactly.
inline constexpr double kFadeStep = 0.0003;

inline float stepSoftSwitch(float position, float direction) {
    const double next = static_cast<double>(position) + static_cast<double>(direction) * kFadeStep;
    return static_cast<float>(std::clamp(next, 0.0, 1.0));
}

// A sample that is not a number (or not finite) becomes silence before it reaches a filter
// state or a delay line, where it would stay for good.
inline float finiteOr0(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

// Blends a processed stereo block with its dry copy by the crossfade `position` (1 all
// processed), stepping it toward on (+1) or off (-1) each sample.
inline void crossfadeWithDry(float* left, float* right, const float* dryLeft, const float* dryRight,
                             unsigned count, float& position, float direction) {
    for (unsigned i = 0; i < count; ++i) {
        const float s = position;
        left[i] = s * left[i] + (1.0f - s) * finiteOr0(dryLeft[i]);
        right[i] = s * right[i] + (1.0f - s) * finiteOr0(dryRight[i]);
        position = stepSoftSwitch(s, direction);
    }
}

// Whether every sample of a stereo block lies at or below `level`. A sample that is not finite
// counts as quiet: the effects take it as 0.
inline bool quietBlock(const float* const* channels, unsigned count, float level) {
    for (int side = 0; side < 2; ++side)
        for (unsigned i = 0; i < count; ++i)
            if (!(std::fabs(channels[side][i]) <= level) && std::isfinite(channels[side][i])) return false;
    return true;
}

// Effect values come from files, hosts and automation. A value that is not finite is refused
// (false); every other value is clamped to the normalised range the conversions expect.
inline bool acceptValue(float in, float& out) {
    if (!std::isfinite(in)) return false;
    out = std::clamp(in, 0.0f, 1.0f);
    return true;
}

// r = draw / 2^31, the draw of every randomiser (0 <= r < 1 before rounding to float).
inline float randomUnit(RandomDraws& random) {
    return static_cast<float>(static_cast<double>(random.next()) / 2147483648.0);
}

// Stores an on/off value (on above 0.5) and starts the crossfade when the state changes:
// +1 fades in, -1 fades out.
inline void switchOnOff(float& stored, float v, float& fadeDelta) {
    const float was = stored;
    stored = v > 0.5f ? 1.0f : 0.0f;
    if (was == 0.0f && stored == 1.0f) fadeDelta = 1.0f;
    if (was != 0.0f && stored == 0.0f) fadeDelta = -1.0f;
}

// A smoother's per-tick factor is computed at the rate of the moment: after a rate change each
// gets its factor anew for the time it keeps.
inline void retimeSmoothers(std::initializer_list<CParam*> smoothers) {
    for (CParam* p : smoothers) p->setTime(p->m_fTime);
}

// Label of value `index` from an effect's table; indexes past it have none ("").
template <std::size_t N>
const char* labelOf(const char* const (&labels)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? labels[index] : "";
}

// Sets value `index` of `effect` to its default from the table; indexes past the table have
// no default and keep their values.
template <typename Effect, std::size_t N>
void setDefaultOf(Effect& effect, const float (&defaults)[N], int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < N) effect.setValue(index, defaults[index]);
}

// Writes an effect's item: its tag, then `count` stored values. False when a write failed.
bool writeItem(CUFile* file, const char* tag, const float* values, int count);

// Reads `count` floats of an item whose tag was just claimed. False, with nothing read,
// when the stream ends inside them: a truncated item must not read as zeros.
bool readFloats(CUFile* file, float* out, int count);

// The most floats an effect's item holds (the reverb's twelve).
inline constexpr int kMaxItemFloats = 12;

// Loads an effect's item: claims its tag, reads the floats its layout of `version` holds and
// hands them to the effect's applyItem. Returns 0, changing nothing, for a foreign tag (left
// pending) or an item cut short.
template <typename Effect>
int loadItem(Effect& effect, CUFile* file, int version) {
    if (!file->takeItem(Effect::kTag)) return 0;
    const int count = Effect::itemFloats(version);
    float values[kMaxItemFloats] = {};
    if (count > kMaxItemFloats || !readFloats(file, values, count)) return 0;
    effect.applyItem(values, version);
    return 1;
}

}  // namespace morv::fx
