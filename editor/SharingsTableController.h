#pragma once
// SharingsTableController: the "Preset sharing" list, which turns the current sound or the
// library folder it lies in into files a player can hand to other programs.
//
// The first section, "Zip for sharing", makes them: a copy of the current sound's file, and a
// zip bundle of its folder (the whole library for a sound at the top). The second, "Exported
// objects", lists what the export folder of the running program holds, with sizes; in
// editing mode an export can be deleted, and the strip offers the selected one to another
// program (xdg-open) and, in the app, mails it (xdg-email). See editor/SharingExports.h for
// the files themselves.
//
// A folder is zipped on a worker thread: the list stays live, its zip row shows how many
// files are done, and the exports are listed again once the bundle is written. Closing the
// list stops an unfinished zip (nothing is written then).
//
// To open it (the menu bar's openSharingsList, the app's browser toolbar):
//   presenter->presentPopover(SharingsTableController::listFor(engine), anchor);
#include <QRectF>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class QTimer;

class SharingsTableController : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr double kFontSize = 15;
    static constexpr double kDetailFontSize = 10;
    // How often the zip row looks at the worker's progress.
    static constexpr int kProgressMilliseconds = 50;

    SharingsTableController(QRectF frame, CEngine* engine);
    ~SharingsTableController() override;

    // The list for the engine's current sound, in its navigation stack with the strip shown.
    static std::unique_ptr<morv::ui::NavigationStack> listFor(CEngine* engine);
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(
        std::unique_ptr<SharingsTableController> list);

    CEngine* engine() const { return m_engine; }
    const std::vector<std::string>& content() const { return m_content; }
    int numSelectionEntries() const { return m_numSelectionEntries; }
    const QString& statusText() const { return m_statusTerminalNewLine; }
    std::filesystem::path exportFolder() const;
    morv::ui::GroupedList& list() { return *m_list; }
    // The export row the strip acts on (-1: none).
    int selectedExport() const { return m_selectedExport; }
    bool isZipping() const { return m_job != nullptr; }

    // Section 0, row 0: a fresh copy of the current sound's file.
    void zipInstrument();
    // Section 0, row 1: a fresh zip bundle of the library folder, made on a worker thread.
    void zipFolder(const std::string& folder);
    void loadExports();
    void updateTable();
    void openInOtherApp();
    void mailTo();
    void cancel();
    void toggleEditing();

    // --- the list's source ---
    int sectionCount() override { return 2; }
    int rowCount(int section) override;
    QString sectionHeader(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void deleteRow(int section, int row) override;
    void pageWillAppear() override;

  private:
    struct FolderZip;
    void fillStrip();
    void pollZip();
    std::filesystem::path selectedExportFile() const;

    std::vector<std::string> m_content;
    QRectF m_Frame;
    int m_numSelectionEntries = 3;
    QString m_statusTerminalNewLine;
    CEngine* m_engine;
    morv::ui::GroupedList* m_list;
    QTimer* m_progress;
    std::shared_ptr<FolderZip> m_job;
    int m_selectedExport = -1;
};
