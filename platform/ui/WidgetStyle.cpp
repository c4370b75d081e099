#include "platform/ui/WidgetStyle.h"

#include "platform/ui/Fonts.h"

namespace morv::ui::widget_style {

QFont widgetFont(const QString& name, double size) {
    QFont f = font(name, size);
    // Widgets lay out in pixels like the views do, whatever the screen reports.
    f.setPixelSize(std::max(1, int(size + 0.5)));
    return f;
}

}  // namespace morv::ui::widget_style
