#pragma once
// A small form over the current arpeggio: its name, which can be typed over to rename the
// arpeggio's file, and the copy, paste, clear and save actions. Renaming is refused while
// the editor's channel is 3, and a typed name must pass the library's name rules before the
// library is asked to rename.
#include <QWidget>

#include "platform/ui/NavigationStack.h"

class CEngine;
class ObjectView;
class QLabel;

namespace morv::ui {
class TextField;
}

class ObjectDetailView : public QWidget {
  public:
    static constexpr int kWidth = 320, kHeight = 120;
    static constexpr int kLockedChannel = 3;

    explicit ObjectDetailView(const QRect& rect, CEngine* engine = nullptr, QWidget* parent = nullptr);

    void setEngine(CEngine* engine);
    void updateName();
    morv::ui::TextField* nameField() const { return objectName; }
    // Whether the field may start editing now (not while the channel is 3).
    bool textFieldShouldBeginEditing() const;
    // Return in the field: ends editing and asks the library to rename the arpeggio.
    // False when the name was refused or the rename failed (the arpeggio is kept then).
    bool textFieldShouldReturn();

  private:
    morv::ui::TextField* createTextField(const QRect& rect, double size);

    CEngine* m_engine = nullptr;
    morv::ui::TextField* objectName = nullptr;
    QLabel* nameLabel = nullptr;
};

class ObjectDetailController : public morv::ui::NavigationPage {
  public:
    ObjectDetailController(ObjectView* view, CEngine* engine);

    CEngine* engine() const { return m_engine; }
    void setEngine(CEngine* engine);
    ObjectDetailView* detailView() const { return m_detail; }

    void copyObject();
    void pasteObject();
    void clearObject();
    void saveObject();

  private:
    void refresh();

    ObjectView* m_View;
    CEngine* m_engine;
    ObjectDetailView* m_detail;
};

// An empty page for a popover.
class ObjectPopoverController : public morv::ui::NavigationPage {
  public:
    using NavigationPage::NavigationPage;
};
