#pragma once
// The views of the engine's current "object", which is always an arpeggio of the edited
// timbre: the arpeggio name on the arpeggiator page (a touch opens the arpeggio list), a
// selector bar that steps through the list, and the edited timbre's sound name.
#include <QRectF>
#include <QString>
#include <memory>

#include "editor/RootView.h"

class InstrumentAccessDelegate;

// The edited timbre's arpeggio name in a red box; a touch opens the arpeggio list, whose
// "Save..." opens the arpeggio save dialog.
class ViewArpeggioName : public RootView {
  public:
    explicit ViewArpeggioName(const QRectF& rect);
    ~ViewArpeggioName() override;

    QString arpeggioName() const;
    QRectF arpRect() const { return m_arpRect; }
    void openArpeggioList();
    void saveObject();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    QRectF m_arpRect;
    // What the list calls back; it answers only while this view lives.
    std::shared_ptr<InstrumentAccessDelegate> m_listDelegate;
};

// A bar with the current arpeggio's name: the left zone steps back, the right one on and,
// on a pad, the middle opens the list in a popover. On a phone the bar is two halves.
class ObjectView : public RootView {
  public:
    static constexpr double kArrowZone = 45;
    static constexpr double kReleaseDelay = 0.2;

    explicit ObjectView(const QRectF& rect);
    ObjectView(int part, const QRectF& rect);

    QRectF downFrame() const { return down_frame; }
    QRectF upFrame() const { return up_frame; }
    QRectF popoverFrame() const { return popover_frame; }
    bool leftOn() const { return m_bLeftOn; }
    bool rightOn() const { return m_bRightOn; }
    int part() const { return m_iPart; }
    QString shownName() const;

    void openPopup();
    void updateViews();
    void closePopup();
    void touchReleased();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    void redrawWithSuperview();

    QRectF selector_frame, down_frame, up_frame, popover_frame;
    double m_iSize = 12;
    int m_iPart = -1;
    bool m_bRightOn = false, m_bLeftOn = false;
};

// The edited timbre's sound name; timbre A's between its two arrows. Takes no touches.
class ViewPresetName : public RootView {
  public:
    explicit ViewPresetName(const QRectF& rect);
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};
