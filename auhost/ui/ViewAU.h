#pragma once
// ViewAU: the plugin window's single page. A star-field picture behind the performance page,
// the on-screen keyboard with its two octave squares below it, the menu bar and the value
// read-out on top. The page plays the keyboard itself (notes, bend or key glide, modulation
// wheel, pressure) and keeps a display loop that redraws the keyboard when notes arrive.
//
// The page is built at the first layout with an engine and rebuilt when the window's size
// changes by more than kRebuildSlack points or the keyboard is shown or hidden.
#include <QImage>
#include <QPointF>
#include <QRectF>

#include "editor/RootView.h"
#include "engine/CTouches.h"

class MainView;
class ViewEditWindow;
namespace morv {
class SettingsSuite;
}
class ViewKeys;
class ViewMenu;

// A picture that fills its frame, cropped to keep its aspect.
class UniverseView : public morv::ui::View {
  public:
    UniverseView(const QRectF& frame, QImage image);
    const QImage& image() const { return m_image; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    QImage m_image;
};

// A centred one-character label over an octave square.
class OctaveLabel : public morv::ui::View {
  public:
    OctaveLabel(const QRectF& frame, QString text, double fontSize);
    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    QString m_text;
    double m_fontSize;
    QColor m_colour = Qt::white;
};

class ViewAU : public RootView {
  public:
    static constexpr int kPageCommand = 112;
    static constexpr int kUniverseCount = 58;
    static constexpr double kRebuildSlack = 30.0;
    static constexpr double kFirstLoop = 0.2;
    static constexpr double kLoopInterval = 0.02;
    static constexpr int kHighestOffset = 84;

    // `settings`: the suite "keyboard-show" and "star-background-alpha" come from (null: the
    // shared one).
    explicit ViewAU(morv::SettingsSuite* settings = nullptr);
    ~ViewAU() override;

    // The window's size changed: rebuilds the page when it moved far enough (needs the engine).
    void layoutSublayersOfLayer();
    void setStateFor(int command, bool state) override;
    bool isStateOnFor(int command) override;
    void updateCurrentView() override;
    void viewWillAppear() { updateCurrentView(); }
    void viewDidDisappear() {}
    void newPresetView();
    void randomUniverse();
    void loopdisplay();
    void updateParameter(int id, int gestureState, QPointF location) override;
    void drawRect(QPainter& painter, const QRectF& dirty) override;

    // Height on the keyboard as 0..1: the bottom fifth gives 0, the top fifth 1.
    float controlTransform(float y) const;
    // The note of the key under a point of this view; negative where no key plays.
    int getNoteFromPoint(QPointF point) const;

    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;

    // Where the pictures the build made are looked for; a missing one is drawn on the spot.
    static void setUniverseFolder(const QString& folder);
    static QImage universeImage(int number);

    // --- what the page shows (tests and the plugin window read these) ---
    ViewMenu* menu() const { return m_Menu; }
    ViewEditWindow* editWindow() const { return m_EditWindow; }
    MainView* mainView() const { return m_MainView; }
    ViewKeys* keys() const { return m_Keys; }
    UniverseView* universe() const { return m_universe; }
    OctaveLabel* octaveDownLabel() const { return m_octaveDownLabel; }
    OctaveLabel* octaveUpLabel() const { return m_octaveUpLabel; }
    QRectF pianoRect() const { return m_pianoRect; }
    QRectF octaveDownRect() const { return m_octaveDown; }
    QRectF octaveUpRect() const { return m_octaveUp; }
    double realWidth() const { return m_realWidth; }
    double realHeight() const { return m_realHeight; }
    int heldKeys() const { return m_numTouches; }
    int builds() const { return m_builds; }
    int viewPage() const { return m_page; }
    void setViewPage(int page) { m_page = page; }

  private:
    void buildPage();
    void tearDownPage();
    int keyboardRange() const;
    int keyboardChannel() const;
    void setLabelColours(const QColor& colour);
    morv::SettingsSuite& settings() const;

    morv::SettingsSuite* m_settings;
    ViewMenu* m_Menu = nullptr;
    ViewEditWindow* m_EditWindow = nullptr;
    MainView* m_MainView = nullptr;
    ViewKeys* m_Keys = nullptr;
    UniverseView* m_universe = nullptr;
    double m_realWidth = 0;
    double m_realHeight = 0;
    CTouches m_Touches;
    int m_numTouches = 0;
    QRectF m_pianoRect;
    QRectF m_octaveDown;
    QRectF m_octaveUp;
    OctaveLabel* m_octaveDownLabel = nullptr;
    OctaveLabel* m_octaveUpLabel = nullptr;
    bool m_inOctaveDown = false;
    bool m_inOctaveUp = false;
    int m_page = 0;
    int m_builds = 0;
};
