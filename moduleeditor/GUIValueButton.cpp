#include "moduleeditor/GUIValueButton.h"

#include <algorithm>
#include <cmath>

#include "moduleeditor/GUIButton.h"

using morv::ui::Touches;

GUIValueButton::GUIValueButton(int parameter, const QRectF& frame, const QStringList& labels,
                               const std::vector<int>& values)
    : ParameterControl(parameter, frame),
      buttonLabels(labels),
      buttonValues(values),
      m_entries(int(std::min<size_t>(size_t(labels.size()), values.size()))),
      m_buttonRect(panelButtonRect(frame.size())) {
    setOpaque(false);
}

int GUIValueButton::currentIndex() const {
    const float value = engineValue();
    // A value no int can hold is in no list.
    if (std::abs(value) < 2.0e9f) {
        const int v = int(value);
        for (int i = 0; i < m_entries; ++i)
            if (buttonValues[size_t(i)] == v) return i;
    }
    // A value off the list that the engine names as one of the entries (a voice count of 8 is
    // POLY) stands at that entry.
    const QString text = engineValueText();
    for (int i = 0; i < m_entries; ++i)
        if (buttonLabels[i] == text) return i;
    return m_entries;
}

void GUIValueButton::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const int i = currentIndex();
    if (i >= m_entries) return;
    drawPanelBox(painter, m_buttonRect, buttonLabels[i], nullptr);
}

void GUIValueButton::touchesEnded(const Touches& touches) {
    if (touches.empty() || m_entries == 0) return;
    const int next = (currentIndex() + 1) % m_entries;
    writeValue(float(buttonValues[size_t(next)]));
    setNeedsDisplay();
}
