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
// The picture of the name at its own size (one pixel per point); null when unknown.
QImage namedImage(const QString& name);
// The image stretched to `size` (rounded to whole pixels); a null image stays null.
QImage imageWithSize(const QImage& image, QSizeF size);

}  // namespace morv::ui
