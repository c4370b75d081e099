/*
 * Shows the engine's arpeggios as a one-section list in a popover and turns taps, deletes and
 * strip buttons into calls on the engine's arpeggio library. updateData fetches a pointer to the
 * library's own list, and rowCount and cell read through it whenever rows are built. m_selected is
 * the one highlight shared by drawing and actions, so each change to it is followed by a reload.
 * Until updateData has run, the list is empty.
 */
#include "editor/ObjectTableController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "platform/ui/WidgetStyle.h"

using morv::ui::ListCell;
using morv::ui::NavigationStack;

namespace {

// content() returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<std::string> kNoEntries;

}  // namespace

ObjectTableController::ObjectTableController(int part, morv::ui::View* fromView, CEngine* engine)
    : m_iPart(part), m_View(fromView), m_engine(engine) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list, 1);
    setTitle(engine ? QString::fromStdString(engine->arpeggios().getObjectIDName()) : QString());
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { cancel(); }});
    setPreferredContentSize(QSize(312, 500));
}

std::unique_ptr<NavigationStack> ObjectTableController::inNavigationStack(
    std::unique_ptr<ObjectTableController> list) {
    auto stack = std::make_unique<NavigationStack>(std::move(list));
    stack->setToolbarHidden(false);
    return stack;
}

std::unique_ptr<NavigationStack> ObjectTableController::listFor(CEngine* engine, int part, morv::ui::View* fromView,
                                                                std::shared_ptr<InstrumentAccessDelegate> delegate) {
    auto list = std::make_unique<ObjectTableController>(part, fromView, engine);
    // The last line hands ownership to the stack, so the delegate and the rows are set up while
    // the list is still held here.
    list->setDelegate(std::move(delegate));
    list->updateData();
    return inNavigationStack(std::move(list));
}

const std::vector<std::string>* ObjectTableController::loadData() {
    return m_engine ? m_engine->arpeggios().getObjectList() : nullptr;
}

const std::vector<std::string>& ObjectTableController::content() const {
    return m_content ? *m_content : kNoEntries;
}

void ObjectTableController::updateData() {
    m_content = loadData();
    m_numEntries = static_cast<long long>(content().size());
    int row = m_engine ? m_engine->arpeggios().getObjectNo() : 0;
    // An entry number outside the list falls back to row 0, or to -1 without rows: with 5 entries
    // 7 becomes 0, with none 0 becomes -1.
    if (row < 0 || row >= m_numEntries) row = m_numEntries > 0 ? 0 : -1;
    m_selected = row;
    m_list->reload();
    // Looked up after the reload, so that the widget belongs to the fresh rows; a null result
    // skips the scroll.
    if (QWidget* w = m_list->rowWidget(0, row)) m_list->ensureWidgetVisible(w, 0, 0);
}

void ObjectTableController::pageWillAppear() {
    // The strip belongs to the stack: the page on top fills it.
    fillStrip();
}

void ObjectTableController::fillStrip() {
    NavigationStack* stack = navigationStack();
    if (!stack) return;
    QHBoxLayout* layout = stack->clearedToolbar();
    morv::ui::addToolbarButton(*layout, QStringLiteral("Save..."), [this] { saveArpeggio(); });
    layout->addStretch(1);
    // The label follows the editing state, because the strip can be refilled while editing is on.
    // The QPointer turns null when the button is deleted, which is why toggleEditing tests it.
    m_editButton = morv::ui::addToolbarButton(*layout, m_list->isEditing() ? QStringLiteral("Done") : QStringLiteral("Edit"),
                               [this] { toggleEditing(); });
}

int ObjectTableController::rowCount(int /*section*/) {
    return int(content().size());
}

ListCell ObjectTableController::cell(int /*section*/, int row) {
    ListCell c;
    c.fontName = QStringLiteral("Helvetica");
    c.fontSize = kFontSize;
    c.highlighted = row == m_selected;
    // The sound's own arpeggio is no file: only the rows below it can be deleted.
    c.deletable = row > 0;
    // A row beyond the list gives a cell without text instead of an index out of range.
    if (row >= 0 && size_t(row) < content().size()) c.text = QString::fromStdString(content()[size_t(row)]);
    return c;
}

void ObjectTableController::rowSelected(int /*section*/, int row) {
    if (!m_engine || row < 0 || size_t(row) >= content().size()) return;
    m_engine->arpeggios().selectObject(unsigned(row));
    // Set before the reload, because cell() compares each row with it to choose the highlight.
    m_selected = row;
    m_list->reload();
    if (m_engine->viewController) m_engine->viewController->updateCurrentView();
}

void ObjectTableController::deleteRow(int /*section*/, int row) {
    if (!m_engine || row <= 0) return;
    CArpeggioLibrary& arpeggios = m_engine->arpeggios();
    // A refused delete leaves the rows, the count and the highlight as they were.
    if (!arpeggios.deleteObject(unsigned(row))) return;
    m_numEntries = static_cast<long long>(content().size());
    // The highlight follows the engine's current entry, which moved with the delete (or
    // went with it).
    m_selected = arpeggios.getObjectNo();
    // If the last of 4 rows goes and the engine still reports 3, the count is now 3, so nothing is
    // highlighted.
    if (m_selected >= m_numEntries) m_selected = -1;
    m_list->reload();
}

void ObjectTableController::cancel() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

void ObjectTableController::saveArpeggio() {
    // Closing the list destroys it: keep what the delegate needs first.
    const auto delegate = m_delegate;
    cancel();
    if (delegate) delegate->saveObject();
}

void ObjectTableController::toggleEditing() {
    m_list->setEditing(!m_list->isEditing());
    if (m_editButton) m_editButton->setText(m_list->isEditing() ? QStringLiteral("Done") : QStringLiteral("Edit"));
}

void ObjectTableController::newObject() {
    if (m_engine) m_engine->arpeggios().newArpeggio();
    updateData();
}

void ObjectTableController::duplicateObject() {
    if (!m_engine || m_selected < 0 || size_t(m_selected) >= content().size()) return;
    // The entry is handed over by its name; updateData then highlights whatever entry the engine
    // reports as current.
    m_engine->arpeggios().duplicateArpeggio(content()[size_t(m_selected)]);
    updateData();
}
