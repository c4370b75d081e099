#include "moduleeditor/ViewBand.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"

ViewBand::ViewBand(const QRectF& frame) : RootView(frame) {
    setOpaque(false);
    xsize = float(frame.width());
    ysize = float(frame.height());
    for (int i = 0; i < kBars; ++i) {
        auto bar = std::make_unique<morv::ui::View>(getRectFromIndex(i, 0));
        bar->setBackgroundColor(QColor::fromRgbF(0.6, 0.7, 1.0, 0.6));
        bar->setOpaque(false);
        bar->setUserInteractionEnabled(false);
        m_bars[size_t(i)] = addSubview(std::move(bar));
    }
    schedule(0.2);
}

ViewBand::~ViewBand() {
    // The synth keeps its frame; it only stops filling it once nobody looks.
    if (m_listening && engine()) engine()->m_MORV.setSpectrumTap(false);
}

void ViewBand::schedule(double seconds) {
    performAfter(seconds, [this] { loopdisplay(); });
}

namespace {
// Shown: neither the view nor any view above it is hidden.
bool isShown(const morv::ui::View* view) {
    for (; view; view = view->superview())
        if (view->isHidden()) return false;
    return true;
}
}  // namespace

void ViewBand::loopdisplay() {
    if (isShown(this) && engine()) {
        CEngineMORV& synth = engine()->m_MORV;
        synth.setSpectrumTap(true);
        m_listening = true;
        // The render thread rewrites the frame whenever it completes one: analyse a copy.
        if (const float* frame = synth.fftBuffer.load(std::memory_order_acquire)) {
            std::copy(frame, frame + kFrame, m_samples.begin());
            calculateSpectrum(m_samples.data());
            for (int i = 0; i < kBars; ++i)
                m_bars[size_t(i)]->setFrame(getRectFromIndex(i, _magnitude[size_t(i)]));
        }
    }
    schedule(kTick);
}

int ViewBand::bandEnd(int band, double sampleRate) {
    const double binWidth = sampleRate / kFrame;
    const double edge = 100.0 * std::pow(10.0, 2.2 * band / kBars) / binWidth;
    // Below about 28 kHz the top bands' edges lie past the last bin.
    return int(std::clamp(edge, 0.0, double(kBins)));
}

void ViewBand::calculateSpectrum(const float* samples) {
    if (!fftSetup.valid()) return;
    fftSetup.forward(samples, m_spectrum.data());
    // The levels below were set for a packed transform that doubles every bin and carries
    // the Nyquist term in bin 0's imaginary part.
    for (int k = 0; k < kBins; ++k) {
        m_outReal[size_t(k)] = 2.0f * m_spectrum[size_t(k)].real();
        m_outImaginary[size_t(k)] = 2.0f * m_spectrum[size_t(k)].imag();
    }
    m_outImaginary[0] = 2.0f * m_spectrum[kBins].real();

    int start = 0;
    float peak = kPeakFloor;
    for (int i = 0; i < kBars; ++i) {
        const int end = bandEnd(i, SAMPLERATE);
        if (end > start) {
            // A band with no bins keeps the previous band's peak.
            peak = kPeakFloor;
            for (int k = start; k < end; ++k)
                peak = std::max(peak, std::hypot(m_outReal[size_t(k)], m_outImaginary[size_t(k)]));
            start = end;
        }
        const float level = (std::log10(peak) - 0.1f) * 0.4f;
        float& shown = _magnitude[size_t(i)];
        shown = level > shown ? level : shown + (level - shown) * kFall;
    }
}

QRectF ViewBand::getRectFromIndex(int i, float v) const {
    const double top = getPosFrom(v).y();
    return {xsize * double(i) / kBars, top, xsize / kBars - 2.0, ysize - top};
}

QPointF ViewBand::getPosFrom(float v) const {
    return {0, (1.0 - std::clamp(double(v), 0.0, 1.0)) * ysize};
}

int ViewBand::getIndexFrom(QPointF p) const {
    return int(kBars * p.x() / xsize) + 0x1400000;
}
