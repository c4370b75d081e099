/*
 * Shows sections of rows from a GroupedListSource in a scroll area, building row widgets only near
 * the visible part or on request. reload asks the source for headers and row counts and leaves an
 * empty slot per row; placeContent works out positions and the total height; fillVisible builds
 * and drops rows as the view scrolls or the content resizes; rowAt does the building. Taps,
 * deletions, switches and sliders report back to the source by section and row or by tag. Since
 * the source may reload from inside such a call, old widgets are discarded with deleteLater.
 */
#include "platform/ui/GroupedList.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/ui/WidgetStyle.h"

namespace morv::ui {

using namespace widget_style;

// An on/off switch drawn by hand; QAbstractButton supplies the checked state, the clicking and the
// toggled signal.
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
        // At the fixed 51 by 31 size the pill is 49 by 29 and the knob 25 across, with its left
        // edge at 3 when off and 23 when on.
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
    // Reads the cell once while building, so text changed in the source shows only after a
    // rebuild. Section and row are fixed too, which holds because reload replaces the rows.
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
            // The stretch of 1 gives the text the spare width and pushes detail, accessory and
            // delete button to the right edge.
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
            // Rows are also built while scrolling, so one made during editing must show its button
            // at once; setEditing reaches only rows already built.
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
    // The press is cleared before tapRow, because the source may reload the list in response and
    // discard this row. A release outside the row only removes the light.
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
                // Set before the signal is connected, so the starting value is not reported to the
                // source as a change.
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
                // A range of 20 to 120 with value 45 gives 0.25, a quarter of the steps, and a
                // release there maps back to 45, give or take the rounding to a step. An empty or
                // reversed range gives 0, which also avoids a division by zero.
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

// The rows' parent: as tall as all rows together, though only some of them are built.
class GroupedList::Content : public QWidget {
  public:
    explicit Content(GroupedList& list) : m_list(list) { setAutoFillBackground(false); }
    QSize sizeHint() const override { return minimumSizeHint(); }
    // The scroll area will not make the content smaller than this, so a change to either number
    // under an installed content must be followed by updateGeometry.
    QSize minimumSizeHint() const override { return {m_list.m_minimumWidth, m_list.m_height}; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        // Only the current content lays itself out; one being replaced, or still being filled by
        // reload, is ignored.
        if (m_list.m_content != this) return;
        m_list.placeContent();
        m_list.fillVisible();
    }

  private:
    GroupedList& m_list;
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
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisible(); });
}

void GroupedList::reload() {
    ++m_reloads;
    // The old rows may be inside one of their own handlers: they go once it has returned.
    m_content = nullptr;
    if (QWidget* old = takeWidget()) {
        old->hide();
        // takeWidget hands over ownership; with the list as parent, the old content still goes if
        // the list dies before the deferred delete runs.
        old->setParent(this);
        old->deleteLater();
    }
    m_sections.clear();
    m_rows.clear();
    auto* content = new Content(*this);
    m_minimumWidth = 0;
    const int sections = std::max(0, m_source.sectionCount());
    for (int s = 0; s < sections; ++s) {
        Section section;
        const QString header = m_source.sectionHeader(s);
        if (!header.isEmpty()) {
            auto* label = new QLabel(header.toUpper(), content);
            label->setFont(widgetFont(QStringLiteral("Helvetica"), 12));
            label->setStyleSheet(
                QStringLiteral("color: %1; padding: 14px 15px 6px 15px;").arg(secondaryText().name()));
            // Applies the style sheet now, so that its padding counts in the measured width.
            label->ensurePolished();
            m_minimumWidth = std::max(m_minimumWidth, label->minimumSizeHint().width());
            section.header = label;
        }
        // Rows of all sections share one flat vector: with sections of 3 and 2 rows the second
        // starts at 3, and its row 1 is slot 4.
        section.firstRow = int(m_rows.size());
        section.rows = std::max(0, m_source.rowCount(s));
        m_rows.resize(m_rows.size() + size_t(section.rows), nullptr);
        m_sections.push_back(section);
    }
    // Set only once m_sections and m_rows are complete. The layout runs before setWidget so that
    // the content's size hint already has the right height.
    m_content = content;
    placeContent();
    setWidget(m_content);
    fillVisible();
}

// Positions the rows already built and records rowsTop for those still to come. With two
// headerless sections of 2 and 3 rows, the second's rows start 2 gaps and 2 rows down, and the
// total is 3 gaps and 5 rows.
void GroupedList::placeContent() {
    // As a column of the headers (or gaps) and rows would stack them, with a gap below.
    const int width = m_content->width();
    int y = 0;
    for (Section& section : m_sections) {
        if (section.header) {
            const int h = section.header->sizeHint().height();
            section.header->setGeometry(0, y, width, h);
            y += h;
        } else {
            y += kSectionGap;
        }
        section.rowsTop = y;
        for (int r = 0; r < section.rows; ++r)
            if (Row* w = m_rows[size_t(section.firstRow + r)])
                w->setGeometry(0, y + r * kRowHeight, width, kRowHeight);
        y += section.rows * kRowHeight;
    }
    y += kSectionGap;
    // updateGeometry can make the scroll area resize the content, which calls back here;
    // signalling only a changed height ends that loop.
    if (y != m_height) {
        m_height = y;
        m_content->updateGeometry();
    }
}

// Returns the row, building it if its slot is empty, or null for a position outside the list. The
// slot is held by reference across the call to the source's cell, so cell must not reload the
// list.
GroupedList::Row* GroupedList::rowAt(int section, int row) {
    if (!m_content || section < 0 || size_t(section) >= m_sections.size()) return nullptr;
    const Section& s = m_sections[size_t(section)];
    if (row < 0 || row >= s.rows) return nullptr;
    Row*& w = m_rows[size_t(s.firstRow + row)];
    if (w) return w;
    w = new Row(*this, section, row, m_source.cell(section, row), m_content);
    w->setGeometry(0, s.rowsTop + row * kRowHeight, m_content->width(), kRowHeight);
    w->show();
    // A row wider than the list widens it, as a column of all rows would.
    if (const int least = w->minimumSizeHint().width(); least > m_minimumWidth) {
        m_minimumWidth = least;
        m_content->updateGeometry();
    }
    return w;
}

// Builds missing rows near the viewport and drops built ones outside it. The content must be
// installed in the scroll area, so calls made while reload swaps contents do nothing.
void GroupedList::fillVisible() {
    if (!m_content || widget() != m_content) return;
    // A few rows beyond each edge are kept built, so that a small scroll builds nothing.
    constexpr int kSpare = 4 * kRowHeight;
    const int top = verticalScrollBar()->value() - kSpare;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + kSpare;
    for (size_t si = 0; si < m_sections.size(); ++si) {
        const Section& s = m_sections[si];
        // Both count within the section. Scrolled 10 rows down one long section whose rows start
        // at 0, with 5 rows in view, they are 6 and 19. A section wholly above gets a first past
        // its end, one well below a negative last, and neither keeps rows.
        const int first = std::max(0, (top - s.rowsTop) / kRowHeight);
        const int last = std::min(s.rows - 1, (bottom - s.rowsTop) / kRowHeight);
        for (int r = 0; r < s.rows; ++r) {
            Row*& w = m_rows[size_t(s.firstRow + r)];
            const bool near = r >= first && r <= last;
            if (near && !w) {
                rowAt(int(si), r);
            } else if (!near && w) {
                // It may be inside one of its own handlers: it goes once that has returned.
                w->hide();
                w->deleteLater();
                w = nullptr;
            }
        }
    }
}

void GroupedList::setEditing(bool editing) {
    m_editing = editing;
    for (Row* w : m_rows)
        if (w)
            if (QPushButton* d = w->deleteButton()) d->setVisible(editing);
}

// Builds the row even when it is far from view, hence the cast. Do not keep the pointer: the next
// scroll or reload may discard the row.
QWidget* GroupedList::rowWidget(int section, int row) const {
    return const_cast<GroupedList*>(this)->rowAt(section, row);
}

// Changes only a widget already built. The source must report the same highlight in its cells, or
// it is lost when the row scrolls away and is built again.
void GroupedList::setRowHighlighted(int section, int row, bool highlighted) {
    if (section < 0 || size_t(section) >= m_sections.size()) return;
    const Section& s = m_sections[size_t(section)];
    if (row < 0 || row >= s.rows) return;
    // A row not built takes its highlight from the source when it is.
    if (Row* w = m_rows[size_t(s.firstRow + row)]) w->setHighlighted(highlighted);
}

// The cast holds because rowAt makes nothing but Rows. Null means no such row or a row with
// another accessory.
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
