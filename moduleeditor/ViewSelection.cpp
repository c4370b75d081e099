/*
 * Shows a discrete parameter's text and reacts to a touch on it. One kind of field opens the
 * parameter's menu, or steps the value when there is none; the other hands a command to its
 * superview. A menu runs on its own after opening, so the change is reported and the superview
 * redrawn only from the dismissal callback.
 */
#include "moduleeditor/ViewSelection.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/iEngine.h"
#include "moduleeditor/MenuPopover.h"
#include "platform/ui/Images.h"
#include "platform/ui/TextDrawing.h"

namespace {
// An id holds its index in the low 20 bits and the module number above them.
constexpr int kModuleShift = 20;
constexpr int kIndexMask = (1 << kModuleShift) - 1;
// The popover of the modulation sources points a little above the field: higher when the
// field sits in the upper half of the page, where the tall list has room below.
constexpr double kUpperHalf = 384;

// The fields' sizing picture: only its size counts, nothing of it is shown.
void registerSelectionImage() {
    // Each field's constructor comes through here, but the picture needs registering only once per
    // process.
    static std::once_flag once;
    std::call_once(once, [] {
        morv::ui::registerImage(QStringLiteral("selection"), QSizeF(100, 24), [](QPainter&, QSizeF) {});
    });
}

// The field at `origin` with the size of its sizing picture.
void sizeByPicture(RootView& field, const QString& imageName, QPointF origin) {
    // Registration has to come before the load, or the default name would have no picture behind
    // it.
    registerSelectionImage();
    const QImage image = field.loadImage(imageName.isEmpty() ? QStringLiteral("selection") : imageName);
    field.setFrame(QRectF(origin, image.isNull() ? QSizeF() : image.deviceIndependentSize()));
}
}  // namespace

int parameterOnChannel(int parameter, int channel) {
    // Channels above 2047 would overflow a 32-bit int when shifted by 20, so they leave the id
    // unchanged.
    if (parameter < 0 || parameter > kIndexMask || channel < 0 || channel > (INT32_MAX >> kModuleShift))
        return parameter;
    // Parameter 5 on channel 2 becomes 2 * 1048576 + 5 = 2097157.
    return (channel << kModuleShift) | (parameter & kIndexMask);
}

// ---------------------------------------------------------------- ViewSelection

ViewSelection::ViewSelection(int parameter, const QString& imageName, QPointF origin)
    : ParameterControl(parameter, QRectF(origin, QSizeF())) {
    sizeByPicture(*this, imageName, origin);
    setOpaque(false);
}

void ViewSelection::setWithParameter(int id, QPointF centre) {
    setParameter(id);
    QRectF f = frame();
    f.moveCenter(centre);
    setFrame(f);
    setHidden(false);
}

double ViewSelection::distanceBetween(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

std::optional<QPointF> ViewSelection::textOrigin(double textWidth) const {
    const double w = frame().width(), h = frame().height();
    if (h == kRowHeight) {
        switch (text_justify) {
            case kLeft:
                return QPointF(5, 4);
            case kCentred:
                // A text 41 wide in a field 100 wide gives 29.5, cut to 29 so that it starts on a
                // whole point; text wider than the field starts at 0.
                return QPointF(std::max(0.0, std::trunc((w - textWidth) / 2)), 4);
            case kRight:
                return QPointF(std::max(0.0, std::trunc(w - textWidth)), 4);
            default:
                return std::nullopt;
        }
    }
    if (h > kTallHeight) return QPointF(15, 60);
    // The shift by 2 comes after the limit at 0, so text that is too wide starts at -2 here.
    return QPointF(std::max(0.0, std::trunc((w - textWidth) / 2)) - 2, 17);
}

void ViewSelection::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    // The text is kept as drawn, so text() returns what the last draw showed and not the engine's
    // present value.
    m_text = engineValueText();
    const bool tall = frame().height() != kRowHeight && frame().height() > kTallHeight;
    const morv::ui::TextStyle style = tall ? morv::ui::TextStyle{QStringLiteral("Helvetica-Light"), 14.0, Qt::black}
                                           : morv::ui::TextStyle{QStringLiteral("Helvetica"), double(m_iSize), Qt::black};
    if (const auto at = textOrigin(morv::ui::measureText(m_text, style).width()))
        morv::ui::drawText(painter, m_text, *at, style);
}

bool ViewSelection::openMenu() {
    CEngine* e = engine();
    if (!e) return false;
    const int menu = e->getMenu(parameter());
    std::unique_ptr<MenuTableController> page = pickerForParameter(parameter(), e);
    if (!page) return false;
    morv::ui::PopoverAnchor anchor;
    anchor.arrows = morv::ui::kArrowLeft | morv::ui::kArrowRight;
    anchor.sourceView = superview();
    anchor.sourceRect = frame();
    if (menu == module_menu::kModulationSource)
        anchor.sourceRect.translate(-2, frame().y() > kUpperHalf ? -15 : -35);
    if (menu != module_menu::kModulationSource && menu != module_menu::kOscWaveform) {
        // The page around the field keeps taking touches while a plain menu shows.
        morv::ui::View* page = superview() ? superview()->superview() : nullptr;
        // This is the view three levels above the field; with fewer ancestors the list stays
        // empty.
        if (page && page->superview()) anchor.passthroughViews.push_back(page->superview());
    }
    // The popover can close after the field is gone, so the callback carries the serial taken now
    // and checks it before touching the field.
    const uint64_t serial = morv::ui::viewSerial(this);
    anchor.dismissed = [this, serial] {
        if (morv::ui::viewIsAlive(this, serial)) popoverDismissed();
    };
    // The title is taken out first because the call below moves the page away.
    const QString title = page->getTitle();
    return presentMenuPopover(e, std::move(page), title, std::move(anchor));
}

void ViewSelection::popoverDismissed() {
    // The value is reported at every dismissal, without checking whether the menu changed it.
    reportGesture(engineValue(), kGestureChange);
    if (morv::ui::View* owner = superview()) owner->setNeedsDisplay();
}

void ViewSelection::touchesBegan(const morv::ui::Touches& touches) {
    CEngine* e = engine();
    if (touches.empty() || !e) return;
    // A parameter with a menu or a selection dialog is not stepped, even when openMenu() returns
    // false.
    if (e->getMenu(parameter()) > 0 || e->getSelectionDialog(parameter()) == 1) {
        openMenu();
        return;
    }
    e->incrValue(parameter());
    setNeedsDisplay();
}

// ---------------------------------------------------------------- ViewSelectionCmd

ViewSelectionCmd::ViewSelectionCmd(int parameter, int command, const QString& imageName, QPointF origin)
    : ParameterControl(parameter, QRectF(origin, QSizeF())), m_Command(command) {
    sizeByPicture(*this, imageName, origin);
    setOpaque(false);
}

void ViewSelectionCmd::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const QPointF at = frame().height() == ViewSelection::kRowHeight ? QPointF(5, 4) : QPointF(10, 16);
    morv::ui::drawText(painter, engineValueText(), at,
                       {QStringLiteral("Helvetica"), 12.0, QColor::fromRgbF(0.6, 0.6, 0.6)});
}

void ViewSelectionCmd::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    // The command goes out only if the superview is a ViewProtocol; otherwise the touch has no
    // effect.
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(m_Command, true);
}
