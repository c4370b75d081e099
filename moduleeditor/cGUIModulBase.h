#pragma once
// cGUIModulBase: one panel of the module page (a module's panel or a dialog opened from a
// control inside one). A panel is a plain object: its controls are views of the page, made
// and placed by its elements (cGUIElementBase).
//
// A panel lays itself out from an x on the page and answers where the next panel starts. It
// is folded (only its first column shows) or unfolded, and may carry a dialog panel that opens
// right of the control that asked for it, pushing the panel's later columns aside. Dialogs
// nest: a dialog may carry a dialog of its own.
#include <QRectF>
#include <memory>
#include <vector>

namespace morv::ui {
class View;
}
class CEngine;
class cGUIElementBase;
class cGUIElementDetailBackground;

class cGUIModulBase {
  public:
    // Module panels are numbered from 0; dialog panels are kFirstDialogIndex + dialog type.
    static constexpr int kFirstDialogIndex = 128;
    static constexpr int kLastDialogType = 16;
    // A dialog request carries the dialog type above this many bits and the opening
    // control's x on the page below them (room for the whole row of panels).
    static constexpr int kDialogTypeShift = 20;
    static constexpr int kDialogXMask = (1 << kDialogTypeShift) - 1;
    // The element list holds at most this many elements.
    static constexpr int kMaxElements = 49;
    // Frames and alphas move to a new layout over this time.
    static constexpr double kPlaceSeconds = 0.3;

    // The module editor's scale: page height / 524, clamped to 0.5 .. 1.5.
    static float yscale();
    static void setYscaleForPageHeight(float height);
    // The grid unit and the header height in points at the current scale.
    static float gridUnit() { return yscale() * 36; }
    static float headerHeight() { return yscale() * 48; }

    // `page` is the view every element view joins; a dialog names the panel it opens from.
    cGUIModulBase(morv::ui::View* page, int index, cGUIModulBase* parent = nullptr, const QRectF& frame = {});
    virtual ~cGUIModulBase();
    cGUIModulBase(const cGUIModulBase&) = delete;
    cGUIModulBase& operator=(const cGUIModulBase&) = delete;

    // The page's route (its dialog command): asks for the dialog of type arg >> 20 at x =
    // arg's low bits, already relative to the panel. See requestDialog.
    virtual void flipDialog(int arg);
    // Builds the element list; the panel layouts override it.
    virtual void add() {}
    // Lays the panel (and its open dialogs) out from x; answers where the next panel starts.
    virtual float place(bool force, int level, float x);
    // Lays the elements out again around the dialog's last width, without laying the dialog's
    // own elements out first.
    virtual float relayout(bool force, float x);
    // Whether the panel takes room in the row; dialogs answer false and show only when their
    // parent places them.
    virtual bool isActive() { return true; }

    // Builds the dialog of the type when none is attached and the type is 1 .. 16.
    void createDialog(int type);
    // Opens or closes the dialog a control asks for with (type << 20) + its right edge on
    // the page. True when the dialog is now to be shown.
    bool toggleDetailDialog(int arg);
    // The one state change behind both requests, with x relative to the panel:
    // - the dialog of that type already attached: open it if closed, close it if open;
    // - another dialog attached: it goes, and the one asked for opens in its place;
    // - none attached: the dialog is built and opens; a type that builds nothing, or a dialog
    //   already open further up this chain (an LFO's S&H row naming an LFO that is open above
    //   it), changes nothing.
    // True when a dialog is now to be shown.
    bool requestDialog(int type, int x);
    // Clears dialogOpen of this panel and of every dialog below it: the next layout closes them.
    void closeDialogs();

    cGUIModulBase* dialog() const { return m_dialog.get(); }
    // Detaching frees the dialog: its controls leave the page and the MIDI learn map at once.
    void detachDialog() { m_dialog.reset(); }

    // --- elements ---
    int elementCount() const { return int(m_elements.size()); }
    cGUIElementBase* element(int i) const;
    // The first element editing the parameter, or nullptr.
    cGUIElementBase* elementForParameter(int id) const;
    cGUIElementDetailBackground* detail() const { return m_detail.get(); }
    // The page's engine, or nullptr.
    CEngine* engine() const;
    // The width the panel takes in its fold state.
    float width() const { return folded ? widthFolded : widthUnfolded; }

    cGUIModulBase* parentPanel;
    int index;
    QRectF frame;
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
    // Appends an element (no more than kMaxElements; the rest are dropped).
    void addElement(std::unique_ptr<cGUIElementBase> element);
    void setDetail(std::unique_ptr<cGUIElementDetailBackground> detail);

  private:
    // The page x of the panel's first element view, 0 without elements.
    int firstElementX() const;
    void hideElements();
    // Collapses the detail background at the opening control and frees the dialog.
    void dropDialog(int level, float x);
    bool typeOpenAbove(int type) const;

    std::vector<std::unique_ptr<cGUIElementBase>> m_elements;
    std::unique_ptr<cGUIElementDetailBackground> m_detail;
    std::unique_ptr<cGUIModulBase> m_dialog;
};

// The dialog panel of a type 1 .. 16 opened from `parent` (nullptr for other types).
std::unique_ptr<cGUIModulBase> makeDialogPanel(int type, morv::ui::View* page, cGUIModulBase* parent);
