#pragma once
// GUIWave: the wave display of an oscillator panel: a little over two cycles of the wave the
// oscillator plays, with its name. Wave 64 is the oscillator's own custom wave (table rows
// 64, 65 and 66 for oscillators 1, 2 and 3), which a long press edits in the panel's dialog.
#include <QPointF>
#include <vector>

#include "moduleeditor/WaveDisplayButton.h"

class GUIWave : public WaveDisplayButton {
  public:
    static constexpr int kCustomWave = 64;
    static constexpr int kMenu = 200;

    GUIWave(int parameter, cGUIModulBase* modul, const QRectF& frame);

    QRectF labelRect() const { return m_waveRect; }
    // The table row the display draws: the wave number, or the oscillator's custom row.
    int waveRow() const;
    // One point per column of waveRect.
    std::vector<QPointF> wavePoints() const;
    QString text() const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;

  protected:
    int customValue() const override { return kCustomWave; }
    int dialogType() const override;
    int menuId() const override { return kMenu; }
};
