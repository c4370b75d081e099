#pragma once
// The pictures of the performance page, the keyboard, the help overlay and the about panel,
// drawn by our own code: the six stars, the keyboard's shadow, the help pictures of each
// page and the about picture.
#include <QSizeF>
#include <QString>

class QPainter;

// Registers them once; the views that show them call it before loading.
void registerPerformanceImages();

// The help picture's name for a help id; empty for ids that have none.
QString helpImageName(int helpId);

// Draws the help picture of a help id over `size` points of an interface at `scale`, so
// that its notes point at the controls wherever the window's size puts them. False (and
// nothing drawn) for ids without a picture.
bool paintHelpPicture(QPainter& painter, int helpId, QSizeF size, double scale);
// Draws the about picture over `size` points.
void paintAboutPicture(QPainter& painter, QSizeF size);
