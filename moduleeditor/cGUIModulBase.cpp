/*
 * Lays out one panel with its controls and nested dialogs, from a given x to the x where the next
 * panel starts. Dialog requests end in requestDialog(), which builds or replaces the dialog and
 * sets dialogOpen, dialogType and dialogX. The next place() or relayout() acts on that state: an
 * open dialog is placed and the controls from dialogX on are shifted, a closed one is collapsed
 * and freed. relayout() relies on the dialogWidth that an earlier place() recorded.
 */
#include "moduleeditor/cGUIModulBase.h"

#include <algorithm>
#include <atomic>

#include "editor/RootView.h"
#include "moduleeditor/cGUIElementBase.h"

namespace {
std::atomic<float> g_yscale{1.0f};

// The tint behind an open dialog deepens with each level of nesting.
QColor detailTint(int level) {
    // Level 0 gives an alpha of 0.2 and level 4 reaches 1.0, the top of the range.
    return QColor::fromRgbF(0.1, 0.18, 0.25, 0.2 * (level + 1));
}
}  // namespace

float cGUIModulBase::yscale() {
    return g_yscale.load();
}

void cGUIModulBase::setYscaleForPageHeight(float height) {
    const float s = height / 524.0f;
    g_yscale.store(s >= 0.5f ? std::min(s, 1.5f) : 0.5f);  // NaN takes the smallest
}

cGUIModulBase::cGUIModulBase(morv::ui::View* page, int panelIndex, cGUIModulBase* parent,
                             const QRectF& panelFrame)
    : parentPanel(parent), index(panelIndex), frame(panelFrame), parentView(page) {}

cGUIModulBase::~cGUIModulBase() {
    // The dialog's views go before ours, the deepest first.
    m_dialog.reset();
}

CEngine* cGUIModulBase::engine() const {
    auto* page = dynamic_cast<RootView*>(parentView);
    return page ? page->engine() : nullptr;
}

cGUIElementBase* cGUIModulBase::element(int i) const {
    return i >= 0 && i < elementCount() ? m_elements[size_t(i)].get() : nullptr;
}

cGUIElementBase* cGUIModulBase::elementForParameter(int id) const {
    for (const auto& e : m_elements)
        if (e->parameter == id) return e.get();
    return nullptr;
}

void cGUIModulBase::addElement(std::unique_ptr<cGUIElementBase> element) {
    // An element over the limit is freed on return, and its destructor takes its view off the page
    // again.
    if (element && elementCount() < kMaxElements) m_elements.push_back(std::move(element));
}

void cGUIModulBase::setDetail(std::unique_ptr<cGUIElementDetailBackground> background) {
    m_detail = std::move(background);
}

int cGUIModulBase::firstElementX() const {
    const cGUIElementBase* first = element(0);
    return first && first->view ? int(first->view->frame().x()) : 0;
}

// ---------------------------------------------------------------- dialogs

void cGUIModulBase::createDialog(int type) {
    if (m_dialog || type < 1 || type > kLastDialogType) return;
    m_dialog = makeDialogPanel(type, parentView, this);
}

// Starts at this panel itself, so a dialog cannot open a second copy of its own type inside it.
// Type 3 is looked for as index 131.
bool cGUIModulBase::typeOpenAbove(int type) const {
    for (const cGUIModulBase* p = this; p; p = p->parentPanel)
        if (p->index == kFirstDialogIndex + type) return true;
    return false;
}

bool cGUIModulBase::requestDialog(int type, int x) {
    rowHeight = int(yscale() * 36);
    if (m_dialog && m_dialog->index == kFirstDialogIndex + type) {
        // Closing only clears the flag; the dialog stays attached until the next layout drops it,
        // so a second request before then reopens the same one.
        dialogOpen = !dialogOpen;
    } else {
        // Checked before the reset, so a refused request leaves the attached dialog as it is.
        if (typeOpenAbove(type)) return false;
        // Another dialog gives way at once: one request, one visible result.
        m_dialog.reset();
        createDialog(type);
        dialogOpen = m_dialog != nullptr;
    }
    if (dialogOpen) {
        dialogType = type;
        dialogX = x;
    }
    return dialogOpen;
}

void cGUIModulBase::flipDialog(int arg) {
    // An arg of (3 << 20) + 200 asks for type 3 at x 200.
    requestDialog(arg >> kDialogTypeShift, arg & kDialogXMask);
}

bool cGUIModulBase::toggleDetailDialog(int arg) {
    // The control's x is on the page, so the first element's x is taken off: 200 with that element
    // at 150 gives 50.
    return requestDialog(arg >> kDialogTypeShift, (arg & kDialogXMask) - firstElementX());
}

void cGUIModulBase::closeDialogs() {
    for (cGUIModulBase* p = this; p; p = p->dialog()) p->dialogOpen = false;
}

void cGUIModulBase::dropDialog(int level, float x) {
    // Needs an attached dialog. Unforced, a dialog that answers inactive hides its controls and
    // drops its own nested dialog, so this has to precede the detach.
    m_dialog->place(false, level + 1, x);
    if (m_detail) m_detail->placeBackground(true, 1, float(dialogX) + x + float(rowHeight) * 0.5f);
    detachDialog();
    dialogOpen = false;
}

// ---------------------------------------------------------------- layout

void cGUIModulBase::hideElements() {
    for (const auto& e : m_elements)
        if (e->view) e->view->setHidden(true);
}

float cGUIModulBase::place(bool force, int level, float x) {
    if (!force && !isActive()) {
        // An inactive panel takes no room; its dialog closes for good, so the next request
        // opens one again.
        if (m_dialog) dropDialog(level, x);
        dialogOpen = false;
        hideElements();
        return x;
    }
    float w = 0;
    if (m_dialog) {
        if (dialogOpen) {
            if (m_detail) m_detail->setColour(detailTint(level));
            // Half a row is left before the dialog: dialogX 50, x 200 and rowHeight 36 give 268.
            const float at = float(dialogX) + x + float(rowHeight) * 0.5f;
            const int s = int(at);
            w = m_dialog->place(true, level + 1, float(s)) - float(s);
            // Stored without the row height, which relayout() adds itself.
            dialogWidth = int(w);
            if (m_detail) m_detail->placeBackground(false, w, at);
            if (level > 0 || !folded) w += float(rowHeight);
        } else {
            dropDialog(level, x);
        }
    }
    const float half = gridUnit() * 0.5f;
    for (const auto& e : m_elements) {
        if (!e->view) continue;
        if (e->disabled) {
            e->view->setHidden(true);
            continue;
        }
        const bool hidden = e->unfoldedOnly != 0 && folded;
        // Only unhides here; a control about to disappear stays visible so that its fade can be
        // seen.
        if (!hidden) e->view->setHidden(false);
        const QRectF f = folded ? e->frameFolded : e->frameUnfolded;
        // Half a grid unit of tolerance: at scale 1 with dialogX 100, a control at 82 moves aside
        // and one at 81 stays.
        const float ex = dialogOpen && float(f.x()) + half >= float(dialogX) ? x + w : x;
        e->place(hidden, folded, ex);
        if (e->view->getRecursion() != level) {
            e->view->setRecursion(level);
            e->view->setNeedsDisplay();
        }
    }
    return x + w + width();
}

float cGUIModulBase::relayout(bool force, float x) {
    if (!force && !isActive()) {
        hideElements();
        return x;
    }
    for (const auto& e : m_elements) {
        if (!e->view) continue;
        const bool hidden = e->unfoldedOnly != 0 && folded;
        if (!hidden) e->view->setHidden(false);
        // The dialog is laid out only after this loop, so its last width is used: 180 + 200 + 36
        // gives a shift of 416.
        const float ex = dialogOpen && float(e->frameFolded.x()) >= float(dialogX)
                             ? float(dialogWidth) + x + float(rowHeight)
                             : x;
        e->place(hidden, folded, ex);
    }
    const float at = float(dialogX) + x + float(rowHeight) * 0.5f;
    if (m_dialog && dialogOpen) {
        if (m_detail) m_detail->placeBackground(false, float(dialogWidth), at);
        x = m_dialog->place(true, 0, float(int(at)));
    } else if (m_dialog) {
        dropDialog(0, x);
    }
    return x + width();
}
