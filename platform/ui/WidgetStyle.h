#pragma once
// The look the stock widgets share (lists, bars, popovers, alerts): light panels with a blue
// tint, fonts by the editor's names.
#include <QColor>
#include <QFont>
#include <QString>

namespace morv::ui::widget_style {

inline QColor panelBackground() {
    return QColor(239, 239, 244);
}
inline QColor rowBackground() {
    return Qt::white;
}
inline QColor rowPressed() {
    return QColor(217, 217, 217);
}
inline QColor separator() {
    return QColor(200, 199, 204);
}
inline QColor tint() {
    return QColor(0, 122, 255);
}
inline QColor destructive() {
    return QColor(255, 59, 48);
}
inline QColor secondaryText() {
    return QColor(109, 109, 114);
}

// The font of an editor name ("Helvetica", "Helvetica-Bold") at a size in points.
QFont widgetFont(const QString& name, double size);

}  // namespace morv::ui::widget_style
