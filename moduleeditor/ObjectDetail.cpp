/*
 * Shows the current arpeggio's name in an editable field and passes rename, copy, paste, clear and
 * save requests to the engine's arpeggio library. The page and its form widget each hold an engine
 * pointer, so a change of engine has to go through the page's setEngine to reach both. After a
 * checked rename, a paste or a clear, the shown name is read back from the library and not taken
 * from the typed text.
 */
#include "moduleeditor/ObjectDetail.h"

#include <QEvent>
#include <QLabel>

#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "library/NewItemName.h"
#include "moduleeditor/ObjectSelector.h"
#include "platform/ui/TextFields.h"

using morv::ui::TextField;

ObjectDetailView::ObjectDetailView(const QRect& rect, CEngine* engine, QWidget* parent)
    : QWidget(parent), m_engine(engine) {
    setGeometry(rect);
    setAttribute(Qt::WA_TranslucentBackground);
    nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setGeometry(20, 38, 60, 25);
    QFont font(QStringLiteral("ArialMT"));
    font.setPixelSize(16);
    nameLabel->setFont(font);
    nameLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    objectName = createTextField(QRect(80, 40, 220, 25), 16);
    updateName();
}

TextField* ObjectDetailView::createTextField(const QRect& rect, double size) {
    auto* field = new TextField(size, false, this);
    field->setGeometry(rect);
    field->setClearButtonEnabled(true);
    field->setStyleSheet(QStringLiteral("color: black;"));
    field->setDoneHandler([this] { textFieldShouldReturn(); });
    return field;
}

void ObjectDetailView::setEngine(CEngine* engine) {
    m_engine = engine;
    updateName();
}

void ObjectDetailView::updateName() {
    objectName->setText(m_engine ? QString::fromStdString(m_engine->arpeggios().getObjectName()) : QString());
    // The channel is sampled here, so the field's read-only state follows a channel change at the
    // next updateName.
    objectName->setReadOnly(!textFieldShouldBeginEditing());
}

bool ObjectDetailView::textFieldShouldBeginEditing() const {
    return RootView::channel() != kLockedChannel;
}

bool ObjectDetailView::textFieldShouldReturn() {
    // Editing ends first, whatever becomes of the typed name.
    objectName->clearFocus();
    // The channel is tested again because it may have changed since updateName last set the
    // read-only state.
    if (!m_engine || !textFieldShouldBeginEditing()) return false;
    const morv::NameCheck check = morv::checkNewItemName(objectName->text().toStdString());
    if (!check.accepted()) {
        // Putting the library's name back keeps a refused text from staying in the field.
        updateName();
        return false;
    }
    // The name from the check is passed on, not the raw text of the field.
    const bool renamed = m_engine->arpeggios().renameObject(check.name);
    updateName();
    return renamed;
}

// ---------------------------------------------------------------- the form's page

ObjectDetailController::ObjectDetailController(ObjectView* view, CEngine* engine)
    : m_View(view), m_engine(engine) {
    m_detail =
        new ObjectDetailView(QRect(0, 0, ObjectDetailView::kWidth, ObjectDetailView::kHeight), engine, this);
    setPreferredContentSize(QSize(ObjectDetailView::kWidth, ObjectDetailView::kHeight));
}

void ObjectDetailController::setEngine(CEngine* engine) {
    m_engine = engine;
    m_detail->setEngine(engine);
}

void ObjectDetailController::copyObject() {
    if (m_engine) m_engine->arpeggios().copyObject(unsigned(m_engine->arpeggios().getObjectNo()));
}

void ObjectDetailController::pasteObject() {
    if (m_engine) m_engine->arpeggios().pasteObject(unsigned(m_engine->arpeggios().getObjectNo()));
    refresh();
}

void ObjectDetailController::clearObject() {
    if (m_engine) m_engine->arpeggios().clearObject(unsigned(m_engine->arpeggios().getObjectNo()));
    refresh();
}

void ObjectDetailController::saveObject() {
    if (m_engine) m_engine->arpeggios().saveObject(unsigned(m_engine->arpeggios().getObjectNo()));
}

// The form and the selector bar show the same name, so both are brought up to date; the bar is
// optional and may be null.
void ObjectDetailController::refresh() {
    m_detail->updateName();
    if (m_View) m_View->updateViews();
}
