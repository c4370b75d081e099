#pragma once
// RealFFT: forward and inverse FFT of real signals of one power-of-two length, over FFTW.
//
// The spectrum has n/2 + 1 bins: bin 0 is the DC term, bin n/2 the Nyquist term (both real).
// Neither direction scales: inverse(forward(x)) gives x times n.
//
// Building and destroying a transform takes a process-wide lock (FFTW's planner is not
// thread-safe), so keep both off the render thread; running one is lock-free, but an object
// must not run on two threads at once.
#include <complex>
#include <cstddef>

namespace morv {

class RealFFT {
  public:
    // n = 2^log2n, 1 <= log2n <= kMaxLog2Size. valid() is false when FFTW refused.
    explicit RealFFT(unsigned log2n);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    static constexpr unsigned kMaxLog2Size = 16;

    bool valid() const { return m_forward != nullptr && m_inverse != nullptr; }
    std::size_t size() const { return m_n; }
    std::size_t bins() const { return m_n / 2 + 1; }

    // n samples in, n/2 + 1 bins out.
    void forward(const float* in, std::complex<float>* spectrum);
    // n/2 + 1 bins in, n samples out (times n, see above).
    void inverse(const std::complex<float>* spectrum, float* out);

  private:
    std::size_t m_n = 0;
    float* m_time = nullptr;  // FFTW-aligned work buffers
    std::complex<float>* m_freq = nullptr;
    void* m_forward = nullptr;  // fftwf_plan
    void* m_inverse = nullptr;
};

}  // namespace morv
