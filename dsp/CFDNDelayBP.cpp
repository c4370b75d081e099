#include "dsp/CFDNDelayBP.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/CPoleZero.h"
#include "dsp/RenderRequest.h"
#include "engine/CFastMath.h"
#include "engine/EngineGlobals.h"

namespace {
constexpr float kTwoPi = 6.283185307179586f;
using Lanes = float __attribute__((vector_size(16)));
using IndexLanes = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;
}  // namespace

void CFDNDelayBP::set(unsigned length, float rt, float rthf, float mod, float rel) {
    m_fRelVolume = rel;
    if (length != m_iLength) {
        m_iLength = length;
        m_bLengthChanged.store(true, std::memory_order_release);
    }
    const float sr = SAMPLERATE;
    m_c1 = std::pow(0.001f, static_cast<float>(length) / (1.5f * rt * sr));
    m_c1_reciprocal = 1.0f / m_c1;
    const float h = std::pow(0.001f, static_cast<float>(length) / (1.5f * rthf * sr));
    if (h / m_c1 < 0.9999f) {
        CPoleZero design;
        const CPoleZero::TwoPole filter = design.optimalFilter(200.0, h / m_c1);
        m_cx = filter.cx;
        m_cy1 = filter.cy1;
        m_cy2 = filter.cy2;
    } else {
        m_cx = 1.0f;
        m_cy1 = 0.0f;
        m_cy2 = 0.0f;
    }
    m_modulated = mod > 0.001f;
    if (m_modulated) {
        // The swing stays short enough that the longest read lies inside the row; a long
        // line at full depth would otherwise wrap round and read recent samples.
        const float room = static_cast<float>(kRowSize - 2 * kBlock) - static_cast<float>(length);
        m_fModAmount = std::clamp(0.5f * static_cast<float>(length) * mod * mod, 0.0f, std::max(room, 0.0f));
        m_fModFrequ = 100.0f / (static_cast<float>(length) + 2000.0f) * kTwoPi / 32.0f;
    }
}

void CFDNDelayBP::service() {
    if (!morv::fx::takeRequest(m_bLengthChanged)) return;
    m_iRunLength = m_iLength;
    m_uFresh = 0;
}

void CFDNDelayBP::advanceModulation() {
    m_fModPhase += m_fModFrequ;
    if (m_fModPhase > kTwoPi) m_fModPhase -= kTwoPi;
}

void CFDNDelayBP::aimModulation() {
    m_fModDelta =
        (m_fModAmount * CFastMath::fastSin(m_fModPhase) + static_cast<float>(m_iRunLength) - m_fModValue) /
        static_cast<float>(kBlock);
}

void CFDNDelayBP::read(float* ov, float* out, float* sum) {
    // The settings and the filter state run in locals for the block: the three output rows
    // might alias the members as far as the compiler knows, which would cost a reload and a
    // store of each of them every sample.
    const unsigned base = m_iReadPtr;
    const unsigned newest = m_iWritePtr - 1;
    const bool allFresh = m_uFresh >= kRowSize;
    const bool modulated = m_modulated;
    const unsigned length = m_iRunLength;
    const float* const row = m_aDelay;
    const float cx = m_cx, cy1 = m_cy1, cy2 = m_cy2, gain = m_c1, modDelta = m_fModDelta;
    float oy1 = m_oy1, oy2 = m_oy2, modValue = m_fModValue;
    for (unsigned i = 0; i < kBlock; ++i) {
        float c;
        if (!modulated) {
            const unsigned q = (base + i - length) & kRowMask;
            c = allFresh ? row[q] : at(q, newest);
        } else {
            modValue += modDelta;
            const float pos = std::clamp(modValue + 0.5f, 0.0f, static_cast<float>(kRowSize - 1));
            const unsigned h = static_cast<unsigned>(pos);
            const float a = pos - static_cast<float>(h);
            const unsigned q0 = (base + i - h) & kRowMask, q1 = (base + i - h + 1) & kRowMask;
            c = allFresh ? a * row[q0] + (1.0f - a) * row[q1]
                         : a * at(q0, newest) + (1.0f - a) * at(q1, newest);
        }
        const float y = cx * c + cy1 * oy1 + cy2 * (oy2 + 1e-12f);
        oy2 = oy1;
        oy1 = y;
        ov[i] = y * gain;
        out[i] += y;
        sum[i] += y;
    }
    m_oy1 = oy1;
    m_oy2 = oy2;
    m_fModValue = modValue;
    m_iReadPtr = (base + kBlock) & kRowMask;
}

bool CFDNDelayBP::readsOnlyWritten() const {
    if (m_uFresh >= kRowSize) return true;
    // The block's shortest and longest distance back from its base: the length, or the ends
    // of the position ramp (the same 32 additions as the read; a ramp of equal steps never
    // turns back, and the clamp and the truncation keep its order).
    long long nearest = m_iRunLength, farthest = m_iRunLength;
    if (m_modulated) {
        float value = m_fModValue + m_fModDelta;
        const float first = value;
        for (unsigned i = 1; i < kBlock; ++i) value += m_fModDelta;
        if (!std::isfinite(first) || !std::isfinite(value)) return false;
        const auto back = [](float v) {
            return static_cast<long long>(std::clamp(v + 0.5f, 0.0f, static_cast<float>(kRowSize - 1)));
        };
        nearest = std::min(back(first), back(value));
        farthest = std::max(back(first), back(value));
    }
    // Ages (samples before the newest written) of the block's reads: sample i at `back`
    // reads newest - (base + i - back) and, when interpolating, the sample after it.
    const long long toNewest = (m_iWritePtr - 1 - m_iReadPtr) & kRowMask;
    const long long youngest = toNewest - (kBlock - 1) + nearest - (m_modulated ? 1 : 0);
    const long long oldest = toNewest + farthest;
    return youngest >= 0 && oldest < static_cast<long long>(m_uFresh);
}

void CFDNDelayBP::readLines(CFDNDelayBP* lines, int count, float (*ov)[kBlock], float (*out)[kBlock], float* sum) {
    bool sameKind = count == kLanes || count == kLanes - 1;
    bool allFresh = true;
    for (int k = 0; k < count && sameKind; ++k) {
        sameKind = lines[k].m_modulated == lines[0].m_modulated;
        allFresh = allFresh && lines[k].readsOnlyWritten();
    }
    if (!sameKind) {
        for (int k = 0; k < count; ++k) lines[k].read(ov[k], out[k & 1], sum);
        return;
    }
    const bool modulated = lines[0].m_modulated;
    if (count == kLanes) {
        readKind<kLanes>(modulated, allFresh, lines, ov, out, sum);
    } else {
        readKind<kLanes - 1>(modulated, allFresh, lines, ov, out, sum);
    }
}

template <int Count>
void CFDNDelayBP::readKind(bool modulated, bool allFresh, CFDNDelayBP* lines, float (*ov)[kBlock],
                           float (*out)[kBlock], float* sum) {
    if (modulated) {
        if (allFresh) {
            readLanes<true, false, Count>(lines, ov, out, sum);
        } else {
            readLanes<true, true, Count>(lines, ov, out, sum);
        }
    } else if (allFresh) {
        readLanes<false, false, Count>(lines, ov, out, sum);
    } else {
        readLanes<false, true, Count>(lines, ov, out, sum);
    }
}

// read() with the lines side by side: the position ramp, the interpolation and the
// absorption filter run per lane with the same float operations as read(); the row samples
// are fetched lane by lane. Lanes past Count repeat the last line and are never stored.
template <bool Modulated, bool Checked, int Count>
void CFDNDelayBP::readLanes(CFDNDelayBP* lines, float (*ov)[kBlock], float (*out)[kBlock], float* sum) {
    const CFDNDelayBP* line[kLanes];
    for (int k = 0; k < kLanes; ++k) line[k] = &lines[k < Count ? k : Count - 1];
    unsigned base[kLanes], newest[kLanes], length[kLanes];
    const float* row[kLanes];
    Lanes cx, cy1, cy2, gain, modDelta, oy1, oy2, modValue;
#pragma GCC unroll 4
    for (int k = 0; k < kLanes; ++k) {
        base[k] = line[k]->m_iReadPtr;
        newest[k] = line[k]->m_iWritePtr - 1;
        length[k] = line[k]->m_iRunLength;
        row[k] = line[k]->m_aDelay;
        cx[k] = line[k]->m_cx;
        cy1[k] = line[k]->m_cy1;
        cy2[k] = line[k]->m_cy2;
        gain[k] = line[k]->m_c1;
        modDelta[k] = line[k]->m_fModDelta;
        oy1[k] = line[k]->m_oy1;
        oy2[k] = line[k]->m_oy2;
        modValue[k] = line[k]->m_fModValue;
    }
    auto fetch = [&](int k, unsigned q) {
        if constexpr (Checked) {
            return line[k]->at(q, newest[k]);
        } else {
            return row[k][q];
        }
    };
    const Lanes zero = {}, top = zero + static_cast<float>(kRowSize - 1);
    for (unsigned i = 0; i < kBlock; ++i) {
        Lanes c;
        if constexpr (Modulated) {
            modValue += modDelta;
            // std::clamp's comparisons, lane by lane.
            Lanes pos = modValue + 0.5f;
            pos = pos < zero ? zero : pos;
            pos = top < pos ? top : pos;
            const IndexLanes h = __builtin_convertvector(pos, IndexLanes);
            const Lanes a = pos - __builtin_convertvector(h, Lanes);
            Lanes c0, c1;
#pragma GCC unroll 4
            for (int k = 0; k < kLanes; ++k) {
                const unsigned q0 = (base[k] + i - static_cast<unsigned>(h[k])) & kRowMask;
                const unsigned q1 = (base[k] + i - static_cast<unsigned>(h[k]) + 1) & kRowMask;
                c0[k] = fetch(k, q0);
                c1[k] = fetch(k, q1);
            }
            c = a * c0 + (1.0f - a) * c1;
        } else {
#pragma GCC unroll 4
            for (int k = 0; k < kLanes; ++k) c[k] = fetch(k, (base[k] + i - length[k]) & kRowMask);
        }
        const Lanes y = cx * c + cy1 * oy1 + cy2 * (oy2 + 1e-12f);
        oy2 = oy1;
        oy1 = y;
        const Lanes scaled = y * gain;
        // The sums in line order, in locals: the rows might alias as far as the compiler knows.
        float side[2] = {out[0][i], out[1][i]}, total = sum[i];
#pragma GCC unroll 4
        for (int k = 0; k < Count; ++k) {
            ov[k][i] = scaled[k];
            side[k & 1] += y[k];
            total += y[k];
        }
        out[0][i] = side[0];
        out[1][i] = side[1];
        sum[i] = total;
    }
    for (int k = 0; k < Count; ++k) {
        CFDNDelayBP& l = lines[k];
        l.m_oy1 = oy1[k];
        l.m_oy2 = oy2[k];
        l.m_fModValue = modValue[k];
        l.m_iReadPtr = (base[k] + kBlock) & kRowMask;
    }
}

void CFDNDelayBP::write(const float* v) {
    m_iReadPtr = m_iWritePtr;
    if (m_iWritePtr <= kRowSize - kBlock) {
        // The usual case (writes advance by whole blocks): one piece, copied as such.
        std::memcpy(&m_aDelay[m_iWritePtr], v, kBlock * sizeof(float));
    } else {
        for (unsigned i = 0; i < kBlock; ++i) m_aDelay[(m_iWritePtr + i) & kRowMask] = v[i];
    }
    m_iWritePtr = (m_iWritePtr + kBlock) & kRowMask;
    m_uFresh = std::min(m_uFresh + kBlock, kRowSize);
    // The next block reads 32 samples a line length back and writes the next 32: ask for
    // them now, so that the four megabytes of rows do not stall the next block on memory.
    const unsigned back =
        m_modulated
            ? static_cast<unsigned>(std::clamp(m_fModValue + 0.5f, 0.0f, static_cast<float>(kRowMask)))
            : m_iRunLength;
    const unsigned next = (m_iReadPtr + kBlock - back) & kRowMask;
    for (unsigned i = 0; i < kBlock + 16; i += 16) {
        __builtin_prefetch(&m_aDelay[(next + i) & kRowMask]);
        __builtin_prefetch(&m_aDelay[(m_iWritePtr + i) & kRowMask], 1);
    }
}
