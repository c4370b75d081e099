#pragma once
// EffectViewCommon: the panel of the effect host's common tab. Its dice throws a random
// effect chain (every effect's values, and one effect moved to a random place); it also keeps
// the stored "globalFX" switch, which no control of the panel sends.
#include "moduleeditor/EffectPanel.h"

class DiceView;

namespace morv {
class SettingsSuite;
}

class EffectViewCommon : public EffectPanel {
  public:
    static constexpr int kRandomChain = 124;
    static constexpr int kGlobalFX = 56;

    // `settings`: the suite "globalFX" lives in (nullptr: the shared one).
    EffectViewCommon(const QRectF& frame, const QColor& colour, EditorProgram program = EditorProgram::Plugin,
                     morv::SettingsSuite* settings = nullptr);

    DiceView* dice() const { return m_Dice; }

    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateCurrentView() override;
    void menuItemSelected(const sMenuItem& row, int menu) override;
    using ViewProtocol::menuItemSelected;

  private:
    morv::SettingsSuite& settings() const;

    DiceView* m_Dice = nullptr;
    morv::SettingsSuite* m_settings;
};
