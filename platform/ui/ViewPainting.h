#pragma once
// Painting a view tree, on the canvas or into an image.
#include <QColor>
#include <QImage>

class QPainter;

namespace morv::ui {

class View;

// Paints `view` and its subviews with the view's bounds at the painter's origin (the view's
// own frame position is not applied). Hidden views and their subtrees are skipped.
void paintViewTree(QPainter& painter, View& view);

// Renders a view or a page offscreen, `scale` pixels per point, on `background`.
QImage renderViewToImage(View& view, double scale = 1.0, QColor background = Qt::transparent);

}  // namespace morv::ui
