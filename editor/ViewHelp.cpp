/*
 * Paints the help picture for the current help id with the manual button over it, and decides what
 * a touch does. Painting and touch handling both take the button from buttonRect(), so the red box
 * and the area that opens the manual stay the same.
 */
#include "editor/ViewHelp.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "editor/PerformanceImages.h"
#include "platform/core/Folders.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/TextDrawing.h"

ViewHelp::ViewHelp() : RootView(QRectF(0, 0, uiwidth(), uiheight())) {
    setOpaque(false);
    registerPerformanceImages();
}

// Fractions of the overlay, so the button follows its size: 1000 x 800 gives a box at (50, 688),
// 300 x 80.
QRectF ViewHelp::buttonRect() const {
    const double w = frame().width(), h = frame().height();
    return {0.05 * w, 0.86 * h, 0.3 * w, 0.1 * h};
}

std::filesystem::path ViewHelp::manualPath() {
    return morv::bundleContentFolder().parent_path() / "help" / "Morvaline UM.pdf";
}

bool ViewHelp::openManual() {
    const std::filesystem::path manual = manualPath();
    return morv::ui::ExternalOpener::current().open(QString::fromStdString(manual.string()));
}

void ViewHelp::drawRect(QPainter& painter, const QRectF&) {
    paintHelpPicture(painter, m_hid, frame().size(), uiscale());
    const QRectF button = buttonRect();
    QPainterPath path;
    path.addRoundedRect(button, 5, 5);
    painter.fillPath(path, QColor::fromRgbF(1, 0, 0, 0.6));
    // The title scales with the button, which follows the window's size (24 at 1024 x 768
    // either way round).
    const double fit = std::min(frame().width(), frame().height()) / 768.0;
    morv::ui::drawTextCentred(painter, QString::fromLatin1(kButtonTitle), button,
                              {QStringLiteral("Helvetica"), 24 * fit, Qt::white});
}

void ViewHelp::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    // The button's own rectangle and nothing around it opens the manual.
    if (buttonRect().contains(touches.front()->locationIn(this))) {
        openManual();
        // Leaves the overlay up after the manual was asked for, whether or not it opened.
        return;
    }
    // Under a superview that is no HelpHost the cast gives null and the touch does nothing.
    if (auto* host = dynamic_cast<HelpHost*>(superview())) host->hideHelp();
}
