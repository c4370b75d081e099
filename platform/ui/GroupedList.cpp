#include "platform/ui/GroupedList.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/ui/WidgetStyle.h"

namespace morv::ui {

using namespace widget_style;

class ListSwitch : public QAbstractButton {
  public:
    explicit ListSwitch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(sizeHint());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {51, 31}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath pill;
        pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
        if (isChecked())
            p.fillPath(pill, QColor(76, 217, 100));
        else
            p.strokePath(pill, QPen(separator(), 1.5));
        const double d = r.height() - 4;
        const double x = isChecked() ? r.right() - 2 - d : r.left() + 2;
        p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, r.top() + 2, d, d));
    }
};

// One row: its text, the detail at the right, the accessory and, while editing, a delete
// button. A press lights it; a release inside it is a tap.
class GroupedList::Row : public QWidget {
  public:
    Row(GroupedList& list, int section, int row, const ListCell& cell, QWidget* parent)
        : QWidget(parent),
          m_list(list),
          m_section(section),
          m_row(row),
          m_selectable(cell.selectable),
          m_highlighted(cell.highlighted) {
        setFixedHeight(kRowHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(15, 0, 12, 0);
        layout->setSpacing(8);
        auto* text = new QLabel(cell.text, this);
        text->setFont(widgetFont(cell.fontName, cell.fontSize));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(cell.textColour.name()));
        if (cell.subtitle.isEmpty()) {
            layout->addWidget(text, 1);
        } else {
            auto* lines = new QVBoxLayout;
            lines->setContentsMargins(0, 4, 0, 4);
            lines->setSpacing(0);
            lines->addWidget(text);
            auto* subtitle = new QLabel(cell.subtitle, this);
            subtitle->setFont(widgetFont(cell.fontName, cell.subtitleFontSize));
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
            lines->addWidget(subtitle);
            layout->addLayout(lines, 1);
        }
        if (!cell.detail.isEmpty()) {
            auto* detail = new QLabel(cell.detail, this);
            detail->setFont(widgetFont(QStringLiteral("Helvetica"), cell.detailFontSize));
            detail->setStyleSheet(QStringLiteral("color: %1;").arg(cell.detailColour.name()));
            detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            layout->addWidget(detail);
        }
        addAccessory(cell, *layout);
        if (cell.deletable) {
            m_delete = new QPushButton(QStringLiteral("Delete"), this);
            m_delete->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                               "padding: 6px 10px; border-radius: 4px; }")
                    .arg(destructive().name()));
            m_delete->setVisible(list.isEditing());
            layout->addWidget(m_delete);
            QObject::connect(m_delete, &QPushButton::clicked, this,
                             [this] { m_list.m_source.deleteRow(m_section, m_row); });
        }
    }

    QAbstractButton* toggle = nullptr;
    QSlider* slider = nullptr;
    QPushButton* deleteButton() const { return m_delete; }
    void setHighlighted(bool highlighted) {
        if (m_highlighted == highlighted) return;
        m_highlighted = highlighted;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_pressed || m_highlighted ? rowPressed() : rowBackground());
        p.setPen(separator());
        p.drawLine(15, height() - 1, width(), height() - 1);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !m_selectable) return;
        m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_pressed) return;
        m_pressed = false;
        update();
        if (rect().contains(e->position().toPoint())) m_list.tapRow(m_section, m_row);
    }

  private:
    void addAccessory(const ListCell& cell, QHBoxLayout& layout) {
        using A = ListCell::Accessory;
        switch (cell.accessory) {
            case A::Checkmark:
            case A::Disclosure: {
                auto* mark = new QLabel(
                    cell.accessory == A::Checkmark ? QStringLiteral("✓") : QStringLiteral("›"), this);
                mark->setFont(
                    widgetFont(QStringLiteral("Helvetica-Bold"), cell.accessory == A::Checkmark ? 16 : 20));
                mark->setStyleSheet(
                    QStringLiteral("color: %1;")
                        .arg(cell.accessory == A::Checkmark ? tint().name() : separator().name()));
                layout.addWidget(mark);
                break;
            }
            case A::Switch: {
                toggle = new ListSwitch(this);
                toggle->setChecked(cell.switchOn);
                const int tag = cell.tag;
                QObject::connect(toggle, &QAbstractButton::toggled, this,
                                 [this, tag](bool on) { m_list.m_source.switchChanged(tag, on); });
                layout.addWidget(toggle);
                break;
            }
            case A::Slider: {
                slider = new QSlider(Qt::Horizontal, this);
                slider->setFixedWidth(180);
                slider->setRange(0, kSliderSteps);
                const double lo = cell.sliderMinimum, hi = cell.sliderMaximum;
                const double share = hi > lo ? (cell.sliderValue - lo) / (hi - lo) : 0.0;
                slider->setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * kSliderSteps)));
                const int tag = cell.tag;
                // The value counts when the slider is let go, wherever the pointer is then.
                QObject::connect(slider, &QSlider::sliderReleased, this, [this, tag, lo, hi] {
                    m_list.m_source.sliderReleased(tag, lo + (hi - lo) * slider->value() / kSliderSteps);
                });
                layout.addWidget(slider);
                break;
            }
            case A::None:
                break;
        }
    }

    GroupedList& m_list;
    int m_section;
    int m_row;
    bool m_selectable;
    bool m_highlighted;
    bool m_pressed = false;
    QPushButton* m_delete = nullptr;
};

GroupedList::GroupedList(GroupedListSource& source, QWidget* parent) : QScrollArea(parent), m_source(source) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, panelBackground());
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);
}

GroupedList::Row* GroupedList::makeRow(int section, int row, const ListCell& cell) {
    return new Row(*this, section, row, cell, m_content);
}

void GroupedList::reload() {
    ++m_reloads;
    // The old rows may be inside one of their own handlers: they go once it has returned.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    m_rows.clear();
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, kSectionGap);
    layout->setSpacing(0);
    const int sections = std::max(0, m_source.sectionCount());
    for (int s = 0; s < sections; ++s) {
        const QString header = m_source.sectionHeader(s);
        if (header.isEmpty()) {
            layout->addSpacing(kSectionGap);
        } else {
            auto* label = new QLabel(header.toUpper(), m_content);
            label->setFont(widgetFont(QStringLiteral("Helvetica"), 12));
            label->setStyleSheet(
                QStringLiteral("color: %1; padding: 14px 15px 6px 15px;").arg(secondaryText().name()));
            layout->addWidget(label);
        }
        const int rows = std::max(0, m_source.rowCount(s));
        for (int r = 0; r < rows; ++r) {
            Row* w = makeRow(s, r, m_source.cell(s, r));
            layout->addWidget(w);
            m_rows.push_back({s, r, w});
        }
    }
    layout->addStretch(1);
    setWidget(m_content);
}

void GroupedList::setEditing(bool editing) {
    m_editing = editing;
    for (const Placed& p : m_rows)
        if (QPushButton* d = p.widget->deleteButton()) d->setVisible(editing);
}

QWidget* GroupedList::rowWidget(int section, int row) const {
    for (const Placed& p : m_rows)
        if (p.section == section && p.row == row) return p.widget;
    return nullptr;
}

void GroupedList::setRowHighlighted(int section, int row, bool highlighted) {
    if (auto* w = static_cast<Row*>(rowWidget(section, row))) w->setHighlighted(highlighted);
}

QAbstractButton* GroupedList::switchAt(int section, int row) const {
    auto* w = static_cast<Row*>(rowWidget(section, row));
    return w ? w->toggle : nullptr;
}

QSlider* GroupedList::sliderAt(int section, int row) const {
    auto* w = static_cast<Row*>(rowWidget(section, row));
    return w ? w->slider : nullptr;
}

void GroupedList::tapRow(int section, int row) {
    m_source.rowSelected(section, row);
}

}  // namespace morv::ui
