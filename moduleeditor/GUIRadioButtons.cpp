/*
 * Shows one discrete parameter as a column of rows, where the row index is the value. The
 * constructor fixes the row rectangles in the view's own coordinates, and drawing and hit testing
 * share them, so the lit area and the touch area agree. A release on another row writes its index;
 * on the current row it goes through the label to the owning panel's dialog.
 */
#include "moduleeditor/GUIRadioButtons.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "moduleeditor/GUIButton.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::Touches;

std::unique_ptr<GUIRadioButtons> GUIRadioButtons::create(int parameter, cGUIModulBase* panel, const QRectF& frame,
                                                         const QStringList& labels, const QString& title) {
    if (labels.size() < 2) return nullptr;
    return std::make_unique<GUIRadioButtons>(parameter, panel, frame, labels, title);
}

GUIRadioButtons::GUIRadioButtons(int parameter, cGUIModulBase* panel, const QRectF& f, const QStringList& labels,
                                 const QString& title)
    : ParameterControl(parameter, f),
      radioLabels(labels),
      m_title(title),
      m_titleRect(panelButtonRect(f.size())),
      m_rows(int(std::min<qsizetype>(labels.size(), kMaxRows))),
      modul(panel) {
    // Slot 0 belongs to the title, so row i starts at (i + 1) * h. With h = 30 the title box
    // starts at 5, row 0 at 30 and row 1 at 60, each 20 high.
    const double w = f.width(), h = f.height();
    for (int i = 0; i < m_rows; ++i)
        radioButtons[size_t(i)] = QRectF(w / 12, float((i + 1) * h), w * 0.8333333f, h * 0.6666666f);
    // Labels past the last row get no row, so the column ends with the rows it has.
    setFrame(QRectF(f.x(), f.y(), w, h * (m_rows + 1)));
    setOpaque(false);
}

// The whole label must match: "LFO 2" gives 2, but a longer text that merely starts that way gives
// 0.
int GUIRadioButtons::dialogTypeForLabel(const QString& label) {
    for (int n = 1; n <= 4; ++n)
        if (label == QStringLiteral("LFO %1").arg(n) || label == QStringLiteral("S&H LFO%1").arg(n)) return n;
    return 0;
}

void GUIRadioButtons::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    morv::ui::drawTextCentred(painter, m_title, m_titleRect,
                              {QStringLiteral("Helvetica"), m_titleRect.height() / 2.5, Qt::black});
    // Rows compare with the value exactly, so a fractional or out-of-range value lights none.
    const float value = engineValue();
    const QColor lit = QColor::fromRgbF(1, 1, 0.7, 1), unlit = QColor::fromRgbF(0.85, 0.85, 0.85, 1);
    for (int i = 0; i < m_rows; ++i)
        drawPanelBox(painter, radioButtons[size_t(i)], radioLabels[i], float(i) == value ? &lit : &unlit);
}

void GUIRadioButtons::touchesEnded(const Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    for (int i = 0; i < m_rows; ++i) {
        // A release in the gap between two rows, or on the title, matches no row and changes
        // nothing.
        if (!radioButtons[size_t(i)].contains(p)) continue;
        if (float(i) == engineValue()) {
            toggleDetailDialog();
        } else {
            writeValue(float(i));
            setNeedsDisplay();
        }
        return;
    }
}

void GUIRadioButtons::toggleDetailDialog() {
    const float value = engineValue();
    // Written as a negated range test so that NaN is rejected too, before the value becomes a
    // label index.
    if (!(value >= 0 && value < float(m_rows))) return;
    const int d = dialogTypeForLabel(radioLabels[int(value)]);
    if (d == 0 || !modul) return;
    const int rightEdge = int(std::clamp(frame().x() + frame().width(), 0.0, double(cGUIModulBase::kDialogXMask)));
    modul->toggleDetailDialog((d << cGUIModulBase::kDialogTypeShift) + rightEdge);
    if (morv::ui::View* page = superview()) {
        // The engine is handed on after the toggle, so that views it may have added to the page
        // get one as well.
        if (auto* receiver = dynamic_cast<EngineReceiver*>(page)) receiver->setEngineAllSubviews(engine());
        page->setNeedsDisplay();
    }
}
