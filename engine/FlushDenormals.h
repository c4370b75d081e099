#pragma once
// Denormal floats count as zero while the synth renders, and results too small for a normal
// float become zero. A state that decays towards silence (a filter whose input has gone quiet
// in a voice kept alive by another layer, a feedback path, a ramp) would otherwise spend
// seconds in the denormal range, where each operation on it costs the processor many times a
// normal one: a held chord of a layered factory sound took a third longer per block for about
// three seconds. Values below 1.2e-38 lie some 750 dB below full scale.
//
// The control and status register belongs to the calling thread, which may be a host's: the
// guard puts back what it found when the render call returns.
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace morv {

#if defined(__SSE__) || defined(__x86_64__)
class FlushDenormals {
  public:
    FlushDenormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero); }
    ~FlushDenormals() { _mm_setcsr(m_saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

  private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned m_saved;
};
#else
// Other processors render with their default mode.
class FlushDenormals {};
#endif

}  // namespace morv
