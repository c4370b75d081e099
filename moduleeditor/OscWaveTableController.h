#pragma once
// OscWaveTableController: the waveform menu of an oscillator (menu 200). A pick is written
// by the engine's view controller and the popover stays open, so a player can try one
// waveform after another until "Done". The waveform families are pushed as pickers of the
// same kind; the popover keeps one size throughout.
//
// The "Custom wave" row can open the custom-wave editor instead (pushOscWaveDialogForItem)
// once the program has registered how that editor's page is made.
#include <functional>

#include "moduleeditor/MenuTableController.h"

class OscWaveTableController : public MenuTableController {
  public:
    static constexpr QSize kSize{320, 340};
    static constexpr QSize kDialogSize{500, 340};
    static constexpr int kCustomWave = 64;

    // Nothing without an engine or for a parameter without a menu (0). Grouped, "Done".
    static std::unique_ptr<OscWaveTableController> initForParameter(int parameter, CEngine* engine);
    // A waveform family; nothing for menu 0. Plain, "Done".
    static std::unique_ptr<OscWaveTableController> initForParameter(int parameter, int menuID, CEngine* engine);

    // The page that edits the custom wave of an oscillator parameter.
    using CustomWavePage = std::function<std::unique_ptr<morv::ui::NavigationPage>(int parameter, CEngine* engine)>;
    static void setCustomWavePage(CustomWavePage maker);

    QString getTitle() const override;
    void pageWillAppear() override;
    // For the "Custom wave" row only, and only with a registered page: pushes the custom-wave
    // editor, titled with the row's short title, at kDialogSize. True when it was pushed.
    bool pushOscWaveDialogForItem(const sMenuItem& row);

  protected:
    OscWaveTableController(int parameter, int menuID, CEngine* engine, bool grouped);
    void itemPicked(const sMenuItem& row) override;
    void submenuPicked(const sMenuItem& row) override;
};
