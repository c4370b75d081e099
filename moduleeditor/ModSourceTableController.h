#pragma once
// ModSourceTableController: the modulation-source menu of a parameter (menu 152: the source
// slots of the matrix and the modulator slots of the macro-oscillator models). A pick is
// written by the engine's view controller and closes the popover; the submenus (envelopes,
// multi-envelopes, LFOs) are pushed as pickers of the same kind with a "Done" button. The
// popover keeps one tall size for the menu and its submenus.
#include "moduleeditor/MenuTableController.h"

class ModSourceTableController : public MenuTableController {
  public:
    static constexpr QSize kSize{417, 861};

    // Nothing without an engine or for a parameter without a menu (0); a parameter of
    // another module (-1) gets a picker without rows. Grouped, no "Done" button.
    static std::unique_ptr<ModSourceTableController> initForParameter(int parameter, CEngine* engine);
    // A submenu; nothing for menu 0. Plain, with a "Done" button.
    static std::unique_ptr<ModSourceTableController> initForParameter(int parameter, int menuID, CEngine* engine);

    // The engine's title of the parameter's source slot (the matrix slot's source title).
    QString getTitle() const override;
    void pageWillAppear() override;

  protected:
    ModSourceTableController(int parameter, int menuID, CEngine* engine, bool grouped);
    void itemPicked(const sMenuItem& row) override;
    void submenuPicked(const sMenuItem& row) override;
};
