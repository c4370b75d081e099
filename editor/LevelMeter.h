#pragma once
// LevelMeter: the menu bar's stereo level meter, two thin bars redrawn 60 times a second.
#include <QColor>

#include "editor/RootView.h"

class LevelMeter : public RootView {
  public:
    LevelMeter(const QRectF& frame, unsigned short left, unsigned short right);

    struct Bar {
        float db;
        float fill;  // share of the width, 0..1
        QColor colour;
    };
    static float levelDb(float peak);
    static Bar leftBar(float peak);
    static Bar rightBar(float peak);

    void loopdisplay();
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    unsigned short peakID_L;
    unsigned short peakID_R;
};
