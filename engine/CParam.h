#pragma once
// CParam: a control value that glides instead of jumping.
//
// Each control tick (32 samples) moves the current value a fixed fraction of the way to
// its target, so that after `m_fTime` seconds 80 % of a step is covered. Owners that step
// it once per sample get a glide 32 times shorter; they know this and say so.
class CParam {
public:
    CParam();
    virtual ~CParam() = default;

    // Stores the setting and the target; `immediate` jumps there. In linear-ramp mode a
    // non-immediate set also computes the per-sample increment of a ramp over m_fTime.
    void set(float setting, float value, bool immediate);

    // One control tick: one multiply-add, no branch. The 1e-12 keeps the distance from
    // turning denormal once the value has arrived.
    void modtick() { m_fCurrentValue += m_fSetFactor * (m_fValue - m_fCurrentValue + 1e-12f); }

    // `count` modticks of two smoothers, the values after each tick written to aValues and
    // bValues [0..count): for owners that step once per sample and want the glides apart from
    // their sample loop. The two step side by side, as two lanes of one vector, each lane the
    // same float operations as modtick(). When a tick would leave both values unchanged to the
    // bit, every later tick would too (the same operation on the same operands): the run is
    // then filled instead of stepped. Targets and factors are read once, so a change made
    // while the run goes on counts from the next run.
    static void modtickRuns(CParam& a, float* aValues, CParam& b, float* bValues, unsigned count);
    // Whether modtick() would leave the value unchanged to the bit.
    bool settled() const;

    // Changes the smoothing time and recomputes the per-tick factor at the current rate.
    void setTime(float seconds);

    // Fraction of the remaining distance covered per control tick so that `seconds` of
    // ticks cover 80 % of a step: 1 - 5^(-32 / (seconds * SAMPLERATE)).
    static float time2Factor(float seconds);
    // Logarithmic interpolation from a (c = 0) to b (c = 1).
    static float timeLog2Lin(float a, float b, float c);

    float m_fSetting = 0.0f;
    float m_fValue = 0.0f;
    float m_fDelta = 0.0f;
    float m_fCurrentValue = 0.0f;
    float m_fSetFactor = 0.0f;
    bool m_bAltInterpolation = false;
    float m_fTime = 0.05f;
};
