/*
 * Shows the preset library one page per folder, in two variants that differ in the timbre they
 * load and the tools they offer. A page reads its folder when it first comes to the top, and a
 * tapped folder pushes another page of the same variant. When the browser opens, each page pushes
 * the next along the current sound's folder, with one step less to go, until the last one
 * highlights the sound. A tapped file goes to the delegate that the pages pass on to one another.
 * Rows are plain indexes into the list on show, so after a change the list is read again and the
 * selection dropped.
 */
#include "editor/InstrumentsTableController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "editor/EnginePresenter.h"
#include "editor/SettingsMenus.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/LibraryPaths.h"
#include "library/LibrarySort.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/UiContext.h"
#include "platform/ui/WidgetStyle.h"

namespace fs = std::filesystem;
using morv::ui::ListCell;
using morv::ui::NavigationStack;

namespace {

const QRectF kBrowserFrame(0, 0, 400, 500);

// Follows links, unlike the test in deleteEntry. An entry that cannot be examined, for instance
// one that has gone, counts as a file.
bool isFolder(const fs::path& entry) {
    std::error_code ec;
    return fs::is_directory(entry, ec);
}

// "A/B/" gives "B"; the library itself has no parts and gets "Presets".
QString titleOf(const std::string& subFolder) {
    const auto parts = morv::folderComponents(subFolder);
    return parts.empty() ? QStringLiteral("Presets") : QString::fromStdString(parts.back());
}

// A folder that normalizeLibraryFolder gives no value for becomes "", so the browser opens at the
// library itself.
std::string normalizedFolder(const std::string& folder) {
    return morv::normalizeLibraryFolder(folder).value_or(std::string());
}

}  // namespace

// ---------------------------------------------------------------- both browsers

InstrumentBrowserLevel::InstrumentBrowserLevel(QRectF frame, CEngine* engine, std::string startFolder,
                                               std::string subFolder, bool recreateStack)
    : m_Frame(frame),
      m_engine(engine),
      m_recreateStack(recreateStack),
      m_startFolder(std::move(startFolder)),
      m_subFolder(std::move(subFolder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list, 1);
    // The folder is not read yet. That waits for pageWillAppear, when the derived part exists for
    // the virtual calls and the stack is there to push further levels.
    setTitle(titleOf(m_subFolder));
    const bool phone = morv::ui::UiContext::current().isPhone();
    setPreferredContentSize(phone ? QSize(220, 300) : QSize(400, 500));
}

InstrumentBrowserLevel::~InstrumentBrowserLevel() = default;

std::vector<fs::path> InstrumentBrowserLevel::loadDataFrom(const std::string& folder) {
    if (!m_engine) return {};
    return m_engine->library().loadInstruments(folder);
}

void InstrumentBrowserLevel::updateDataFrom(const std::string& folder) {
    m_content = loadDataFrom(folder);
    m_numEntries = static_cast<long long>(m_content.size());
    // Reset before the reload, since cell() compares each row with m_selected and the old number
    // means nothing in the new list.
    m_selected = -1;
    m_list->reload();
    if (m_content.empty()) return;

    // Name and kind must both match, so a folder "Bass" is not taken for a sound file "Bass",
    // whose ending is left out of the comparison.
    auto find = [&](const std::string& name, bool folders) {
        for (size_t i = 0; i < m_content.size(); ++i) {
            const fs::path& entry = m_content[i];
            const std::string shown = folders ? entry.filename().string() : morv::nameWithoutExtension(entry);
            if (isFolder(entry) == folders && shown == name) return int(i);
        }
        return -1;
    };
    // The folders still to be entered. With the start folder "A/B/", the library page pushes "A/"
    // with "B/" left, that page pushes "A/B/" with nothing left, and there the sound is looked up.
    // A page opened by a tap has no way to go and looks for the sound at once.
    const auto way = m_recreateStack ? morv::folderComponents(m_startFolder) : std::vector<std::string>{};
    if (way.empty()) {
        if (const int row = find(currentSoundName(), false); row >= 0) selectRow(row);
        return;
    }
    // On the way down only the next folder is looked up; a folder that has gone ends the way.
    if (find(way.front(), true) < 0) return;
    std::string rest;
    // Everything after the first part: A, B, C leaves "B/C/" for the next level.
    for (size_t i = 1; i < way.size(); ++i) rest += way[i] + "/";
    // folder must be empty or end in "/", as the parts are simply joined.
    pushLevel(makeLevel(rest, folder + way.front() + "/", true));
}

int InstrumentBrowserLevel::rowCount(int /*section*/) {
    return int(m_content.size());
}

ListCell InstrumentBrowserLevel::cell(int /*section*/, int row) {
    ListCell c;
    c.fontName = QStringLiteral("Helvetica");
    c.fontSize = kFontSize;
    c.highlighted = row == m_selected;
    // The check also serves the search: the derived cell() calls this with the number of a hit,
    // which can lie beyond the end of this folder's list.
    if (row < 0 || size_t(row) >= m_content.size()) return c;
    const fs::path& entry = m_content[size_t(row)];
    if (isFolder(entry)) {
        c.text = QString::fromStdString(entry.filename().string());
        c.textColour = folderColour();
        c.accessory = ListCell::Accessory::Disclosure;
    } else {
        c.text = QString::fromStdString(morv::nameWithoutExtension(entry));
    }
    return c;
}

void InstrumentBrowserLevel::rowSelected(int /*section*/, int row) {
    if (row < 0 || size_t(row) >= m_content.size()) return;
    // A copy, so the path stays good even if the delegate's work leads to m_content being
    // replaced.
    const fs::path entry = m_content[size_t(row)];
    if (isFolder(entry)) {
        // No start folder and no further descent: this level only shows what it holds.
        pushLevel(makeLevel("", m_subFolder + entry.filename().string() + "/", false));
        return;
    }
    selectRow(row);
    pickFile(entry);
}

void InstrumentBrowserLevel::pageWillAppear() {
    // The strip is the stack's: every level that comes to the top fills it again, but a
    // level reads its folder only once.
    setUpToolbar();
    // Without this flag, coming back to a level would run updateDataFrom again, which would push
    // the start folder once more and make it impossible to go up.
    if (m_loaded) return;
    m_loaded = true;
    updateDataFrom(m_subFolder);
}

// Without a stack the new level is simply destroyed. The delegate is handed on before the push, as
// a sound can be picked at any depth.
void InstrumentBrowserLevel::pushLevel(std::unique_ptr<InstrumentBrowserLevel> level) {
    NavigationStack* stack = navigationStack();
    if (!stack || !level) return;
    level->setDelegate(m_delegate);
    stack->push(std::move(level));
}

void InstrumentBrowserLevel::selectRow(int row) {
    // Only the highlight moves: a folder of thousands of sounds, or as many search hits, is
    // not built anew at every tap.
    if (m_selected >= 0) m_list->setRowHighlighted(0, m_selected, false);
    m_selected = row;
    m_list->setRowHighlighted(0, row, true);
    // Half the viewport height as margin brings the row near the middle, not just to an edge. A
    // row without a widget is not scrolled to.
    if (QWidget* w = m_list->rowWidget(0, row))
        m_list->ensureWidgetVisible(w, 0, m_list->viewport()->height() / 2);
}

void InstrumentBrowserLevel::dismissBrowser() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

// ---------------------------------------------------------------- timbre A

InstrumentsTableController::InstrumentsTableController(QRectF frame, CEngine* engine, std::string startFolder,
                                                       std::string subFolder)
    : InstrumentBrowserLevel(frame, engine, std::move(startFolder), std::move(subFolder), true) {
    build();
}

// The level behind a tapped folder: with an empty start folder and no descent, it pushes nothing
// by itself.
InstrumentsTableController::InstrumentsTableController(QRectF frame, CEngine* engine, std::string nextFolder)
    : InstrumentBrowserLevel(frame, engine, "", std::move(nextFolder), false) {
    build();
}

void InstrumentsTableController::build() {
    auto* searchBar = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchBar);
    searchLayout->setContentsMargins(8, 6, 8, 0);
    m_search = new morv::ui::SearchField(searchBar);
    searchLayout->addWidget(m_search);
    // The base constructor has already put the list into this layout, so index 0 places the search
    // bar above it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, searchBar);
    m_search->setChangeHandler([this](const QString&) { updateSearchResults(); });
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { cancel(); }});
}

// The stack starts at the library itself and not at the sound's folder. The levels in between are
// pushed when the page appears, so the way back leads through each parent folder.
std::unique_ptr<NavigationStack> InstrumentsTableController::browserFor(
    CEngine* engine, std::shared_ptr<InstrumentAccessDelegate> delegate) {
    const std::string start = engine ? normalizedFolder(engine->presetFolder) : std::string();
    auto root = std::make_unique<InstrumentsTableController>(kBrowserFrame, engine, start, "");
    root->setDelegate(std::move(delegate));
    auto stack = std::make_unique<NavigationStack>(std::move(root));
    stack->setToolbarHidden(false);
    return stack;
}

// Lets the base class push levels without knowing the variant, so the deeper pages keep the
// search, the strip and the target timbre.
std::unique_ptr<InstrumentBrowserLevel> InstrumentsTableController::makeLevel(const std::string& startFolder,
                                                                              const std::string& subFolder,
                                                                              bool recreateStack) const {
    if (recreateStack)
        return std::make_unique<InstrumentsTableController>(m_Frame, m_engine, startFolder, subFolder);
    return std::make_unique<InstrumentsTableController>(m_Frame, m_engine, subFolder);
}

std::string InstrumentsTableController::currentSoundName() const {
    return m_engine ? m_engine->presetName : std::string();
}

void InstrumentsTableController::pickFile(const fs::path& url) {
    if (m_delegate) m_delegate->loadInstrument(url);
}

void InstrumentsTableController::setUpToolbar() {
    NavigationStack* stack = navigationStack();
    if (!stack) return;
    // The strip is shared by all levels and its buttons call the level that made them. They are
    // therefore cleared and made again for the level now on top.
    QHBoxLayout* bar = stack->clearedToolbar();
    morv::ui::addToolbarButton(*bar, QStringLiteral("New Folder"), [this] { addFolder(); });
    bar->addStretch(1);
    morv::ui::addToolbarButton(*bar, QStringLiteral("Save"), [this] { saveInstrument(); });
    bar->addStretch(1);
    if (settingsProgram() == SettingsProgram::App)
        morv::ui::addToolbarButton(*bar, QStringLiteral("Share"), [this] { shareInstruments(); });
    // The title follows the list's state, because a level can come back to the top while still in
    // editing mode.
    m_editButton = morv::ui::addToolbarButton(*bar, m_list->isEditing() ? QStringLiteral("Done") : QStringLiteral("Edit"),
                                 [this] { toggleEditing(); });
}

// Decides whether a row number counts in the hits or in the folder. Counting, drawing, tapping and
// deleting all ask here, so that they mean the same list.
bool InstrumentsTableController::isSearchActive() const {
    return m_search && !m_search->text().isEmpty();
}

void InstrumentsTableController::updateSearchResults() {
    const QString text = m_search->text();
    // Clearing the field ends the search, so the next first letter reads the library again.
    if (text.isEmpty()) m_searchListed = false;
    if (!text.isEmpty() && m_engine) {
        CInstrumentLibrary& library = m_engine->library();
        // The library is read when a search begins (and again after a change made here): each
        // further letter only filters that list, instead of reading every folder once more.
        if (!m_searchListed) library.loadAllPresets();
        m_searchListed = true;
        const fs::path root = CInstrumentLibrary::instrumentsFolder();
        std::vector<std::pair<std::string, fs::path>> hits;
        for (const fs::path& url : library.presetsAllURLs) {
            // The name shown and searched is the path below the library without its ending:
            // A/Pad.x becomes "A/Pad". Typing "a/p" finds it, and a folder's name finds the sounds
            // inside it.
            const fs::path relative = url.lexically_relative(root);
            const std::string shown = (relative.parent_path() / relative.stem()).generic_string();
            if (QString::fromStdString(shown).contains(text, Qt::CaseInsensitive))
                hits.emplace_back(shown, url);
        }
        // Hits that differ only in case compare as equal and keep the library's order.
        std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
            return morv::compareCaseInsensitive(a.first, b.first) < 0;
        });
        // The two arrays are filled in step: row n of the names belongs to row n of the URLs.
        m_searchResultsArray.clear();
        m_searchResultURLs.clear();
        for (auto& [shown, url] : hits) {
            m_searchResultsArray.push_back(std::move(shown));
            m_searchResultURLs.push_back(std::move(url));
        }
    }
    // The old selection counted in another list, so it is dropped before the rows are built.
    m_selected = -1;
    m_list->reload();
}

int InstrumentsTableController::rowCount(int section) {
    return isSearchActive() ? int(m_searchResultsArray.size()) : InstrumentBrowserLevel::rowCount(section);
}

ListCell InstrumentsTableController::cell(int section, int row) {
    // The base supplies font and highlight, but its text, colour and arrow belong to the folder's
    // entry with the same number. If that entry is a folder, a hit would show its colour and
    // arrow, so all three are replaced during a search.
    ListCell c = InstrumentBrowserLevel::cell(section, row);
    c.deletable = true;
    if (isSearchActive() && row >= 0 && size_t(row) < m_searchResultsArray.size()) {
        c.text = QString::fromStdString(m_searchResultsArray[size_t(row)]);
        c.textColour = Qt::black;
        c.accessory = ListCell::Accessory::None;
    }
    return c;
}

void InstrumentsTableController::rowSelected(int section, int row) {
    if (!isSearchActive()) {
        InstrumentBrowserLevel::rowSelected(section, row);
        return;
    }
    if (row < 0 || size_t(row) >= m_searchResultURLs.size()) return;
    selectRow(row);
    pickFile(m_searchResultURLs[size_t(row)]);
}

void InstrumentsTableController::deleteRow(int /*section*/, int row) {
    // The row counts in the list that shows: the hits during a search, else this folder.
    const auto& shown = isSearchActive() ? m_searchResultURLs : m_content;
    if (row < 0 || size_t(row) >= shown.size()) return;
    deleteEntry(shown[size_t(row)]);
}

void InstrumentsTableController::deleteEntry(const fs::path& url) {
    if (!m_engine) return;
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder takes the file branch and is not
    // treated as a folder with contents.
    if (!fs::is_directory(fs::symlink_status(url, ec))) {
        m_engine->library().removeFileFromURL(url);
        // url can refer into the very list that libraryChanged replaces, so it must not be used
        // after this call.
        libraryChanged();
        return;
    }
    const auto held = CInstrumentLibrary::folderContents(url);
    // An empty folder goes without a question, as nothing in it can be lost.
    if (held.files == 0 && held.folders == 0) {
        CInstrumentLibrary::removeFolderFromURL(url);
        libraryChanged();
        return;
    }
    // A folder with sounds in it goes only once the player has said so.
    morv::ui::Presenter* presenter = enginePresenter(m_engine);
    if (!presenter) return;
    // 1 gives "1 file", 3 gives "3 files" and 0 gives "0 files".
    auto count = [](size_t n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    morv::ui::Alert alert;
    alert.title = QStringLiteral("Delete Folder");
    // The three texts go in with a single arg call, which replaces all places at once. With
    // chained calls, a folder name containing "%2" would itself be filled in.
    alert.message = QStringLiteral("“%1” holds %2 and %3. Delete it with everything in it?")
                        .arg(QString::fromStdString(url.filename().string()),
                             count(held.files, "file", "files"), count(held.folders, "folder", "folders"));
    // The answer can come after the browser has closed. The folder is then still removed, through
    // the copied url, and only the refresh of this page is skipped.
    QPointer<InstrumentsTableController> self(this);
    alert.actions.push_back({QStringLiteral("Cancel"), morv::ui::AlertActionStyle::Cancel, {}});
    alert.actions.push_back({QStringLiteral("Delete"), morv::ui::AlertActionStyle::Destructive, [self, url] {
                                 CInstrumentLibrary::removeFolderFromURL(url);
                                 if (self) self->libraryChanged();
                             }});
    presenter->presentAlert(std::move(alert));
}

void InstrumentsTableController::libraryChanged() {
    if (!m_engine) return;
    // Comes first, because a running search filters the library's list again without reading the
    // folders.
    m_engine->library().loadAllPresets();
    // Read during a search too, so the folder is up to date when the search field is cleared.
    // updateDataFrom is not used here, as it could follow the start folder again and push levels.
    m_content = loadDataFrom(m_subFolder);
    m_numEntries = static_cast<long long>(m_content.size());
    if (isSearchActive()) {
        updateSearchResults();
        return;
    }
    m_selected = -1;
    m_list->reload();
}

void InstrumentsTableController::addFolder() {
    morv::ui::Presenter* presenter = enginePresenter(m_engine);
    if (!presenter) return;
    // This level is the form's delegate. As it is a QObject, the form notices if the level is
    // deleted first.
    presenter->presentFormSheet(NewFolderController::createWithEngine(m_engine, m_subFolder, this));
}

void InstrumentsTableController::setNewFolder(const std::string& name, const std::string& parent) {
    if (!m_engine) return;
    m_engine->library().createFolder(name, parent);
    // Must come before updateDataFrom, which would otherwise walk down the start folder again and
    // push its levels on top of this one.
    m_recreateStack = false;
    updateDataFrom(m_subFolder);
    std::error_code ec;
    const auto folder = morv::normalizeLibraryFolder(parent);
    // The new folder is opened only if it is really on disk. For the parent "A/" and the name
    // "New" the pushed level shows "A/New/"; in any other case the refreshed list stays on top.
    if (folder && morv::isSafeEntryName(name) &&
        fs::is_directory(CInstrumentLibrary::instrumentsFolder() / *folder / name, ec))
        pushLevel(makeLevel("", *folder + name + "/", false));
}

void InstrumentsTableController::saveInstrument() {
    // Closing the browser destroys this level: keep what the delegate needs first.
    const auto delegate = m_delegate;
    const std::string folder = m_subFolder;
    // The browser is closed before the delegate is called, so a dialog it opens does not have to
    // share the screen with the browser.
    dismissBrowser();
    if (delegate) delegate->saveInstrumentIntoFolder(folder);
}

void InstrumentsTableController::shareInstruments() {
    // The local copy keeps the delegate reachable after the dismissal, which can destroy this
    // level.
    const auto delegate = m_delegate;
    dismissBrowser();
    if (delegate) delegate->shareInstruments();
}

void InstrumentsTableController::addInstrument() {
    const auto delegate = m_delegate;
    const std::string folder = m_subFolder;
    dismissBrowser();
    if (delegate) delegate->addInstrument(folder);
}

void InstrumentsTableController::toggleEditing() {
    m_list->setEditing(!m_list->isEditing());
    // The strip is not rebuilt until a level appears again, so the title is changed here by hand.
    if (m_editButton)
        m_editButton->setText(m_list->isEditing() ? QStringLiteral("Done") : QStringLiteral("Edit"));
}

// ---------------------------------------------------------------- timbre B

InstrumentBTableController::InstrumentBTableController(QRectF frame, CEngine* engine, std::string startFolder,
                                                       std::string subFolder)
    : InstrumentBrowserLevel(frame, engine, std::move(startFolder), std::move(subFolder), true) {
    build();
}

// Used by makeLevel for a tapped folder; the constructor above is the one that follows a start
// folder.
InstrumentBTableController::InstrumentBTableController(QRectF frame, CEngine* engine, std::string nextFolder)
    : InstrumentBrowserLevel(frame, engine, "", std::move(nextFolder), false) {
    build();
}

// Adds no search field, so counting, drawing and tapping stay with the base class and the rows
// count in m_content.
void InstrumentBTableController::build() {
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { cancel(); }});
}

// Starts from the folder of the layer B sound and walks down to it as the timbre A browser does,
// but does not ask the stack to show its strip.
std::unique_ptr<NavigationStack> InstrumentBTableController::browserFor(
    CEngine* engine, std::shared_ptr<InstrumentAccessDelegate> delegate) {
    const std::string start = engine ? normalizedFolder(engine->presetFolderB) : std::string();
    auto root = std::make_unique<InstrumentBTableController>(kBrowserFrame, engine, start, "");
    root->setDelegate(std::move(delegate));
    return std::make_unique<NavigationStack>(std::move(root));
}

// Makes levels of this same class, so a sound picked in a deeper folder still goes to timbre B.
std::unique_ptr<InstrumentBrowserLevel> InstrumentBTableController::makeLevel(const std::string& startFolder,
                                                                              const std::string& subFolder,
                                                                              bool recreateStack) const {
    if (recreateStack)
        return std::make_unique<InstrumentBTableController>(m_Frame, m_engine, startFolder, subFolder);
    return std::make_unique<InstrumentBTableController>(m_Frame, m_engine, subFolder);
}

std::string InstrumentBTableController::currentSoundName() const {
    return m_engine ? m_engine->presetNameB : std::string();
}

// The delegate's default loadInstrumentB does nothing, so whoever opens this browser must override
// it for a pick to have an effect.
void InstrumentBTableController::pickFile(const fs::path& url) {
    if (m_delegate) m_delegate->loadInstrumentB(url);
}

// Empties the strip and adds nothing, as this variant has no actions of its own there.
void InstrumentBTableController::setUpToolbar() {
    if (NavigationStack* stack = navigationStack()) stack->clearedToolbar();
}
