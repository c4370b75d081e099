#pragma once
// GUIRadioButtons: a titled column of rows, one per label (32 at most); the row of the
// parameter's value is lit. A tap on another row selects it; a tap on the lit row of an LFO
// opens or closes that LFO's dialog next to the column.
#include <QStringList>
#include <array>
#include <memory>

#include "moduleeditor/ParameterControl.h"

class cGUIModulBase;

class GUIRadioButtons : public ParameterControl {
  public:
    static constexpr int kMaxRows = 32;

    // A column needs two labels at least: with fewer none is made (nullptr). `frame` gives
    // the width and the height of one row; the column is one row taller than its labels.
    static std::unique_ptr<GUIRadioButtons> create(int parameter, cGUIModulBase* panel, const QRectF& frame,
                                                   const QStringList& labels, const QString& title);

    int rows() const { return m_rows; }
    QRectF rowRect(int row) const { return radioButtons[size_t(row)]; }
    QRectF titleRect() const { return m_titleRect; }
    // The dialog type of a row's label: the LFO's number for "LFO n" and "S&H LFOn", else 0.
    static int dialogTypeForLabel(const QString& label);
    // Opens or closes the detail dialog of the selected row's LFO in the owning panel.
    void toggleDetailDialog();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

    GUIRadioButtons(int parameter, cGUIModulBase* panel, const QRectF& frame, const QStringList& labels,
                    const QString& title);

  private:
    QStringList radioLabels;
    QString m_title;
    QRectF m_titleRect;
    std::array<QRectF, kMaxRows> radioButtons{};
    int m_rows;
    cGUIModulBase* modul;
};
