#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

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
