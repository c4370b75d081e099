#pragma once
// The instrument browsers: one folder of the library per level of a navigation stack.
//
// Picking a folder pushes its level; picking a sound hands it to the delegate and leaves the
// browser open, so several sounds can be tried in a row. A browser opened on the current
// sound rebuilds the stack down to that sound's folder, one level per folder, and selects
// the sound in the last one. InstrumentsTableController (timbre A) also searches every sound
// of the library, deletes sounds and folders, creates folders and opens the save dialog;
// InstrumentBTableController (timbre B) only browses and picks.
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/InstrumentAccessDelegate.h"
#include "editor/InstrumentDialogs.h"
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;

namespace morv::ui {
class SearchField;
}

// What both browsers share: the level's folder, its entries, the stack rebuild and picks.
class InstrumentBrowserLevel : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr double kFontSize = 15;
    // Names folders in the list.
    static QColor folderColour() { return QColor::fromRgbF(0.5, 0.7, 1, 1); }

    ~InstrumentBrowserLevel() override;

    const std::string& subFolder() const { return m_subFolder; }
    const std::string& startFolder() const { return m_startFolder; }
    bool recreatesStack() const { return m_recreateStack; }
    const std::vector<std::filesystem::path>& content() const { return m_content; }
    long long numEntries() const { return m_numEntries; }
    // The selected row (-1: none).
    int selectedRow() const { return m_selected; }
    CEngine* engine() const { return m_engine; }
    const std::shared_ptr<InstrumentAccessDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<InstrumentAccessDelegate> delegate) { m_delegate = std::move(delegate); }
    morv::ui::GroupedList& list() { return *m_list; }

    // The folder's entries in the library's order.
    std::vector<std::filesystem::path> loadDataFrom(const std::string& folder);
    // Reloads the level and selects the current sound, or, while rebuilding the stack,
    // pushes the level of the next folder on the way.
    void updateDataFrom(const std::string& folder);

    // --- the list's source ---
    int sectionCount() override { return 1; }
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void pageWillAppear() override;

  protected:
    InstrumentBrowserLevel(QRectF frame, CEngine* engine, std::string startFolder, std::string subFolder,
                           bool recreateStack);
    // The name of the sound to select: the current sound of this browser's timbre.
    virtual std::string currentSoundName() const = 0;
    // A level for a deeper folder, of the same kind and with the same delegate.
    virtual std::unique_ptr<InstrumentBrowserLevel> makeLevel(const std::string& startFolder,
                                                              const std::string& subFolder,
                                                              bool recreateStack) const = 0;
    virtual void pickFile(const std::filesystem::path& url) = 0;
    virtual void setUpToolbar() {}
    // Whether the list now shows search hits instead of the folder's entries.
    virtual bool showsSearch() const { return false; }
    void pushLevel(std::unique_ptr<InstrumentBrowserLevel> level);
    void selectRow(int row);
    void dismissBrowser();

    QRectF m_Frame;
    CEngine* m_engine;
    bool m_recreateStack;
    std::string m_startFolder;
    std::string m_subFolder;
    long long m_numEntries = 0;
    std::vector<std::filesystem::path> m_content;
    std::shared_ptr<InstrumentAccessDelegate> m_delegate;
    morv::ui::GroupedList* m_list;
    int m_selected = -1;
    bool m_loaded = false;
};

class InstrumentsTableController : public InstrumentBrowserLevel, public NewFolderDelegate {
  public:
    // The first level, which rebuilds the stack towards `startFolder`.
    InstrumentsTableController(QRectF frame, CEngine* engine, std::string startFolder, std::string subFolder);
    // A deeper level a player opened.
    InstrumentsTableController(QRectF frame, CEngine* engine, std::string nextFolder);

    // A browser opened on the current sound, in its navigation stack.
    static std::unique_ptr<morv::ui::NavigationStack> browserFor(
        CEngine* engine, std::shared_ptr<InstrumentAccessDelegate> delegate);

    // The hits of the last non-empty search: paths below "instruments" without extension.
    const std::vector<std::string>& searchResults() const { return m_searchResultsArray; }
    bool isSearchActive() const;
    morv::ui::SearchField& searchField() { return *m_search; }
    void updateSearchResults();

    // --- toolbar actions ---
    void addFolder();
    void saveInstrument();
    void shareInstruments();
    void addInstrument();
    void toggleEditing();
    void cancel() { dismissBrowser(); }

    // --- NewFolderDelegate ---
    void setNewFolder(const std::string& name, const std::string& parent) override;

    // --- the list's source ---
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void deleteRow(int section, int row) override;

  protected:
    std::string currentSoundName() const override;
    std::unique_ptr<InstrumentBrowserLevel> makeLevel(const std::string& startFolder,
                                                      const std::string& subFolder,
                                                      bool recreateStack) const override;
    void pickFile(const std::filesystem::path& url) override;
    void setUpToolbar() override;
    bool showsSearch() const override { return isSearchActive(); }

  private:
    void build();
    void deleteEntry(const std::filesystem::path& url);
    void libraryChanged();

    std::vector<std::string> m_searchResultsArray;
    // The file each hit shows, so that a delete removes exactly that one.
    std::vector<std::filesystem::path> m_searchResultURLs;
    // The library's list was read for the search going on.
    bool m_searchListed = false;
    QPointer<QPushButton> m_editButton;
    morv::ui::SearchField* m_search = nullptr;
};

class InstrumentBTableController : public InstrumentBrowserLevel {
  public:
    InstrumentBTableController(QRectF frame, CEngine* engine, std::string startFolder, std::string subFolder);
    InstrumentBTableController(QRectF frame, CEngine* engine, std::string nextFolder);

    static std::unique_ptr<morv::ui::NavigationStack> browserFor(
        CEngine* engine, std::shared_ptr<InstrumentAccessDelegate> delegate);

    void cancel() { dismissBrowser(); }

  protected:
    std::string currentSoundName() const override;
    std::unique_ptr<InstrumentBrowserLevel> makeLevel(const std::string& startFolder,
                                                      const std::string& subFolder,
                                                      bool recreateStack) const override;
    void pickFile(const std::filesystem::path& url) override;
    void setUpToolbar() override;

  private:
    void build();
};
