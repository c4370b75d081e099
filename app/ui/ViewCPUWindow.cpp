/*
 * Draws the load text supplied by the engine's view controller and asks for a redraw at a fixed
 * interval. The constructor schedules the first pass.
 */
#include "app/ui/ViewCPUWindow.h"

#include <QPainter>

#include "engine/iEngine.h"
#include "platform/ui/TextDrawing.h"

ViewCPUWindow::ViewCPUWindow(const QRectF& frame) : RootView(frame) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

void ViewCPUWindow::loopdisplay() {
    setNeedsDisplay();
    // Each pass schedules the next; without this the redraws would stop after the first one.
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

void ViewCPUWindow::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e || !e->viewController) return;
    const std::string text = e->viewController->GetCPULoad();
    if (text.empty()) return;
    morv::ui::drawText(painter, QString::fromStdString(text), QPointF(0, 10),
                       {QStringLiteral("Helvetica"), 10, QColor::fromRgbF(1, 0.92, 0.8, 1)});
}
