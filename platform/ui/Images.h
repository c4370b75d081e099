#pragma once
// Named images, drawn by our own code.
//
// Where the editor asks for a picture by name ("gear_off", "ombrix", ...), a painter
// registered under that name draws it at its size in points. A name nobody registered
// gives a null image, which draws nothing.
#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;

namespace morv::ui {

using ImagePainter = std::function<void(QPainter&, QSizeF)>;

// Registers (or replaces) the picture of a name.
void registerImage(const QString& name, QSizeF size, ImagePainter painter);
bool hasImage(const QString& name);
// The picture of the name at its own size in points, made at `ratio` device pixels per point
// (the current window's when not given) and marked with it, so that it draws at its size in
// points; null when unknown. Layout reads its size in points: deviceIndependentSize().
QImage namedImage(const QString& name, double ratio = 0);
// The image stretched to `size` points (rounded to whole device pixels at the image's own
// ratio, which it keeps); a null image stays null.
QImage imageWithSize(const QImage& image, QSizeF size);

}  // namespace morv::ui
