#pragma once
// ParameterKnob: the rotary knob both knob classes of the module editor are made of.
//
// A vertical drag turns it: the finger's travel over the drag length, times a speed factor
// that grows with the finger's speed, moves the value (upward raises it). The dial is a
// background ring with a value arc that grows from the lower left (unipolar) or from the top
// (bipolar), the parameter's label below it and its value text in the middle. ViewKnob and
// GUIKnob differ in size rules, drag length, colours and a few touch rules (see each).
#include <QPointF>
#include <QRectF>

#include "moduleeditor/ParameterControl.h"
#include "platform/ui/GestureRecognizer.h"

enum class KnobKind { View, GUI };

// Angles are radians in view coordinates (y down: increasing angles run clockwise).
struct KnobArc {
    double from = 0;
    double to = 0;
};

struct KnobDrawing {
    double ringRadius = 0;  // R
    double ringWidth = 0;   // W, the background ring's stroke
    double valueWidth = 0;  // the value arc's stroke
    KnobArc background;
    KnobArc value;
};

// 3π/4 + 1.5π·v: the lower left at 0, the top at 0.5, the lower right at 1.
double knobValueAngle(double v);
// The rings of a knob of the kind, mode and radius showing value v.
KnobDrawing knobDrawing(KnobKind kind, bool bipolar, double radius, double v);

class ParameterKnob : public ParameterControl {
  public:
    ~ParameterKnob() override;

    KnobKind kind() const { return m_kind; }
    QPointF midPoint() const { return mid_point; }
    QRectF knobFrame() const { return knob_frame; }
    double knobRadius() const { return radius; }
    bool isBipolar() const { return bipolar; }
    float dragLength() const { return slidesize; }
    float speedFactor() const { return velocity; }
    float startValue() const { return startvalue; }
    double valueRange() const { return valuerange; }

    // New mid point (in the superview) and radius; the frame follows. Redraws.
    virtual void reFrame2MidPoint(QPointF mid, double newRadius) = 0;
    // Binds the id, centres the view on the point and shows it.
    void setWithParameter(int id, QPointF at);
    void setValueRange(double range);
    // Fine resolution: YES sets the drag length to 3000; NO leaves it as it is.
    void setHiRes(bool on);
    bool hiRes() const { return isHiRes; }
    // YES starts the display loop (first after 1 s) that redraws when the value changes elsewhere.
    void setRealtime(bool on);
    void loopDisplay();
    float lastShown() const { return lastShownValue; }
    bool showLabel() const { return m_showLabel; }
    void setShowLabel(bool on) { m_showLabel = on; }

    // The knob's value in control units: the delegate's, else the engine's over the range.
    float knobValue() const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;

    // What a container's recognisers would call on the knob: a pan with its translation and
    // velocity in the knob's points, a single tap and a double tap.
    void panning(morv::ui::GestureState state, double translationY, double velocityY, QPointF location);
    void handleSingleTap();
    void handleDoubleTap();

  protected:
    QString midiControllerText(int code) const override;
    ParameterKnob(KnobKind kind, int parameter, bool bipolarMode);

    KnobKind m_kind;
    QPointF mid_point;
    QRectF knob_frame;
    double radius = 0;
    bool bipolar = false;
    double valuerange = 1.0;
    float slidesize = 300;
    double _EXTENT = 0;

  private:
    void writeKnobValue(float v);
    void drawTexts(QPainter& painter, float alpha);
    void drawMIDI(QPainter& painter);

    bool m_showLabel = false;
    float startvalue = 0;
    float startpos = 0;
    float velocity = 0;
    float lastShownValue = 0;
    bool isHiRes = false;
    bool isRealtime = false;
    QPointF lastLocation;
    double lastTouchtime = 0;
    QPointF translatedPoint;
    QPointF velocityPoint;
};
