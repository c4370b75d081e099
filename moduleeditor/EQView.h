#pragma once
// EQView: the equalizer editor. It draws the magnitude response of the edited timbre's
// three-band equalizer (low shelf, peaking mid band, high shelf), each band and the whole,
// over 20 Hz .. 20 kHz on a logarithmic axis and +-12.5 dB, with a handle per band. Panning a
// handle sets its band's frequency and gain; pinching sets the mid band's Q. It holds no copy
// of the settings: every drawing reads the engine.
#include <QPainterPath>
#include <QString>
#include <array>
#include <vector>

#include "editor/RootView.h"
#include "platform/ui/GestureRecognizer.h"

class EQView : public RootView {
  public:
    // Parameters of the equalizer in the edited timbre's effect host.
    static constexpr int kLoGain = 0x612001;
    static constexpr int kLoFreq = 0x612002;
    static constexpr int kHiGain = 0x612003;
    static constexpr int kHiFreq = 0x612004;
    static constexpr int kMidGain = 0x612005;
    static constexpr int kMidFreq = 0x612006;
    static constexpr int kMidQ = 0x612007;
    static constexpr int kLocations = 101;
    // The right end of the high handle's travel: the largest float below 1.
    static constexpr float kHiFreqTop = 0.99999994f;
    // The pinch keeps the Q value inside what the engine stores (0..1, Q 0.1..10) and above a
    // small floor: the pinch multiplies, and a value that reached 0 could never grow again.
    static constexpr float kPinchQFloor = 0.01f;
    static constexpr float kPinchQTop = 1.0f;

    // b0, b1, b2, a1, a2 of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
    using Coeffs = std::array<float, 5>;

    explicit EQView(const QRectF& frame);

    // |H| at frequency f for the sample rate fs, in double precision.
    static double performMagnitudeResponse(const Coeffs& c, double fs, double f);
    // One point per analysis frequency: x = W i / count, y from the response in dB.
    std::vector<QPointF> calculateBiquadMagnitudeResponse(const Coeffs& c) const;
    std::vector<QPointF> calculateBiquadMagnitudeResponseOverall(const Coeffs& lo, const Coeffs& mid,
                                                                 const Coeffs& hi) const;
    // A Catmull-Rom path through the points, closed below the view so it can be filled. The
    // points gain a first copy moved to x = -5 and a last copy, as the path needs them.
    static QPainterPath smoothedPath(int granularity, std::vector<QPointF>& points, const QRectF& rect);

    // Recomputes the four curves from the engine's equalizer.
    void update();

    // Handle positions from the engine's normalised values.
    QPointF getLoShelfPoint() const;
    QPointF getMidPoint() const;
    QPointF getHiShelfPoint() const;
    // Normalised values from a point in the view.
    float getXValueLOFrom(QPointF p) const;
    float getXValueMIDFrom(QPointF p) const;
    float getXValueHIFrom(QPointF p) const;
    float getYValueFrom(QPointF p) const;

    // What the recognisers call: a pan at a location, a pinch by the scale since the last call.
    void panning(morv::ui::GestureState state, QPointF location);
    void pinching(morv::ui::GestureState state, double scale);

    void drawRect(QPainter& painter, const QRectF& dirty) override;

    const std::vector<double>& frequencyLocations() const { return m_frequencyLocations; }
    const std::vector<QPointF>& pointsLO() const { return m_pointsLO; }
    const std::vector<QPointF>& pointsMID() const { return m_pointsMID; }
    const std::vector<QPointF>& pointsHI() const { return m_pointsHI; }
    const std::vector<QPointF>& pointsOverall() const { return m_pointsOverall; }
    double normLineY() const { return m_normLineY; }
    bool inEdit() const { return bInEdit; }
    bool followsLo() const { return followLo; }
    bool followsMid() const { return followMid; }
    bool followsHi() const { return followHi; }
    // The read-out as last built (empty while no band is followed).
    const QString& readout() const { return text; }

  private:
    float value(int id) const;
    void setValue(int id, float v);
    QPointF handlePoint(double x0, double span, int freqId, int gainId) const;
    void setFollowedBand(QPointF location);
    void endGesture();
    void drawFilterCurve(QPainter& painter);
    void drawFilterHandle(QPainter& painter);
    void drawFilterParameter(QPainter& painter);

    bool followMid = false;
    bool followLo = false;
    bool followHi = false;
    bool bInEdit = false;
    QString text;
    std::vector<double> m_frequencyLocations;
    std::vector<QPointF> m_pointsLO;
    std::vector<QPointF> m_pointsMID;
    std::vector<QPointF> m_pointsHI;
    std::vector<QPointF> m_pointsOverall;
    double m_normLineY = 0;
    // The recogniser's scale already spent, so each call gets the step since the last one.
    double m_pinchBase = 1.0;
};
