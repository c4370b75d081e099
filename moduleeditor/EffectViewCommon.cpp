/*
 * Handles the dice and the global switch itself and hands other commands to EffectPanel. A throw
 * changes the edited effect host first and then asks the owner to refresh, since values outside
 * this panel change too. The switch is kept in the settings suite as 0 or 1, not in the engine.
 */
#include "moduleeditor/EffectViewCommon.h"

#include "editor/DiceView.h"
#include "moduleeditor/EditedEffects.h"
#include "platform/core/SettingsSuite.h"

namespace {
const std::string kGlobalFXKey = "globalFX";
}  // namespace

EffectViewCommon::EffectViewCommon(const QRectF& frame, const QColor& colour, EditorProgram program,
                                   morv::SettingsSuite* settings)
    : EffectPanel(frame, colour, QStringLiteral("EFFX"), {}, program), m_settings(settings) {
    const QPointF at(frame.width() * (isPhone() ? 0.02 : 0.03), frame.height() * 0.1);
    m_Dice = addSubview(std::make_unique<DiceView>(at, QStringLiteral("dice"), kRandomChain));
}

morv::SettingsSuite& EffectViewCommon::settings() const {
    return m_settings ? *m_settings : morv::SettingsSuite::shared();
}

bool EffectViewCommon::isStateOnFor(int command) {
    if (command == kGlobalFX) return settings().integer(kGlobalFXKey) > 0;
    return EffectPanel::isStateOnFor(command);
}

void EffectViewCommon::setStateFor(int command, bool state) {
    // The state is ignored, so each call throws again; without an edited host it returns before
    // any refresh.
    if (command == kRandomChain) {
        CIEffect* host = editedEffects(engine());
        if (!host) return;
        host->randomize();
        updateCurrentView();
        return;
    }
    if (command == kGlobalFX) {
        settings().setInteger(kGlobalFXKey, state ? 1 : 0);
        return;
    }
    EffectPanel::setStateFor(command, state);
}

void EffectViewCommon::updateCurrentView() {
    if (ViewProtocol* up = owner()) up->updateCurrentView();
}

// Replaces the base handling with nothing, so a pick from kRedrawMenu has no effect here.
void EffectViewCommon::menuItemSelected(const sMenuItem&, int) {}
