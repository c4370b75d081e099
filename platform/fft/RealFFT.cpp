#include "platform/fft/RealFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

namespace morv {

namespace {

// FFTW's planner keeps global state: plan creation and destruction must be serialised.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

RealFFT::RealFFT(unsigned log2n) {
    if (log2n < 1 || log2n > kMaxLog2Size) return;
    m_n = std::size_t{1} << log2n;
    std::lock_guard<std::mutex> lock(plannerMutex());
    m_time = fftwf_alloc_real(m_n);
    m_freq = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(bins()));
    if (!m_time || !m_freq) return;
    auto* freq = reinterpret_cast<fftwf_complex*>(m_freq);
    // ESTIMATE: planning must stay quick, a load builds a transform every time.
    m_forward = fftwf_plan_dft_r2c_1d(static_cast<int>(m_n), m_time, freq, FFTW_ESTIMATE);
    m_inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(m_n), freq, m_time, FFTW_ESTIMATE);
}

RealFFT::~RealFFT() {
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (m_forward) fftwf_destroy_plan(static_cast<fftwf_plan>(m_forward));
    if (m_inverse) fftwf_destroy_plan(static_cast<fftwf_plan>(m_inverse));
    fftwf_free(m_time);
    fftwf_free(m_freq);
}

void RealFFT::forward(const float* in, std::complex<float>* spectrum) {
    if (!valid()) return;
    std::copy(in, in + m_n, m_time);
    fftwf_execute(static_cast<fftwf_plan>(m_forward));
    std::copy(m_freq, m_freq + bins(), spectrum);
}

void RealFFT::inverse(const std::complex<float>* spectrum, float* out) {
    if (!valid()) return;
    // The complex-to-real transform overwrites its input: it works on our copy.
    std::copy(spectrum, spectrum + bins(), m_freq);
    fftwf_execute(static_cast<fftwf_plan>(m_inverse));
    std::copy(m_time, m_time + m_n, out);
}

}  // namespace morv
