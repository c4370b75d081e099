#pragma once
// cGUIModulBase: one panel of the module page (a module's panel or a dialog opened from a
// control inside one). A panel is a plain object: its controls are views of the page.
//
// This holds the state the controls read and write: the fold state, the dialog attached
// to the panel and whether it is to be shown, and where it opens. Panel layouts override
// newDialog() to build their dialogs and firstElementX() to tell where their first control
// sits on the page.
#include <memory>
#include <optional>

namespace morv::ui {
class View;
}

class cGUIModulBase {
  public:
    // Module panels are numbered from 0; dialog panels are kFirstDialogIndex + dialog type.
    static constexpr int kFirstDialogIndex = 128;
    static constexpr int kLastDialogType = 16;
    // A dialog request carries the dialog type above this many bits and the opening
    // control's x on the page below them (room for the whole row of panels).
    static constexpr int kDialogTypeShift = 20;
    static constexpr int kDialogXMask = (1 << kDialogTypeShift) - 1;

    // The module editor's scale: page height / 524, clamped to 0.5 .. 1.5.
    static float yscale();
    static void setYscaleForPageHeight(float height);

    cGUIModulBase(morv::ui::View* page, int index, cGUIModulBase* parent = nullptr);
    virtual ~cGUIModulBase();
    cGUIModulBase(const cGUIModulBase&) = delete;
    cGUIModulBase& operator=(const cGUIModulBase&) = delete;

    // Flips dialogOpen; on opening takes the type and x of the request (the page's route).
    virtual void flipDialog(int arg);
    // Builds the dialog of the type when none is attached and the type is 1 .. 16.
    void createDialog(int type);
    // Opens or closes the dialog a control asks for with (type << 20) + its right edge on
    // the page. True when the dialog is now to be shown.
    bool toggleDetailDialog(int arg);

    cGUIModulBase* dialog() const { return m_dialog.get(); }
    void detachDialog() { m_dialog.reset(); }

    cGUIModulBase* parentPanel;
    int index;
    morv::ui::View* parentView;
    bool folded = true;
    bool dialogOpen = false;
    int dialogType = 0;
    int dialogX = 0;
    int rowHeight = 0;
    int dialogWidth = 0;
    float widthUnfolded = 180;
    float widthFolded = 180;

  protected:
    // The dialog panel of a type (the layouts build them); none here.
    virtual std::unique_ptr<cGUIModulBase> newDialog(int type);
    // The page x of the panel's first control; none while the panel has no controls.
    virtual std::optional<double> firstElementX() const { return std::nullopt; }

  private:
    std::unique_ptr<cGUIModulBase> m_dialog;
};
