#pragma once
// ViewSelectionMenu: a field that shows the short title of the menu row holding a
// parameter's current choice ("n/a" when no row holds it) and opens the menu when touched.
// With a calling view the picks go to that view (the arpeggiator page runs them itself);
// without one the engine's view controller writes them. A menu id of 0 takes the
// parameter's menu from the engine at the first drawing.
#include <QRectF>
#include <QString>

#include "moduleeditor/MenuObjects.h"
#include "moduleeditor/ParameterControl.h"

class ViewSelectionMenu : public ParameterControl {
  public:
    // Parameters of this sub (the arpeggiator's) show no outline.
    static constexpr int kArpeggiatorSub = 13;

    ViewSelectionMenu(int parameter, RootView* view, const QRectF& frame);
    ViewSelectionMenu(int parameter, int menuID, RootView* view, const QRectF& frame);

    int menuID() const { return m_menuID; }
    RootView* callingView() const { return m_view; }
    // The short title of the row that holds the current choice; "n/a" when none does.
    QString text() const;

    // Opens the menu in a popover next to the field; false when none opened.
    bool openMenu();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    void takeMenuFromEngine();

    MenuObjects m_MenuObjects;
    int m_menuID;
    RootView* m_view;
};
