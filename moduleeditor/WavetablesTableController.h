#pragma once
// WavetablesTableController: the user wavetables of the "wavetables" folder, one folder level
// per page of a navigation stack. A folder pushes its level; a file goes to the delegate
// (the wavetable display), which loads it. The strip underneath imports audio files into the
// level's folder (through the delegate) and creates sub-folders; rows can be deleted.
//
// The first level, opened on the current wavetable, walks down to that table's folder, one
// level per folder, and marks it there.
#include <QRectF>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/InstrumentDialogs.h"
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class WavetableAccessDelegate;
namespace morv::ui {
class View;
}

class WavetablesTableController : public morv::ui::NavigationPage,
                                  public morv::ui::GroupedListSource,
                                  public NewFolderDelegate {
  public:
    static constexpr double kFontSize = 15;
    static QColor folderColour() { return QColor::fromRgbF(0.5, 0.7, 1.0, 1); }

    // The first level, which walks towards the current wavetable.
    WavetablesTableController(QRectF frame, CEngine* engine, std::string startFolder, std::string subFolder);
    // A deeper level a player opened.
    WavetablesTableController(QRectF frame, CEngine* engine, std::string nextFolder);
    ~WavetablesTableController() override;

    // The browser of a display, in its navigation stack with the strip shown. `slot` is the
    // display's wavetable slot (0 or 1), whose current table the first level walks to.
    static std::unique_ptr<morv::ui::NavigationStack> browserFor(CEngine* engine, WavetableAccessDelegate* delegate,
                                                                 QRectF frame, int slot = 0);

    // The name a row shows for an entry: a folder's name, a file's name without extension,
    // and for the hidden placeholder of a file not yet downloaded (".a.wav.icloud") the
    // file's own name without extension ("a").
    static QString shownName(const std::filesystem::path& entry);

    const std::string& subFolder() const { return m_subFolder; }
    const std::string& startFolder() const { return m_startFolder; }
    bool recreatesStack() const { return m_recreateStack; }
    const std::vector<std::filesystem::path>& content() const { return m_content; }
    long long numEntries() const { return num_entries; }
    int selectedRow() const { return m_selected; }
    morv::ui::GroupedList& list() { return *m_list; }
    WavetableAccessDelegate* delegate() const;
    // A display (a view) is watched: once it has gone, the browser talks to nobody.
    void setDelegate(WavetableAccessDelegate* delegate);

    std::vector<std::filesystem::path> loadDataFrom(const std::string& folder);
    void updateDataFrom(const std::string& folder);

    // --- the list's source ---
    int sectionCount() override { return 1; }
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void deleteRow(int section, int row) override;
    void pageWillAppear() override;

    // --- strip and bar actions ---
    void addWavetables();
    void addFolder();
    void toggleEditing();
    void cancel();

    // --- NewFolderDelegate ---
    void setNewFolder(const std::string& name, const std::string& parent) override;

  private:
    void setUpToolbar();
    void pushLevel(std::unique_ptr<WavetablesTableController> level);
    void selectRow(int row);
    void markCurrentWavetable();
    // The current wavetable of the display's slot for the edited timbre ("A/b.wav").
    std::string currentWavetable() const;

    QRectF m_Frame;
    CEngine* m_engine;
    bool m_recreateStack;
    std::string m_startFolder;
    std::string m_subFolder;
    long long num_entries = 0;
    std::vector<std::filesystem::path> m_content;
    WavetableAccessDelegate* m_delegate = nullptr;
    const morv::ui::View* m_delegateView = nullptr;  // the delegate when it is a view
    int m_slot = 0;  // the display's wavetable slot
    uint64_t m_delegateSerial = 0;
    morv::ui::GroupedList* m_list;
    int m_selected = -1;
    bool m_loaded = false;
};
