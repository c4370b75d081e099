#include "editor/ViewEditWindow.h"

#include <QPainter>
#include <cstdio>

#include "engine/iEngine.h"
#include "platform/ui/TextDrawing.h"

ViewEditWindow::ViewEditWindow(const QRectF& frame) : RootView(frame) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Nothing to read out until a parameter changes.
    setHidden(true);
}

void ViewEditWindow::scheduleHide() {
    if (m_hide) cancelDelayedCall(m_hide);
    m_hide = performAfter(kHideDelay, [this] {
        m_hide = 0;
        hideWindow();
    });
}

void ViewEditWindow::updateParameter(int id, int gestureState, QPointF) {
    m_iParameter = id;
    if (gestureState == 0 || gestureState == 1) {
        setHidden(false);
        scheduleHide();
    } else if (gestureState != 2) {
        scheduleHide();
    }
    setNeedsDisplay();
}

std::string ViewEditWindow::cutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string ViewEditWindow::makeText() {
    CEngine* e = engine();
    if (!e) return {};
    // Each text is copied before the next is asked for: the engine formats value texts in
    // one shared buffer that the next call overwrites.
    const std::string label = e->getLabelText(m_iParameter);
    char buffer[256];
    // Only the edited part's own ids (the synth's and its effect host's) differ by timbre; the
    // clock, swing and the other shared values have one value, which the timbre texts lack.
    const int module = CIModule::moduleOf(m_iParameter);
    const bool perTimbre = module == CEngine::kModuleSynth || module == CEngine::kModuleEffectsEdited;
    if (e->m_MORV.timbralMode != 0 && perTimbre && m_iParameter != kMasterPitch) {
        const int index = processIndex(m_iParameter);
        const std::string a = e->getTimbreValueText(0, index);
        const std::string b = e->getTimbreValueText(1, index);
        std::snprintf(buffer, sizeof buffer, "%s:  A %s     B %s", label.c_str(), a.c_str(), b.c_str());
    } else {
        const std::string value = e->getValueText(m_iParameter);
        std::snprintf(buffer, sizeof buffer, "%s:  %s", label.c_str(), value.c_str());
    }
    return cutUtf8(buffer, kMaxTextBytes);
}

void ViewEditWindow::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const QRectF b(0, 0, frame().width(), frame().height());
    painter.fillRect(b, QColor::fromRgbF(0, 0, 0, 0.2));
    m_text = makeText();
    morv::ui::drawTextCentred(
        painter, QString::fromUtf8(m_text.c_str()), b,
        {QStringLiteral("Helvetica-Light"), 12.0 * uiscale(), QColor::fromRgbF(1, 1, 0.7)});
}
