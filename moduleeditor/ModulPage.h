#pragma once
// ModulPage: the row of the edited timbre's module panels, laid out left to right on every
// redraw; it answers the panels' command buttons (oscillator sync, FM ratio), folds panels
// and opens their dialogs on command, and shows each oscillator's pitch or ratio knobs by its
// FM-ratio switch.
//
// ModulView: the horizontally scrolling view around the page. Its content is as wide as the
// row; a drag on a control that is dragging its value stays with the control.
#include <array>
#include <memory>

#include "editor/RootScrollView.h"
#include "editor/RootView.h"

class cGUIModulBase;
class cGUIElementBase;
class GUIShadow;
class ModulView;

class ModulPage : public RootView {
  public:
    static constexpr int kSlots = 20;  // panel slots; the row fills the first 17
    static constexpr int kFoldCommand = 163;
    static constexpr int kDialogCommand = 164;

    // Sets the module editor's scale from the frame's height and builds the panels.
    explicit ModulPage(const QRectF& frame);
    ~ModulPage() override;

    // Lays the row out (with an engine); nothing else is drawn.
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void layoutPanels();
    // Where the row ends after the last layout.
    float rowWidth() const { return m_rowWidth; }

    // 163: fold or unfold panel `parameter`. 164: open or close a dialog, parameter =
    // (type << 20) | (panel << 12) | x, x the opening control's right edge on the page.
    void setCommand(int command, int parameter) override;
    bool isStateOnFor(int id) override;
    void setStateFor(int id, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    void updateParameter(int id) override;
    int getHelpID() override { return 0; }
    void wakeup() override {}

    // Hides the pitch or the ratio knobs of each oscillator by its FM-ratio switch.
    void updateFMRatioParameter();
    // A new sound: every dialog closes at the next layout.
    void newPresetView();

    cGUIModulBase* panel(int slot) const;
    GUIShadow* shadow() const { return m_shadow; }
    bool showAllModules = false;

  private:
    // The coarse and fine pitch and ratio knobs of one oscillator.
    struct FMKnobs {
        cGUIElementBase* pitchC = nullptr;
        cGUIElementBase* pitchF = nullptr;
        cGUIElementBase* ratioC = nullptr;
        cGUIElementBase* ratioF = nullptr;
    };
    void findFMKnobs();
    void followRowWidth(float width);

    std::array<std::unique_ptr<cGUIModulBase>, kSlots> guiModules;
    std::array<FMKnobs, 5> m_fm;
    GUIShadow* m_shadow = nullptr;
    float m_rowWidth = -1;
};

class ModulView : public RootScrollView {
  public:
    // The width the content starts with, before the first layout measures the row.
    static constexpr double kInitialContentWidth = 4820;

    explicit ModulView(const QRectF& frame);
    // The module editor: this view with its page, as high as the view.
    static std::unique_ptr<ModulView> create(const QRectF& frame);

    // Makes `page` the content.
    ModulPage* setPage(std::unique_ptr<ModulPage> page);
    ModulPage* page() const { return m_ModulPage; }

    // A control that is dragging its value keeps the finger; anything else may scroll.
    bool touchesShouldCancelInContentView(morv::ui::View* view) override;
    // Voice mode (109) writes the value of the picked row; other menus are not the view's.
    void menuItemSelected(const sMenuItem& row, int menu) override;
    // Back to the start of the row, every dialog closing.
    void newPresetView();
    // The content follows the row: as wide as it, as high as the view.
    void rowWidthChanged(float width);

    bool isStateOnFor(int id) override;
    void setStateFor(int id, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    void updateParameter(int id) override;
    int getHelpID() override { return 0; }
    void wakeup() override {}

  private:
    ModulPage* m_ModulPage = nullptr;
};
