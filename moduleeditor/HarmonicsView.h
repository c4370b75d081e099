#pragma once
// HarmonicsView: draws the custom wave of oscillator 1, 2 or 3 as harmonic levels, or the
// waveshaper's custom curve as harmonic levels (harmonic or FM shaping) or as the transfer
// function itself. After each stroke the engine rebuilds the wave or curve aside and
// publishes it, and the wave and shape displays are told to redraw. A dice fills the levels
// with a fractal random curve.
#include <QPointF>
#include <QRectF>
#include <functional>

#include "editor/RootView.h"

class DiceView;

class HarmonicsView : public RootView {
  public:
    static constexpr int kOsc1 = 155;
    static constexpr int kOsc2 = 163;
    static constexpr int kOsc3 = 172;
    static constexpr int kShaper = 182;
    static constexpr int kShaperMode = 355;
    static constexpr int kDiceCommand = 125;
    enum Mode { kHarmonic = 0, kFM = 1, kFunction = 2 };

    HarmonicsView(int parameter, const QRectF& frame);

    int group() const { return m_iGroup; }
    QRectF spectrumFrame() const { return m_spectrumFrame; }
    QRectF bottomFrame() const { return m_bottomFrame; }
    QRectF rectFunction() const { return m_rectFunction; }
    QRectF rectHarmonic() const { return m_rectHarmonic; }
    QRectF rectFM() const { return m_rectFM; }
    DiceView* dice() const { return m_DiceWave; }

    // The edited array of the edited part (80 values), or null without an engine.
    float* spectrumData() const;
    // The shaper's mode (parameter 355), 0 for the oscillators.
    int mode() const;
    // The slot a stroke at x writes in function mode: int((x - x0) 80 / w' + 1.5), within 1..79.
    int functionSlotAt(double x) const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;

    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;
    bool inDragging() const { return true; }

    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;

    // Rebuilds the engine's wave or curve from the array and tells the displays.
    void updateWavetable();
    void randomizeSpectrum();
    void setRandomSource(std::function<int()> source) { m_random = std::move(source); }

  private:
    void drawHarmonics(QPainter& painter, const QRectF& dirty);
    void drawFunction(QPainter& painter, const QRectF& dirty);
    void drawBottom(QPainter& painter);
    void fillBackground(QPainter& painter, const QRectF& dirty);
    void writeValue(QPointF p);

    int m_iGroup;
    QRectF m_spectrumFrame, m_bottomFrame, m_rectFunction, m_rectHarmonic, m_rectFM;
    int m_iX = 0, m_iY = 0;
    bool inGraphicEdit = false;
    bool inTouch = false;
    bool firstMove = false;
    QPointF startLocation;
    DiceView* m_DiceWave = nullptr;
    std::function<int()> m_random;
};
