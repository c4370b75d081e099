/*
 * Computes the sine table once, in a static local built on the first call, so that call bears the
 * cost of filling it.
 */
#include "dsp/mosc/SineTable.h"

#include <array>
#include <cmath>

namespace mosc {
namespace {

struct SineTableData {
    std::array<float, kSineTableEntries> values{};
    SineTableData() {
        for (int i = 0; i < kSineTableEntries; ++i)
            values[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kSineTableSize));
    }
};

}  // namespace

const float* lut_sine() {
    static const SineTableData table;
    return table.values.data();
}

}  // namespace mosc
