/*
 * Builds the tab strip and eight stacked panels once, then keeps them in step with the effect
 * order, which is read from the engine's host whenever it is needed and not cached. The selection,
 * m_iEffect, is a slot and not an effect: effectInSlot turns it into an effect id and getSlotFor
 * goes the other way. Tab touches and control messages select through setEffect; the next drawing
 * moves the strip controls into their columns and unhides the matching panel. A drag runs from
 * touchesBegan through touchesMoved to touchesEnded, which asks the host for the move.
 */
#include "moduleeditor/EffectPage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/iEngine.h"
#include "moduleeditor/EditedEffects.h"
#include "moduleeditor/EffectPageImages.h"
#include "moduleeditor/EffectPanel.h"
#include "moduleeditor/EffectViewCommon.h"
#include "moduleeditor/EffectViewDelay.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPowerButton.h"
#include "moduleeditor/ViewSelectionMenu.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::Touches;

namespace {

constexpr double kSeventh = 1.0 / 7.0;

// One tab of the strip, by effect id: its title, colour, on switch and two main controls.
struct StripTab {
    const char* title;
    double red, green, blue;
    // For the seven effects this is index 0 of the parameter block; the common tab uses 0x619003
    // instead.
    int onSwitch;
    // Placed a quarter of the way down the page; the lower control sits at half height.
    int upper;
    int lower;
    bool lowerIsMenu;
};

// Indexed by effect id, so the rows must stay in the order of EffectPage::Effect. A row in the
// wrong place would give a tab another effect's title, colour and controls.
constexpr StripTab kTabs[EffectPage::kSlots] = {
    {"COMMON", kSeventh, kSeventh, kSeventh, 0x619003, 0x619002, 0x619001, false},
    {"DRIVE", 0.186, 0.232, kSeventh, 0x613000, 0x613002, 0x613001, true},
    {"PARA EQ", kSeventh, 0.164, 0.232, 0x612000, 0x612001, 0x612003, false},
    {"PHASER", kSeventh, 0.364, 0.321, 0x611000, 0x611002, 0x611005, false},
    {"FLANGER", kSeventh, 0.321, 0.411, 0x617000, 0x617002, 0x617005, false},
    {"DELAY", 0.500, kSeventh, kSeventh, 0x60F000, 0x60F005, 0x60F002, false},
    {"CHORUS", 0.411, kSeventh, 0.161, 0x610000, 0x610002, 0x610005, false},
    {"REVERB", kSeventh, 0.321, 0.411, 0x616000, 0x616002, 0x616007, false},
};
// Shared by tab and panel, since createPanels takes its colours from tabColour too.
constexpr double kTabAlpha = 0.8;

// The effect whose on switch the id is (index 0 of an effect's sub), or -1.
int effectOfSwitch(int id) {
    // Starts at kDrive, so the common tab's 0x619003 gives -1. Callers test for e > 0.
    for (int e = EffectPage::kDrive; e < EffectPage::kSlots; ++e)
        if (kTabs[e].onSwitch == id) return e;
    return -1;
}

// The effect whose strip knob the id is, or -1; the common tab's level and the drive's type
// menu are left out, as touching them keeps the shown panel.
int effectOfStripKnob(int id) {
    // For example 0x613002 gives kDrive and 0x616007 gives kReverb, while the type menu's 0x613001
    // gives -1.
    for (int e = EffectPage::kDrive; e < EffectPage::kSlots; ++e)
        if (kTabs[e].upper == id || (!kTabs[e].lowerIsMenu && kTabs[e].lower == id)) return e;
    return -1;
}

// The distortion type's menu opens without a calling view: the engine's view controller
// writes the pick.
std::unique_ptr<RootView> makeTypeMenu(int id, const QRectF& frame) {
    return std::make_unique<ViewSelectionMenu>(id, nullptr, frame);
}

}  // namespace

// The sizes are taken from the frame once, here; the strip's layout does not follow a later change
// of the frame.
EffectPage::EffectPage(const QRectF& frame, EditorProgram program, morv::SettingsSuite* settings)
    : RootView(frame),
      m_program(program),
      TABSIZE_HEIGHT(frame.height()),
      TABSIZE_WIDTH(frame.width()),
      TABSIZE_Y(0.7 * frame.height()),
      knobradius(frame.width() / 32) {
    // Has to come before loadImage, which looks the picture up by its registered name.
    registerEffectPageImages();
    m_shadow = loadImage(QStringLiteral("inv_shadow_big"));
    setMultipleTouchEnabled(true);
    setOpaque(false);
    createStrip();
    createPanels(settings);
}

EffectPage::~EffectPage() = default;

QString EffectPage::tabTitle(int effect) {
    // The mask wraps any id into 0..7, so the table is never read out of bounds.
    return QString::fromUtf8(kTabs[effect & 7].title);
}

QColor EffectPage::tabColour(int effect) {
    const StripTab& t = kTabs[effect & 7];
    return QColor::fromRgbF(float(t.red), float(t.green), float(t.blue), float(kTabAlpha));
}

// Uses the effect id as the column, which fits only the default order; setViewPositions puts the
// controls into their real slots at each drawing. The view tree takes ownership of the controls,
// and the vectors keep plain pointers to them.
void EffectPage::createStrip() {
    // A column is (W + 2) / 8 and a tab is 2 narrower. At a width of 1024 that is 128.25 and
    // 126.25, so the eighth tab ends at 7 * 128.25 + 126.25 = 1024, flush with the page.
    const double w = TABSIZE_WIDTH, h = TABSIZE_HEIGHT, c = columnWidth();
    using Kind = StripControl::Kind;
    for (int k = 0; k < kSlots; ++k) {
        const StripTab& tab = kTabs[k];
        auto* power = addSubview(std::make_unique<ViewPowerButton>(
            tab.onSwitch, QRectF(k * c + 0.7 * c, -9 * w / 1024, 0.3 * c, 0.16 * h)));
        m_PowerButtons.push_back(power);
        m_strip.push_back({power, k, Kind::Switch});

        auto* upper = addSubview(
            std::make_unique<ViewKnob>(tab.upper, QPointF(w / 16 + k * c, h / 4), knobradius, false));
        m_Knobs.push_back(upper);
        m_strip.push_back({upper, k, Kind::Knob});

        if (tab.lowerIsMenu) {
            // Starts at x = c because the drive, the one row with a menu, has id 1.
            m_Selection = addSubview(makeTypeMenu(tab.lower, QRectF(c, h / 2 - w / 32, c - 2, h / 4)));
            m_strip.push_back({m_Selection, k, Kind::Menu});
        } else {
            auto* lower = addSubview(
                std::make_unique<ViewKnob>(tab.lower, QPointF(w / 16 + k * c, h / 2), knobradius, false));
            m_Knobs.push_back(lower);
            m_strip.push_back({lower, k, Kind::Knob});
        }
    }
}

void EffectPage::createPanels(morv::SettingsSuite* settings) {
    // All panels share this rectangle, the lower 30 % of the page, so just one may be visible at a
    // time.
    const QRectF at(0, TABSIZE_Y, TABSIZE_WIDTH, 0.3 * TABSIZE_HEIGHT);
    const EditorProgram p = m_program;
    m_panels[kCommon] = addSubview(std::make_unique<EffectViewCommon>(at, tabColour(kCommon), p, settings));
    m_panels[kDrive] = addSubview(std::make_unique<EffectViewDistortion>(at, tabColour(kDrive), p));
    m_panels[kParaEQ] = addSubview(std::make_unique<EffectViewEQ>(at, tabColour(kParaEQ), p));
    m_panels[kPhaser] = addSubview(std::make_unique<EffectViewPhaser>(at, tabColour(kPhaser), p));
    m_panels[kFlanger] = addSubview(std::make_unique<EffectViewFlanger>(at, tabColour(kFlanger), p));
    m_panels[kDelay] = addSubview(std::make_unique<EffectViewDelay>(at, tabColour(kDelay), p));
    m_panels[kChorus] = addSubview(std::make_unique<EffectViewChorus>(at, tabColour(kChorus), p));
    m_panels[kReverb] = addSubview(std::make_unique<EffectViewReverb>(at, tabColour(kReverb), p));
    // The common panel stays visible, matching the initial m_iEffect of 0.
    for (int e = 1; e < kSlots; ++e) m_panels[size_t(e)]->setHidden(true);
}

// ---------------------------------------------------------------- order and selection

int EffectPage::effectInSlot(int slot) const {
    const int s = std::clamp(slot, 0, kSlots - 1);
    const CIEffect* host = editedEffects(engine());
    // The mask keeps the result in 0..7, so callers can index kTabs and m_panels with it whatever
    // the host holds.
    return host ? int(host->m_FX[s] & 7) : s;
}

int EffectPage::getSlotFor(int effect) const {
    const CIEffect* host = editedEffects(engine());
    if (!host) return effect;
    // With the delay (5) stored in m_FX[2], getSlotFor(5) returns 2 and the delay's controls go to
    // the third column.
    for (int s = 0; s < kSlots; ++s)
        if (int(host->m_FX[s]) == effect) return s;
    return 0;
}

// Changes only the horizontal position, so each control keeps the height and size it was created
// with.
void EffectPage::setViewPositions() {
    const double w = TABSIZE_WIDTH, c = columnWidth();
    for (const StripControl& control : m_strip) {
        const int s = getSlotFor(control.effect);
        QRectF f = control.view->frame();
        switch (control.kind) {
            case StripControl::Kind::Switch:
                // Measured back from the right edge of the column, by a fixed distance that does
                // not scale with the page.
                f.moveLeft((s + 1) * c - (isPhone() ? 30 : 58));
                break;
            case StripControl::Kind::Knob:
                // The knob's centre is w / 16 into the column; its radius w / 32 and a margin of 4
                // are taken off to get the left edge. At a width of 1024, slot 2 gives 64 + 256.5
                // - 36 = 284.5.
                f.moveLeft(w / 16 + s * c - (w / 32 + 4));
                break;
            case StripControl::Kind::Menu:
                f.moveLeft(s * c);
                break;
        }
        // This runs at each drawing, so frames that already fit are left alone.
        if (f != control.view->frame()) control.view->setFrame(f);
    }
}

// Stores the slot but hands setFXPage the effect id: with the delay in slot 2, setEffect(2) keeps
// 2 and passes 5.
void EffectPage::setEffect(int slot) {
    m_iEffect = std::clamp(slot, 0, kSlots - 1);
    setFXPage(effectInSlot(m_iEffect));
    updateCurrentView();
}

// With a view protocol above, the request goes there and this page is not marked for redrawing
// here. That is why callers that need the strip redrawn also call setNeedsDisplay.
void EffectPage::updateCurrentView() {
    if (ViewProtocol* up = asViewProtocol(superview())) {
        up->updateCurrentView();
        return;
    }
    setNeedsDisplay();
}

bool EffectPage::isEQOpen() const {
    return effectInSlot(m_iEffect) == kParaEQ;
}

int EffectPage::getHelpID() {
    return kHelpBase + effectInSlot(m_iEffect);
}

void EffectPage::showEffect(int effect) {
    setEffect(getSlotFor(effect));
    setNeedsDisplay();
}

// ---------------------------------------------------------------- messages of the controls

void EffectPage::updateParameter(int id) {
    // The common tab is always slot 0, so no lookup is needed. Its other two controls match none
    // of the tests below and leave the shown panel as it is.
    if (id == kTabs[kCommon].upper) {
        setEffect(0);
        setNeedsDisplay();
        return;
    }
    if (const int e = effectOfSwitch(id); e > 0) {
        // The switch reports before it toggles: switching an effect on opens its panel,
        // switching it off leaves the shown panel.
        if (engine() && engine()->getValue(id) > 0) return;
        showEffect(e);
        return;
    }
    if (const int e = effectOfStripKnob(id); e > 0) showEffect(e);
}

void EffectPage::updateParameter(int id, int gestureState, QPointF location) {
    if (const int e = effectOfSwitch(id); e > 0) showEffect(e);
    // The plugin passes the message up and stops here; only the app goes on to the equalizer test.
    // That test drops the low 12 bits, so 0x612005 matches and 0x613002 does not.
    if (m_program == EditorProgram::Plugin) {
        if (ViewProtocol* up = asViewProtocol(superview())) up->updateParameter(id, gestureState, location);
        return;
    }
    // The app shows the equalizer's curve beside the page: it follows the equalizer's values.
    if ((id & ~0xFFF) == 0x612000 && engine() && engine()->viewController)
        engine()->viewController->updateView();
}

bool EffectPage::isStateOnFor(int command) {
    ViewProtocol* up = asViewProtocol(superview());
    return up && up->isStateOnFor(command);
}

void EffectPage::setStateFor(int command, bool state) {
    if (ViewProtocol* up = asViewProtocol(superview())) up->setStateFor(command, state);
}

// ---------------------------------------------------------------- touches

void EffectPage::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    // Cleared before the test for the strip, so a touch that lands on a panel also drops an
    // earlier wait.
    m_bWaitForDragModules = false;
    m_bDragModules = false;
    const QPointF at = touches.front()->locationIn(this);
    if (at.y() >= TABSIZE_Y) return;
    const int k = std::clamp(int(at.x() / columnWidth()), 0, kSlots - 1);
    setEffect(k);
    updateCurrentView();
    setNeedsDisplay();
    // The common tab stays first: it never drags.
    if (k > 0) {
        // Start of the hold; touchesMoved compares later timestamps with it.
        startDrag = touches.front()->timestamp;
        m_bWaitForDragModules = true;
    }
}

void EffectPage::touchesMoved(const Touches& touches) {
    if (touches.empty() || !m_bWaitForDragModules) return;
    // With a touch at 10.00 s, a move at 10.15 s is ignored and one at 10.25 s starts the drag.
    // Early moves do not cancel the wait.
    if (touches.front()->timestamp - startDrag <= kDragDelay) return;
    m_bDragModules = true;
    dragPosition = touches.front()->locationIn(this);
    setNeedsDisplay();
}

void EffectPage::touchesEnded(const Touches& touches) {
    // A plain tap never sets m_bDragModules, so it ends here with the selection made in
    // touchesBegan.
    if (touches.empty() || !m_bDragModules) return;
    const QPointF at = touches.front()->locationIn(this);
    // The first column is excluded so that the common tab keeps slot 0. Lifting there, above the
    // strip or over the panel drops the drag and leaves the order unchanged.
    if (at.y() >= 0 && at.y() < TABSIZE_Y && at.x() >= columnWidth()) {
        // A finger may lift past the page's right edge: the last slot takes it.
        const int k = std::min(int(at.x() / columnWidth()), kSlots - 1);
        if (CIEffect* host = editedEffects(engine())) {
            // The moved effect is looked up through m_iEffect, so this must precede setEffect,
            // which overwrites it. setEffect then reads the new order, and the selection follows
            // the drop.
            host->setFXinSlot(unsigned(effectInSlot(m_iEffect)), unsigned(k));
            setEffect(k);
        }
    }
    m_bDragModules = false;
    setNeedsDisplay();
}

// ---------------------------------------------------------------- drawing

double EffectPage::titleY(double titleHeight) const {
    // Shares out the height left over in a band of 16 % of the strip. With a strip of 200 and a
    // title 17 high, the title starts at (32 - 17) * 0.6 = 9, or 13.8 on a phone.
    return (0.16 * TABSIZE_Y - titleHeight) * (isPhone() ? 0.92 : 0.6);
}

void EffectPage::drawTab(QPainter& painter, int p, bool selected) {
    const double c = columnWidth();
    const int e = effectInSlot(p);
    // The selected tab reaches down to TABSIZE_Y and touches its panel; the others stop 2 short of
    // it.
    painter.fillRect(QRectF(p * c, 2, c - 2, TABSIZE_Y - (selected ? 2 : 4)), tabColour(e));
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Light"), TABSIZE_WIDTH * 14 / 1024, Qt::white};
    const QString title = tabTitle(e);
    const QSizeF size = morv::ui::measureText(title, style);
    morv::ui::drawText(painter, title, {p * c + 0.1 * (c - 2), titleY(size.height())}, style);
}

void EffectPage::drawDraggedTab(QPainter& painter) {
    const double c = columnWidth();
    // Half a column less 2, which keeps the finger close to the middle of the dragged tab.
    const double x = dragPosition.x() - ((TABSIZE_WIDTH + 2) / 16 - 2);
    painter.fillRect(QRectF(x, 0, c - 2, TABSIZE_Y), QColor::fromRgbF(0, 1, 0, 0.4));
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Light"), TABSIZE_WIDTH * 14 / 1024, Qt::black};
    const QString title = tabTitle(effectInSlot(m_iEffect));
    const QSizeF size = morv::ui::measureText(title, style);
    morv::ui::drawText(painter, title, {x + 0.1 * (c - 2), titleY(size.height())}, style);
}

void EffectPage::showSelectedPanel() {
    const int shown = effectInSlot(m_iEffect);
    for (int e = 0; e < kSlots; ++e) m_panels[size_t(e)]->setHidden(e != shown);
}

// Also brings the page up to date: controls and panels are matched to the host's order here, so a
// changed order shows at the next drawing. The selected slot stays the same even if another effect
// now sits in it.
void EffectPage::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    setViewPositions();
    for (int p = 0; p < kSlots; ++p)
        if (p != m_iEffect) drawTab(painter, p, false);
    // Drawn between the other tabs and the selected one, so the shadow falls only on those behind.
    // The picture is 21 high and ends exactly at the panel's top edge.
    if (!m_shadow.isNull()) painter.drawImage(QPointF(0, TABSIZE_Y - 21), m_shadow);
    drawTab(painter, m_iEffect, true);
    showSelectedPanel();
    if (m_bDragModules) drawDraggedTab(painter);
}
