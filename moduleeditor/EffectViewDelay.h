#pragma once
// EffectViewDelay: the delay's panel. Besides its row it has the Link switch (Delay R follows
// Delay L), the master clock's tempo on a fine knob that follows tempo changes made elsewhere,
// and a tap-tempo area: each tap between 0.2 s and 3 s after the last pulls the tempo a fifth
// of the way toward the tapped one.
#include "moduleeditor/EffectPanel.h"

class ViewButton;

class EffectViewDelay : public EffectPanel {
  public:
    static constexpr int kLinkCommand = 155;
    static constexpr int kLink = 0x60F008;
    static constexpr int kTempo = 0x800000;
    // Taps count only strictly between these intervals (seconds).
    static constexpr double kShortestTap = 0.2;
    static constexpr double kLongestTap = 3.0;

    EffectViewDelay(const QRectF& frame, const QColor& colour, EditorProgram program = EditorProgram::Plugin);

    ViewButton* linkSwitch() const { return m_ButtonDelayLink; }
    ViewKnob* tempoKnob() const { return m_tempoKnob; }
    QRectF tapFrame() const { return m_TapFrame; }
    bool inTap() const { return bInTap; }
    double lastTap() const { return lastTapTime; }

    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    void tap();

    ViewButton* m_ButtonDelayLink = nullptr;
    ViewKnob* m_tempoKnob = nullptr;
    QRectF m_TapFrame;
    bool bInTap = false;
    double lastTapTime = 0;
};
