/*
 * Builds the concrete control views and hands each back as a RootView pointer, so callers need
 * this module's header but not the headers of the view classes. Each call makes a new view that
 * the caller owns, while a panel is passed on as a plain pointer and stays owned elsewhere.
 */
#include "moduleeditor/PanelViewFactories.h"

#include "moduleeditor/EnvelopeView.h"
#include "moduleeditor/GUISelection.h"
#include "moduleeditor/GUIShape.h"
#include "moduleeditor/GUIWave.h"
#include "moduleeditor/GUIWavetable.h"
#include "moduleeditor/HarmonicsView.h"
#include "moduleeditor/SpectrumView.h"

std::unique_ptr<RootView> makeSelectionView(int parameter, cGUIModulBase* panel, const QRectF& frame) {
    return std::make_unique<GUISelection>(parameter, panel, frame);
}

std::unique_ptr<RootView> makeWaveView(int parameter, cGUIModulBase* panel, const QRectF& frame) {
    return std::make_unique<GUIWave>(parameter, panel, frame);
}

std::unique_ptr<RootView> makeShapeView(int parameter, cGUIModulBase* panel, const QRectF& frame) {
    return std::make_unique<GUIShape>(parameter, panel, frame);
}

std::unique_ptr<RootView> makeWavetableView(int parameter, cGUIModulBase* panel, const QRectF& frame) {
    return std::make_unique<GUIWavetable>(parameter, panel, frame);
}

std::unique_ptr<RootView> makeSpectrumView(const QRectF& frame) {
    return std::make_unique<SpectrumView>(frame);
}

std::unique_ptr<RootView> makeHarmonicsView(int parameter, const QRectF& frame) {
    return std::make_unique<HarmonicsView>(parameter, frame);
}

std::unique_ptr<RootView> makeEnvelopeView(int envelope, const QRectF& frame) {
    // The frame comes first here, unlike in the other views. The cast wraps a negative index to a
    // huge one, so callers must pass 0 to 3.
    return std::make_unique<EnvelopeView>(frame, unsigned(envelope));
}
