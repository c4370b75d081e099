#include "dsp/mosc/ResonatorTables.h"

#include <array>
#include <cmath>

namespace mosc {
namespace {

struct Tables {
    std::array<float, kStiffnessTableSize> stiffness{};
    std::array<float, kSvfShiftTableSize> svf_shift{};
    Tables() {
        // An exponential rise: slow (and below zero for the first two fifths), steep at the top.
        constexpr double kCurvature = 6.0;
        for (int i = 0; i < kStiffnessTableSize; ++i) {
            const double u = std::fmin(i / 63.0, 1.0);
            const double g = std::expm1(kCurvature * u) / std::expm1(kCurvature);
            stiffness[i] = static_cast<float>(-0.0625 + 2.0625 * g);
        }
        for (int i = 0; i < kSvfShiftTableSize; ++i)
            svf_shift[i] = static_cast<float>(1.0 - std::atan(std::exp2(-i / 12.0)) / M_PI);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

const float* lut_stiffness() { return tables().stiffness.data(); }
const float* lut_svf_shift() { return tables().svf_shift.data(); }

}  // namespace mosc
