#pragma once
// GUIValueButton: steps a parameter through a list of values, showing the label of the
// current one (the panels' MONO / POLY switch of 344 is one). A value not in the list stands
// at the entry whose label is the engine's text for it; failing that it shows nothing, and a
// tap then takes the list's second entry.
//
// Labels and values pair up by position; when the lists differ in length the shorter one
// bounds every lookup.
#include <QStringList>
#include <vector>

#include "moduleeditor/ParameterControl.h"

class GUIValueButton : public ParameterControl {
  public:
    GUIValueButton(int parameter, const QRectF& frame, const QStringList& labels, const std::vector<int>& values);

    // The entry the parameter's value stands at; the entry count when it is not listed.
    int currentIndex() const;
    int entries() const { return m_entries; }
    QRectF buttonRect() const { return m_buttonRect; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    QStringList buttonLabels;
    std::vector<int> buttonValues;
    int m_entries;
    QRectF m_buttonRect;
};
