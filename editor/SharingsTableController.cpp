/*
 * Drives a two-section list of exports and the work that makes them. Rows are answered from
 * m_content, a list of file names read from the export folder, so a change on disk shows after
 * updateTable() reads it again. Copying the instrument runs on the calling thread, while zipping a
 * folder runs on a detached thread that shares a FolderZip with the list. A timer polls that job,
 * turns its counters into the status text, and clears it when the worker is done, which allows the
 * next zip.
 */
#include "editor/SharingsTableController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "editor/SettingsMenus.h"
#include "editor/SharingExports.h"
#include "engine/iEngine.h"
#include "platform/core/Folders.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/WidgetStyle.h"

namespace fs = std::filesystem;
using morv::ui::ListCell;
using morv::ui::NavigationStack;

// What the worker and the list share. The worker writes the counters and the outcome; the
// list reads them on the main thread and may ask the worker to stop.
struct SharingsTableController::FolderZip {
    std::atomic<size_t> done{0};
    // Stays 0 until the worker's first progress report; pollZip() leaves the starting text alone
    // until then.
    std::atomic<size_t> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> succeeded{false};
    // Set last by the worker. Once it reads true, succeeded holds the final outcome.
    std::atomic<bool> finished{false};
};

SharingsTableController::SharingsTableController(QRectF frame, CEngine* engine) : m_Frame(frame), m_engine(engine) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list, 1);
    m_progress = new QTimer(this);
    m_progress->setInterval(kProgressMilliseconds);
    QObject::connect(m_progress, &QTimer::timeout, this, [this] { pollZip(); });
    setTitle(QStringLiteral("Preset sharing"));
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { cancel(); }});
    setPreferredContentSize(QSize(600, 400));
    // Counted once here: with a preset folder the first section has 4 rows, otherwise 3. The rows
    // after the first two are blank.
    m_numSelectionEntries = engine && !engine->presetFolder.empty() ? 4 : 3;
    // Needs m_list, so it comes after the list is built.
    updateTable();
}

SharingsTableController::~SharingsTableController() {
    // The worker owns its share of the job: it sees the request and ends without writing.
    if (m_job) m_job->stop = true;
}

std::unique_ptr<NavigationStack> SharingsTableController::inNavigationStack(
    std::unique_ptr<SharingsTableController> list) {
    auto stack = std::make_unique<NavigationStack>(std::move(list));
    stack->setToolbarHidden(false);
    return stack;
}

std::unique_ptr<NavigationStack> SharingsTableController::listFor(CEngine* engine) {
    return inNavigationStack(std::make_unique<SharingsTableController>(QRectF(859, 0, 90, 42), engine));
}

fs::path SharingsTableController::exportFolder() const {
    return morv::exportFolder(m_engine ? m_engine->m_DocumentsProgram : std::string(CEngine::kAppProgram));
}

void SharingsTableController::pageWillAppear() {
    fillStrip();
}

void SharingsTableController::fillStrip() {
    NavigationStack* stack = navigationStack();
    // Outside a navigation stack there is no strip to fill.
    if (!stack) return;
    QHBoxLayout* layout = stack->clearedToolbar();
    morv::ui::addToolbarButton(*layout, QStringLiteral("Open in..."), [this] { openInOtherApp(); });
    layout->addStretch(1);
    // Only the app has a mail program to hand an export to; the plugin shows no such button.
    if (settingsProgram() == SettingsProgram::App) morv::ui::addToolbarButton(*layout, QStringLiteral("Mail"), [this] { mailTo(); });
    // The label is fixed when the button is made, so toggleEditing() fills the strip again after
    // each switch.
    morv::ui::addToolbarButton(*layout, m_list->isEditing() ? QStringLiteral("Done") : QStringLiteral("Edit"),
                [this] { toggleEditing(); });
}

void SharingsTableController::toggleEditing() {
    m_list->setEditing(!m_list->isEditing());
    fillStrip();
}

void SharingsTableController::loadExports() {
    m_content = morv::loadExports(exportFolder());
}

void SharingsTableController::updateTable() {
    // The selection is an export, not a row: new exports sort in above it and others go.
    const fs::path selected = selectedExportFile();
    // The selected file is taken before this call because m_selectedExport indexes the old
    // m_content. With a, b, c listed and c selected (2), deleting a gives b, c, and the loop finds
    // c at 1. If the selected export is gone, the index stays -1.
    loadExports();
    m_selectedExport = -1;
    for (size_t i = 0; !selected.empty() && i < m_content.size(); ++i)
        if (m_content[i] == selected.filename().string()) m_selectedExport = int(i);
    m_list->reload();
}

// ---------------------------------------------------------------- the list

int SharingsTableController::rowCount(int section) {
    return section == 0 ? m_numSelectionEntries : int(m_content.size());
}

QString SharingsTableController::sectionHeader(int section) {
    return section == 0 ? QStringLiteral("Zip for sharing") : QStringLiteral("Exported objects");
}

ListCell SharingsTableController::cell(int section, int row) {
    ListCell c;
    c.fontName = QStringLiteral("Helvetica-Light");
    c.fontSize = kFontSize;
    c.subtitleFontSize = kDetailFontSize;
    if (section == 0) {
        const QString name = m_engine ? QString::fromStdString(m_engine->presetName) : QString();
        const QString folder = m_engine ? QString::fromStdString(m_engine->presetFolder) : QString();
        if (row == 0) {
            c.text = QStringLiteral("Create file for Instrument '%1'").arg(name);
        } else if (row == 1) {
            c.text = QStringLiteral("Create Zip for Instrument Folder '/%1'").arg(folder);
            c.subtitle = m_statusTerminalNewLine;
        } else {
            c.selectable = false;  // rows 2 and 3 stay blank
        }
        return c;
    }
    if (row < 0 || size_t(row) >= m_content.size()) return c;
    const std::string& name = m_content[size_t(row)];
    c.text = QString::fromStdString(name);
    std::error_code ec;
    const uintmax_t size = fs::file_size(exportFolder() / name, ec);
    // The error_code overload does not throw when the file has vanished since the list was read.
    // It then returns the largest uintmax_t, so a failure is shown as size 0 instead.
    c.subtitle = QString::fromStdString(morv::exportSizeText(ec ? 0 : size));
    c.highlighted = row == m_selectedExport;
    c.deletable = true;
    return c;
}

// A tap on an export only marks it for the strip's buttons. In the first section, blank rows, and
// the folder row without an engine, return before the refresh.
void SharingsTableController::rowSelected(int section, int row) {
    if (section == 1) {
        if (row < 0 || size_t(row) >= m_content.size()) return;
        m_selectedExport = row;
        m_list->reload();
        return;
    }
    if (row == 0) {
        zipInstrument();
    } else if (row == 1 && m_engine) {
        zipFolder(m_engine->presetFolder);
    } else {
        return;
    }
    updateTable();
}

void SharingsTableController::deleteRow(int section, int row) {
    if (section != 1 || row < 0 || size_t(row) >= m_content.size()) return;
    morv::removeExport(exportFolder(), m_content[size_t(row)]);
    updateTable();
}

// ---------------------------------------------------------------- exports

void SharingsTableController::zipInstrument() {
    if (!m_engine) return;
    morv::exportInstrument(morv::sharedContainer(), m_engine->presetFolder, m_engine->presetName, exportFolder());
}

void SharingsTableController::zipFolder(const std::string& folder) {
    // m_job is set from here until pollZip() sees the worker finish, so a second tap in between
    // does nothing.
    if (m_job) return;  // one bundle at a time
    auto job = std::make_shared<FolderZip>();
    m_job = job;
    m_statusTerminalNewLine = QStringLiteral("Zip files...");
    // The thread captures copies and its own reference to the job, never this, because it is
    // detached and can outlive the list. The container and target paths are worked out here, on
    // the calling thread, before it starts.
    std::thread([job, container = morv::sharedContainer(), folder, target = exportFolder()] {
        const auto written = morv::exportLibraryFolder(container, folder, target, [&job](size_t done, size_t total) {
            job->total = total;
            job->done = done;
            // Returning false asks the export to stop; the destructor sets the flag.
            return !job->stop.load();
        });
        // Stored before finished, so the poll can't see a finished job with an outcome still to
        // come.
        job->succeeded = written.has_value();
        job->finished = true;
    }).detach();
    m_progress->start();
    m_list->reload();
}

void SharingsTableController::pollZip() {
    if (!m_job) {
        m_progress->stop();
        return;
    }
    if (m_job->finished) {
        m_statusTerminalNewLine = m_job->succeeded ? QStringLiteral("finished")
                                                   : QStringLiteral("The folder could not be zipped.");
        // Drops the list's share only; the worker's copy keeps the job alive until its thread
        // ends.
        m_job.reset();
        m_progress->stop();
        updateTable();
        return;
    }
    const size_t total = m_job->total;
    if (total == 0) return;
    const QString shown = QStringLiteral("Zip files... %1/%2").arg(m_job->done.load()).arg(total);
    // The timer ticks every 50 ms, so an unchanged text such as "Zip files... 12/40" skips the
    // reload.
    if (shown == m_statusTerminalNewLine) return;
    m_statusTerminalNewLine = shown;
    m_list->reload();
}

// An empty path means no selection, or an index beyond the list; callers test for it.
fs::path SharingsTableController::selectedExportFile() const {
    if (m_selectedExport < 0 || size_t(m_selectedExport) >= m_content.size()) return {};
    return exportFolder() / m_content[size_t(m_selectedExport)];
}

void SharingsTableController::openInOtherApp() {
    const fs::path file = selectedExportFile();
    // Made absolute so that the path holds whatever the receiving program's working directory is.
    if (!file.empty()) morv::ui::ExternalOpener::current().open(QString::fromStdString(fs::absolute(file).string()));
}

void SharingsTableController::mailTo() {
    // Repeats the strip's condition, since this method is public and can be called without the
    // button.
    if (settingsProgram() != SettingsProgram::App) return;
    const fs::path file = selectedExportFile();
    if (file.empty()) return;
    morv::ui::MailComposer::current().compose(QStringLiteral("Morvaline: %1").arg(QString::fromStdString(file.filename().string())),
                                              QString::fromStdString(fs::absolute(file).string()));
}

void SharingsTableController::cancel() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}
