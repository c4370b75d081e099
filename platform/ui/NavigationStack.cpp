/*
 * Keeps a stack of pages in a QStackedWidget between a title bar and a toolbar strip. Push and pop
 * change the page list first, then go through one shared step that shows the top page, refreshes
 * the bar, tells the page and reports the new size. The bar code reads the top page unchecked, so
 * the list must never be empty: the constructor pushes the root and pop refuses to remove the last
 * page.
 */
#include "platform/ui/NavigationStack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/ui/WidgetStyle.h"

namespace morv::ui {

using namespace widget_style;

namespace {
QPushButton* barButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setFlat(true);
    b->setFont(widgetFont(QStringLiteral("Helvetica"), 16));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0 8px; }").arg(tint().name()));
    return b;
}
}  // namespace

NavigationPage::NavigationPage(QWidget* parent) : QWidget(parent) {}

void NavigationPage::setTitle(const QString& title) {
    m_title = title;
    // A covered page may call this too: the bar is read from the top page, so its text does not
    // change then.
    if (m_stack) m_stack->updateBar();
}

void NavigationPage::setRightBarButton(std::optional<BarButton> button) {
    m_right = std::move(button);
    if (m_stack) m_stack->updateBar();
}

NavigationStack::NavigationStack(std::unique_ptr<NavigationPage> root, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, panelBackground());
    // The panel stays light whatever the desktop's palette: its text stays dark with it (a
    // dark desktop palette gave the bar's title light text on the light bar).
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    m_bar = new QWidget(this);
    m_bar->setFixedHeight(kBarHeight);
    auto* barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    m_back = barButton(m_bar);
    m_back->setText(QStringLiteral("‹ Back"));
    m_title = new QLabel(m_bar);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(widgetFont(QStringLiteral("Helvetica-Bold"), 16));
    m_right = barButton(m_bar);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(m_right);
    QObject::connect(m_back, &QPushButton::clicked, this, [this] { pop(); });
    QObject::connect(m_right, &QPushButton::clicked, this, [this] {
        // Looked up at each click, so one connection serves whichever page is on top.
        if (const auto& b = top()->rightBarButton(); b && b->action) b->action();
    });

    m_stackWidget = new QStackedWidget(this);
    m_toolbar = new QWidget(this);
    m_toolbar->setFixedHeight(kToolbarHeight);
    m_toolbar->setVisible(false);
    new QHBoxLayout(m_toolbar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stackWidget, 1);
    layout->addWidget(m_toolbar);

    // Comes last because it fills the bar built above and runs the root's pageWillAppear(). The
    // root must not be null. No resize handler can be set yet, so no size is reported.
    push(std::move(root));
}

NavigationStack::~NavigationStack() = default;

NavigationPage* NavigationStack::page(int index) const {
    return index >= 0 && index < depth() ? m_pages[size_t(index)] : nullptr;
}

void NavigationStack::push(std::unique_ptr<NavigationPage> page) {
    if (!page) return;
    NavigationPage* raw = page.release();
    // Set before showTop() so that pageWillAppear() can already reach the stack.
    raw->m_stack = this;
    m_stackWidget->addWidget(raw);  // the stack widget owns it from here
    m_pages.push_back(raw);
    showTop();
}

bool NavigationStack::pop() {
    if (m_pages.size() < 2) return false;
    NavigationPage* gone = m_pages.back();
    m_pages.pop_back();
    // The stacked widget gives the page up here without deleting it, so this widget becomes its
    // parent until the deferred deletion.
    m_stackWidget->removeWidget(gone);
    gone->hide();
    gone->m_stack = nullptr;
    // The page may be the one asking (from inside one of its own handlers).
    gone->setParent(this);
    gone->deleteLater();
    showTop();
    return true;
}

void NavigationStack::showTop() {
    m_stackWidget->setCurrentWidget(top());
    updateBar();
    // Runs before the size is reported, so a preferred size the page sets here is the one that
    // counts.
    top()->pageWillAppear();
    if (m_resize) m_resize(preferredSize());
}

void NavigationStack::updateBar() {
    NavigationPage* page = top();
    m_title->setText(page->title());
    m_back->setVisible(m_pages.size() > 1);
    const auto& right = page->rightBarButton();
    m_right->setVisible(right.has_value());
    if (right) m_right->setText(right->text);
}

QString NavigationStack::barTitle() const {
    return m_title->text();
}

void NavigationStack::setToolbarHidden(bool hidden) {
    // Kept as a flag because isVisible() would also be false while the stack itself is not on
    // screen.
    m_toolbarHidden = hidden;
    m_toolbar->setVisible(!hidden);
}

QSize NavigationStack::preferredSize() const {
    QSize size = top()->preferredContentSize();
    // A page left at the default 320 by 480 gives 320 by 524, or 320 by 568 with the toolbar
    // shown.
    size.rheight() += kBarHeight + (m_toolbarHidden ? 0 : kToolbarHeight);
    return size;
}

void NavigationStack::requestDismiss() {
    if (m_dismiss) m_dismiss();
}

QHBoxLayout* NavigationStack::clearedToolbar() {
    auto* layout = static_cast<QHBoxLayout*>(m_toolbar->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once, since deleteLater() leaves it in place until control returns to the
            // event loop.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so the two are freed
        // separately.
        delete item;
    }
    return layout;
}

QPushButton* addToolbarButton(QHBoxLayout& layout, const QString& text, std::function<void()> action) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(widget_style::widgetFont(QStringLiteral("Helvetica"), 15));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                              .arg(widget_style::secondaryText().name()));
    // The action is called unchecked, so it must not be empty.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    layout.addWidget(button);
    return button;
}

}  // namespace morv::ui
