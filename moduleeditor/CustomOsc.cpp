/*
 * Passes a repaint on to the harmonics editor when both engine and editor exist.
 */
#include "moduleeditor/CustomOsc.h"

#include "moduleeditor/HarmonicsView.h"

CustomOsc::CustomOsc(const QRectF& frame, int /*parameter*/) : RootView(frame) {}

void CustomOsc::drawRect(QPainter&, const QRectF&) {
    if (engine() && m_WTEditorView) m_WTEditorView->setNeedsDisplay();
}
