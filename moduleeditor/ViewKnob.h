#pragma once
// ViewKnob: the knob of the effect panels and the arpeggiator page, placed by a mid point
// and a radius, with a 300-point drag, a light blue value arc and cream texts. It claims
// every drag it is touched for and learns MIDI from a single-tap action only.
#include "moduleeditor/ParameterKnob.h"

class ViewKnob : public ParameterKnob {
  public:
    ViewKnob(int parameter, QPointF mid, double radius, bool bipolarMode);

    void reFrame2MidPoint(QPointF mid, double newRadius) override;
    // Panels bind view knobs to a fixed part: a channel changes nothing.
    void setChannel(int) {}

  private:
    // The frame's height: the dial's width on a phone, room for the label below on a pad.
    double frameHeight(double e) const;
};
