#include "editor/EditorImages.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <mutex>

#include "editor/EditorContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/TextDrawing.h"

namespace {
const QColor kCream = QColor::fromRgbF(1, 1, 0.7, 1);

// The settings gear: eight teeth round a ring.
void drawGear(QPainter& p, QSizeF size) {
    const QPointF c(size.width() / 2, size.height() / 2);
    const double outer = std::min(size.width(), size.height()) * 0.34;
    const double inner = outer * 0.74;
    QPainterPath gear;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        for (int k = 0; k < 2; ++k) {
            const double a = (i + k * 0.9 + 0.05) * M_PI / kTeeth;
            const QPointF q = c + QPointF(std::cos(a) * r, std::sin(a) * r);
            if (i == 0 && k == 0)
                gear.moveTo(q);
            else
                gear.lineTo(q);
        }
    }
    gear.closeSubpath();
    gear.addEllipse(c, inner * 0.45, inner * 0.45);
    gear.setFillRule(Qt::OddEvenFill);
    p.fillPath(gear, QColor::fromRgbF(1, 1, 0.7, 0.85));
}

// The logo: a planet with a moon on its orbit, clear of the picture's sides (the plugin's bar
// places it 10 points left of its edge). It carries no lettering because the menu
// bar writes the product's name right beside it.
void drawLogo(QPainter& p, QSizeF size) {
    const QPointF c(size.width() / 2, size.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    p.drawEllipse(c, 7.0, 7.0);
    p.setPen(QPen(QColor::fromRgbF(1, 0.4, 0.2, 0.9), 1.5));
    p.setBrush(Qt::NoBrush);
    const QRectF orbit(12, c.y() - 10, size.width() - 24, 20);
    p.drawEllipse(orbit);
    // The moon rides the orbit at 45 degrees.
    const double t = 0.25 * M_PI;
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    p.drawEllipse(c + QPointF(orbit.width() / 2 * std::cos(t), -orbit.height() / 2 * std::sin(t)), 2.5, 2.5);
}
// The dice: a rounded die showing five.
void drawDice(QPainter& p, QSizeF size) {
    const double side = std::min(size.width(), size.height()) * 0.52;
    const QRectF die(size.width() / 2 - side / 2, size.height() / 2 - side / 2, side, side);
    QPainterPath body;
    body.addRoundedRect(die, side * 0.2, side * 0.2);
    p.fillPath(body, QColor::fromRgbF(1, 1, 0.7, 0.85));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.1, 0.1, 0.2, 1));
    const double r = side * 0.09, q = side * 0.26;
    const QPointF c = die.center();
    for (QPointF d : {QPointF(0, 0), QPointF(-q, -q), QPointF(q, -q), QPointF(-q, q), QPointF(q, q)})
        p.drawEllipse(c + d, r, r);
}

// The menu bar's shadow: a dark band fading out towards the bottom.
void drawMenuShadow(QPainter& p, QSizeF size) {
    QLinearGradient fade(0, 0, 0, size.height());
    fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.55));
    fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.0));
    p.fillRect(QRectF(QPointF(0, 0), size), fade);
}
}  // namespace

void registerEditorImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        morv::ui::registerImage(QStringLiteral("gear_off"), {50, 50}, drawGear);
        morv::ui::registerImage(QStringLiteral("ombrix"), {72, 50}, drawLogo);
        morv::ui::registerImage(QStringLiteral("dice"), {50, 50}, drawDice);
        morv::ui::registerImage(QStringLiteral("menu_shadow"), {1024, 50}, drawMenuShadow);
    });
}

QImage loadEditorImage(const QString& name, bool tallVariant) {
    registerEditorImages();
    if (name.isNull()) return {};
    const QSizeF screen = EditorContext::current().screenSize();
    if (tallVariant && std::max(screen.width(), screen.height()) == 568.0) {
        const QImage tall = morv::ui::namedImage(name + QStringLiteral("-568h"));
        if (!tall.isNull()) return tall;
    }
    QImage image = morv::ui::namedImage(name);
    if (image.isNull()) {
        const bool phone = EditorContext::current().isPhone();
        image = morv::ui::namedImage(name +
                                     (phone ? QStringLiteral("~iphone.png") : QStringLiteral("~ipad.png")));
    }
    return image;
}
