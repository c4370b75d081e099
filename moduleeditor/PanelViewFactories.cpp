#include "moduleeditor/PanelViewFactories.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "moduleeditor/GUISelection.h"
#include "platform/ui/TextDrawing.h"

PendingPanelView::PendingPanelView(const QString& kind, const QRectF& frame) : RootView(frame), m_kind(kind) {
    setOpaque(false);
}

void PendingPanelView::drawRect(QPainter& painter, const QRectF&) {
    const QRectF box = QRectF(QPointF(0, 0), frame().size()).adjusted(1, 1, -1, -1);
    if (box.width() <= 0 || box.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(box, 5, 5);
    painter.fillPath(outline, QColor::fromRgbF(0.1, 0.1, 0.1, 0.08));
    painter.strokePath(outline, QPen(QColor::fromRgbF(0.3, 0.3, 0.3, 0.6), 1, Qt::DashLine));
    painter.restore();
    // The name fits the box: at most 12 points, smaller in a narrow box.
    morv::ui::TextStyle style{QStringLiteral("Helvetica"), std::min(12.0, box.height() / 4),
                              QColor::fromRgbF(0.3, 0.3, 0.3)};
    const double wide = morv::ui::measureText(m_kind, style).width();
    if (wide > box.width() - 4 && wide > 0) style.size *= (box.width() - 4) / wide;
    if (style.size >= 4) morv::ui::drawTextCentred(painter, m_kind, box, style);
}

std::unique_ptr<RootView> makeSelectionView(int parameter, cGUIModulBase* panel, const QRectF& frame) {
    return std::make_unique<GUISelection>(parameter, panel, frame);
}

std::unique_ptr<RootView> makeWaveView(int, cGUIModulBase*, const QRectF& frame) {
    return std::make_unique<PendingPanelView>(QStringLiteral("WAVE"), frame);
}

std::unique_ptr<RootView> makeShapeView(int, cGUIModulBase*, const QRectF& frame) {
    return std::make_unique<PendingPanelView>(QStringLiteral("SHAPE"), frame);
}

std::unique_ptr<RootView> makeWavetableView(int, cGUIModulBase*, const QRectF& frame) {
    return std::make_unique<PendingPanelView>(QStringLiteral("WAVETABLE"), frame);
}

std::unique_ptr<RootView> makeSpectrumView(const QRectF& frame) {
    return std::make_unique<PendingPanelView>(QStringLiteral("SPECTRUM"), frame);
}

std::unique_ptr<RootView> makeHarmonicsView(int, const QRectF& frame) {
    return std::make_unique<PendingPanelView>(QStringLiteral("HARMONICS"), frame);
}

std::unique_ptr<RootView> makeEnvelopeView(int, const QRectF& frame) {
    return std::make_unique<PendingPanelView>(QStringLiteral("ENVELOPE"), frame);
}
