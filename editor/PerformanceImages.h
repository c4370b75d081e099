#pragma once
// The pictures of the performance page, the keyboard, the help overlay and the about panel,
// drawn by our own code: the six stars, the keyboard's shadow, the help pictures of each
// page and the about picture.
#include <QString>

// Registers them once; the views that show them call it before loading.
void registerPerformanceImages();

// The help picture's name for a help id; empty for ids that have none.
QString helpImageName(int helpId);
