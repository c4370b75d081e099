/*
 * Draws a small field holding the title of the currently chosen menu row and, on a touch, builds a
 * menu page and presents it in a popover beside the field. The menu id is the shared state:
 * drawing and opening both settle it first, and text() then looks up the engine's selection value
 * in that menu. Closing the popover triggers a redraw, so the choice is read from the engine
 * again.
 */
#include "moduleeditor/ViewSelectionMenu.h"

#include <QPainter>
#include <QPainterPath>

#include "engine/iEngine.h"
#include "moduleeditor/MenuPopover.h"
#include "platform/ui/TextDrawing.h"

namespace {
const QColor kLightYellow = QColor::fromRgbF(1.0, 1.0, 0.7);

// Bits 12 to 19 of the id hold the sub: 0xD000 >> 12 is 13, the arpeggiator's, and the mask drops
// the channel bits above.
int subOf(int parameter) { return (parameter >> 12) & 0xFF; }
}  // namespace

ViewSelectionMenu::ViewSelectionMenu(int parameter, RootView* view, const QRectF& frame)
    : ViewSelectionMenu(parameter, 0, view, frame) {}

ViewSelectionMenu::ViewSelectionMenu(int parameter, int menuID, RootView* view, const QRectF& frame)
    : ParameterControl(parameter, frame), m_menuID(menuID), m_view(view) {
    setOpaque(false);
}

void ViewSelectionMenu::takeMenuFromEngine() {
    // An id given to the constructor or fetched earlier is kept; while it is still 0, the engine
    // is asked again on the next call.
    if (m_menuID == 0 && engine()) m_menuID = engine()->getMenu(parameter());
}

QString ViewSelectionMenu::text() const {
    CEngine* e = engine();
    const sMenuItem* row = e ? m_MenuObjects.getRow4Value(e->getSelectionValue(parameter()), m_menuID) : nullptr;
    return row ? QString::fromUtf8(row->title) : QStringLiteral("n/a");
}

bool ViewSelectionMenu::openMenu() {
    CEngine* e = engine();
    takeMenuFromEngine();
    std::unique_ptr<MenuTableController> page = m_view ? MenuTableController::initFromView(m_view, m_menuID, e)
                                                       : MenuTableController::initForParameter(parameter(), e);
    if (!page) return false;
    morv::ui::PopoverAnchor anchor;
    anchor.arrows = morv::ui::kArrowAny;
    anchor.sourceView = superview();
    anchor.sourceRect = frame();
    // The popover can outlive this field, so the callback carries the serial and checks it before
    // touching the captured pointer.
    const uint64_t serial = morv::ui::viewSerial(this);
    anchor.dismissed = [this, serial] {
        if (morv::ui::viewIsAlive(this, serial)) setNeedsDisplay();
    };
    const QString title = QString::fromStdString(m_MenuObjects.getTitleForMenu(m_menuID));
    return presentMenuPopover(e, std::move(page), title, std::move(anchor));
}

void ViewSelectionMenu::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    takeMenuFromEngine();
    const bool phone = isPhone();
    const QSizeF size = frame().size();
    if (subOf(parameter()) != kArpeggiatorSub) {
        const double radius = phone ? 2 : 4;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0.1 * size.width(), 0.375 * size.height(), 0.8 * size.width(),
                                      0.25 * size.height()),
                               radius, radius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(outline, QPen(kLightYellow, 1));
        painter.restore();
    }
    morv::ui::drawTextCentred(painter, text(), QRectF(QPointF(0, 0), size),
                              {QStringLiteral("Helvetica-Light"), phone ? 9.0 : 12.0, kLightYellow});
}

void ViewSelectionMenu::touchesBegan(const morv::ui::Touches& touches) {
    if (!touches.empty()) openMenu();
}
