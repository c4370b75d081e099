/*
 * Lays out the arpeggiator page from measures for a width of 1024 and passes on what its controls
 * report. Menu choices and the key velocity switch become engine parameter values, while the lock
 * and the dice act directly on the arpeggiator that the step editor finds. Commands the page does
 * not know, and parameter updates, go up to the superview. Every handler allows for a missing
 * engine, arpeggiator or superview.
 */
#include "moduleeditor/ArpPage.h"

#include <QPainter>
#include <QPainterPath>

#include "editor/DiceView.h"
#include "editor/ViewButton.h"
#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "moduleeditor/ArpPageImages.h"
#include "moduleeditor/ArpView.h"
#include "moduleeditor/ModuleEditorImages.h"
#include "moduleeditor/ObjectSelector.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "moduleeditor/ViewSelectionMenu.h"

namespace {

constexpr int kArpSwitch = 0xD000, kKeyVelocity = 0xD007;
// These lengths belong to a page 1024 wide and are multiplied by width / 1024, except kNameHeight,
// which is used unscaled.
constexpr double kStepEditorHeight = 346;
constexpr double kKnobRadius = 30;
constexpr double kPillMiddle = 442, kPillHeight = 125;
constexpr double kNameHeight = 32;

// The three menus: parameter, menu, left edge, and the value step of one menu row, so that
// the arpeggiator's index equals the row's value (mode and clock count in quarters, the
// trigger in halves).
struct ArpMenu {
    int parameter;
    int menu;
    double x;
    float step;
};
constexpr ArpMenu kMenus[] = {
    {0xD001, ArpPage::kModeMenu, 105, 0.25f},
    {0xD002, ArpPage::kTriggerMenu, 175, 0.5f},
    {0xD003, ArpPage::kClockMenu, 245, 0.25f},
};

// One row per knob. `x` is in the 1024-wide measure, `bipolar` goes to the knob's constructor, and
// `hiRes` switches on its high resolution afterwards.
struct ArpKnob {
    int parameter;
    double x;
    bool bipolar;
    bool hiRes;
};
constexpr ArpKnob kKnobs[] = {
    {0x800000, 380, false, true},   // master tempo
    {0xA00000, 455, false, false},  // swing
    {0xD004, 690, true, false},     // gate time
    {0xD006, 765, false, false},    // accent
    {0xD005, 840, false, false},    // velocity
};

}  // namespace

ArpPage::ArpPage(const QRectF& frame, EditorProgram program) : RootView(frame) {
    registerModuleEditorImages();
    registerArpPageImages();
    setOpaque(false);
    // At a width of 512 the scale is 0.5, which makes the step editor 173 high and the pill 62.5.
    const double w = frame.width(), s = w / 1024;
    const double editorHeight = kStepEditorHeight * s;
    baseFrame = QRectF(QPointF(0, 0), frame.size());
    m_ArpView = addSubview(std::make_unique<ArpView>(QRectF(0, 0, w, editorHeight)));
    // The name sits centred on the pill's top edge, above the row of controls.
    rectBlock1 = QRectF(0.025 * w, (kPillMiddle - kPillHeight / 2) * s, 0.95 * w, kPillHeight * s);
    const double nameWidth = w * 320 / 1024;
    m_PresetName = addSubview(std::make_unique<ViewArpeggioName>(
        QRectF((w - nameWidth) / 2, rectBlock1.top() - kNameHeight / 2, nameWidth, kNameHeight)));
    // The bar keeps its height at any page width, so it is subtracted unscaled; in the plugin the
    // background reaches the bottom edge.
    const double appBar = program == EditorProgram::App ? kAppBarHeight : 0;
    rectBackground = QRectF(0, editorHeight, w, frame.height() - editorHeight - appBar);
    createControls(s);
}

ArpPage::~ArpPage() = default;

// addSubview takes over each view; the members keep plain pointers for later access and must not
// delete them.
void ArpPage::createControls(double s) {
    m_ButtonArp = addSubview(std::make_unique<ViewPButton>(
        kArpSwitch, QStringLiteral("arpplay_on"), QStringLiteral("arpplay_off"), QPointF(40 * s, 410 * s)));
    // Paired with kMenus by index, so both must keep the order mode, trigger, clock. A row added
    // there needs a pointer here, or the loop reads past the end.
    ViewSelectionMenu** menus[] = {&m_ArpMode, &m_ArpTrigger, &m_ArpClock};
    for (size_t k = 0; k < std::size(kMenus); ++k)
        *menus[k] = addSubview(std::make_unique<ViewSelectionMenu>(
            kMenus[k].parameter, kMenus[k].menu, this, QRectF(kMenus[k].x * s, 413 * s, 70 * s, 60 * s)));
    m_ButtonFix =
        addSubview(std::make_unique<ViewButton>(kLockCommand, QRectF(515 * s, 430 * s, 64 * s, 22 * s),
                                                QStringLiteral("Lock"), QStringLiteral("Lock")));
    m_ButtonFix->setShowState(true);
    m_DiceArp = addSubview(
        std::make_unique<DiceView>(QPointF(590 * s, 416 * s), QStringLiteral("dice"), kDiceCommand));
    // m_KnobP gets the order of the table, so knobs()[0] is the master tempo.
    for (const ArpKnob& k : kKnobs) {
        auto* knob = addSubview(
            std::make_unique<ViewKnob>(k.parameter, QPointF(k.x * s, 440 * s), kKnobRadius * s, k.bipolar));
        if (k.hiRes) knob->setHiRes(true);
        m_KnobP.push_back(knob);
    }
    m_ButtonKeyVelo =
        addSubview(std::make_unique<ViewButton>(kKeyVeloCommand, QRectF(900 * s, 430 * s, 64 * s, 22 * s),
                                                QStringLiteral("Key Velo"), QStringLiteral("Key Velo")));
}

ViewSelectionMenu* ArpPage::menu(int menuID) const {
    switch (menuID) {
        case kModeMenu:
            return m_ArpMode;
        case kTriggerMenu:
            return m_ArpTrigger;
        case kClockMenu:
            return m_ArpClock;
        default:
            return nullptr;
    }
}

// Asking the step editor keeps both on the same arpeggiator. The result can be null.
CIPolyArpeggiator* ArpPage::arpeggiator() const {
    return m_ArpView->arpeggiator();
}

// ---------------------------------------------------------------- messages

void ArpPage::menuItemSelected(const sMenuItem& row, int menuID) {
    CEngine* e = engine();
    // Row value 3 of the clock menu sends 0.75, and row value 1 of the trigger menu sends 0.5. A
    // menu ID that is not in the table sends nothing.
    for (const ArpMenu& m : kMenus)
        if (m.menu == menuID && e) e->setValue(m.parameter, float(row.value) * m.step, false);
    setNeedsDisplay();
}

bool ArpPage::isStateOnFor(int command) {
    CEngine* e = engine();
    switch (command) {
        case kKeyVeloCommand:
            return e && e->getValue(kKeyVelocity) > 0;
        case kLockCommand: {
            const CIPolyArpeggiator* arp = arpeggiator();
            return arp && arp->bFixRunParameter;
        }
        default: {
            ViewProtocol* up = asViewProtocol(superview());
            return up && up->isStateOnFor(command);
        }
    }
}

// The page's own three commands ignore `state`: the dice triggers an action, and the two switches
// flip whatever the engine or the arpeggiator holds now. Only a forwarded command passes `state`
// on, and it returns before the repaint.
void ArpPage::setStateFor(int command, bool state) {
    CEngine* e = engine();
    CIPolyArpeggiator* arp = arpeggiator();
    switch (command) {
        case kDiceCommand:
            if (arp) arp->randomize();
            break;
        case kKeyVeloCommand:
            // Any value above zero counts as on, the same test that isStateOnFor uses, so the
            // button and the toggle agree.
            if (e) e->setValue(kKeyVelocity, e->getValue(kKeyVelocity) > 0 ? 0.0f : 1.0f, false);
            break;
        case kLockCommand:
            if (arp) arp->bFixRunParameter = !arp->bFixRunParameter;
            break;
        default:
            if (ViewProtocol* up = asViewProtocol(superview())) up->setStateFor(command, state);
            return;
    }
    setNeedsDisplay();
}

void ArpPage::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* up = asViewProtocol(superview())) up->updateParameter(id, gestureState, location);
}

// ---------------------------------------------------------------- drawing

void ArpPage::drawRect(QPainter& painter, const QRectF&) {
    const double s = bounds().width() / 1024;
    painter.fillRect(rectBackground, QColor::fromRgbF(1, 0.09f, 0.125f, 0.11f));
    QPainterPath pill;
    pill.addRoundedRect(rectBlock1, rectBlock1.height() / 2, rectBlock1.height() / 2);
    painter.fillPath(pill, QColor::fromRgbF(0.2f, 0.1f, 0.1f, 1));
    const QImage shadow = loadImage(QStringLiteral("kb_shadow_big"));
    if (!shadow.isNull()) painter.drawImage(QPointF(0, kStepEditorHeight * s), shadow);
    for (ViewSelectionMenu* m : {m_ArpMode, m_ArpTrigger, m_ArpClock}) {
        const QRectF f = m->frame();
        QPainterPath back;
        // Leaves a flat band behind the menu: a frame of 70 by 60 gives a band 62 wide and 24
        // high, because 18 is taken off at the top and the bottom.
        back.addRoundedRect(f.adjusted(4, 0.3 * f.height(), -4, -0.3 * f.height()), 2, 2);
        painter.fillPath(back, QColor::fromRgbF(1, 0, 0, 0.3f));
    }
}
