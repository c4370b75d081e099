/*
 * Turns taps and long presses on a wave display into panel actions. A tap opens the menu unless
 * this display has opened the detail dialog, which it then closes; a long press toggles that
 * dialog while the custom value is chosen. The subclass supplies the custom value, dialog type and
 * menu id, and showdetail carries the dialog's state from one gesture to the next.
 */
#include "moduleeditor/WaveDisplayButton.h"

#include <QPainter>
#include <cmath>

#include "engine/iEngine.h"
#include "moduleeditor/GraphicEditorMenus.h"
#include "moduleeditor/ViewNotifications.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/GestureRecognizer.h"

WaveDisplayButton::WaveDisplayButton(int parameter, cGUIModulBase* modul, const QRectF& frame,
                                     const std::string& notification)
    : RootView(frame), m_parameter(parameter), m_modul(modul) {
    setOpaque(false);
    const double w = frame.width(), h = frame.height();
    // A twelfth of the frame is left free on each side: 120 by 60 gives a 100 by 50 rectangle at
    // (10, 5).
    m_waveRect = QRectF(w / 12, h / 12, 5 * w / 6, 5 * h / 6);
    addGestureRecognizer(std::make_unique<morv::ui::TapGestureRecognizer>([this](morv::ui::GestureRecognizer& r) {
        if (r.state() == morv::ui::GestureState::Recognized) tap();
    }));
    addGestureRecognizer(
        std::make_unique<morv::ui::LongPressGestureRecognizer>([this](morv::ui::GestureRecognizer& r) {
            if (r.state() == morv::ui::GestureState::Began) longPress();
        }));
    // From any sender: whichever panel's editor rebuilt a wave, every display follows.
    ViewNotifications::defaultCenter().addObserver(this, notification, [this](const void*) { displayUpdated(); });
}

// The observer's callback captures this, so it must be gone before the object is.
WaveDisplayButton::~WaveDisplayButton() {
    ViewNotifications::defaultCenter().removeObserver(this);
}

int WaveDisplayButton::currentValue() const {
    if (!engine()) return -1;
    const float v = engine()->getValue(m_parameter);
    // Converting NaN or infinity to int is undefined, so both give -1; 3.9 becomes 3.
    return std::isfinite(v) ? int(v) : -1;
}

void WaveDisplayButton::drawBackground(QPainter& painter, const QRectF& rect) {
    painter.setPen(QPen(QColor::fromRgbF(0.3, 0.3, 0.3, 1), 2));
    painter.setBrush(QColor::fromRgbF(0.1, 0.1, 0.1, 1));
    painter.drawRoundedRect(rect, 5, 5);
}

bool WaveDisplayButton::toggleDialog() {
    bool open = false;
    // The dialog type sits above the shift, with the display's right edge, cut to whole points,
    // added below it.
    if (m_modul && dialogType() > 0)
        open = m_modul->toggleDetailDialog((dialogType() << cGUIModulBase::kDialogTypeShift) + int(frame().right()));
    // The panel shows or hides the dialog's controls: they need the engine and a redraw.
    if (morv::ui::View* up = superview()) {
        if (auto* receiver = dynamic_cast<EngineReceiver*>(up)) receiver->setEngineAllSubviews(engine());
        up->setNeedsDisplay();
    }
    return open;
}

void WaveDisplayButton::tap() {
    if (!engine()) return;
    if (showdetail) {
        // The dialog this display opened closes only while the custom value is chosen.
        if (currentValue() != customValue()) return;
        toggleDialog();
        showdetail = false;
        return;
    }
    if (engine()->getMenu(m_parameter) > 0) openMenu();
}

void WaveDisplayButton::longPress() {
    if (!engine()) return;
    showdetail = false;
    if (engine()->getMenu(m_parameter) <= 0 || currentValue() != customValue()) return;
    // If the dialog was already open, this toggle closes it and returns false, so the next tap
    // goes to the menu.
    showdetail = toggleDialog();
}

void WaveDisplayButton::openMenu() {
    if (!engine() || engine()->getMenu(m_parameter) != menuId()) return;
    graphic_editor_menus::presentWaveMenuPopover(*this, m_parameter, bounds(),
                                                 morv::ui::kArrowLeft | morv::ui::kArrowRight,
                                                 menuPassthroughViews());
}
