#pragma once
// ScaleTableController: a two-wheel picker for the scale (left wheel, 45 names) and its base
// key (right wheel, "C" to "B"). It opens on the engine's current choices; a turn of either
// wheel writes the engine at once and redraws the calling view and its superview.
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/ui/NavigationStack.h"

class CEngine;
class QListWidget;
class RootView;

class ScaleTableController : public morv::ui::NavigationPage {
  public:
    static constexpr int kScaleId = 0x700000;
    static constexpr int kBaseKeyId = 0x700001;
    static constexpr QSize kSize{320, 216};
    static constexpr int kRowHeight = 40;
    static constexpr int kScaleWheelWidth = 230;
    static constexpr int kKeyWheelWidth = 50;
    enum Component { kScaleWheel = 0, kKeyWheel = 1 };

    // `view` (may be null) is redrawn with its superview after each turn; `frame` is where
    // the picker was asked to open.
    ScaleTableController(RootView* view, const QRectF& frame, CEngine* engine);

    int numberOfComponents() const { return 2; }
    int numberOfRows(int component) const;
    QString titleForRow(int row, int component) const;
    // The row a wheel shows as chosen; -1 when it shows none.
    int selectedRow(int component) const;
    // A player's turn of a wheel to a row.
    void selectRow(int row, int component);
    QListWidget* wheel(int component) const { return component == kScaleWheel ? m_scales : m_keys; }
    QRectF screenRect() const { return m_screenRect; }

  protected:
    // The wheels are sized now: each brings its chosen row to its middle.
    void showEvent(QShowEvent* event) override;

  private:
    void createPicker();
    void centreChosenRows();
    QListWidget* makeWheel(const QStringList& titles, int width, int component);
    // The engine's current row of a wheel; -1 for a value that names no row.
    int engineRow(int component) const;

    QStringList scalesArray;
    QStringList baseArray;
    QListWidget* m_scales = nullptr;
    QListWidget* m_keys = nullptr;
    QRectF m_screenRect;
    RootView* m_View;
    CEngine* m_engine;
};
