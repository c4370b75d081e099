#pragma once
// NavigationStack and NavigationPage: a stack of pages under a title bar, as popovers and
// form sheets show them.
//
// The bar shows the top page's title, a back button once a page has been pushed, and the
// top page's right bar button ("Done", "Cancel", ...). A toolbar strip under the pages can
// be shown for pages that put buttons in it. A page that wants to close whatever presented
// it calls requestDismiss() on its stack; the presenter decides what that means.
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace morv::ui {

class NavigationStack;

class NavigationPage : public QWidget {
  public:
    explicit NavigationPage(QWidget* parent = nullptr);

    struct BarButton {
        QString text;
        std::function<void()> action;
    };

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    const std::optional<BarButton>& rightBarButton() const { return m_right; }
    void setRightBarButton(std::optional<BarButton> button);
    // The size the page would like to show its content at (points, without the bars).
    QSize preferredContentSize() const { return m_preferred; }
    void setPreferredContentSize(QSize size) { m_preferred = size; }

    // The stack the page is on; nullptr before it is pushed.
    NavigationStack* navigationStack() const { return m_stack; }
    // Called each time the page comes to the top of its stack.
    virtual void pageWillAppear() {}

  private:
    friend class NavigationStack;
    NavigationStack* m_stack = nullptr;
    QString m_title;
    std::optional<BarButton> m_right;
    QSize m_preferred{320, 480};
};

class NavigationStack : public QWidget {
  public:
    static constexpr int kBarHeight = 44;
    static constexpr int kToolbarHeight = 44;

    explicit NavigationStack(std::unique_ptr<NavigationPage> root, QWidget* parent = nullptr);
    ~NavigationStack() override;

    void push(std::unique_ptr<NavigationPage> page);
    // Removes the top page; false (and nothing happens) at the root.
    bool pop();
    int depth() const { return int(m_pages.size()); }
    NavigationPage* top() const { return m_pages.back(); }
    NavigationPage* page(int index) const;

    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden);
    QWidget* toolbar() const { return m_toolbar; }
    // The strip belongs to the stack: the page on top empties it and fills it with its buttons.
    // Old buttons are deleted later, since one may be the button whose click is being handled.
    QHBoxLayout* clearedToolbar();

    // The top page's preferred size with the bars added.
    QSize preferredSize() const;

    // What requestDismiss does: set by whoever presents the stack.
    void setDismissHandler(std::function<void()> handler) { m_dismiss = std::move(handler); }
    void requestDismiss();
    // Called after a push or pop with the new preferred size (a popover follows it).
    void setResizeHandler(std::function<void(QSize)> handler) { m_resize = std::move(handler); }

    // The bar's parts, for pages and tests.
    QString barTitle() const;
    QPushButton* backButton() const { return m_back; }
    QPushButton* rightButton() const { return m_right; }
    // Re-reads the top page's title and bar button.
    void updateBar();

  private:
    void showTop();

    std::vector<NavigationPage*> m_pages;  // owned as children of m_stackWidget
    QWidget* m_bar;
    QLabel* m_title;
    QPushButton* m_back;
    QPushButton* m_right;
    QStackedWidget* m_stackWidget;
    QWidget* m_toolbar;
    bool m_toolbarHidden = true;
    std::function<void()> m_dismiss;
    std::function<void(QSize)> m_resize;
};

// A flat text button in the strip's grey (a lighter one would not read on the light strip).
QPushButton* addToolbarButton(QHBoxLayout& layout, const QString& text, std::function<void()> action);

}  // namespace morv::ui
