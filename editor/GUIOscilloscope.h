#pragma once
// GUIOscilloscope: one or two traces of the synth's scope lines.
//
// The performance page shows a two-trace scope behind its stars; module panels show one or
// two traces of their module. The traces fade out as the engine's output dies away. The
// scope redraws itself every 0.05 s while its page shows.
#include <QPointF>
#include <vector>

#include "editor/RootView.h"

class GUIOscilloscope : public RootView {
  public:
    static constexpr int kSamples = 512;
    static constexpr float kSilence = 0.001f;  // samples smaller than this draw as zero

    // One trace of scope line `line`.
    GUIOscilloscope(int line, RootView* module, const QRectF& frame);
    // Two traces of the lines `line1` and `line2`.
    GUIOscilloscope(int line1, int line2, RootView* module, const QRectF& frame);
    ~GUIOscilloscope() override;

    QRectF waveRect() const { return m_waveRect; }
    float yscale() const { return m_yscale; }
    bool stereoScope() const { return m_stereoScope; }

    // Brightness of the traces for the engine's two output peaks.
    static float traceAlpha(float peakLeft, float peakRight);
    // Index into a scope line for the horizontal position t of a drawing area W points wide.
    static int sampleIndex(int t, float width);
    // The points of one trace, in view points (empty when the area is too narrow).
    std::vector<QPointF> tracePoints(int line, bool stereo) const;

    void loopDisplay();
    void drawRect(QPainter& painter, const QRectF& dirty) override;

    void tap();
    void longPress();

  private:
    void start();
    float sample(int line, int index) const;
    void watch(bool on);

    QRectF m_waveRect;
    int parameter = 0;
    int parameter2 = 0;
    RootView* modul = nullptr;
    float m_yscale = 1.0f;
    bool m_stereoScope = false;
    CEngine* m_watched = nullptr;  // the engine whose scope views count this one
};
