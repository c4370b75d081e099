#pragma once
// The name dialogs of the instrument library: a new folder, a new sound, and saving the
// current sound under a name, optionally in another folder picked with the folder picker.
//
// Each is a page of its own navigation stack, shown as a form sheet: white captions on
// black, the main action as the bar's right button and "Cancel" (with "Move..." in the save
// dialog) in the strip underneath. A typed name is trimmed and checked before anything
// happens; a refused name is explained under the fields and the dialog stays open.
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "editor/InstrumentsFolderController.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class QLabel;
class QPushButton;

namespace morv::ui {
class TextField;
}

// Creates a folder a name dialog asked for and shows it.
class NewFolderDelegate {
  public:
    virtual ~NewFolderDelegate() = default;
    virtual void setNewFolder(const std::string& name, const std::string& parent) = 0;
};

// The common form of the name dialogs.
class NameDialog : public morv::ui::NavigationPage {
  public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 230;

    CEngine* engine() const { return m_engine; }
    void setEngine(CEngine* engine) { m_engine = engine; }
    // The reason the last name was refused (empty when none was).
    QString refusal() const;
    // Runs the dialog's main action, as its bar button does.
    void performAction();
    void cancel();
    // The dialog in a navigation stack with its strip of buttons, ready to present.
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(std::unique_ptr<NameDialog> dialog);

  protected:
    NameDialog(CEngine* engine, const QString& actionTitle);
    QLabel* createCaption(const QString& text, QRect frame);
    // A name field; Return with a name in it runs the main action, Return on an empty
    // field only ends editing.
    morv::ui::TextField* createTextField(QRect frame, double fontSize);
    // The field that takes the keys once the dialog shows.
    void typeInto(QWidget* field) { m_typing = field; }
    void showEvent(QShowEvent* event) override;
    // Checks a typed name; shows why it is refused and answers empty then.
    std::optional<std::string> checkedName(const QString& typed);
    void showRefusal(const QString& text);
    virtual void action() = 0;
    // Buttons of the strip besides "Cancel".
    virtual void addStripButtons(QWidget& /*strip*/) {}
    // Closes the dialog.
    void close();

    CEngine* m_engine;
    QLabel* m_refusal;

  private:
    QPointer<QWidget> m_typing;
};

class NewFolderController : public NameDialog {
  public:
    NewFolderController(CEngine* engine, std::string folder);
    static std::unique_ptr<morv::ui::NavigationStack> createWithEngine(CEngine* engine, std::string folder,
                                                                       NewFolderDelegate* delegate);
    morv::ui::TextField& objectName() { return *m_objectName; }
    const std::string& subFolder() const { return m_subFolder; }
    // The delegate must outlive the dialog unless it is a widget (a deleted widget is noticed).
    void setDelegate(NewFolderDelegate* delegate);

  protected:
    void action() override;

  private:
    morv::ui::TextField* m_objectName;
    std::string m_subFolder;
    NewFolderDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
};

class NewInstrumentController : public NameDialog {
  public:
    NewInstrumentController(CEngine* engine, std::string folder);
    static std::unique_ptr<morv::ui::NavigationStack> createWithEngine(CEngine* engine, std::string folder);
    morv::ui::TextField& objectName() { return *m_objectName; }

  protected:
    void action() override;

  private:
    morv::ui::TextField* m_objectName;
    QLabel* m_note;
    std::string m_subFolder;
};

class SaveInstrumentController : public NameDialog, public InstrumentsFolderDelegate {
  public:
    static inline const QString kFolderPrefix = QStringLiteral("Preset folder:    ");

    // Without a folder the dialog shows (and saves into) the current sound's folder.
    SaveInstrumentController(CEngine* engine, std::optional<std::string> folder);
    static std::unique_ptr<morv::ui::NavigationStack> createWithEngine(
        CEngine* engine, std::optional<std::string> folder = {});

    morv::ui::TextField& objectName() { return *m_objectName; }
    morv::ui::TextField& layerName() { return *m_layerName; }
    QString folderLine() const;
    const std::string& subFolder() const { return m_subFolder; }
    bool inMove() const { return m_inMove; }
    bool copies() const { return m_copy; }

    // Opens the folder picker over the dialog.
    void move();
    // --- InstrumentsFolderDelegate ---
    void setInstrumentFolder(const std::string& folder, bool copy) override;

  protected:
    void action() override;
    void addStripButtons(QWidget& strip) override;

  private:
    morv::ui::TextField* m_objectName;
    morv::ui::TextField* m_layerName;
    QLabel* m_instrumentFolder;
    std::string m_subFolder;
    bool m_inMove = false;
    bool m_copy = false;
};
