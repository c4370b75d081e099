#pragma once
// GUIShape: the shape display of the waveshaper panel: the transfer curve the shaper uses.
// Shape 0 is the custom curve, which a long press edits in the panel's dialog.
#include <QPointF>
#include <vector>

#include "moduleeditor/WaveDisplayButton.h"

class GUIShape : public WaveDisplayButton {
  public:
    static constexpr int kCustomShape = 0;
    static constexpr int kMenu = 151;
    static constexpr int kDialogType = 16;

    GUIShape(int parameter, cGUIModulBase* modul, const QRectF& frame);

    // The curve a shape value draws: its whole part, held to the 16 curves (0 the custom
    // one); a value that is not finite draws the custom curve.
    static unsigned shapeRow(float value);

    // One point per column of the drawn box (waveRect grown by 2).
    std::vector<QPointF> curvePoints() const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;

  protected:
    int customValue() const override { return kCustomShape; }
    int dialogType() const override { return kDialogType; }
    int menuId() const override { return kMenu; }
    std::vector<morv::ui::View*> menuPassthroughViews() override;
};
