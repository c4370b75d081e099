/*
 * Paints the two sound names from the engine's current strings, so a changed name appears at the
 * next redraw and nothing is drawn without an engine. Timbre A's view also draws the two arrows,
 * but taps on them are handled by the bar beneath. Each name is centred vertically by measuring
 * the text and offsetting a top-aligned box.
 */
#include "editor/ViewPresetName.h"

#include <QFontMetricsF>
#include <QPainter>

#include "engine/iEngine.h"
#include "platform/ui/Fonts.h"

namespace {
const QString kFont = QStringLiteral("HelveticaNeue-Light");

double nameFontSize() {
    return (RootView::isPhone() ? 16.0 : 14.0) * RootView::uiscale();
}
}  // namespace

ViewPresetNameA::ViewPresetNameA(const QRectF& rect) : RootView(rect) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void ViewPresetNameA::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    // Each arrow is q high and centred: with h = 40, q is 10 and top is 15, so it spans 15 to 25
    // around the middle at 20.
    const double w = frame().width(), h = frame().height(), q = h / 4, top = 0.375 * h;
    const QColor orange = QColor::fromRgbF(1, 0.75f, 0.4f, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(orange);
    painter.drawPolygon(QPolygonF{QPointF(w - 1.5 * q, top), QPointF(w - 0.5 * q, top + 0.5 * q),
                                  QPointF(w - 1.5 * q, top + q)});
    painter.drawPolygon(
        QPolygonF{QPointF(0.5 * q, top + 0.5 * q), QPointF(1.5 * q, top), QPointF(1.5 * q, top + q)});
    const QFont font = morv::ui::font(kFont, nameFontSize());
    const double line = QFontMetricsF(font).height();
    const double s = uiscale();
    painter.setFont(font);
    painter.setPen(orange);
    // Leaves 30 scaled units free on each side for the arrows; the name is elided to what remains.
    const QRectF box(30 * s, (h - line) / 2, w - 60 * s, h);
    const QString name = QString::fromStdString(engine()->presetPrintName);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(font).elidedText(name, Qt::ElideRight, box.width()));
}

ViewPresetNameB::ViewPresetNameB(const QRectF& rect) : RootView(rect) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void ViewPresetNameB::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const double w = frame().width(), h = frame().height();
    const QFont font = morv::ui::font(kFont, nameFontSize());
    const QFontMetricsF metrics(font);
    QString name = QString::fromStdString(engine()->presetPrintNameB);
    const auto wrapped = [&] {
        // The height of 1000 gives the text room to wrap, so the result shows the height it really
        // needs.
        return metrics.boundingRect(QRectF(0, 0, w, 1000), Qt::AlignLeft | Qt::TextWordWrap, name);
    };
    QRectF bound = wrapped();
    // A name that wraps to more lines than the bar holds, or has a word wider than its place,
    // would be cut through its letters: it shows on one line with an ellipsis, as timbre A's.
    if (bound.height() > h || bound.width() > w) {
        name = metrics.elidedText(name, Qt::ElideRight, w);
        // Measured again because the shortened name has a new height, and the centring below
        // depends on it.
        bound = wrapped();
    }
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.7f, 1, 0.7f, 1));
    painter.drawText(QRectF(0, (h - bound.height()) / 2, w, h),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
}
