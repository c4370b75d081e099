#pragma once
// The control views the panels' elements make, one factory per kind, so each kind's view is
// chosen in one place.
#include <memory>

#include "editor/RootView.h"

class cGUIModulBase;

// A parameter's choice shown as text; a tap opens its menu.
std::unique_ptr<RootView> makeSelectionView(int parameter, cGUIModulBase* panel, const QRectF& frame);
// An oscillator's wave (parameter 155, 163 or 172).
std::unique_ptr<RootView> makeWaveView(int parameter, cGUIModulBase* panel, const QRectF& frame);
// The waveshaper's curve (parameter 182).
std::unique_ptr<RootView> makeShapeView(int parameter, cGUIModulBase* panel, const QRectF& frame);
// A wavetable oscillator's table (oscillator 0 or 1).
std::unique_ptr<RootView> makeWavetableView(int oscillator, cGUIModulBase* panel, const QRectF& frame);
// The spectral oscillator's editor.
std::unique_ptr<RootView> makeSpectrumView(const QRectF& frame);
// The harmonics editor of a custom wave or the custom shape.
std::unique_ptr<RootView> makeHarmonicsView(int parameter, const QRectF& frame);
// The editor of multi-segment envelope 0 .. 3.
std::unique_ptr<RootView> makeEnvelopeView(int envelope, const QRectF& frame);
