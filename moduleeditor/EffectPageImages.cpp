/*
 * Supplies a black vertical fade as a named picture, painted by a callback for the size it is
 * given.
 */
#include "moduleeditor/EffectPageImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <mutex>

#include "platform/ui/Images.h"

namespace {
// Clear at the top, darkest where the tabs meet the panel.
void drawInverseShadow(QPainter& p, QSizeF size) {
    QLinearGradient fade(0, 0, 0, size.height());
    fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.55));
    p.fillRect(QRectF(QPointF(0, 0), size), fade);
}
}  // namespace

void registerEffectPageImages() {
    // Each EffectPage constructor calls in here; the flag lets only the first call register, even
    // across threads.
    static std::once_flag once;
    std::call_once(once, [] {
        morv::ui::registerImage(QStringLiteral("inv_shadow_big"), QSizeF(1024, 21), drawInverseShadow);
    });
}
