#pragma once
// The editor's pictures, drawn by our own code, and the lookup of a picture's variants
// (tall phone screen, phone and pad) that the editor views use to load them.
#include <QImage>
#include <QString>

// Registers every editor picture once; loadEditorImage calls it.
void registerEditorImages();

// The picture at its own size: "<name>-568h" on a screen whose longer side is 568 points
// (only when `tallVariant`), else the plain name, else "<name>~iphone.png" or
// "<name>~ipad.png" by the device idiom. Null when none exists.
QImage loadEditorImage(const QString& name, bool tallVariant);
