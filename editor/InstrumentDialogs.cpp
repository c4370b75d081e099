/*
 * Lays out three name forms on one shared base and turns a typed name into a change in the
 * library. The bar button and the Return key both end in performAction, which clears the old
 * refusal and runs the derived action; a checkedName without a value stops that action before it
 * changes anything. Each createWithEngine wraps its form in a navigation stack, which owns it from
 * then on. The save form also acts as the delegate of the folder picker, so a pick made before
 * Save decides the target folder and whether the old file is kept.
 */
#include "editor/InstrumentDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "editor/EnginePresenter.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/LibraryPaths.h"
#include "library/NewItemName.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/WidgetStyle.h"

using morv::ui::NavigationStack;
using morv::ui::TextField;
using morv::ui::widget_style::widgetFont;

namespace {

// The pages sit under the stack's bar, so the form starts right at their top.
constexpr int kFirstLine = 16;
// Distance between two form lines: the first caption sits at y 16, the second at 50. The refusal
// label starts at 16 + 4 * 34 - 2 = 150 and ends at 190, inside the page height of 230.
constexpr int kLineStep = 34;

// The strip must already have a QHBoxLayout, since the cast below is not checked. Buttons appear
// from left to right in the order of the calls.
QPushButton* stripButton(QWidget& strip, const QString& text, std::function<void()> action) {
    auto* button = new QPushButton(text, &strip);
    button->setFlat(true);
    button->setFont(widgetFont(QStringLiteral("Helvetica"), 15));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                              .arg(morv::ui::widget_style::tint().name()));
    // The button is also the context of the connection, so the stored action goes away together
    // with the button.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    static_cast<QHBoxLayout*>(strip.layout())->addWidget(button);
    return button;
}

// A folder that normalizeLibraryFolder gives no value for becomes "", the library itself.
std::string folderOrRoot(const std::string& folder) {
    return morv::normalizeLibraryFolder(folder).value_or(std::string());
}

}  // namespace

// ---------------------------------------------------------------- the common form

NameDialog::NameDialog(CEngine* engine, const QString& actionTitle) : m_engine(engine) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setPreferredContentSize(QSize(kWidth, kHeight));
    // action() is still pure virtual while this constructor runs. The lambda reaches it only on a
    // press, when the derived form is complete.
    setRightBarButton(BarButton{actionTitle, [this] { performAction(); }});
    m_refusal = new QLabel(this);
    m_refusal->setGeometry(30, kFirstLine + 4 * kLineStep - 2, 480, 40);
    m_refusal->setWordWrap(true);
    m_refusal->setFont(widgetFont(QStringLiteral("Helvetica"), 13));
    m_refusal->setStyleSheet(QStringLiteral("color: rgb(255, 120, 110); background: transparent;"));
}

void NameDialog::showEvent(QShowEvent* event) {
    NavigationPage::showEvent(event);
    // Asked for while the dialog was being built, away from any window, the focus was lost
    // on the way into the sheet: it is given now that the field can take it.
    if (m_typing) m_typing->setFocus(Qt::PopupFocusReason);
}

QString NameDialog::refusal() const {
    return m_refusal->text();
}

// The old reason is cleared first, so a name that is now accepted does not leave the earlier
// refusal on show.
void NameDialog::performAction() {
    showRefusal({});
    action();
}

void NameDialog::cancel() {
    close();
}

// Hides QWidget::close: the sheet belongs to the stack, so the stack is asked to dismiss it.
// Outside a stack nothing happens.
void NameDialog::close() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

void NameDialog::showRefusal(const QString& text) {
    m_refusal->setText(text);
}

QLabel* NameDialog::createCaption(const QString& text, QRect frame) {
    auto* caption = new QLabel(text, this);
    caption->setGeometry(frame);
    caption->setFont(widgetFont(QStringLiteral("Helvetica-Light"), 14));
    caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return caption;
}

TextField* NameDialog::createTextField(QRect frame, double fontSize) {
    auto* field = new TextField(fontSize, false, this);
    field->setGeometry(frame);
    field->setClearButtonEnabled(false);
    // An empty field only closes the keyboard; a typed name runs the dialog's action.
    field->setDoneHandler([this, field] {
        // Only a field with no characters stops here. A name of blanks still goes on to
        // checkedName.
        if (!field->text().isEmpty()) performAction();
    });
    return field;
}

// Callers must go on with the returned name and not with the text of the field, as the check can
// change it.
std::optional<std::string> NameDialog::checkedName(const QString& typed) {
    const morv::NameCheck check = morv::checkNewItemName(typed.toStdString());
    if (!check.accepted()) {
        showRefusal(QString::fromStdString(check.refusal));
        return std::nullopt;
    }
    return check.name;
}

// The raw pointer is taken before the move empties the unique_ptr; it is used for the buttons
// while the stack owns the form. The stretch comes after "Cancel", so the buttons a derived form
// adds end up at the right edge.
std::unique_ptr<NavigationStack> NameDialog::inNavigationStack(std::unique_ptr<NameDialog> dialog) {
    NameDialog* raw = dialog.get();
    auto stack = std::make_unique<NavigationStack>(std::move(dialog));
    QWidget& strip = *stack->toolbar();
    stripButton(strip, QStringLiteral("Cancel"), [raw] { raw->cancel(); });
    static_cast<QHBoxLayout*>(strip.layout())->addStretch(1);
    raw->addStripButtons(strip);
    stack->setToolbarHidden(false);
    return stack;
}

// ---------------------------------------------------------------- new folder

NewFolderController::NewFolderController(CEngine* engine, std::string folder)
    : NameDialog(engine, QStringLiteral("Create Folder")), m_subFolder(std::move(folder)) {
    setTitle(QStringLiteral("New Folder"));
    createCaption(QStringLiteral("Folder Name"), QRect(30, kFirstLine, 120, 28));
    m_objectName = createTextField(QRect(160, kFirstLine + 2, 300, 26), 16);
    m_objectName->setText(QStringLiteral("New folder"));
    // Only notes the field; showEvent gives it the focus.
    typeInto(m_objectName);
}

std::unique_ptr<NavigationStack> NewFolderController::createWithEngine(CEngine* engine, std::string folder,
                                                                       NewFolderDelegate* delegate) {
    // The delegate is set while the unique_ptr still holds the form, because the move into the
    // stack leaves nothing to call it on.
    auto dialog = std::make_unique<NewFolderController>(engine, std::move(folder));
    dialog->setDelegate(delegate);
    return inNavigationStack(std::move(dialog));
}

// The cast looks for a QObject side of the delegate. If there is one, the QPointer turns null when
// the object is deleted. The flag is needed because a null pointer alone could also mean that the
// delegate never was a QObject.
void NewFolderController::setDelegate(NewFolderDelegate* delegate) {
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateObject = object;
}

void NewFolderController::action() {
    const auto name = checkedName(m_objectName->text());
    if (!name) return;
    // Three cases: no delegate gives false, a plain delegate counts as alive, and a QObject
    // delegate counts only while its QPointer is set. If the browser is deleted while the form is
    // open, the flag is true and the pointer null, so the call is skipped.
    const bool delegateAlive = m_delegate && (!m_delegateIsObject || m_delegateObject);
    if (delegateAlive) m_delegate->setNewFolder(*name, m_subFolder);
    close();
}

// ---------------------------------------------------------------- new sound

NewInstrumentController::NewInstrumentController(CEngine* engine, std::string folder)
    : NameDialog(engine, QStringLiteral("New")), m_subFolder(std::move(folder)) {
    setTitle(QStringLiteral("New Preset"));
    createCaption(QStringLiteral("Preset Name"), QRect(30, kFirstLine, 120, 28));
    m_objectName = createTextField(QRect(160, kFirstLine + 2, 300, 26), 16);
    m_objectName->setText(QStringLiteral("New preset"));
    typeInto(m_objectName);
    m_note = new QLabel(this);
    m_note->setGeometry(30, kFirstLine + 60, 430, 80);
    m_note->setWordWrap(true);
    m_note->setFont(widgetFont(QStringLiteral("Helvetica"), 11));
    m_note->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178); background: transparent;"));
}

std::unique_ptr<NavigationStack> NewInstrumentController::createWithEngine(CEngine* engine,
                                                                           std::string folder) {
    return inNavigationStack(std::make_unique<NewInstrumentController>(engine, std::move(folder)));
}

void NewInstrumentController::action() {
    const auto name = checkedName(m_objectName->text());
    if (!name) return;
    // The library makes the sound from the checked name. Without an engine the form just closes.
    if (m_engine) m_engine->library().newInstrument(*name, m_subFolder);
    close();
}

// ---------------------------------------------------------------- save

SaveInstrumentController::SaveInstrumentController(CEngine* engine, std::optional<std::string> folder)
    : NameDialog(engine, QStringLiteral("Save")) {
    setTitle(QStringLiteral("Save Preset"));
    // The optional tells "no folder given" from "", which is the library itself. A given folder
    // wins, then the engine's presetFolder, and without an engine the library itself is used.
    m_subFolder = folderOrRoot(folder ? *folder : engine ? engine->presetFolder : std::string());
    createCaption(QStringLiteral("Preset Name"), QRect(30, kFirstLine, 120, 28));
    createCaption(QStringLiteral("Layer B Name"), QRect(30, kFirstLine + kLineStep, 120, 28));
    m_objectName = createTextField(QRect(160, kFirstLine + 2, 300, 26), 16);
    m_layerName = createTextField(QRect(160, kFirstLine + kLineStep + 2, 300, 26), 16);
    if (engine) {
        m_objectName->setText(QString::fromStdString(engine->presetName));
        m_layerName->setText(QString::fromStdString(engine->presetNameB));
    }
    m_instrumentFolder = new QLabel(this);
    m_instrumentFolder->setGeometry(30, kFirstLine + 2 * kLineStep + 16, 480, 28);
    m_instrumentFolder->setFont(widgetFont(QStringLiteral("Helvetica"), 14));
    m_instrumentFolder->setStyleSheet(QStringLiteral("color: grey; background: transparent;"));
    m_instrumentFolder->setText(folderLine());
}

std::unique_ptr<NavigationStack> SaveInstrumentController::createWithEngine(
    CEngine* engine, std::optional<std::string> folder) {
    return inNavigationStack(std::make_unique<SaveInstrumentController>(engine, std::move(folder)));
}

QString SaveInstrumentController::folderLine() const {
    return kFolderPrefix + QString::fromStdString(m_subFolder);
}

void SaveInstrumentController::addStripButtons(QWidget& strip) {
    stripButton(strip, QStringLiteral("Move..."), [this] { move(); });
}

// No file is touched here. The picker reports back through setInstrumentFolder, and the change
// waits for action(). The picker keeps a plain pointer to this form, so the form must outlive it.
void SaveInstrumentController::move() {
    morv::ui::Presenter* presenter = enginePresenter(m_engine);
    if (!presenter) return;
    auto picker = std::make_unique<InstrumentsFolderController>(QRectF(859, 0, 90, 420));
    picker->setTitle(QStringLiteral("Preset folder"));
    picker->setDelegate(this);
    presenter->presentFormSheet(InstrumentsFolderController::inNavigationStack(std::move(picker)));
}

// Each pick replaces the one before. After "setlist/" with copy true, a second pick of "A/" with
// copy false makes Save move the sound to "A/". m_inMove stays set from the first pick on.
void SaveInstrumentController::setInstrumentFolder(const std::string& folder, bool copy) {
    m_inMove = true;
    m_copy = copy;
    m_subFolder = folderOrRoot(folder);
    m_instrumentFolder->setText(folderLine());
}

void SaveInstrumentController::action() {
    if (!m_engine) return;
    const auto name = checkedName(m_objectName->text());
    if (!name) return;
    // Both names are checked before the engine is changed, so a refused layer name leaves
    // everything as it was.
    const auto nameB = checkedName(m_layerName->text());
    if (!nameB) return;
    // The sound goes where the dialog says. Only a move picked with the folder picker
    // removes the old file, and only once the new one is complete.
    CInstrumentLibrary& library = m_engine->library();
    // The library calls take no layer B name, so it is put into the engine before them. The old
    // one is kept for the failure branch.
    const std::string previousB = m_engine->presetNameB;
    m_engine->presetNameB = *nameB;
    // A plain save has m_inMove false and copies; a pick with copy true copies too. Only a pick
    // with copy false moves.
    const bool moving = m_inMove && !m_copy;
    const auto result =
        moving ? library.moveInstrument(m_subFolder, *name) : library.copyInstrument(m_subFolder, *name);
    if (result == CInstrumentLibrary::SaveResult::Failed) {
        // Without this the engine would keep a layer name that belongs to no saved sound.
        m_engine->presetNameB = previousB;
        showRefusal(QStringLiteral("The sound could not be saved there; nothing was changed."));
        return;
    }
    m_engine->updateView();
    library.loadAllPresets();
    close();
}
