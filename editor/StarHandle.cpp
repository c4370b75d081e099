#include "editor/StarHandle.h"

#include <QPainter>

#include "editor/PerformanceImages.h"

namespace {
constexpr const char* kStarImage[StarHandle::kStars] = {"star-white", "star-red",  "star-yellow",
                                                        "star-green", "star-blue", "star-pink"};
constexpr float kFadedAlpha = 0.1f;
}  // namespace

StarHandle::StarHandle(QPointF origin, int number) : RootView(QRectF(origin, QSizeF(kSize, kSize))) {
    setOpaque(true);
    // The page under the star takes every touch.
    setUserInteractionEnabled(false);
    setMultipleTouchEnabled(true);
    star_no = ((number % kStars) + kStars) % kStars;
    registerPerformanceImages();
    m_image = loadImage(kStarImage[star_no]);
    startAnimation();
}

void StarHandle::startAnimation() {
    m_animationFinished = false;
    setAlpha(1.0f);
    performAfter(fadeDelay(star_no), [this] { fadeCycle(); });
}

void StarHandle::fadeCycle() {
    setAlpha(1.0f);
    animate(
        fadeDuration(star_no), {.frame = std::nullopt, .alpha = kFadedAlpha},
        [this](bool finished) {
            // A cycle that ran out starts the next; one that was taken over stops the fade
            // until the next redraw restarts it.
            if (finished)
                fadeCycle();
            else
                m_animationFinished = true;
        },
        morv::ui::Curve::EaseIn);
}

void StarHandle::drawRect(QPainter& painter, const QRectF&) {
    if (m_animationFinished) {
        m_animationFinished = false;
        performAfter(0.0, [this] { startAnimation(); });
    }
    if (m_image.isNull()) return;
    // The picture is scaled with the interface; its centre stays on the star's centre.
    const QSizeF size = m_image.deviceIndependentSize();
    painter.drawImage(QPointF((kSize - size.width()) / 2, (kSize - size.height()) / 2), m_image);
}
