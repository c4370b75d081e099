#pragma once
// ViewBand: a 40-bar spectrum of what the synth plays. Every 0.02 s, while shown, it asks the
// synth for its spectrum frame (1024 windowed samples of the edited part), runs a 1024-point
// real FFT and moves 40 bars to the peak level of 40 logarithmic bands; a bar jumps up at once
// and falls slowly. The synth owns the frame; the view only reads it, so nothing the view
// frees is ever left behind in the engine.
#include <array>
#include <complex>

#include "editor/RootView.h"
#include "platform/fft/RealFFT.h"

class ViewBand : public RootView {
  public:
    static constexpr int kBars = 40;
    static constexpr int kFrame = 1024;
    static constexpr int kBins = kFrame / 2;
    static constexpr double kTick = 0.02;
    // A band's peak never goes below this, so an all-silent band has a finite log.
    static constexpr float kPeakFloor = 1e-7f;
    // A falling bar moves this share of the way to a lower level per tick.
    static constexpr float kFall = 0.02f;

    explicit ViewBand(const QRectF& frame);
    ~ViewBand() override;

    // One display tick: analyses the synth's frame and moves the bars while the view shows.
    void loopdisplay();
    // Analyses a frame of kFrame samples into the bar levels.
    void calculateSpectrum(const float* samples);

    // The bin where band i ends (exclusive) at the sample rate, never past the last bin.
    static int bandEnd(int band, double sampleRate);

    float magnitude(int bar) const { return _magnitude[size_t(bar)]; }
    // The FFT output as the bar levels are scaled for: twice each bin, the Nyquist term packed
    // into the imaginary part of bin 0.
    float outReal(int bin) const { return m_outReal[size_t(bin)]; }
    float outImaginary(int bin) const { return m_outImaginary[size_t(bin)]; }
    morv::ui::View* bar(int i) const { return m_bars[size_t(i)]; }

    QRectF getRectFromIndex(int bar, float level) const;
    QPointF getPosFrom(float level) const;
    int getIndexFrom(QPointF p) const;

  private:
    void schedule(double seconds);

    std::array<morv::ui::View*, kBars> m_bars{};
    float xsize = 0;
    float ysize = 0;
    std::array<float, kBars> _magnitude{};
    std::array<float, kBins> m_outReal{};
    std::array<float, kBins> m_outImaginary{};
    morv::RealFFT fftSetup{10};
    std::array<float, kFrame> m_samples{};
    std::array<std::complex<float>, kBins + 1> m_spectrum{};
    bool m_listening = false;
};
