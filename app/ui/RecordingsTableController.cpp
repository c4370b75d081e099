/*
 * Shows the recordings as a one-section list and acts on the selected one. The names sit in
 * m_content and the selection is an index into it, so deleting a row, or refreshing before an
 * action, moves the index along with the names. Rows are drawn from that copy, while playing,
 * opening and mailing first go through selectedName(), which loads the names again. They come from
 * the engine when there is one, otherwise straight from the recordings folder. The toolbar can be
 * filled only once the page sits in a navigation stack.
 */
#include "app/ui/RecordingsTableController.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <sndfile.h>

#include <algorithm>

#include "app/RecordingPlayer.h"
#include "editor/ViewAbout.h"
#include "engine/iEngine.h"
#include "library/Recordings.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/WidgetStyle.h"

namespace fs = std::filesystem;
using morv::ui::ListCell;

namespace {
class XdgMailer : public RecordingMailer {
  public:
    // True means that xdg-email was started, not that a mail was sent: the detached process runs
    // on by itself.
    bool compose(const QString& subject, const QString& body, const fs::path& attachment) override {
        // Every value is an argument of its own: no shell reads them.
        return QProcess::startDetached(QStringLiteral("xdg-email"),
                                       {QStringLiteral("--subject"), subject, QStringLiteral("--body"), body,
                                        QStringLiteral("--attach"), QString::fromStdString(attachment.string())});
    }
};

QPushButton* toolbarButton(QHBoxLayout& layout, const QString& text, std::function<void()> action) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(morv::ui::widget_style::widgetFont(QStringLiteral("Helvetica"), 15));
    button->setStyleSheet(QStringLiteral("QPushButton { color: #b3b3b3; border: none; padding: 4px 8px; }"));
    // The button is also the connection's context object, so the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    layout.addWidget(button);
    return button;
}
}  // namespace

RecordingMailer& RecordingMailer::system() {
    static XdgMailer mailer;
    return mailer;
}

RecordingsTableController::RecordingsTableController(QRectF frame, CEngine* engine, RecordingPlayer* player,
                                                     RecordingMailer* mailer)
    : m_Frame(frame), m_engine(engine), m_player(player), m_mailer(mailer ? mailer : &RecordingMailer::system()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list, 1);
    setTitle(QStringLiteral("Audio Recordings"));
    setPreferredContentSize(QSize(kWidth, kHeight));
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { dismiss(); }});
    // This comes last because it reloads m_list, which has to exist by then.
    updateData();
}

RecordingsTableController::~RecordingsTableController() = default;

std::unique_ptr<morv::ui::NavigationStack> RecordingsTableController::inNavigationStack(
    std::unique_ptr<RecordingsTableController> controller) {
    // The pointer is taken before the move empties `controller`. The toolbar follows after the
    // stack is made, since setUpToolbar() returns without adding buttons while the page has no
    // stack.
    RecordingsTableController* raw = controller.get();
    auto stack = std::make_unique<morv::ui::NavigationStack>(std::move(controller));
    stack->setToolbarHidden(false);
    raw->setUpToolbar();
    return stack;
}

void RecordingsTableController::setUpToolbar() {
    morv::ui::NavigationStack* stack = navigationStack();
    if (!stack) return;
    // The cast is unchecked: it relies on the stack's toolbar being laid out by a QHBoxLayout.
    auto* bar = static_cast<QHBoxLayout*>(stack->toolbar()->layout());
    toolbarButton(*bar, QStringLiteral("Delete"), [this] { removeRecording(); });
    bar->addStretch(1);
    toolbarButton(*bar, QStringLiteral("Open"), [this] { openInOtherApp(); });
    bar->addStretch(1);
    toolbarButton(*bar, QStringLiteral("Mail"), [this] { mailTo(); });
    bar->addStretch(1);
    toolbarButton(*bar, QStringLiteral("Play"), [this] { togglePlay(); });
    bar->addStretch(2);
}

std::optional<fs::path> RecordingsTableController::fileOf(const std::string& name) {
    return morv::recordingPath(morv::recordingsFolder(), name);
}

double RecordingsTableController::lengthSeconds(const fs::path& file) {
    // Only files: opening a named pipe would wait for a writer, with the list on screen.
    std::error_code ec;
    // With the error code passed in, a missing or unreachable file gives false instead of an
    // exception, and so a length of 0.
    if (!fs::is_regular_file(file, ec)) return 0.0;
    // libsndfile wants the format field zero when it opens a file for reading. It then fills in
    // the rate and frame count, which remain usable after sf_close().
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) return 0.0;
    sf_close(sf);
    // For example, 220500 frames at 44100 Hz give 5.0 seconds. The test on the rate also keeps a
    // zero out of the division.
    return info.samplerate > 0 && info.frames > 0 ? double(info.frames) / info.samplerate : 0.0;
}

QString RecordingsTableController::detailFor(const fs::path& file) {
    const QFileInfo info(QString::fromStdString(file.string()));
    const QString date = info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The length is padded on the left to five characters with one decimal, so 12.34 seconds shows
    // as " 12.3".
    return QStringLiteral("%1 Length:%2 seconds").arg(date).arg(lengthSeconds(file), 5, 'f', 1);
}

std::vector<std::string> RecordingsTableController::loadData() {
    if (!m_engine) return morv::loadRecordings(morv::recordingsFolder());
    m_engine->loadRecordings();
    return m_engine->getRecordings();
}

void RecordingsTableController::updateData() {
    m_content = loadData();
    // A shorter list can leave the index past its end; the selection is then cleared.
    if (m_selected >= int(m_content.size())) m_selected = -1;
    m_list->reload();
}

int RecordingsTableController::rowCount(int) { return int(m_content.size()); }

ListCell RecordingsTableController::cell(int, int row) {
    ListCell c;
    if (row < 0 || row >= int(m_content.size())) return c;
    c.text = QString::fromStdString(m_content[size_t(row)]);
    c.fontName = QStringLiteral("Helvetica-Light");
    c.fontSize = 15;
    // A name that gives no path still gets its row, only without date and length.
    if (const auto file = fileOf(m_content[size_t(row)])) c.detail = detailFor(*file);
    c.detailColour = row == m_selected ? Qt::black : QColor::fromRgbF(0.5, 0.5, 0.5, 1);
    c.detailFontSize = 10;
    c.highlighted = row == m_selected;
    c.deletable = true;
    return c;
}

void RecordingsTableController::rowSelected(int, int row) {
    // A row outside the list clears the selection. The reload redraws the highlight, which cell()
    // derives from m_selected.
    m_selected = row >= 0 && row < int(m_content.size()) ? row : -1;
    m_list->reload();
}

void RecordingsTableController::deleteRow(int, int row) {
    if (row < 0 || row >= int(m_content.size())) return;
    const std::string name = m_content[size_t(row)];
    if (m_engine)
        m_engine->removeRecording(name);
    else
        morv::removeRecording(morv::recordingsFolder(), name);
    m_content.erase(m_content.begin() + row);
    // Rows before the deleted one keep their index and later ones move up by one: with row 2
    // deleted, a selection of 4 becomes 3 and still marks the same recording.
    if (m_selected == row)
        m_selected = -1;
    else if (m_selected > row)
        --m_selected;
    m_list->reload();
}

void RecordingsTableController::removeRecording() {
    if (m_selected >= 0) deleteRow(0, m_selected);
}

std::optional<std::string> RecordingsTableController::selectedName() {
    if (m_selected < 0 || m_selected >= int(m_content.size())) return std::nullopt;
    // The folder may have changed since the list was shown: the picked recording is looked
    // up by its name, since other recordings coming or going move it to another row.
    const std::string name = m_content[size_t(m_selected)];
    std::vector<std::string> fresh = loadData();
    const auto found = std::find(fresh.begin(), fresh.end(), name);
    const int row = found == fresh.end() ? -1 : int(found - fresh.begin());
    // If "b" is picked at row 1 of a, b, c and "a" has left the folder, the fresh list is b, c and
    // the selection moves to row 0. If "b" itself is gone, row is -1, which clears the selection
    // and makes the caller do nothing. An unchanged list is not reloaded.
    if (fresh != m_content || row != m_selected) {
        m_content = std::move(fresh);
        m_selected = row;
        m_list->reload();
    }
    if (row < 0) return std::nullopt;
    return name;
}

// While the player is playing, this stops it whatever row is selected; the selection counts only
// for starting. The player is given the engine's sample rate, or 48000 when there is no engine.
void RecordingsTableController::togglePlay() {
    if (!m_player) return;
    if (m_player->isPlaying()) {
        m_player->stop();
        return;
    }
    const auto name = selectedName();
    if (!name) return;
    const auto file = fileOf(*name);
    if (!file || !fs::exists(*file)) return;
    m_player->play(*file, m_engine ? m_engine->sampleRate() : 48000.0);
}

void RecordingsTableController::openInOtherApp() {
    const auto name = selectedName();
    if (!name) return;
    if (const auto file = fileOf(*name))
        morv::ui::ExternalOpener::current().open(QString::fromStdString(file->string()));
}

void RecordingsTableController::mailTo() {
    const auto name = selectedName();
    if (!name) return;
    const auto file = fileOf(*name);
    // A listed name may still give no path, or its file may have gone since the reload; no mail is
    // composed then.
    if (!file || !fs::exists(*file)) return;
    const QString fileName = QString::fromStdString(file->filename().string());
    m_mailer->compose(QStringLiteral("Morvaline audio file: ") + fileName,
                      QStringLiteral("Generated with Morvaline - ") + QString::fromLatin1(ViewAbout::kHomePage), *file);
}

void RecordingsTableController::dismiss() {
    // The page does not close itself but asks the stack holding it; outside a stack this does
    // nothing.
    if (morv::ui::NavigationStack* stack = navigationStack()) stack->requestDismiss();
}
