#pragma once
// ObjectTableController: the popover list of arpeggios.
//
// Row 0 is the arpeggio stored in the current sound, the rows below it the arpeggio files of
// the library. A pick loads that arpeggio into the edited part at once and refreshes the
// editor; the list stays open for the next try. In editing mode the file rows can be deleted
// (row 0 is no file and cannot); the list and its selection follow every delete. "Save..." in
// the strip closes the list and asks the delegate for the arpeggio save dialog.
//
// The rows are the engine's own arpeggio list, read afresh for every row, never a copy.
//
// To open it (the menu bar's openArpeggioList, the app's arpeggio-name view):
//   presenter->presentPopover(ObjectTableController::listFor(engine, 0, fromView, delegate), anchor);
// The delegate answers saveObject() by presenting SaveArpeggioController::createWithEngine.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "editor/InstrumentAccessDelegate.h"
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class QPushButton;

namespace morv::ui {
class View;
}

class ObjectTableController : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr double kFontSize = 14;

    ObjectTableController(int part, morv::ui::View* fromView, CEngine* engine);

    // The list of the engine's arpeggios, read in, in its navigation stack with the strip shown.
    static std::unique_ptr<morv::ui::NavigationStack> listFor(CEngine* engine, int part, morv::ui::View* fromView,
                                                              std::shared_ptr<InstrumentAccessDelegate> delegate);
    // Puts a list in a navigation stack with its strip ("Save...", "Edit").
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(
        std::unique_ptr<ObjectTableController> list);

    CEngine* engine() const { return m_engine; }
    void setEngine(CEngine* engine) { m_engine = engine; }
    const std::shared_ptr<InstrumentAccessDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<InstrumentAccessDelegate> delegate) { m_delegate = std::move(delegate); }
    int part() const { return m_iPart; }
    morv::ui::View* fromView() const { return m_View; }
    morv::ui::GroupedList& list() { return *m_list; }

    // The engine's list (empty while the engine's popup shows no arpeggios).
    const std::vector<std::string>& content() const;
    long long numEntries() const { return m_numEntries; }
    // The highlighted row (-1: none).
    int selectedRow() const { return m_selected; }

    // Reads the engine's list anew and highlights its current entry (row 0 when that lies
    // outside the list, none when the list is empty).
    void updateData();
    void cancel();
    // Closes the list, then asks the delegate for the arpeggio save dialog.
    void saveArpeggio();
    void toggleEditing();
    // Messages no control is bound to.
    void newObject();
    void duplicateObject();
    void saveObject() { updateData(); }

    // --- the list's source ---
    int sectionCount() override { return 1; }
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void deleteRow(int section, int row) override;
    void pageWillAppear() override;

  private:
    const std::vector<std::string>* loadData();
    void fillStrip();

    long long m_numEntries = 0;
    const std::vector<std::string>* m_content = nullptr;
    int m_iPart;
    morv::ui::View* m_View;
    CEngine* m_engine;
    std::shared_ptr<InstrumentAccessDelegate> m_delegate;
    morv::ui::GroupedList* m_list;
    QPointer<QPushButton> m_editButton;
    int m_selected = -1;
};
