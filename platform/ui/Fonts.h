#pragma once
// Fonts by the names the editor asks for ("Helvetica-Light", "Arial-BoldMT", ...).
//
// Each name becomes a fontconfig pattern (family plus weight), and fontconfig picks the
// installed face that serves it best (Liberation Sans and DejaVu Sans stand in for the
// faces the names come from). Sizes are in view points: one point is one pixel of an
// unscaled painter, whatever the resolution the device reports.
#include <QFont>
#include <QString>

class QPaintDevice;

namespace morv::ui {

// The fontconfig pattern a font name stands for ("Helvetica-Light" -> "Helvetica:light").
QString fontPattern(const QString& name);
// The family fontconfig matched for the name.
QString fontFamilyFor(const QString& name);
// The font of that name and size, sized for `device` (nullptr: a 96 dpi device, as the
// offscreen images are).
QFont font(const QString& name, double size, const QPaintDevice* device = nullptr);

}  // namespace morv::ui
