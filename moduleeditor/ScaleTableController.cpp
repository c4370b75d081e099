/*
 * Builds two list widgets that act as picker wheels and ties their rows to two engine parameters,
 * a row's index being the parameter's value. Opening reads the engine to choose each wheel's first
 * row. A player's turn arrives through the list's row signal in selectRow, which sets the wheel,
 * writes the engine and asks for the redraws. Calling selectRow from code takes the same path.
 */
#include "moduleeditor/ScaleTableController.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <cmath>

#include "editor/RootView.h"
#include "editor/ScaleNames.h"
#include "engine/iEngine.h"
#include "platform/ui/WidgetStyle.h"

using namespace morv::ui::widget_style;

// The view and the engine are borrowed and used again at each turn, so they must outlive the
// page's use. Either may be null: the wheels still turn, without a redraw or an engine write.
ScaleTableController::ScaleTableController(RootView* view, const QRectF& frame, CEngine* engine)
    : m_screenRect(frame), m_View(view), m_engine(engine) {
    setTitle(QStringLiteral("Scale"));
    createPicker();
    setPreferredContentSize(kSize);
}

void ScaleTableController::createPicker() {
    for (const char* name : kScaleNames) scalesArray << QString::fromUtf8(name);
    for (const char* key : saBaseNoteText) baseArray << QString::fromUtf8(key);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    layout->addStretch(1);
    // The title lists must be filled by now, because makeWheel checks the engine's value against
    // their sizes.
    m_scales = makeWheel(scalesArray, kScaleWheelWidth, kScaleWheel);
    m_keys = makeWheel(baseArray, kKeyWheelWidth, kKeyWheel);
    layout->addWidget(m_scales);
    layout->addWidget(m_keys);
    layout->addStretch(1);
}

QListWidget* ScaleTableController::makeWheel(const QStringList& titles, int width, int component) {
    auto* wheel = new QListWidget(this);
    wheel->setFixedWidth(width);
    wheel->setFrameShape(QFrame::NoFrame);
    wheel->setFont(widgetFont(QStringLiteral("Helvetica"), 20));
    wheel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wheel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wheel->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The chosen row sits in a grey band, as on a wheel's selection indicator.
    wheel->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: black; }"
                                        "QListWidget::item:selected { background: %2; color: black; }")
                             .arg(panelBackground().name(), rowPressed().name()));
    for (const QString& t : titles) {
        auto* item = new QListWidgetItem(t, wheel);
        item->setSizeHint(QSize(width, kRowHeight));
        item->setTextAlignment(Qt::AlignCenter);
    }
    wheel->setFocusPolicy(Qt::NoFocus);
    const int row = engineRow(component);
    // Chosen before the signal is connected, so opening the picker does not write the value back
    // to the engine.
    if (row >= 0) wheel->setCurrentRow(row);
    QObject::connect(wheel, &QListWidget::currentRowChanged, this, [this, component](int r) {
        // The list reports -1 when it has no current row, which is not a choice to store.
        if (r >= 0) selectRow(r, component);
    });
    return wheel;
}

void ScaleTableController::showEvent(QShowEvent* event) {
    NavigationPage::showEvent(event);
    centreChosenRows();
}

void ScaleTableController::centreChosenRows() {
    for (QListWidget* wheel : {m_scales, m_keys})
        if (QListWidgetItem* chosen = wheel->currentItem())
            wheel->scrollToItem(chosen, QAbstractItemView::PositionAtCenter);
}

int ScaleTableController::engineRow(int component) const {
    if (!m_engine) return -1;
    const float value = m_engine->getValue(component == kScaleWheel ? kScaleId : kBaseKeyId);
    // The value as the engine holds it, truncated; a value that names no row selects none.
    if (!(value >= 0.0f && value < float(numberOfRows(component)))) return -1;
    return int(value);
}

int ScaleTableController::numberOfRows(int component) const {
    return int(component == kScaleWheel ? scalesArray.size() : baseArray.size());
}

QString ScaleTableController::titleForRow(int row, int component) const {
    const QStringList& titles = component == kScaleWheel ? scalesArray : baseArray;
    return row >= 0 && row < titles.size() ? titles[row] : QString();
}

int ScaleTableController::selectedRow(int component) const { return wheel(component)->currentRow(); }

void ScaleTableController::selectRow(int row, int component) {
    if (row < 0 || row >= numberOfRows(component)) return;
    {
        // Setting the row would otherwise emit currentRowChanged, re-enter this method and write
        // the engine twice. The inner scope lifts the block as soon as the wheel is set.
        const QSignalBlocker quiet(wheel(component));
        wheel(component)->setCurrentRow(row);
    }
    if (m_engine) m_engine->setValue(component == kScaleWheel ? kScaleId : kBaseKeyId, float(row), false);
    if (m_View) {
        m_View->setNeedsDisplay();
        if (morv::ui::View* owner = m_View->superview()) owner->setNeedsDisplay();
    }
}
