/*
 * Builds two dialogs that ask for a name and save under it, one for an arpeggio and one for a
 * recording. Each constructor fills the field with a suggested name, and action() checks the typed
 * text, saves through the engine and closes only on success. The recording dialog has one more
 * step: a taken name leads to a question, and its answer arrives later through a callback that
 * carries on with the save.
 */
#include "editor/SaveDialogs.h"

#include <QPointer>

#include "editor/EnginePresenter.h"
#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "platform/ui/TextFields.h"

using morv::ui::NavigationStack;
using morv::ui::TextField;

namespace {

// The pages sit under the stack's bar, as in the other name dialogs.
constexpr int kFirstLine = 16;

}  // namespace

// ---------------------------------------------------------------- arpeggio

SaveArpeggioController::SaveArpeggioController(CEngine* engine) : NameDialog(engine, QStringLiteral("Save")) {
    setTitle(QStringLiteral("Save Arpeggio"));
    createCaption(QStringLiteral("User Arpeggio"), QRect(40, kFirstLine, 100, 28));
    m_objectName = createTextField(QRect(140, kFirstLine + 2, 320, 26), 16);
    m_objectName->setClearButtonEnabled(true);
    // Suggests the current arpeggio's name; without an engine no text is set here.
    if (engine) m_objectName->setText(QString::fromStdString(engine->arpeggios().currentArpeggioName()));
    typeInto(m_objectName);
}

std::unique_ptr<NavigationStack> SaveArpeggioController::createWithEngine(CEngine* engine) {
    return inNavigationStack(std::make_unique<SaveArpeggioController>(engine));
}

void SaveArpeggioController::action() {
    // No name comes back when the text is refused, and the dialog then stays as it is.
    const auto name = checkedName(m_objectName->text());
    if (!name || !m_engine) return;
    if (!m_engine->arpeggios().saveArpeggio(*name)) {
        showRefusal(QStringLiteral("The arpeggio could not be saved; nothing was changed."));
        return;
    }
    // Sent only after a successful save, and before close() ends the dialog's work.
    m_engine->notifyView(-1);
    close();
}

// ---------------------------------------------------------------- recording

SaveRecordController::SaveRecordController(CEngine* engine) : NameDialog(engine, QStringLiteral("Save")) {
    setTitle(QStringLiteral("Save Recording"));
    createCaption(QStringLiteral("Recording"), QRect(40, kFirstLine, 100, 28));
    m_objectName = createTextField(QRect(140, kFirstLine + 2, 320, 26), 16);
    m_objectName->setClearButtonEnabled(true);
    if (engine) m_objectName->setText(QString::fromStdString(engine->presetName));
    typeInto(m_objectName);
}

std::unique_ptr<NavigationStack> SaveRecordController::createWithEngine(CEngine* engine) {
    return inNavigationStack(std::make_unique<SaveRecordController>(engine));
}

void SaveRecordController::action() {
    const auto name = checkedName(m_objectName->text());
    if (!name || !m_engine) return;
    // A free name is saved at once with replace off; only a taken one goes on to the question.
    if (!m_engine->recordingExists(*name)) {
        save(*name, false);
        return;
    }
    morv::ui::Presenter* presenter = enginePresenter(m_engine);
    // With nowhere to show the question nothing is saved, so an existing recording is not replaced
    // unasked.
    if (!presenter) return;
    morv::ui::Alert alert;
    alert.message = kOverwriteQuestion;
    // The alert is answered after this method has returned, and the dialog may be gone by then.
    // QPointer turns null when its object is destroyed, so "Yes" then does nothing.
    QPointer<SaveRecordController> self(this);
    // The callback captures its own copy of the name, so later typing in the field doesn't change
    // which recording "Yes" replaces.
    const std::string taken = *name;
    // "No" leaves the dialog open for another name.
    alert.actions.push_back({QStringLiteral("No"), morv::ui::AlertActionStyle::Default, {}});
    alert.actions.push_back({QStringLiteral("Yes"), morv::ui::AlertActionStyle::Default, [self, taken] {
                                 if (self) self->replace(taken);
                             }});
    presenter->presentAlert(std::move(alert));
}

void SaveRecordController::replace(const std::string& name) {
    save(name, true);
}

// Both ways to save end here, for a free name and for a confirmed replacement. The engine is
// checked again because the second way comes in from the alert's callback.
void SaveRecordController::save(const std::string& name, bool replace) {
    if (!m_engine) return;
    if (!m_engine->saveRecord(name, replace)) {
        // The recording stays in the recorder's temporary file for another try; an old
        // recording of that name is untouched.
        showRefusal(QStringLiteral("The recording could not be saved under this name; it is kept for another try."));
        return;
    }
    close();
}
