#include "editor/ViewAbout.h"

#include <QPainter>

#include "editor/PerformanceImages.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/TextDrawing.h"

namespace {
const QColor kLinkColour = QColor::fromRgbF(0.996f, 0.973f, 0.69f, 1.0f);
}

LinkText::LinkText(const QRectF& frame, QString text, QString address, double fontSize)
    : RootView(frame), m_text(std::move(text)), m_address(std::move(address)), m_fontSize(fontSize) {
    setOpaque(false);
}

void LinkText::drawRect(QPainter& painter, const QRectF&) {
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Bold"), m_fontSize, kLinkColour};
    const QStringList rows = m_text.split('\n');
    const double line = morv::ui::measureText(QStringLiteral("Ag"), style).height();
    const double top = (frame().height() - line * rows.size()) / 2;
    for (int i = 0; i < rows.size(); ++i)
        morv::ui::drawTextCentred(painter, rows[i], QRectF(0, top + i * line, frame().width(), line), style);
}

void LinkText::touchesEnded(const morv::ui::Touches& touches) {
    if (touches.empty() || !bounds().contains(touches.front()->locationIn(this))) return;
    morv::ui::ExternalOpener::current().open(m_address);
}

ViewAbout::ViewAbout() : RootView(QRectF(0, 0, uiwidth(), uiheight())) {
    setOpaque(false);
    registerPerformanceImages();
    const QString address = QString::fromLatin1(kHomePage);
    if (isPhone()) {
        home_page = addSubview(std::make_unique<LinkText>(QRectF(40, 0.45 * uiheight(), uiwidth(), 50),
                                                          address + "\n" + QString::fromUtf8(kCopyright),
                                                          address, 14));
    } else {
        // Laid out for 1024 x 768 and scaled with the window, as the picture is.
        const double s = uiscale();
        home_page = addSubview(
            std::make_unique<LinkText>(QRectF(419 * s, 660 * s, 255 * s, 30 * s), address, address, 20 * s));
    }
}

void ViewAbout::drawRect(QPainter& painter, const QRectF&) {
    // The picture is laid out for a pad's 1024 points across: a window shrunk to fit a small
    // screen draws it smaller (it kept its size, and its lower part and the link fell out of
    // the window).
    const double s = isPhone() ? 1.0 : uiscale();
    if (!(s > 0)) return;
    painter.save();
    painter.scale(s, s);
    paintAboutPicture(painter, frame().size() / s);
    painter.restore();
}

void ViewAbout::touchesBegan(const morv::ui::Touches&) {
    setStateFor(kLeaveCommand, false);
}

bool ViewAbout::isStateOnFor(int command) {
    ViewProtocol* owner = asViewProtocol(superview());
    return owner && owner->isStateOnFor(command);
}

void ViewAbout::setStateFor(int command, bool state) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(command, state);
}
