#pragma once
// CustomOsc: the content view of the oscillator-wave display controller. It would show a
// harmonics editor, but none is ever given to it, so it shows nothing.
#include "editor/RootView.h"

class HarmonicsView;

class CustomOsc : public RootView {
  public:
    CustomOsc(const QRectF& frame, int parameter);

    HarmonicsView* editorView() const { return m_WTEditorView; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    HarmonicsView* m_WTEditorView = nullptr;
};
