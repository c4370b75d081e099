#pragma once
// CTLShapes: transfer curves that turn a sample value into another: the soft limiters of the
// filters, the amplifier and the distortion effect, the sixteen curves of the voice's
// shaper, and one editable curve built from the part's 80 custom values.
//
// Every curve is 4096 (slope, intercept) pairs over the input x = sample * 2048 (pair k
// covers x from k - 2048 to k - 2047), so a curve spans samples -1..+1. The fixed curves are
// the same for every instance: they are built once per process and shared read-only. The
// editable curve is per instance; RecalcShape builds it aside and publishes it with a
// pointer swap (CPublishedTable), so the render thread takes `customShape()` once per block
// and must not keep the pointer longer than that (a kept pointer stays valid memory but a
// later rebuild may refill it).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "dsp/CPublishedTable.h"
#include "dsp/CTLBase.h"

class CTLShapes : public CTLBase {
  public:
    static constexpr int kPairs = 4096;
    static constexpr int kCurveFloats = 2 * kPairs;
    static constexpr int kShapes = 16;
    static constexpr int kCustomValues = 80;
    static constexpr int kPoints = kPairs + 1;  // samples of a curve, x = -2048..2048

    enum Mode { kHarmonic = 0, kFM = 1, kDirect = 2 };

    CTLShapes();

    // Points this instance at the fixed curves (building them on first use; later calls
    // leave those pointers alone, since another engine may be reading the process-wide
    // instance) and resets the editable curve to the default harmonic curve.
    void InitWaveShapes();

    // Rebuilds the editable curve from 80 values (0..1) in mode 0 harmonic, 1 FM or 2 direct;
    // any other mode republishes the last curve built.
    void RecalcShape(const float* values, int mode);

    // Value of curve `row` at sample x: row 0 the editable curve, 1..15 the shaper curves;
    // 0 for other rows and NaN.
    float getShapeValue(unsigned row, float x) const;

    // --- render side ---
    const float* customShape() const { return iSHBaseCustom.load(std::memory_order_acquire); }
    // Row 0 the editable curve, 1..15 the fixed shaper curves, null otherwise.
    const float* shape(int row) const;

    // The fixed curves (shared by all instances; an all-zero curve until InitWaveShapes).
    const float* iSHBase[kShapes];
    std::atomic<const float*> iSHBaseCustom{nullptr};
    const float* FilterLimiter;
    const float* OutputLimiter;
    const float* DistortionLimiter1;
    const float* DistortionLimiter2;
    const float* DistortionLimiter3;
    const float* DistortionLimiter4;
    const float* fWaveShapes;  // 16 curves, one after the other

    // --- curve functions (x = table input -2048..2048, u = x / 2048) ---
    struct Quadric {
        double gain, limit, linConst, quadrConst, asym;
    };
    static const Quadric kFilterLimiter, kOutputLimiter, kDistortionLimiter1;
    static float QuadricShape(const Quadric& q, float x);
    static float SineShape(float x);
    static float BuchlaFold(float x);
    static float SergeFold(float x);
    static float FMShape3(float x);
    static float FMShape4(float x);
    static float FMShape5(float x);
    static float FMShape6(float x);
    static float FMShape7(float x);
    static float FMShape8(float x);
    static float FreeShape3(float x);
    // The Chebyshev sum of the weights (entry 0 the constant term) at the 4097 curve points,
    // scaled to peak 1 unless it is silent.
    static void HarmonicShape(const float* weights, float* points);
    // Sum of weights[j] (-1)^j cos((j + 1) pi u), j = 1..254, at the 4097 curve points.
    static void FMShape(const float* weights, float* points);
    // weights[1..79] spread over the input, linearly between neighbours.
    static float DirectShape(const float* weights, float x);

    // Sign pattern of the harmonic series: -, -, +, +, - ... for k = 1, 2, 3, 4, 5 ...
    static float sigma(int k) { return (k % 4 == 1 || k % 4 == 2) ? -1.0f : 1.0f; }

    // The last curve RecalcShape built (the one mode 3 republishes).
    const float* tempShape() const { return m_tempShape.get(); }

  private:
    CPublishedTable m_custom;
    std::unique_ptr<float[]> m_tempShape;
    std::mutex m_rebuild;  // one rebuild of this object at a time (shared fTempShape)
    std::once_flag m_fixedSet;
};

// The process-wide instance whose limiter curves the filters, the amplifier and the
// distortion effect read.
extern CTLShapes TLShapes;
