#pragma once
// EffectPanel: the detail panel below the effect page's tab strip, one per tab. It is filled
// with its tab's colour, shows its title at the bottom right and one row of controls for the
// values that do not fit on the strip. The panels differ only in their row and title; the
// common panel (EffectViewCommon) and the delay panel (EffectViewDelay) add a little of
// their own.
#include <QColor>
#include <QString>
#include <span>
#include <vector>

#include "editor/EditorProgram.h"
#include "editor/RootView.h"

class ViewKnob;
class ViewPButton;

// One control of a panel's row; the row's column is its place in the table.
struct EffectPanelControl {
    enum class Kind { Knob, Button };
    Kind kind;
    int id;
    bool bipolar = false;
    // A button's rectangle around (column x, H/2), in 1024ths of the panel's width.
    QRectF box{};
};

class EffectPanel : public RootView {
  public:
    // The menu whose picks make the panels redraw.
    static constexpr int kRedrawMenu = 109;

    EffectPanel(const QRectF& frame, const QColor& colour, const QString& title,
                std::span<const EffectPanelControl> row, EditorProgram program);
    ~EffectPanel() override;

    const QString& title() const { return m_title; }
    const QColor& colour() const { return m_BkgColor; }
    double knobRadius() const { return knobradius; }
    double titleSize() const { return titlesize; }
    EditorProgram program() const { return m_program; }
    const std::vector<ViewKnob*>& knobs() const { return m_Knob; }
    const std::vector<ViewPButton*>& buttons() const { return m_Button; }
    // Column n of the row: the first at W/8, each next one 100/1024 of W further right.
    double columnX(int n) const;
    // Where the title's left edge goes for a title of that width.
    virtual double titleLeft(double titleWidth) const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    using ViewProtocol::updateParameter;
    void menuItemSelected(const sMenuItem& row, int menu) override;
    using ViewProtocol::menuItemSelected;

  protected:
    ViewProtocol* owner() const { return asViewProtocol(superview()); }
    // A knob of the row's kind at column n (panels with extra controls add theirs with it).
    ViewKnob* addKnob(int column, int id, bool bipolar);

  private:
    std::vector<ViewKnob*> m_Knob;
    std::vector<ViewPButton*> m_Button;
    QColor m_BkgColor;
    double knobradius;
    double titlesize;
    QRectF baseFrame;
    QString m_title;
    EditorProgram m_program;
};

// The panels whose row is all they have.
class EffectViewDistortion : public EffectPanel {
  public:
    EffectViewDistortion(const QRectF& frame, const QColor& colour,
                         EditorProgram program = EditorProgram::Plugin);
};

class EffectViewEQ : public EffectPanel {
  public:
    EffectViewEQ(const QRectF& frame, const QColor& colour, EditorProgram program = EditorProgram::Plugin);
};

class EffectViewPhaser : public EffectPanel {
  public:
    EffectViewPhaser(const QRectF& frame, const QColor& colour,
                     EditorProgram program = EditorProgram::Plugin);
};

class EffectViewFlanger : public EffectPanel {
  public:
    EffectViewFlanger(const QRectF& frame, const QColor& colour,
                      EditorProgram program = EditorProgram::Plugin);
};

// Its row starts with Depth, which the strip carries too: the panel keeps its whole row, so
// the chorus's values sit together and both controls show the one engine value.
class EffectViewChorus : public EffectPanel {
  public:
    EffectViewChorus(const QRectF& frame, const QColor& colour,
                     EditorProgram program = EditorProgram::Plugin);
    // Its title sits a tenth of its width in from the right edge in both programs.
    double titleLeft(double titleWidth) const override;
};

class EffectViewReverb : public EffectPanel {
  public:
    EffectViewReverb(const QRectF& frame, const QColor& colour,
                     EditorProgram program = EditorProgram::Plugin);
};
