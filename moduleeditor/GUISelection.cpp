/*
 * Shows a discrete parameter's text as a menu field and routes touches either to a popover menu or
 * to the panel's detail dialog. A tap opens the menu unless m_showdetail says that this field has
 * its dialog open. A long press maps menu and value through kDetailDialogs to a dialog type and
 * hands it to the panel, packed with the field's right edge. Drawing fetches the text and the
 * probe level from the engine afresh, prompted by a loop that reschedules itself.
 */
#include "moduleeditor/GUISelection.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "engine/iEngine.h"
#include "moduleeditor/GUIButton.h"
#include "moduleeditor/MenuPopover.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::GestureRecognizer;
using morv::ui::GestureState;

namespace {
// Which detail dialog a chosen modulator opens: values first..last of the menu open the
// dialogs dialog, dialog + 1, ...
struct DetailDialogs {
    int menu;
    int first, last;
    int dialog;
};
// The ranges of one menu must not overlap, since the lookup takes the first match. Values in no
// range, such as source 13, have no dialog.
constexpr DetailDialogs kDetailDialogs[] = {
    {module_menu::kModulationSource, 5, 8, 5},    // ADSR n
    {module_menu::kModulationSource, 9, 12, 1},   // LFO n
    {module_menu::kModulationSource, 15, 15, 4},  // LFO 4 x timbre
    {module_menu::kModulationSource, 16, 18, 1},  // LFO 1 x EG 2, LFO 2 x wheel, LFO 3 x aftertouch
    {module_menu::kModulationSource, 21, 24, 5},  // ADSR n x velocity
    {module_menu::kModulationSource, 25, 26, 1},  // LFO 1, 2 x velocity
    {module_menu::kModulationSource, 27, 30, 9},  // MEG n
    {module_menu::kModulationSource, 31, 34, 9},  // MEG n x velocity
    {module_menu::kModulationSource, 39, 42, 5},  // ADSR n x wheel
    {module_menu::kModulationSource, 43, 46, 9},  // MEG n x wheel
    {module_menu::kModuleInput, 30, 33, 9},       // MEG 1-4
    {module_menu::kModuleInput, 34, 37, 5},       // ADSR 1-4
    {module_menu::kModuleInput, 38, 41, 1},       // LFO 1-4
};

const QColor kInputText = QColor::fromRgbF(0.6, 1.0, 0.6);
const QColor kSourceText = QColor::fromRgbF(1.0, 0.5, 0.5);
const QColor kDotAbove = QColor::fromRgbF(0.5, 1.0, 0.5);
const QColor kDotBelow = QColor::fromRgbF(1.0, 0.5, 0.5);
}  // namespace

GUISelection::GUISelection(int parameter, cGUIModulBase* modul, const QRectF& frame)
    : ParameterControl(parameter, frame), m_buttonRect(panelButtonRect(frame.size())), m_modul(modul) {
    setOpaque(false);
    addGestureRecognizer(std::make_unique<morv::ui::TapGestureRecognizer>([this](GestureRecognizer&) { tap(); }));
    addGestureRecognizer(std::make_unique<morv::ui::LongPressGestureRecognizer>([this](GestureRecognizer& g) {
        // Acting on the Began state alone keeps one press from toggling the dialog a second time
        // when the recogniser reports a later state.
        if (g.state() == GestureState::Began) longPress();
    }));
    performAfter(kFirstLoop, [this] { loopDisplay(); });
}

GUISelection::~GUISelection() = default;

void GUISelection::loopDisplay() {
    if (!isHidden() && alpha() > 0) setNeedsDisplay();
    // The loop goes on while the view is hidden or transparent and just skips the redraw, so the
    // display resumes by itself once the view shows again.
    performAfter(kLoopInterval, [this] { loopDisplay(); });
}

int GUISelection::menu() const { return engine() ? engine()->getMenu(parameter()) : 0; }

// Source value 17 falls in the row 16 to 18 with first dialog 1, so it gives 1 + (17 - 16) = 2,
// the dialog of LFO 2.
int GUISelection::detailDialogFor(int menu, int value) {
    for (const DetailDialogs& d : kDetailDialogs)
        if (d.menu == menu && value >= d.first && value <= d.last) return d.dialog + (value - d.first);
    return 0;
}

QColor GUISelection::dotColour(float probe) { return probe >= 0 ? kDotAbove : kDotBelow; }

// A probe of 1 gives a dot 4 across and -0.5 one of 2; NaN and infinity give 0, so no dot is
// drawn.
double GUISelection::dotDiameter(float probe) { return std::isfinite(probe) ? 4.0 * std::fabs(probe) : 0.0; }

bool GUISelection::openMenu() {
    CEngine* e = engine();
    std::unique_ptr<MenuTableController> page = pickerForParameter(parameter(), e);
    if (!page) return false;
    morv::ui::PopoverAnchor anchor;
    anchor.arrows = morv::ui::kArrowLeft | morv::ui::kArrowRight;
    anchor.sourceView = superview();
    // The source view is the superview, so the box is moved from this view's coordinates into the
    // superview's: a box at (10, 10) in a frame at (100, 50) is anchored at (110, 60).
    anchor.sourceRect = m_buttonRect.translated(frame().topLeft());
    // The popover can outlive this view, so the callback checks the serial along with the pointer
    // before it calls a member.
    const uint64_t serial = morv::ui::viewSerial(this);
    anchor.dismissed = [this, serial] {
        if (morv::ui::viewIsAlive(this, serial)) popoverDismissed();
    };
    // The title is read before the call because the page is moved away in the argument list, whose
    // evaluation order is not fixed.
    const QString title = page->getTitle();
    return presentMenuPopover(e, std::move(page), title, std::move(anchor));
}

void GUISelection::popoverDismissed() {
    reportGesture(engineValue(), kGestureChange);
    if (morv::ui::View* owner = superview()) owner->setNeedsDisplay();
}

void GUISelection::tap() {
    if (m_showdetail) {
        // The flag is cleared directly because toggleDetailDialog gives up without an engine or
        // when the value no longer names a modulator, and the dialog must still close then.
        if (m_modul) m_modul->dialogOpen = false;
        m_showdetail = false;
        if (morv::ui::View* owner = superview()) owner->setNeedsDisplay();
        return;
    }
    if (menu() > 0) openMenu();
}

void GUISelection::longPress() {
    if (!toggleDetailDialog()) return;
    if (morv::ui::View* owner = superview()) {
        if (auto* receiver = dynamic_cast<EngineReceiver*>(owner)) receiver->setEngineAllSubviews(engine());
        owner->setNeedsDisplay();
    }
}

bool GUISelection::toggleDetailDialog() {
    // Cleared first, so that every early return below leaves the next tap free to open the menu.
    m_showdetail = false;
    if (!engine() || !m_modul) return false;
    const float value = engineValue();
    // Converting NaN or infinity to int is undefined, so such values stop here.
    if (!std::isfinite(value)) return false;
    const int dialog = detailDialogFor(menu(), int(value));
    if (dialog == 0) return false;
    // The right edge on the page rides below the type bits; the panel's field holds the
    // whole row of panels, so only an edge off the page is pulled back onto it.
    const double edge = std::clamp(frame().x() + frame().width(), 0.0, double(cGUIModulBase::kDialogXMask));
    m_showdetail = m_modul->toggleDetailDialog((dialog << cGUIModulBase::kDialogTypeShift) + int(edge));
    return true;
}

int GUISelection::probeIndex() const {
    const float value = engineValue();
    // A value from a file may name no source at all; it shows no dot rather than reading
    // past the probes.
    if (!(value >= 0.0f && value < float(kProbeSources))) return -1;
    // The test above also fails for NaN, so the cast is defined; 46.9 gives 46, the last probe.
    return int(value);
}

void GUISelection::drawDarkBox(QPainter& painter, const QColor& textColour) {
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Bold"), m_buttonRect.height() / 2.5, textColour};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // An empty text gets just an outline, drawn one point inside the box; otherwise the box is
    // filled black behind the coloured text.
    if (morv::ui::measureText(m_text, style).width() > 0) {
        box.addRoundedRect(m_buttonRect, 12, 12);
        painter.fillPath(box, Qt::black);
    } else {
        box.addRoundedRect(m_buttonRect.adjusted(1, 1, -1, -1), 12, 12);
        painter.strokePath(box, QPen(Qt::black, 1));
    }
    painter.restore();
    morv::ui::drawTextCentred(painter, m_text, m_buttonRect, style);
}

void GUISelection::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    // Must come before the switch, since drawDarkBox measures and draws m_text.
    m_text = engineValueText();
    switch (menu()) {
        case module_menu::kModuleInput:
            drawDarkBox(painter, kInputText);
            break;
        case module_menu::kModulationSource: {
            drawDarkBox(painter, kSourceText);
            const int source = probeIndex();
            if (source < 0) break;
            const float probe = e->m_MORV.modSourceProbe[source];
            const double d = dotDiameter(probe);
            if (d <= 0) break;
            // The centre lies 4 below the top of the box, so a probe of 1 covers 2 to 6 below it,
            // and beyond a magnitude of 2 the dot crosses the top edge.
            const QPointF centre(m_buttonRect.x() + m_buttonRect.width() / 2, m_buttonRect.y() + 4);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dotColour(probe));
            painter.drawEllipse(centre, d / 2, d / 2);
            painter.restore();
            break;
        }
        default:
            drawPanelBox(painter, m_buttonRect, m_text, nullptr);
            break;
    }
}
