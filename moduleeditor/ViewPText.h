#pragma once
// ViewPText: a parameter's value text, centred at the top of its frame.
#include "moduleeditor/ParameterControl.h"

class ViewPText : public ParameterControl {
  public:
    ViewPText(int parameter, int textSize, const QRectF& frame);
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    int m_iSize;
};
