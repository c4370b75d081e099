#include "moduleeditor/ModuleEditorImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <mutex>

#include "platform/ui/Images.h"

namespace {
// The slider's cap: a rounded metal bevel with a groove across its middle.
void drawBevel(QPainter& p, QSizeF size) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor::fromRgbF(0.85, 0.85, 0.82));
    shade.setColorAt(0.5, QColor::fromRgbF(0.55, 0.55, 0.55));
    shade.setColorAt(1, QColor::fromRgbF(0.3, 0.3, 0.32));
    QPainterPath cap;
    cap.addRoundedRect(body, 3, 3);
    p.fillPath(cap, shade);
    p.strokePath(cap, QPen(QColor::fromRgbF(0.1, 0.1, 0.1), 1));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 0.7), 1.5));
    p.drawLine(QPointF(3, size.height() / 2), QPointF(size.width() - 3, size.height() / 2));
}

// The shadow a strip casts on the page: dark at the top, gone at the bottom.
void drawShadow(QPainter& p, QSizeF size) {
    QLinearGradient fade(0, 0, 0, size.height());
    fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.55));
    fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.fillRect(QRectF(QPointF(0, 0), size), fade);
}
}  // namespace

void registerModuleEditorImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        morv::ui::registerImage(QStringLiteral("bevel_knob"), QSizeF(28, 19), drawBevel);
        morv::ui::registerImage(QStringLiteral("kb_shadow_big"), QSizeF(4540, 20), drawShadow);
    });
}
