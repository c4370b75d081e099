#pragma once
// StarHandle: one of the six stars of the performance page.
//
// A star only shows where its value pair stands; the page takes the touches and moves it.
// Each star fades from full to a tenth over a second or so, again and again, each one a
// little slower and later than the one before, so the six never blink together.
#include <QImage>
#include <QPointF>

#include "editor/RootView.h"

class StarHandle : public RootView {
  public:
    static constexpr int kStars = 6;
    static constexpr double kSize = 100.0;  // points, not scaled: the page keeps its margin by it

    StarHandle(QPointF origin, int number);

    int starNumber() const { return star_no; }
    bool animationFinished() const { return m_animationFinished; }
    QPointF centre() const { return frame().center(); }

    // Full brightness now, then the endless fade after a delay that grows with the number.
    void startAnimation();
    void drawRect(QPainter& painter, const QRectF& dirty) override;

    // Fade of one cycle: its length and the delay before the first, in seconds.
    static double fadeDuration(int number) { return (number + 10) / 10.0; }
    static double fadeDelay(int number) { return number * 0.1; }

  private:
    void fadeCycle();

    int star_no = 0;
    bool m_animationFinished = false;
    QImage m_image;
};
