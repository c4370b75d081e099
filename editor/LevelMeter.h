#pragma once
// LevelMeter: the menu bar's stereo level meter, two thin bars looked at 60 times a second
// and redrawn when they changed.
#include <QColor>
#include <utility>

#include "editor/RootView.h"

class LevelMeter : public RootView {
  public:
    LevelMeter(const QRectF& frame, unsigned short left, unsigned short right);

    struct Bar {
        float db;
        float fill;  // share of the width, 0..1
        QColor colour;
        // Bars that draw alike (the level in dB is not drawn).
        bool operator==(const Bar& o) const { return fill == o.fill && colour == o.colour; }
    };
    static float levelDb(float peak);
    static Bar leftBar(float peak);
    static Bar rightBar(float peak);

    void loopdisplay();
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    std::pair<Bar, Bar> barsFor(const CEngine& engine) const;
    unsigned short peakID_L;
    unsigned short peakID_R;
    std::pair<Bar, Bar> m_drawn{{0, -1, {}}, {0, -1, {}}};  // none yet
};
