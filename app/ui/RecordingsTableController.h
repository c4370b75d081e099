#pragma once
// RecordingsTableController: the list of the WAV recordings in the shared container's
// "recordings" folder, with their dates and lengths; a recording can be deleted, played
// through the app's own output, opened in another program or mailed.
#include <QRectF>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class RecordingPlayer;

// Hands a mail with one attachment to the desktop's mail program (xdg-email). Tests put a
// recorder in its place.
class RecordingMailer {
  public:
    virtual ~RecordingMailer() = default;
    virtual bool compose(const QString& subject, const QString& body, const std::filesystem::path& attachment) = 0;
    static RecordingMailer& system();
};

class RecordingsTableController : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 500;
    static constexpr int kRowHeight = 40;

    // `player` plays through the app's output (null: playing does nothing); `mailer`
    // defaults to the desktop's.
    RecordingsTableController(QRectF frame, CEngine* engine, RecordingPlayer* player = nullptr,
                              RecordingMailer* mailer = nullptr);
    ~RecordingsTableController() override;

    // The list in a navigation stack with its toolbar, as the menu bar's popover shows it.
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(
        std::unique_ptr<RecordingsTableController> controller);

    // "<date> Length:%5.1f seconds": the file's modification time and its length in seconds
    // as the file itself tells (frames / rate); 0 for a file that is no readable audio.
    static QString detailFor(const std::filesystem::path& file);
    static double lengthSeconds(const std::filesystem::path& file);
    // The file of a recording by name (nothing for a name that is not a plain file name).
    static std::optional<std::filesystem::path> fileOf(const std::string& name);

    void updateData();
    const std::vector<std::string>& content() const { return m_content; }
    void selectRow(int row) { m_selected = row; }
    int selectedRow() const { return m_selected; }
    morv::ui::GroupedList* list() const { return m_list; }

    // Toolbar actions, on the selected row (nothing without one).
    void removeRecording();
    void togglePlay();
    void openInOtherApp();
    void mailTo();
    void dismiss();

    // --- GroupedListSource ---
    int sectionCount() override { return 1; }
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void deleteRow(int section, int row) override;

  private:
    std::vector<std::string> loadData();
    // The selected recording's name, checked against a freshly reloaded list (which the
    // selection follows to the recording's new row); nothing when it is no longer there.
    std::optional<std::string> selectedName();
    void setUpToolbar();

    QRectF m_Frame;
    CEngine* m_engine;
    RecordingPlayer* m_player;
    RecordingMailer* m_mailer;
    morv::ui::GroupedList* m_list = nullptr;
    std::vector<std::string> m_content;
    int m_selected = -1;
};
