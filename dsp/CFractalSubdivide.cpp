#include "dsp/CFractalSubdivide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/OwnRandomSeeds.h"
#include "engine/RandomDraws.h"

CFractalSubdivide::CFractalSubdivide(std::function<int()> generator) : m_Generator(std::move(generator)) {
    if (m_Generator) return;
    // A generator of the object's own: the many draws of a curve do not each take the C
    // library's lock.
    morv::RandomDraws draws;
    draws.seed(morv::nextOwnRandomSeed());
    m_Generator = [draws]() mutable { return static_cast<int>(draws.next()); };
}

float CFractalSubdivide::R() {
    return static_cast<float>(2.0 * (static_cast<double>(m_Generator()) / 2147483648.0 - 0.5));
}

void CFractalSubdivide::apply(float* data, float a, float b, int n) {
    if (n > kMaxValues || n < 0 || data == nullptr) return;
    m_pData = data;
    m_fA = a;
    m_fB = b;
    const float r1 = R();
    const float r2 = R();
    // Three times in four the curve starts from a ramp of random height; otherwise from the
    // caller's values.
    if (r2 > -0.5f && n >= 1)
        for (int i = 0; i < n; ++i)
            data[i] = std::fabs((b - a) * ((1.0f + r1) - static_cast<float>(i) / static_cast<float>(n)));
    const float roughness = 0.7f + 0.25f * r1;  // 0.45 .. 0.95
    m_fAmplitude[0] = (b - a) / 2.0f;
    for (int d = 1; d < kDepths; ++d) m_fAmplitude[d] = m_fAmplitude[d - 1] * roughness;
    _recurse(0, 0, n - 1);
    _normalize(n);
}

void CFractalSubdivide::_recurse(int depth, int lo, int hi) {
    while (lo + 1 < hi) {
        const int mid = (lo + hi) >> 1;
        // Arrays beyond 32769 values go deeper than the kept amplitudes: the finest one serves.
        const float amplitude = m_fAmplitude[std::min(depth, kDepths - 1)];
        m_pData[mid] = (m_pData[lo] + m_pData[hi]) / 2.0f + amplitude * R();
        _recurse(depth + 1, lo, mid);
        lo = mid;
        ++depth;
    }
}

void CFractalSubdivide::_normalize(int n) {
    float peak = 0.0f;
    for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(m_pData[i]));
    const float scale = peak > 0.0f ? 1.0f / peak : 1.0f;
    for (int i = 0; i < n; ++i) m_pData[i] = std::fabs(m_pData[i]) * scale;
}
