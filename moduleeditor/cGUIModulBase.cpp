#include "moduleeditor/cGUIModulBase.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<float> g_yscale{1.0f};
}  // namespace

float cGUIModulBase::yscale() { return g_yscale.load(); }

void cGUIModulBase::setYscaleForPageHeight(float height) {
    const float s = height / 524.0f;
    g_yscale.store(s >= 0.5f ? std::min(s, 1.5f) : 0.5f);  // NaN takes the smallest
}

cGUIModulBase::cGUIModulBase(morv::ui::View* page, int panelIndex, cGUIModulBase* parent)
    : parentPanel(parent), index(panelIndex), parentView(page) {}

cGUIModulBase::~cGUIModulBase() = default;

std::unique_ptr<cGUIModulBase> cGUIModulBase::newDialog(int) { return nullptr; }

void cGUIModulBase::flipDialog(int arg) {
    dialogOpen = !dialogOpen;
    if (!dialogOpen) return;
    dialogType = arg >> kDialogTypeShift;
    dialogX = arg & kDialogXMask;
    rowHeight = int(yscale() * 36);
}

void cGUIModulBase::createDialog(int type) {
    if (m_dialog || type < 1 || type > kLastDialogType) return;
    m_dialog = newDialog(type);
}

bool cGUIModulBase::toggleDetailDialog(int arg) {
    dialogType = arg >> kDialogTypeShift;
    rowHeight = int(yscale() * 36);
    createDialog(dialogType);
    dialogOpen = !dialogOpen;
    if (!dialogOpen) return false;
    const int x = arg & kDialogXMask;
    const std::optional<double> first = firstElementX();
    dialogX = first ? x - int(*first) : x;
    return true;
}
