#pragma once
// The name dialogs of an arpeggio and of a recording, in the common form of the library's
// name dialogs (editor/InstrumentDialogs.h): one caption, one name field, "Save" and "Cancel".
//
// SaveArpeggioController stores the edited timbre's arpeggiator pattern as an arpeggio file
// under the typed name. SaveRecordController gives the last recording its name in the
// recordings folder; a name that is taken asks first, and "Yes" replaces the old recording in
// one step, so a failure keeps both. Typed names pass the library's name rules; a refused
// name or a failed save is explained under the field and the dialog stays open.
//
// To open them (the menu bar's saveObject and saveRecord, the app's main view controller
// when a recording has stopped):
//   presenter->presentFormSheet(SaveRecordController::createWithEngine(engine));
#include <memory>
#include <string>

#include "editor/InstrumentDialogs.h"

class SaveArpeggioController : public NameDialog {
  public:
    explicit SaveArpeggioController(CEngine* engine);
    static std::unique_ptr<morv::ui::NavigationStack> createWithEngine(CEngine* engine);
    morv::ui::TextField& objectName() { return *m_objectName; }

  protected:
    void action() override;

  private:
    morv::ui::TextField* m_objectName;
};

class SaveRecordController : public NameDialog {
  public:
    static inline const QString kOverwriteQuestion =
        QStringLiteral("A recording with the same name already exists. Overwrite it ?");

    explicit SaveRecordController(CEngine* engine);
    static std::unique_ptr<morv::ui::NavigationStack> createWithEngine(CEngine* engine);
    morv::ui::TextField& objectName() { return *m_objectName; }

  protected:
    void action() override;

  private:
    // Moves the recording over the one of that name; closes when done.
    void replace(const std::string& name);
    void save(const std::string& name, bool replace);

    morv::ui::TextField* m_objectName;
};
