#pragma once
// PluginWindow: one open editor of one plugin instance. It owns the window's UI context
// (its own interface state, apart from any other instance's window in the same host), the
// canvas that shows the page, the presenter of its popovers and the view controller that
// ties the page to the instance's audio unit.
//
// The host drives it: idle() turns the Qt event loop once and runs what is due, so no event
// loop of the window ever blocks the host.
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

#include "auhost/ui/AudioUnitViewController.h"
#include "editor/EditorContext.h"

class Morv_AUAudioUnit;
class QWidget;
class ViewAU;

namespace morv::ui {
class Canvas;
class WidgetPresenter;
}  // namespace morv::ui

class PluginWindow {
  public:
    static constexpr int kDefaultWidth = 960;
    static constexpr int kDefaultHeight = 600;

    // `parent`: the host's native window to embed into (0: a window of its own).
    PluginWindow(Morv_AUAudioUnit& unit, AudioUnitViewController::ParameterWriter writer, uintptr_t parent,
                 int width = kDefaultWidth, int height = kDefaultHeight);
    ~PluginWindow();
    PluginWindow(const PluginWindow&) = delete;
    PluginWindow& operator=(const PluginWindow&) = delete;

    // The native window id the host embeds (or shows).
    uintptr_t nativeId();
    // One turn: Qt's pending events, the window's due calls, the engine's reports. Returns
    // false once the user closed a window of its own.
    bool idle();
    void show();
    void hide();
    void portEvent(uint32_t port, float value);
    // Sets the window to a new size in the host's pixels, as a host resizing it does.
    void resize(int width, int height);
    // The window's size in the host's pixels: the device pixels of its screen, which are
    // more than Qt's layout pixels under a scale factor.
    QSize hostSize() const;

    AudioUnitViewController& controller() { return *m_controller; }
    EditorContext& context() { return m_context; }
    ViewAU& page() { return *m_page; }
    QWidget& widget();

    // A QApplication for the process when the host has none (a host that is no Qt program).
    static void ensureApplication();

  private:
    class Canvas;
    void liftFingers();
    EditorContext m_context;
    std::unique_ptr<AudioUnitViewController> m_controller;
    ViewAU* m_page = nullptr;
    std::unique_ptr<Canvas> m_canvas;
    std::unique_ptr<morv::ui::WidgetPresenter> m_presenter;
    bool m_embedded = false;
    bool m_closed = false;
};
