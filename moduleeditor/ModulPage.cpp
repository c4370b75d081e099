/*
 * Lays the module panels out in a row inside a horizontally scrolling view and answers their
 * controls. A redraw drives the layout: drawRect places each panel from a running x, and the final
 * x becomes the width of the page, its shadow and the scrolling content. Folding, dialogs and
 * switches therefore change state and ask for a redraw instead of moving panels themselves. Button
 * IDs in the page's own table are answered from engine values; other IDs climb through ModulView
 * to whatever view protocol owner sits above it.
 */
#include "moduleeditor/ModulPage.h"

#include <algorithm>
#include <cmath>

#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "moduleeditor/EnvelopeView.h"
#include "moduleeditor/HarmonicsView.h"
#include "moduleeditor/ModulePanels.h"
#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/ParameterControl.h"
#include "moduleeditor/SpectrumView.h"
#include "moduleeditor/cGUIElementBase.h"

using morv::ui::View;

namespace {
// Each oscillator's panel, FM-ratio switch and its pitch (coarse, fine) and ratio (coarse,
// fine) parameters.
struct FMRow {
    ModulePanel panel;
    int ratioSwitch;
    int pitchC, pitchF, ratioC, ratioF;
};
// Row i fills m_fm[i], so this array and m_fm must keep the same length and order.
constexpr std::array<FMRow, 5> kFMRows{{
    {ModulePanel::OSC1, 152, 153, 154, 261, 262},
    {ModulePanel::OSC2, 160, 161, 162, 263, 264},
    {ModulePanel::OSC3, 169, 170, 171, 265, 266},
    {ModulePanel::WT1, 2425, 2426, 2427, 2431, 2432},
    {ModulePanel::WT2, 2445, 2446, 2447, 2451, 2452},
}};

// The panels' command buttons: the parameter each switches and how.
enum class Switch { Sync, WeakSync, FMRatio };
struct StateRow {
    int id;
    int parameter;
    Switch kind;
};
// Sync and weak sync of one oscillator share a parameter: IDs 12 and 16 both use 166, where 1 is
// sync and 2 weak sync, so the two can't be on together.
constexpr std::array<StateRow, 11> kStates{{
    {12, 166, Switch::Sync},
    {13, 175, Switch::Sync},
    {14, 2429, Switch::Sync},
    {15, 2449, Switch::Sync},
    {16, 166, Switch::WeakSync},
    {17, 175, Switch::WeakSync},
    {18, 2429, Switch::WeakSync},
    {19, 2449, Switch::WeakSync},
    {94, 152, Switch::FMRatio},
    {95, 160, Switch::FMRatio},
    {96, 169, Switch::FMRatio},
}};

// Null tells the callers that the ID is not the page's own and belongs to the owner above.
const StateRow* stateRow(int id) {
    for (const StateRow& r : kStates)
        if (r.id == id) return &r;
    return nullptr;
}

// The whole part of a value; values no int can hold count as none.
int wholePart(float v) {
    // Converting a float outside int's range is undefined, so the bound stays below 2147483647. A
    // NaN fails the comparison too and gives 0; 1.9 gives 1.
    return std::abs(v) < 2.0e9f ? int(v) : 0;
}

void setDisabled(cGUIElementBase* e, bool disabled) {
    if (e) e->disabled = disabled;
}
}  // namespace

// ---------------------------------------------------------------- page

ModulPage::ModulPage(const QRectF& frame) : RootView(frame) {
    setOpaque(false);
    // Must come before the panels are made: makeModulePanel reads this shared scale for their
    // frames.
    cGUIModulBase::setYscaleForPageHeight(float(frame.height()));
    // Slots from kModulePanels on stay empty, which is why the loops over guiModules test each
    // pointer.
    for (int i = 0; i < kModulePanels; ++i) guiModules[size_t(i)] = makeModulePanel(i, this);
    findFMKnobs();
    m_shadow = addSubview(std::make_unique<GUIShadow>());
}

ModulPage::~ModulPage() {
    // Panels take their views off the page while it is whole.
    for (auto& p : guiModules) p.reset();
}

cGUIModulBase* ModulPage::panel(int slot) const {
    // Null stands both for a slot out of range and for an empty one, so callers need a single
    // test.
    return slot >= 0 && slot < kSlots ? guiModules[size_t(slot)].get() : nullptr;
}

void ModulPage::findFMKnobs() {
    for (size_t i = 0; i < kFMRows.size(); ++i) {
        const FMRow& r = kFMRows[i];
        const cGUIModulBase* p = panel(int(r.panel));
        if (!p) continue;
        // Borrowed pointers, looked up once while the page is built; they hold only as long as the
        // panel keeps these elements.
        m_fm[i] = {p->elementForParameter(r.pitchC), p->elementForParameter(r.pitchF),
                   p->elementForParameter(r.ratioC), p->elementForParameter(r.ratioF)};
    }
}

void ModulPage::updateFMRatioParameter() {
    if (!engine()) return;
    for (size_t i = 0; i < kFMRows.size(); ++i) {
        // For OSC1, a value above 0 in 152 disables pitch knobs 153 and 154 and enables ratio
        // knobs 261 and 262; 0 does the reverse.
        const bool ratio = engine()->getValue(kFMRows[i].ratioSwitch) > 0;
        setDisabled(m_fm[i].pitchC, ratio);
        setDisabled(m_fm[i].pitchF, ratio);
        setDisabled(m_fm[i].ratioC, !ratio);
        setDisabled(m_fm[i].ratioF, !ratio);
    }
}

void ModulPage::drawRect(QPainter&, const QRectF&) {
    if (engine()) layoutPanels();
}

void ModulPage::layoutPanels() {
    if (!engine()) return;
    // The disabled flags are settled before any panel is placed, so the layout below works with
    // the current switches.
    updateFMRatioParameter();
    float x = 0;
    for (auto& p : guiModules)
        if (p) x = p->place(showAllModules, 0, x);
    followRowWidth(x);
    // The last subview is the front one. The shadow is raised only when another view has come in
    // front of it, and its own presence keeps subviews() from being empty.
    if (subviews().back().get() != m_shadow) bringSubviewToFront(m_shadow);
}

void ModulPage::followRowWidth(float width) {
    // Layout runs on every redraw, so an unchanged width must stop here or each redraw would
    // resize the views again. m_rowWidth starts at -1, which lets even a first width of 0 through.
    if (width == m_rowWidth) return;
    m_rowWidth = width;
    // The page, its shadow and the scrolling content are as wide as the row.
    setFrame(QRectF(frame().topLeft(), QSizeF(double(width), frame().height())));
    m_shadow->setFrame(QRectF(0, 0, double(width), m_shadow->frame().height()));
    if (auto* view = dynamic_cast<ModulView*>(superview())) view->rowWidthChanged(width);
}

void ModulPage::setCommand(int command, int parameter) {
    if (command == kFoldCommand) {
        // The unsigned comparison also rejects negative numbers: -1 turns into a huge value and
        // yields no panel.
        cGUIModulBase* p = unsigned(parameter) < unsigned(kSlots) ? panel(parameter) : nullptr;
        if (!p) return;
        p->folded = !p->folded;
        setNeedsDisplay();
    } else if (command == kDialogCommand) {
        // Unpacks the fields: 5255268 is (5 << 20) | (3 << 12) | 100, so type 5, panel 3, x 100.
        const int type = parameter >> 20;
        cGUIModulBase* p = panel((parameter >> 12) & 0xff);
        if (!p) return;
        const int firstX =
            p->elementCount() > 0 && p->element(0)->view ? int(p->element(0)->view->frame().x()) : 0;
        // Makes x relative to the panel's first element: an opener at 1300 with that element at
        // 1200 gives 100. The clamp keeps x inside its mask, so it can't spill into the type bits
        // it is combined with below.
        const int x = std::clamp((parameter & 0xfff) - firstX, 0, cGUIModulBase::kDialogXMask);
        // The dialog is created before flipDialog is told its type and position.
        p->createDialog(type);
        p->flipDialog((type << cGUIModulBase::kDialogTypeShift) | x);
        // A new dialog's controls need the engine.
        setEngineAllSubviews(engine());
        setNeedsDisplay();
    }
}

bool ModulPage::isStateOnFor(int id) {
    const StateRow* r = stateRow(id);
    if (!r) {
        ViewProtocol* owner = asViewProtocol(superview());
        return owner && owner->isStateOnFor(id);
    }
    if (!engine()) return false;
    const float v = engine()->getValue(r->parameter);
    switch (r->kind) {
        case Switch::Sync:
            return v == 1;
        case Switch::WeakSync:
            return v == 2;
        case Switch::FMRatio:
            return v > 0;
    }
    return false;
}

// For the page's own buttons the next value follows from the engine's current one, not from
// `state`, so each call toggles. With 166 at 2, ID 12 writes 1, and a second call writes 0; ID 16
// at 2 writes 0.
void ModulPage::setStateFor(int id, bool state) {
    const StateRow* r = stateRow(id);
    if (!r) {
        if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(id, state);
        return;
    }
    if (!engine()) return;
    const float v = engine()->getValue(r->parameter);
    float next = 0;
    switch (r->kind) {
        case Switch::Sync:
            next = wholePart(v) == 1 ? 0.0f : 1.0f;
            break;
        case Switch::WeakSync:
            next = wholePart(v) == 2 ? 0.0f : 2.0f;
            break;
        case Switch::FMRatio:
            next = v > 0 ? 0.0f : 1.0f;
            break;
    }
    engine()->setValue(r->parameter, next, false);
    // The redraw runs the layout, which also swaps the pitch and ratio knobs after an FM-ratio
    // change.
    setNeedsDisplay();
}

void ModulPage::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(id, gestureState, location);
}

void ModulPage::updateParameter(int id) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(id);
}

void ModulPage::newPresetView() {
    for (auto& p : guiModules)
        if (p) p->closeDialogs();
    setNeedsDisplay();
}

// ---------------------------------------------------------------- scrolling view

ModulView::ModulView(const QRectF& frame) : RootScrollView(frame) {
    setOpaque(false);
    setContentSize(QSizeF(kInitialContentWidth, frame.height()));
    setBackgroundColor(QColor::fromRgbF(0.85, 0.85, 0.85, 1));
}

std::unique_ptr<ModulView> ModulView::create(const QRectF& frame) {
    auto view = std::make_unique<ModulView>(frame);
    // The page gets the view's height, from which its constructor derives the editor's scale.
    view->setPage(std::make_unique<ModulPage>(QRectF(0, 0, kInitialContentWidth, frame.height())));
    return view;
}

ModulPage* ModulView::setPage(std::unique_ptr<ModulPage> page) {
    // The old page leaves before the new one is added. A null `page` just empties the view, and
    // m_ModulPage becomes null, which the other methods test for.
    if (m_ModulPage) m_ModulPage->removeFromSuperview();
    m_ModulPage = page ? addSubview(std::move(page)) : nullptr;
    // Hands the new page the engine this view already has; without one the page does no layout.
    if (m_ModulPage) m_ModulPage->setEngineAllSubviews(engine());
    return m_ModulPage;
}

void ModulView::rowWidthChanged(float width) {
    setContentSize(QSizeF(double(width), frame().height()));
}

bool ModulView::touchesShouldCancelInContentView(View* view) {
    // False leaves the touch with the control, true lets scrolling take it over.
    if (const auto* control = dynamic_cast<ParameterControl*>(view)) return !control->inDragging();
    // The drawing editors use every drag themselves (points, lines, slopes): the row never takes it.
    if (dynamic_cast<EnvelopeView*>(view) || dynamic_cast<SpectrumView*>(view) || dynamic_cast<HarmonicsView*>(view))
        return false;
    return true;
}

void ModulView::menuItemSelected(const sMenuItem& row, int menu) {
    // The voice-mode rows carry the values the MONO / POLY button shows (1 and 2).
    constexpr int kVoiceModeMenu = 109;
    constexpr int kVoices = 344;
    if (menu != kVoiceModeMenu || !engine()) return;
    // Rows with other values are dropped, so only the two voice modes reach the engine.
    if (row.value != 1 && row.value != 2) return;
    engine()->setValue(kVoices, float(row.value), false);
    if (m_ModulPage) m_ModulPage->setNeedsDisplay();
}

void ModulView::newPresetView() {
    setContentOffset(QPointF(0, 0));
    if (m_ModulPage) m_ModulPage->newPresetView();
}

bool ModulView::isStateOnFor(int id) {
    // Middle hop for IDs the page doesn't know. With no owner above, the state reads as off.
    ViewProtocol* owner = asViewProtocol(superview());
    return owner && owner->isStateOnFor(id);
}

void ModulView::setStateFor(int id, bool state) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(id, state);
}

void ModulView::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(id, gestureState, location);
}

void ModulView::updateParameter(int id) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(id);
}
