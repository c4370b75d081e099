#include "dsp/mosc/PitchTables.h"

#include <array>

namespace dspkit {
namespace {

struct PitchTables {
    // One zero word after the high table keeps a read one past its end harmless.
    std::array<float, kPitchTableSize + 1> high{};
    std::array<float, kPitchTableSize> low{};
    PitchTables() {
        for (int i = 0; i < kPitchTableSize; ++i) {
            high[i] = static_cast<float>(std::exp2((i - 128) / 12.0));
            low[i] = static_cast<float>(std::exp2(i / 3072.0));
        }
        high[kPitchTableSize] = 0.0f;
    }
};

const PitchTables& tables() {
    static const PitchTables t;
    return t;
}

}  // namespace

const float* lut_pitch_ratio_high() { return tables().high.data(); }
const float* lut_pitch_ratio_low() { return tables().low.data(); }

}  // namespace dspkit
