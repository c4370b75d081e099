#pragma once
// EffectPage: the editor of the edited timbre's effect host. A strip of eight tabs runs across
// the top in the host's chain order, the common tab first: each tab carries its effect's on
// switch and its two most used controls, so the whole chain can be played from the strip.
// Below the strip the selected tab's panel holds the rest. Holding a tab for a moment and
// dragging it sideways moves its effect to another place in the chain; the order belongs to
// the engine, the page only reads it and asks for moves.
#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

#include "editor/EditorProgram.h"
#include "editor/RootView.h"

class EffectPanel;
class ViewKnob;
class ViewPowerButton;

namespace morv {
class SettingsSuite;
}

class EffectPage : public RootView {
  public:
    static constexpr int kSlots = 8;
    static constexpr int kHelpBase = 40;
    // How long a finger rests on a tab before a move drags it (seconds).
    static constexpr double kDragDelay = 0.2;
    // The effect ids of the chain (entry 0 of the order is always the common tab).
    enum Effect { kCommon = 0, kDrive, kParaEQ, kPhaser, kFlanger, kDelay, kChorus, kReverb };

    EffectPage(const QRectF& frame, EditorProgram program = EditorProgram::Plugin,
               morv::SettingsSuite* settings = nullptr);
    ~EffectPage() override;

    static QString tabTitle(int effect);
    static QColor tabColour(int effect);

    // The slot that holds the effect in the edited timbre's order (0 when none does); the
    // effect itself without an engine.
    int getSlotFor(int effect) const;
    // The effect in a slot of the edited timbre's order (the default order without an engine).
    int effectInSlot(int slot) const;
    // Moves every strip control into the column of its effect's current slot.
    void setViewPositions();
    void setEffect(int slot);
    int selectedSlot() const { return m_iEffect; }
    bool isEQOpen() const;
    double columnWidth() const { return (TABSIZE_WIDTH + 2) / 8; }
    double stripHeight() const { return TABSIZE_Y; }
    bool waitsForDrag() const { return m_bWaitForDragModules; }
    bool isDragging() const { return m_bDragModules; }
    QPointF dragLocation() const { return dragPosition; }

    EffectPanel* panel(int effect) const { return m_panels[size_t(effect & 7)]; }
    const std::vector<ViewKnob*>& knobs() const { return m_Knobs; }
    const std::vector<ViewPowerButton*>& powerButtons() const { return m_PowerButtons; }
    RootView* typeMenu() const { return m_Selection; }

    // --- view protocol ---
    void updateCurrentView() override;
    void updateParameter(int id) override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    int getHelpID() override;
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    struct StripControl {
        morv::ui::View* view;
        int effect;
        enum class Kind { Switch, Knob, Menu } kind;
    };
    void createStrip();
    void createPanels(morv::SettingsSuite* settings);
    void showEffect(int effect);
    void showSelectedPanel();
    void drawTab(QPainter& painter, int position, bool selected);
    void drawDraggedTab(QPainter& painter);
    double titleY(double titleHeight) const;

    EditorProgram m_program;
    std::vector<ViewKnob*> m_Knobs;
    std::vector<ViewPowerButton*> m_PowerButtons;
    RootView* m_Selection = nullptr;
    std::vector<StripControl> m_strip;
    std::array<EffectPanel*, kSlots> m_panels{};
    int m_iEffect = 0;
    double TABSIZE_HEIGHT;
    double TABSIZE_WIDTH;
    double TABSIZE_Y;
    double knobradius;
    double startDrag = 0;
    QPointF dragPosition;
    bool m_bWaitForDragModules = false;
    bool m_bDragModules = false;
    QImage m_shadow;
};
