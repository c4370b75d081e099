#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include "platform/ui/GroupedList.h"
#include "platform/ui/TextFields.h"

using namespace morv::ui;

namespace {
// Two sections of names; the second's rows can be deleted. A tap reloads the list from
// inside the tap, as the settings table does after a pick.
class Names : public GroupedListSource {
  public:
    std::vector<std::vector<QString>> sections{{"a", "b"}, {"c", "d", "e"}};
    std::vector<std::pair<int, int>> taps;
    GroupedList* list = nullptr;

    int sectionCount() override { return int(sections.size()); }
    int rowCount(int s) override { return int(sections[size_t(s)].size()); }
    ListCell cell(int s, int r) override {
        ListCell c;
        c.text = sections[size_t(s)][size_t(r)];
        c.deletable = s == 1;
        return c;
    }
    void rowSelected(int s, int r) override {
        taps.emplace_back(s, r);
        list->reload();
    }
    void deleteRow(int s, int r) override {
        auto& rows = sections[size_t(s)];
        rows.erase(rows.begin() + r);
        list->reload();
    }
};

void click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}
}  // namespace

TEST(GroupedList, TapsReachTheSourceAndEditingOffersDeleteOnDeletableRows) {
    Names names;
    GroupedList list(names);
    names.list = &list;
    list.reload();
    list.resize(320, 400);
    list.show();

    click(list.rowWidget(1, 2));  // the row goes away inside its own tap
    EXPECT_EQ(names.taps, (std::vector<std::pair<int, int>>{{1, 2}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto deleteButton = [&](int s, int r) { return list.rowWidget(s, r)->findChild<QPushButton*>(); };
    EXPECT_EQ(deleteButton(0, 0), nullptr);
    ASSERT_NE(deleteButton(1, 1), nullptr);
    EXPECT_FALSE(deleteButton(1, 1)->isVisibleTo(&list));
    list.setEditing(true);
    EXPECT_TRUE(deleteButton(1, 1)->isVisibleTo(&list));
    deleteButton(1, 1)->click();
    EXPECT_EQ(names.sections[1], (std::vector<QString>{"c", "e"}));
    EXPECT_EQ(list.rowWidget(1, 2), nullptr);
    EXPECT_TRUE(deleteButton(1, 1)->isVisibleTo(&list)) << "still editing after the reload";
}

// A search hit by every sound of a library of tens of thousands built a widget for every row
// at every letter typed, freezing the window for seconds. Only the rows near the view are
// built; the others are built when they scroll in or when a caller asks for one.
TEST(GroupedList, BuildsOnlyTheRowsNearTheViewOfALongList) {
    struct Many : GroupedListSource {
        std::vector<int> counts{10000, 2};
        int cells = 0;
        std::vector<std::pair<int, int>> taps;
        GroupedList* list = nullptr;
        int sectionCount() override { return 2; }
        int rowCount(int s) override { return counts[size_t(s)]; }
        QString sectionHeader(int s) override { return s == 0 ? "Sounds" : "End"; }
        ListCell cell(int s, int r) override {
            ++cells;
            ListCell c;
            c.text = QString("%1/%2").arg(s).arg(r);
            c.deletable = s == 0;
            if (s == 1) c.accessory = ListCell::Accessory::Switch;
            c.switchOn = r == 1;
            return c;
        }
        void rowSelected(int s, int r) override { taps.emplace_back(s, r); }
        void deleteRow(int s, int r) override {
            --counts[size_t(s)];
            taps.emplace_back(-s - 1, r);
            list->reload();
        }
    } many;
    GroupedList list(many);
    many.list = &list;
    list.resize(320, 400);
    list.show();
    list.reload();
    QCoreApplication::processEvents();
    const int near = 400 / GroupedList::kRowHeight + 12;
    const auto labels = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(list.widget()->findChildren<QLabel*>().size());
    };
    EXPECT_LE(many.cells, near);
    EXPECT_LE(labels(), near);

    // Scrolled to the end: the rows not built still count in the height, and the last
    // section shows where a column of every row puts it.
    QScrollBar* bar = list.verticalScrollBar();
    const int firstHeader = list.rowWidget(0, 0)->y();
    const int secondHeader =
        list.rowWidget(1, 0)->y() - list.rowWidget(0, 9999)->y() - GroupedList::kRowHeight;
    EXPECT_EQ(bar->maximum() + list.viewport()->height(),
              firstHeader + 10002 * GroupedList::kRowHeight + secondHeader + GroupedList::kSectionGap);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    ASSERT_NE(list.switchAt(1, 1), nullptr);
    EXPECT_TRUE(list.switchAt(1, 1)->isChecked());
    EXPECT_TRUE(list.viewport()->rect().contains(list.switchAt(1, 1)->mapTo(list.viewport(), QPoint(0, 0))));
    EXPECT_LE(labels(), 2 * near);

    // A row far from the view is built when asked for, in its place; a tap on it counts.
    QWidget* far = list.rowWidget(0, 5000);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->y(), list.rowWidget(0, 0)->y() + 5000 * GroupedList::kRowHeight);
    list.ensureWidgetVisible(far, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowWidget(0, 5000), far) << "the row asked for stays while it shows";
    click(far);
    EXPECT_EQ(many.taps, (std::vector<std::pair<int, int>>{{0, 5000}}));

    // Editing reaches the rows built later too; a delete there reaches the source.
    list.setEditing(true);
    bar->setValue(list.rowWidget(0, 7000)->y());
    QCoreApplication::processEvents();
    QPushButton* remove = list.rowWidget(0, 7001)->findChild<QPushButton*>();
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isVisibleTo(&list));
    remove->click();
    EXPECT_EQ(many.taps.back(), std::make_pair(-1, 7001));
    EXPECT_EQ(list.rowWidget(0, 9998)->findChild<QLabel*>()->text(), "0/9998");
    EXPECT_EQ(list.rowWidget(0, 9999), nullptr);
    EXPECT_LE(many.cells, 6 * near) << "rows built, of 10,002";
}

TEST(TextFields, LongTextShrinksTheFontDownToEightPointsAndNumberFieldsTakeDigits) {
    TextField name(15, false);
    name.resize(120, 30);
    name.setText("Short");
    EXPECT_EQ(name.currentFontSize(), 15);
    name.setText(QString(60, 'W'));
    EXPECT_EQ(name.currentFontSize(), TextField::kMinimumFontSize);

    TextField number(15, true);
    number.setText("12a");
    EXPECT_FALSE(number.hasAcceptableInput());
    number.setText("120");
    EXPECT_TRUE(number.hasAcceptableInput());

    SearchField search;
    QString seen;
    search.setChangeHandler([&](const QString& text) { seen = text; });
    search.setText("pad");
    EXPECT_EQ(seen, "pad");
}
