#pragma once
// The distortion's four transfer curves (Hard, Soft, Tape, Tube) as segment tables: 4096
// (slope, offset) pairs over the input -2048..2048, pair k covering k - 2048 .. k - 2047.
// They are the same curves as the limiter tables of the shared shaper table set; the effect
// keeps this private copy while that set is built elsewhere. Built once, read-only afterwards.
namespace morv::fx {

class DistortionCurves {
  public:
    static constexpr int kPairs = 4096;
    static constexpr int kCurves = 4;

    // The process-wide copy. The first call builds it: make it from the thread that builds
    // the effects, never from the render thread.
    static const DistortionCurves& get();

    // Value of curve `type` (0..3) at table input u: the pair of trunc(u) (clamped to the
    // table), evaluated on its line, so inputs beyond the table continue the end segment.
    float shape(int type, float u) const {
        // Written so that even a NaN lands on a pair inside the table.
        const int i = static_cast<int>(u >= -2048.0f ? (u <= 2047.0f ? u : 2047.0f) : -2048.0f);
        const float* pair = &table[type][2 * (i + 2048)];
        return u * pair[0] + pair[1];
    }

    float table[kCurves][2 * kPairs];

  private:
    DistortionCurves();
};

}  // namespace morv::fx
