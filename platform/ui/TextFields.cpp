/*
 * Styles two kinds of line edit and passes their Qt signals on to plain callbacks. The text field
 * also refits its font whenever its text or its size changes, always working from the size it was
 * made with.
 */
#include "platform/ui/TextFields.h"

#include <QFontMetricsF>
#include <QRegularExpressionValidator>

#include "platform/ui/WidgetStyle.h"

namespace morv::ui {

using namespace widget_style;

namespace {
// %1 takes the border colour and %2 the text colour.
const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: white; border: 1px solid %1; border-radius: 6px; padding: 2px 6px; color: %2; }");
}

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("Search"));
    setClearButtonEnabled(true);
    setFont(widgetFont(QStringLiteral("Helvetica"), 14));
    setStyleSheet(kFieldStyle.arg(separator().name(), QStringLiteral("black")));
    // Fires for setText as well as for typing. The handler is looked up at each change, so it may
    // be set or replaced later.
    QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_changed) m_changed(text);
    });
}

TextField::TextField(double fontSize, bool numeric, QWidget* parent)
    : QLineEdit(parent), m_size(fontSize), m_current(fontSize) {
    setClearButtonEnabled(true);
    setFont(widgetFont(QStringLiteral("Helvetica"), fontSize));
    setStyleSheet(kFieldStyle.arg(separator().name(), numeric ? QStringLiteral("black") : QStringLiteral("#202020")));
    // The pattern accepts an empty field too, so Return works there. The validator limits typing,
    // not setText.
    if (numeric) setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { fitText(); });
    QObject::connect(this, &QLineEdit::returnPressed, this, [this] {
        clearFocus();
        if (m_done) m_done();
    });
}

void TextField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    fitText();
}

// Starts again from m_size each time, so the font grows back when the text gets shorter or the
// field wider. A field 200 wide and 30 high leaves 158 for the text.
void TextField::fitText() {
    // Room for the text: the field without its padding and clear button.
    const double room = std::max(1, width() - 12 - height());
    double size = m_size;
    while (size > kMinimumFontSize &&
           QFontMetricsF(widgetFont(QStringLiteral("Helvetica"), size)).horizontalAdvance(text()) > room)
        size -= 0.5;
    // The last half-point step can pass the minimum: 8.3 drops to 7.8 and is raised to 8 here.
    size = std::max(size, kMinimumFontSize);
    if (size != m_current) {
        m_current = size;
        setFont(widgetFont(QStringLiteral("Helvetica"), size));
    }
}

}  // namespace morv::ui
