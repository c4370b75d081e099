/*
 * Lists one folder of wavetables per page and pushes a new page for a folder, so the navigation
 * stack mirrors the folder path. The listing is read on a page's first appearance; updateDataFrom
 * then either marks the current wavetable or pushes the next folder on the way to it, and the
 * pushed page goes on from there. pushLevel hands the delegate and slot down, so deeper levels
 * load into the same display. Folder strings are relative, end in a slash and are empty at the
 * top; both path building and the comparison in markCurrentWavetable rely on that.
 */
#include "moduleeditor/WavetablesTableController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editor/EnginePresenter.h"
#include "engine/iEngine.h"
#include "library/LibraryPaths.h"
#include "moduleeditor/WavetableAccessDelegate.h"
#include "platform/ui/UiContext.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetStyle.h"

namespace fs = std::filesystem;
using morv::ui::ListCell;
using morv::ui::NavigationStack;

namespace {

constexpr const char* kPlaceholderExtension = ".icloud";

// With the error code, a failing check returns false instead of throwing, so an entry that has
// vanished is treated as a file.
bool isFolder(const fs::path& entry) {
    std::error_code ec;
    return fs::is_directory(entry, ec);
}

// "A/B/" gives "B"; the top level has no components and takes the fixed title.
QString titleOf(const std::string& subFolder) {
    const auto parts = morv::folderComponents(subFolder);
    return parts.empty() ? QStringLiteral("Wavetables") : QString::fromStdString(parts.back());
}

}  // namespace

// The flag set here makes updateDataFrom walk on; the three-argument constructor leaves it false,
// so its pages stay put and mark.
WavetablesTableController::WavetablesTableController(QRectF frame, CEngine* engine, std::string startFolder,
                                                     std::string subFolder)
    : WavetablesTableController(frame, engine, std::move(subFolder)) {
    m_startFolder = std::move(startFolder);
    m_recreateStack = true;
}

WavetablesTableController::WavetablesTableController(QRectF frame, CEngine* engine, std::string nextFolder)
    : m_Frame(frame), m_engine(engine), m_recreateStack(false), m_subFolder(std::move(nextFolder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list, 1);
    setTitle(titleOf(m_subFolder));
    const bool phone = morv::ui::UiContext::current().isPhone();
    setPreferredContentSize(phone ? QSize(220, 300) : QSize(400, 500));
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { cancel(); }});
}

WavetablesTableController::~WavetablesTableController() = default;

std::unique_ptr<NavigationStack> WavetablesTableController::browserFor(CEngine* engine,
                                                                       WavetableAccessDelegate* delegate, QRectF frame,
                                                                       int slot) {
    auto root = std::make_unique<WavetablesTableController>(frame, engine, "", "");
    root->setDelegate(delegate);
    // Any slot but 1 becomes 0, which keeps the index into wavetablePath at 0 or 1.
    root->m_slot = slot == 1 ? 1 : 0;
    auto stack = std::make_unique<NavigationStack>(std::move(root));
    stack->setToolbarHidden(false);
    return stack;
}

QString WavetablesTableController::shownName(const fs::path& entry) {
    const std::string last = entry.filename().string();
    if (isFolder(entry)) return QString::fromStdString(last);
    const std::string suffix = kPlaceholderExtension;
    // The size test demands at least one character between the leading dot and the suffix.
    // ".a.wav.icloud" has 13 characters, so the cut below keeps 13 - 1 - 7 = 5 of them, from the
    // second on.
    if (last.size() > suffix.size() + 1 && last.front() == '.' &&
        last.compare(last.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // The placeholder of a file not yet here: ".a.wav.icloud" stands for "a.wav".
        const std::string file = last.substr(1, last.size() - 1 - suffix.size());
        return QString::fromStdString(morv::nameWithoutExtension(file));
    }
    return QString::fromStdString(morv::nameWithoutExtension(entry));
}

WavetableAccessDelegate* WavetablesTableController::delegate() const {
    // A display that has gone is never touched (the address alone is looked up).
    if (m_delegateView && !morv::ui::viewIsAlive(m_delegateView, m_delegateSerial)) return nullptr;
    return m_delegate;
}

void WavetablesTableController::setDelegate(WavetableAccessDelegate* delegate) {
    m_delegate = delegate;
    // A delegate that is no view leaves this null and skips the life check, so it must outlive the
    // browser.
    m_delegateView = dynamic_cast<const morv::ui::View*>(delegate);
    m_delegateSerial = m_delegateView ? morv::ui::viewSerial(m_delegateView) : 0;
}

std::vector<fs::path> WavetablesTableController::loadDataFrom(const std::string& folder) {
    if (!m_engine) return {};
    return m_engine->loadWavetables(folder);
}

std::string WavetablesTableController::currentWavetable() const {
    if (!m_engine) return {};
    return m_engine->wavetablePath[m_slot][m_engine->m_MORV.currentTimbre & 1];
}

// For "A/B/c.wav" the first level gets the way A, B and pushes "A/" with the start folder "B/".
// That level has the way B and nothing left over, so it pushes "A/B/" through the three-argument
// constructor, and the page there marks c.wav. A table at the top leaves an empty way and is
// marked at once.
void WavetablesTableController::updateDataFrom(const std::string& folder) {
    m_content = loadDataFrom(folder);
    num_entries = static_cast<long long>(m_content.size());
    m_selected = -1;
    m_list->reload();
    if (m_content.empty()) return;
    if (!m_recreateStack) {
        markCurrentWavetable();
        return;
    }
    // The first level finds its way from the current wavetable's folders; deeper levels
    // carry the rest of the way as their start folder.
    std::vector<std::string> way = morv::folderComponents(m_startFolder);
    if (m_subFolder.empty() && m_startFolder.empty()) {
        way = morv::folderComponents(currentWavetable());
        if (!way.empty()) way.pop_back();  // the file itself
    }
    if (way.empty()) {
        markCurrentWavetable();
        return;
    }
    // A folder that has gone ends the way here.
    const bool present = std::any_of(m_content.begin(), m_content.end(), [&](const fs::path& e) {
        return isFolder(e) && e.filename().string() == way.front();
    });
    if (!present) return;
    std::string rest;
    for (size_t i = 1; i < way.size(); ++i) rest += way[i] + "/";
    // An empty rest would read as "start from the current table" at the next level: the
    // next level is the last one and only marks.
    auto next = rest.empty() ? std::make_unique<WavetablesTableController>(m_Frame, m_engine, folder + way.front() + "/")
                             : std::make_unique<WavetablesTableController>(m_Frame, m_engine, rest,
                                                                           folder + way.front() + "/");
    pushLevel(std::move(next));
}

void WavetablesTableController::markCurrentWavetable() {
    const fs::path current(currentWavetable());
    if (current.empty()) return;
    const std::string folder = current.has_parent_path() ? current.parent_path().generic_string() + "/" : "";
    // A table in another folder marks nothing here, even if a file of the same name is listed:
    // "A/b.wav" matches only the level "A/".
    if (folder != m_subFolder) return;
    for (size_t i = 0; i < m_content.size(); ++i)
        if (!isFolder(m_content[i]) && m_content[i].filename() == current.filename()) {
            selectRow(int(i));
            return;
        }
}

int WavetablesTableController::rowCount(int) {
    return int(m_content.size());
}

ListCell WavetablesTableController::cell(int, int row) {
    ListCell c;
    c.fontName = QStringLiteral("Helvetica");
    c.fontSize = kFontSize;
    c.highlighted = row == m_selected;
    c.deletable = true;
    // A row outside the listing gives an empty cell rather than reading past the vector.
    if (row < 0 || size_t(row) >= m_content.size()) return c;
    const fs::path& entry = m_content[size_t(row)];
    c.text = shownName(entry);
    if (isFolder(entry)) {
        c.textColour = folderColour();
        c.accessory = ListCell::Accessory::Disclosure;
    }
    return c;
}

void WavetablesTableController::rowSelected(int, int row) {
    if (row < 0 || size_t(row) >= m_content.size()) return;
    // A copy, since the calls below may change m_content while the path is still in use.
    const fs::path entry = m_content[size_t(row)];
    if (isFolder(entry)) {
        pushLevel(std::make_unique<WavetablesTableController>(m_Frame, m_engine,
                                                              m_subFolder + entry.filename().string() + "/"));
        return;
    }
    selectRow(row);
    if (WavetableAccessDelegate* d = delegate()) d->loadWavetable(entry);
}

void WavetablesTableController::deleteRow(int, int row) {
    if (!m_engine || row < 0 || size_t(row) >= m_content.size()) return;
    m_engine->wavetables().removeEntry(m_content[size_t(row)]);
    m_content.erase(m_content.begin() + row);
    num_entries = static_cast<long long>(m_content.size());
    // Rows after the erased one move up: with row 4 marked, deleting row 2 would leave the mark on
    // the following entry.
    m_selected = -1;
    m_list->reload();
}

void WavetablesTableController::pageWillAppear() {
    // The strip belongs to the stack and its buttons capture this page, so it is rebuilt whenever
    // the page comes into view. The listing is loaded once; a second load on the first level would
    // walk down again when the player goes back.
    setUpToolbar();
    if (m_loaded) return;
    m_loaded = true;
    updateDataFrom(m_subFolder);
}

void WavetablesTableController::setUpToolbar() {
    NavigationStack* stack = navigationStack();
    if (!stack) return;
    QHBoxLayout* bar = stack->clearedToolbar();
    morv::ui::addToolbarButton(*bar, QStringLiteral("Add"), [this] { addWavetables(); });
    bar->addStretch(1);
    morv::ui::addToolbarButton(*bar, QStringLiteral("Edit"), [this] { toggleEditing(); });
    morv::ui::addToolbarButton(*bar, QStringLiteral("New Folder"), [this] { addFolder(); });
}

void WavetablesTableController::pushLevel(std::unique_ptr<WavetablesTableController> level) {
    NavigationStack* stack = navigationStack();
    if (!stack || !level) return;
    // Delegate and slot are set before the push, because a level that appears uses the slot to
    // find the current wavetable.
    level->setDelegate(delegate());
    level->m_slot = m_slot;
    stack->push(std::move(level));
}

void WavetablesTableController::selectRow(int row) {
    m_selected = row;
    // Reloading comes first, so the row's widget is looked up in the list as it now stands.
    m_list->reload();
    if (QWidget* w = m_list->rowWidget(0, row)) m_list->ensureWidgetVisible(w, 0, m_list->viewport()->height() / 2);
}

void WavetablesTableController::addWavetables() {
    // Closing the browser destroys this level: keep what the delegate needs first.
    WavetableAccessDelegate* d = delegate();
    const std::string folder = m_subFolder;
    cancel();
    if (d) d->addWavetables(folder);
}

void WavetablesTableController::addFolder() {
    morv::ui::Presenter* presenter = enginePresenter(m_engine);
    if (!presenter) return;
    presenter->presentFormSheet(NewFolderController::createWithEngine(m_engine, m_subFolder, this));
}

void WavetablesTableController::toggleEditing() {
    m_list->setEditing(!m_list->isEditing());
}

void WavetablesTableController::cancel() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

void WavetablesTableController::setNewFolder(const std::string& name, const std::string& parent) {
    if (!m_engine) return;
    // The dialog has checked the name already; the library checks it again before it
    // becomes part of a path.
    const bool made = m_engine->createWavetableFolder(name, parent);
    // With the flag off, the reload marks at most and does not push a level of its own ahead of
    // the new folder's.
    m_recreateStack = false;
    updateDataFrom(m_subFolder);
    // A parent that cannot be normalised opens nothing. Otherwise a folder that already exists is
    // entered just like a new one: parent "A/" and name "B" push "A/B/".
    const auto folder = morv::normalizeLibraryFolder(parent);
    std::error_code ec;
    if (folder && morv::isSafeEntryName(name) &&
        (made || fs::is_directory(CWavetableLibrary::wavetablesFolder() / *folder / name, ec)))
        pushLevel(std::make_unique<WavetablesTableController>(m_Frame, m_engine, *folder + name + "/"));
}
