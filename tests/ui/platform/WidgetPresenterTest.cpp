#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/WidgetPresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
class Tapped : public View {
  public:
    using View::View;
    int touches = 0;
    void touchesBegan(const Touches&) override { ++touches; }
};

// A window as a plugin host gives one: a host widget with the editor's canvas inside it,
// away from the host's corner.
struct Window {
    explicit Window(QPoint canvasAt = {0, 0}, QSize size = {800, 600}) {
        auto root = std::make_unique<View>(QRectF(QPointF(0, 0), QSizeF(size)));
        source = root->addSubview(std::make_unique<Tapped>(QRectF(600, 10, 100, 40)));
        other = root->addSubview(std::make_unique<Tapped>(QRectF(20, 500, 100, 40)));
        host.resize(size.width() + canvasAt.x(), size.height() + canvasAt.y());
        canvas = new Canvas(context, std::move(root), &host);
        canvas->setGeometry(QRect(canvasAt, size));
        host.show();
        presenter = std::make_unique<WidgetPresenter>(*canvas);
    }
    void press(QPointF at) {
        QMouseEvent down(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(canvas, &up);
    }
    std::unique_ptr<NavigationStack> stack(QSize preferred) {
        auto page = std::make_unique<NavigationPage>();
        page->setPreferredContentSize(preferred);
        // Content made for another layout: the popover must not keep this geometry.
        page->setGeometry(859, 0, 90, 450);
        auto s = std::make_unique<NavigationStack>(std::move(page));
        s->setGeometry(859, 0, 90, 450);
        return s;
    }

    test::EditorWindow editor;
    UiContext context;
    QWidget host;
    Canvas* canvas;
    Tapped* source;
    Tapped* other;
    std::unique_ptr<WidgetPresenter> presenter;
};
}  // namespace

TEST(WidgetPresenter, APopoverOpensBelowItsSourceInsideAnEmbeddedWindowAndItsContentFillsIt) {
    Window w(QPoint(30, 20));
    int closed = 0;
    PopoverAnchor anchor;
    anchor.sourceView = w.source;
    anchor.sourceRect = QRectF(0, 0, 100, 40);
    anchor.arrows = kArrowUp;
    anchor.dismissed = [&] { ++closed; };
    NavigationStack* content = nullptr;
    {
        auto s = w.stack(QSize(320, 300));
        content = s.get();
        w.presenter->presentPopover(std::move(s), anchor);
    }
    QWidget* panel = w.presenter->topPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &w.host) << "a child of the window, never a window of its own";
    const QRect frame = panel->geometry();
    EXPECT_TRUE(w.host.rect().contains(frame)) << "kept inside the window";
    EXPECT_EQ(frame.top(), 20 + 50) << "just below the source (canvas offset included)";
    EXPECT_LE(frame.right(), w.host.width() - WidgetPresenter::kMargin);
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), panel->rect().adjusted(0, WidgetPresenter::kArrowSize, 0, 0))
        << "the content fills its popover";
    EXPECT_EQ(content->top()->width(), content->width());

    // A tap on the canvas outside closes it once, and the tap goes nowhere else.
    w.press({60, 520});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.other->touches, 0);
    EXPECT_FALSE(w.presenter->isPresenting());
    w.press({60, 520});
    EXPECT_EQ(w.other->touches, 1);
}

TEST(WidgetPresenter, PassThroughViewsKeepTheirTouchesAndThePopoverOpen) {
    Window w;
    PopoverAnchor anchor;
    anchor.sourceView = w.source;
    anchor.sourceRect = w.source->bounds();
    anchor.passthroughViews = {w.other};
    w.presenter->presentPopover(w.stack(QSize(320, 200)), anchor);
    w.press({60, 520});
    EXPECT_EQ(w.other->touches, 1);
    EXPECT_TRUE(w.presenter->isPresenting());
    // A pushed page of another size resizes the popover at the same place.
    NavigationStack* stack = w.presenter->topPanel()->findChild<NavigationStack*>();
    const QRect before = w.presenter->topPanel()->geometry();
    auto next = std::make_unique<NavigationPage>();
    next->setPreferredContentSize(QSize(320, 100));
    stack->push(std::move(next));
    const QRect after = w.presenter->topPanel()->geometry();
    EXPECT_EQ(after.top(), before.top());
    EXPECT_EQ(after.height(), before.height() - 100);
    // The stack's own request closes it.
    stack->requestDismiss();
    EXPECT_FALSE(w.presenter->isPresenting());
}

TEST(WidgetPresenter, PlacementTakesTheSideWithRoomAndStaysInTheWindow) {
    const QSize window(800, 600);
    // Room below: below. None below but above: above. Wider than the window: squeezed.
    auto below = WidgetPresenter::placePopover({320, 300}, QRect(700, 10, 60, 40), kArrowAny, window);
    EXPECT_EQ(below.arrow, kArrowUp);
    EXPECT_EQ(below.content.top(), 50 + WidgetPresenter::kArrowSize);
    EXPECT_EQ(below.content.right(), 800 - WidgetPresenter::kMargin - 1);
    auto above = WidgetPresenter::placePopover({320, 300}, QRect(100, 500, 60, 40), kArrowAny, window);
    EXPECT_EQ(above.arrow, kArrowDown);
    EXPECT_EQ(above.content.bottom(), 500 - WidgetPresenter::kArrowSize - 1);
    auto squeezed = WidgetPresenter::placePopover({2000, 2000}, QRect(10, 10, 20, 20), kArrowUp, window);
    EXPECT_TRUE(QRect(QPoint(0, 0), window).contains(squeezed.content));
}

// An alert is as tall as its wrapped text: a message of several lines shows whole (the box had
// the height of one line's hint, and cut such a message at both ends).
TEST(WidgetPresenter, AnAlertGrowsWithItsMessage) {
    Window w;
    for (const int words : {3, 60}) {
        QStringList text;
        for (int i = 0; i < words; ++i) text << QStringLiteral("word%1").arg(i);
        Alert alert{"Title", text.join(' '), {}};
        alert.actions.push_back({"OK", AlertActionStyle::Default, {}});
        w.presenter->presentAlert(alert);
        QWidget* box = w.presenter->topPanel();
        ASSERT_NE(box, nullptr);
        QApplication::processEvents();
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << words << " words";
            EXPECT_TRUE(box->rect().contains(label->geometry())) << words << " words";
        }
        w.presenter->dismiss();
    }
}

// A message longer than the window has room for (an import that lists the names it refused,
// in the app's window at twice the size on a 1366 x 768 screen) keeps the alert inside the
// window, with its buttons in reach; the message scrolls instead.
TEST(WidgetPresenter, AnAlertTallerThanTheWindowKeepsItsButtonsInReach) {
    Window w({0, 0}, {512, 384});
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("\"Shared Sounds/Folder %1 of a set from a friend/Sound number %1.morv\"")
                     .arg(i);
    Alert alert{"Import Presets/Folder", "Imported 0 files. Refused: " + names.join(", ") + ".", {}};
    alert.actions.push_back({"OK", AlertActionStyle::Default, {}});
    w.presenter->presentAlert(alert);
    QWidget* box = w.presenter->topPanel();
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    const QRect window = w.host.rect();
    EXPECT_TRUE(window.contains(QRect(box->mapTo(&w.host, QPoint(0, 0)), box->size())))
        << "box " << box->height() << " high in a window " << window.height() << " high";
    const auto buttons = box->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    const QRect button(buttons[0]->mapTo(&w.host, QPoint(0, 0)), buttons[0]->size());
    EXPECT_TRUE(window.contains(button));
    EXPECT_TRUE(QRect(QPoint(0, 0), box->size())
                    .contains(QRect(buttons[0]->mapTo(box, QPoint(0, 0)), buttons[0]->size())));
    w.presenter->dismiss();
}

TEST(WidgetPresenter, AnAlertClosesBeforeItsHandlerRunsAndFormSheetsStack) {
    Window w;
    bool presentingInHandler = true;
    Alert alert{"Title", "Message", {}};
    alert.actions.push_back(
        {"OK", AlertActionStyle::Default, [&] { presentingInHandler = w.presenter->isPresenting(); }});
    alert.actions.push_back({"Cancel", AlertActionStyle::Cancel, {}});
    int sheetClosed = 0;
    w.presenter->presentFormSheet(w.stack(QSize(320, 200)), [&] { ++sheetClosed; });
    w.presenter->presentAlert(alert);
    auto buttons = w.presenter->topPanel()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    EXPECT_TRUE(presentingInHandler) << "the sheet under the alert is still there";
    EXPECT_EQ(sheetClosed, 0);
    w.presenter->dismiss();
    EXPECT_EQ(sheetClosed, 1);
    EXPECT_FALSE(w.presenter->isPresenting());
    w.presenter->dismiss();  // nothing left: nothing happens
}

// The stack's panels stay light under a desktop's dark palette; the bar's title must stay dark
// on them (it came out light grey on the light bar, unreadable).
TEST(NavigationStack, TheTitleStaysReadableUnderADarkDesktopPalette) {
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(42, 42, 42));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    auto page = std::make_unique<NavigationPage>();
    page->setTitle(QStringLiteral("Settings"));
    page->setPreferredContentSize(QSize(320, 200));
    NavigationStack stack(std::move(page));
    stack.resize(stack.preferredSize());
    stack.show();
    QApplication::processEvents();
    const QImage shot = stack.grab().toImage();
    QApplication::setPalette(before);
    const QLabel* title = nullptr;
    for (const QLabel* label : stack.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Settings")) title = label;
    ASSERT_NE(title, nullptr);
    const QRect area(title->mapTo(&stack, QPoint(0, 0)), title->size());
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    EXPECT_LT(darkest, 100) << "the title's darkest pixel on the light bar";
}
