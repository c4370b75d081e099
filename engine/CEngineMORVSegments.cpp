// Scheduling of the multi-segment envelopes (MEG 1-4), once per control tick and voice.
//
// MEG 1 owns the common breakpoint list; MEGs 2-4 either follow its segments with their own
// levels and slopes, or run "free" on lists of their own. All run on one clock per voice that
// advances 512 per tick (16 per sample). A segment from breakpoint d - 1 to d lasts the time
// difference of the two, scaled by the envelope time setting (or the tempo when synced), and
// moves along an exponential curve y = A C^k + O that the per-voice pass of
// CEngineMORVEnvelopes.cpp evaluates one step per tick.
//
// Segments are timed from the nominal end of the previous one, so lengths never accumulate
// rounding, and each curve is planned for exactly the ticks until its segment ends, so that
// every segment arrives at its level. Values from stored sounds (counts, sustain and loop
// breakpoints, times, slopes) are held to what the 64-entry lists can serve.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/EngineGlobals.h"
#include "engine/FloatToInt.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using morv::mod::kMeg;
using morv::mod::MegFields;

constexpr int32_t kTickUnits = 512;
constexpr int32_t kUnitsPerSample = 16;
constexpr int32_t kEnded = 2000000000;  // end tick of an envelope past its last breakpoint
// The clock is moved back by kRebaseBy whenever it reaches kRebaseAt, with every tick value
// that refers to it, so that a note held for hours never overflows it. Segments last at most
// kLongestSegment units (about 23 minutes at 48 kHz), so no end tick reaches kEnded.
constexpr int32_t kRebaseAt = 1 << 29;
constexpr int32_t kRebaseBy = 1 << 28;
constexpr double kLongestSegment = 1 << 30;
constexpr int kPoints = sPart::kEnvelopePoints;
// Curve bases of MEG 4, and of MEGs 2 and 3 when free, stay below this.
constexpr double kFreeBaseLimit = 300000.0;

// The clock units of one segment at one time scale, as last worked out. A running segment is
// checked against its length every tick, and the voices of a part mostly sit in the same segment
// at the same scale: they share the value instead of each working it out. The memo is keyed by
// the scale, not the offset: offsets that creep toward 0 differ from voice to voice and tick to
// tick, yet all give the scale 1.
struct SegmentUnitsMemo {
    int segment = -1;  // no segment is numbered -1: a fresh memo never matches
    float scale = 0.0f;
    double units = 0.0;
};

// One envelope's schedule: its list settings, held to usable values, and its clock fields.
struct Schedule {
    int owner;  // the MEG (0..3) whose list and clock fields these are
    const float* times;
    int count;    // breakpoints, 1..64
    int sustain;  // sustain breakpoint, -1..64
    int loopTo;   // breakpoint a loop continues at, 1..65
    bool synced;
    mutable SegmentUnitsMemo unitsMemo;
};

Schedule scheduleOf(const sPart& part, int owner) {
    const MegFields& f = kMeg[owner];
    Schedule s;
    s.owner = owner;
    s.times = part.*f.time;
    s.count = std::clamp(part.*f.segments, 1, kPoints);
    s.sustain = std::clamp(morv::truncToInt(part.*f.end), -1, kPoints);
    s.loopTo = std::clamp(morv::truncToInt(part.*f.loop), 0, kPoints) + 1;
    s.synced = part.*f.sync != 0;
    return s;
}

bool isFree(const sPart& part, int meg) {
    return meg > 0 && part.*kMeg[meg].free != 0;
}

// A curve's step factor C and its growth C^n over its n steps, as setCurve plans them.
struct CurveShape {
    float c;
    double growth;
};

// The shape of the curve a MEG of the part last entered a segment with, by what decides it:
// the voices of a chord enter their segments together, with the same slope and the same ticks
// to go, and share its three powers instead of each working them out.
struct CurveMemo {
    bool known = false;
    uint32_t slope = 0;  // the slope's bits
    bool limited = false;
    int steps = 0;
    CurveShape shape{};
};

// A part's four schedules and which of its MEGs run free: the same for all its voices in a
// tick, so worked out once per part and tick.
struct PartSchedules {
    Schedule schedule[4];
    bool free[4];
    bool anyFree;  // most sounds let MEGs 2-4 follow MEG 1: no free list to walk
    mutable CurveMemo curves[4];
};

// What follows the scheduling of each voice of a part: its random LFOs turn back at their
// bounds, and its terrain filter is set up unless the part mutes it. Worked out once per part
// and tick, so that a voice of a part with neither costs two tests.
struct PartTail {
    int randomLfos;  // bit k: LFO k + 1 runs the random wave
    bool terrain;
};
constexpr int kRandomWave = 6;

PartTail tailOf(const CEngineMORV& e, int t) {
    PartTail tail{0, e._preparesTerrain(t)};
    morv::forEachEntry<morv::mod::kLfo>([&](auto k) {
        if (e.p[t].*morv::mod::kLfo[k].wave == kRandomWave) tail.randomLfos |= 1 << k;
    });
    return tail;
}

// A random LFO that has passed a bound while still heading away from it turns back.
void bounceRandomLfos(sVoiceI& v, int randomLfos) {
    morv::forEachEntry<morv::mod::kLfo>([&](auto k) {
        constexpr morv::mod::LfoFields f = morv::mod::kLfo[k];
        if (!((randomLfos >> k) & 1)) return;
        const float raw = v.*f.raw;
        const float delta = v.*f.delta;
        if ((raw > 1.0f && delta > 0.0f) || (raw < -1.0f && delta < 0.0f)) v.*f.delta = -delta;
    });
}

PartSchedules schedulesOf(const sPart& part) {
    PartSchedules s;
    s.anyFree = false;
    for (int n = 0; n < 4; ++n) {
        s.schedule[n] = scheduleOf(part, n);
        s.free[n] = isFree(part, n);
        s.anyFree = s.anyFree || s.free[n];
    }
    return s;
}

// 2^(-16 x) for the envelope time offset x, held to 2^-30..2^30.
float timeScaleOf(float x) {
    const float e = std::isfinite(x) ? std::clamp(-16.0f * x, -30.0f, 30.0f) : 0.0f;
    return morv::exp2OrOne(e);
}

// Ticks from `clock` until a segment ending at `stop` is over: the number of curve steps the
// per-voice pass makes before the boundary is seen.
int ticksUntil(int32_t stop, int32_t clock) {
    const int64_t left = static_cast<int64_t>(stop) - clock;
    return left > 0 ? static_cast<int>((left + kTickUnits - 1) / kTickUnits) : 1;
}

// The curve base of a slope: 20^(10 s^3 + 0.01). No slope gives a straighter curve than
// slope 0 does: a base of 1 would leave the curve without a shape to scale.
double slopeBase(float slope, bool limited) {
    double s = std::isfinite(slope) ? std::clamp(static_cast<double>(slope), -1.0, 1.0) : 0.0;
    double e = 10.0 * s * s * s + 0.01;
    if (std::fabs(e) < 0.01) e = e < 0.0 ? -0.01 : 0.01;
    const double b = std::pow(20.0, e);
    return limited ? std::min(b, kFreeBaseLimit) : b;
}

// Plans a curve from y0 to `level` in n steps of A <- A C with growth b over the whole way.
// C is rounded to float first and A fitted to it, so that the n float steps land on the level.
CurveShape curveShape(double b, int n) {
    float c = static_cast<float>(std::pow(b, 1.0 / n));
    if (c == 1.0f) c = std::nextafter(1.0f, b > 1.0 ? 2.0f : 0.0f);
    return {c, std::pow(static_cast<double>(c), n)};
}
void setCurve(sVoiceI& v, const MegFields& f, float y0, float level, CurveShape shape) {
    const float c = shape.c;
    const double growth = shape.growth;
    if (!std::isfinite(c) || !(c > 0.0f) || !std::isfinite(growth)) {
        v.*f.curveA = v.*f.curveC = 0.0f;
        v.*f.offset = level;
        return;
    }
    const double a = (static_cast<double>(level) - y0) / (growth - 1.0);
    v.*f.curveA = static_cast<float>(a);
    v.*f.curveC = c;
    v.*f.offset = static_cast<float>(y0 - a);
}
void setCurve(sVoiceI& v, const MegFields& f, float y0, float level, double b, int n) {
    setCurve(v, f, y0, level, curveShape(b, n));
}

class SegmentScheduler {
  public:
    SegmentScheduler(sVoiceI& v, const sPart& part, const PartSchedules& schedules, float tempoScale)
        : m_v(v),
          m_part(part),
          m_schedules(schedules),
          m_timeOffset(v.cEGX_TIME_I),
          m_tempoScale(tempoScale) {}

    void run(bool pedal) {
        rebaseClock();
        int32_t& clock = m_v.cEG_MODTICK_I;
        bool held = true;
        if (m_part.cMENV_FREERUN != 0) {
            if (allRunning()) {
                clock += kTickUnits;
            } else {
                restartAll();
            }
        } else {
            clock += kTickUnits;
            held = m_v.cKB_GATE_I != 0 || pedal;
        }

        const Schedule& first = m_schedules.schedule[0];
        if (!held && m_v.*kMeg[0].cursor <= first.sustain) releaseJump(first);
        advance<0>(first, held);

        if (!m_schedules.anyFree) return;
        morv::forIndex<3>([&](auto k) {
            constexpr int n = k + 1;
            if (!m_schedules.free[n]) return;
            const Schedule& own = m_schedules.schedule[n];
            if (!held && m_v.*kMeg[n].cursor <= own.sustain) {
                releaseJump(own);
            } else {
                advance<n>(own, held);
            }
        });
    }

  private:
    // The MEGs whose curves a schedule drives: a free MEG its own; MEG 1 itself and every MEG
    // that follows it.
    template <typename F>
    void forCurves(const Schedule& s, F&& f) {
        if (s.owner != 0) {
            f(s.owner, true);
            return;
        }
        for (int n = 0; n < 4; ++n) {
            if (!m_schedules.free[n]) f(n, false);
        }
    }
    bool limitedBase(int meg, bool free) const { return meg == 3 || (free && meg > 0); }

    // The common tick of a running segment is inlined into the pass with the fields of the MEG
    // fixed; boundaries and replanning, a few ticks in a segment's life, are calls.
    template <int kOwner>
    [[gnu::always_inline]] void advance(const Schedule& s, bool held) {
        constexpr MegFields f = kMeg[kOwner];
        if (m_v.cEG_MODTICK_I < m_v.*f.stop) {
            retime<kOwner>(s);
        } else {
            boundary(s, held);
        }
    }

    [[gnu::noinline]] void boundary(const Schedule& s, bool held) {
        const MegFields& f = kMeg[s.owner];
        const int old = m_v.*f.cursor;
        const int32_t oldEnd = m_v.*f.stop;
        // The segment just finished ends exactly on its level.
        if (old >= 1 && old < kPoints) {
            forCurves(s, [&](int n, bool) { m_v.*kMeg[n].value = (m_part.*kMeg[n].level)[old]; });
        }
        const bool loop = held && old == s.sustain && s.sustain != 1;
        const int next = loop ? s.loopTo : old + 1;
        enter(s, next, oldEnd, loop);
    }

    void releaseJump(const Schedule& s) {
        m_v.*kMeg[s.owner].stop = m_v.cEG_MODTICK_I;
        enter(s, s.sustain + 1, m_v.cEG_MODTICK_I, false);
    }

    void enter(const Schedule& s, int d, int32_t base, bool loop) {
        const MegFields& f = kMeg[s.owner];
        if (d >= s.count) {
            m_v.*f.cursor = s.count;
            m_v.*f.stop = kEnded;
            forCurves(s, [&](int n, bool) {
                const MegFields& g = kMeg[n];
                m_v.*g.offset = (m_part.*g.level)[s.count - 1];
                m_v.*g.curveA = m_v.*g.curveC = 0.0f;
            });
            return;
        }
        d = std::max(d, 1);
        m_v.*f.cursor = d;
        const double units = segmentUnits(s, d);
        m_v.*f.start = base;
        // A segment shorter than two ticks keeps the old end and so lasts one tick.
        if (units >= 2 * kTickUnits) m_v.*f.stop = static_cast<int32_t>(base + static_cast<int64_t>(units));
        const int n = ticksUntil(m_v.*f.stop, m_v.cEG_MODTICK_I);
        forCurves(s, [&](int meg, bool free) {
            const MegFields& g = kMeg[meg];
            const float slope = loop ? m_part.*g.loopSlope : (m_part.*g.slope)[d];
            setCurve(m_v, g, m_v.*g.value, (m_part.*g.level)[d], shapeOf(meg, slope, limitedBase(meg, free), n));
        });
    }

    // curveShape(slopeBase(slope, limited), n), shared with the part's other voices through the
    // MEG's memo.
    CurveShape shapeOf(int meg, float slope, bool limited, int n) const {
        CurveMemo& memo = m_schedules.curves[meg];
        const uint32_t bits = std::bit_cast<uint32_t>(slope);
        if (!memo.known || memo.slope != bits || memo.limited != limited || memo.steps != n)
            memo = {true, bits, limited, n, curveShape(slopeBase(slope, limited), n)};
        return memo.shape;
    }

    // Clock units of segment d at the current time scale, within 0..kLongestSegment.
    double segmentUnits(const Schedule& s, int d) const {
        return unitsAt(s, d, s.synced ? m_tempoScale : timeScaleOf(m_timeOffset));
    }
    static double unitsAt(const Schedule& s, int d, float scale) {
        const double seconds = (static_cast<double>(s.times[d]) - s.times[d - 1]) * scale;
        const double units = seconds * kUnitsPerSample * SAMPLERATE;
        return std::isfinite(units) ? std::clamp(units, 0.0, kLongestSegment) : 0.0;
    }
    // The same for an unsynced list, shared with the part's other voices through the memo (a
    // scale is never NaN: it is held to 2^-30..2^30).
    double freeSegmentUnits(const Schedule& s, int d) const {
        const float scale = timeScaleOf(m_timeOffset);
        SegmentUnitsMemo& memo = s.unitsMemo;
        if (memo.segment != d || memo.scale != scale) memo = {d, scale, unitsAt(s, d, scale)};
        return memo.units;
    }

    // A change of the envelope time stretches or shortens the rest of the running segment at
    // once, keeping the part already done; the curves are replanned for the new length.
    template <int kOwner>
    [[gnu::always_inline]] void retime(const Schedule& s) {
        constexpr MegFields f = kMeg[kOwner];
        const int d = m_v.*f.cursor;
        if (s.synced || m_v.*f.stop == kEnded || d < 1 || d >= kPoints) return;
        const double units = freeSegmentUnits(s, d);
        // The segment's ticks are read after its units, whose exp2f call (when the scale is not
        // 1) the fewer values outlive the better.
        const int32_t stop = m_v.*f.stop;
        const int64_t total = static_cast<int64_t>(stop) - m_v.*f.start;
        if (total <= 0 || std::fabs(units - static_cast<double>(total)) < 1.0) return;
        stretch(s, d, stop, total, units);
    }
    [[gnu::noinline]] void stretch(const Schedule& s, int d, int32_t stop, int64_t total, double units) {
        const MegFields& f = kMeg[s.owner];
        const int32_t clock = m_v.cEG_MODTICK_I;
        const double left = static_cast<double>(stop - clock) * units / static_cast<double>(total);
        const int32_t newStop =
            static_cast<int32_t>(clock + std::llround(std::clamp(left, 0.0, kLongestSegment)));
        m_v.*f.stop = newStop;
        m_v.*f.start = static_cast<int32_t>(newStop - static_cast<int64_t>(units));
        const int before = ticksUntil(stop, clock);
        const int after = ticksUntil(newStop, clock);
        if (before == after) return;
        forCurves(s, [&](int meg, bool) {
            const MegFields& g = kMeg[meg];
            const float a = m_v.*g.curveA;
            if (a == 0.0f) return;
            const float now = a + m_v.*g.offset;
            const float level = (m_part.*g.level)[d];
            const double growth = (static_cast<double>(level) - m_v.*g.offset) / a;
            if (growth > 0.0 && std::isfinite(growth)) setCurve(m_v, g, now, level, growth, after);
        });
    }

    bool allRunning() const {
        for (int n = 0; n < 4; ++n) {
            if (m_v.*kMeg[n].cursor >= std::clamp(m_part.*kMeg[n].segments, 1, kPoints)) return false;
        }
        return true;
    }

    void restartAll() {
        for (const MegFields& f : kMeg) m_v.*f.cursor = m_v.*f.start = m_v.*f.stop = 0;
        m_v.cEG_MODTICK_I = kTickUnits;
    }

    void rebaseClock() {
        while (m_v.cEG_MODTICK_I >= kRebaseAt) {
            m_v.cEG_MODTICK_I -= kRebaseBy;
            for (const MegFields& f : kMeg) {
                m_v.*f.start = shifted(m_v.*f.start);
                if (m_v.*f.stop != kEnded) m_v.*f.stop = shifted(m_v.*f.stop);
            }
        }
    }
    static int32_t shifted(int32_t tick) {
        return static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(tick) - kRebaseBy, INT32_MIN));
    }

    sVoiceI& m_v;
    const sPart& m_part;
    const PartSchedules& m_schedules;
    const float m_timeOffset;  // the envelope time offset, whose scale a segment's length takes
    const float m_tempoScale;
};

}  // namespace

void CEngineMORV::_Modulation5CPP() {
    _Modulation5CPP(_voiceWalk());
}

void CEngineMORV::_Modulation5CPP(const morv::VoiceWalk& walk) {
    if (m_wideVectors) {
        _Modulation5Wide(walk);
    } else {
        _Modulation5Body(walk);
    }
}

// The pass built for AVX2 (see CEngineMORV.h).
[[gnu::flatten, gnu::target("avx2")]] void CEngineMORV::_Modulation5Wide(const morv::VoiceWalk& walk) {
    _Modulation5Body(walk);
}

template <bool kEveryVoice>
inline void CEngineMORV::_Modulation5Walk(int begin, int end) {
    const bool pedal = pii.cPART_SUSTAIN == 1;
    const float tempoScale =
        m_fTimeMultiplier > 0.0f && std::isfinite(m_fTimeMultiplier) ? m_fTimeMultiplier : 1.0f;
    PartSchedules schedules[kParts];
    PartTail tails[kParts];
    bool known[kParts] = {};
    for (int n = begin; n < end; ++n) {
        if (!kEveryVoice && !morv::tickProcesses(iVSVoiceMuteCounter[n], n, m_iLastVoice)) continue;
        sVoiceI& v = vi[n];
        const int t = v.cTIMBRE & 3;
        if (!known[t]) {
            schedules[t] = schedulesOf(p[t]);
            tails[t] = tailOf(*this, t);
            known[t] = true;
        }
        SegmentScheduler(v, p[t], schedules[t], tempoScale).run(pedal);
        if (tails[t].terrain) _setTerrain(n);
        if (tails[t].randomLfos != 0) bounceRandomLfos(v, tails[t].randomLfos);
    }
}

inline void CEngineMORV::_Modulation5Body(const morv::VoiceWalk& walk) {
    if (walk.everyVoice) {
        _Modulation5Walk<true>(walk.begin, walk.end);
    } else {
        _Modulation5Walk<false>(walk.begin, walk.end);
    }
}
