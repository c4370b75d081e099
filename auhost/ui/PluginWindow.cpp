#include "auhost/ui/PluginWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "auhost/Morv_AUAudioUnit.h"
#include "auhost/ui/ViewAU.h"
#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetPresenter.h"

// The canvas of the plugin window: a resize rebuilds the page when it moved far enough, and
// a window of its own tells the host when the user closed it.
class PluginWindow::Canvas : public morv::ui::Canvas {
  public:
    Canvas(PluginWindow& owner, std::unique_ptr<ViewAU> page)
        : morv::ui::Canvas(owner.m_context, std::move(page)), m_owner(owner) {}

  protected:
    void resizeEvent(QResizeEvent* event) override {
        morv::ui::Canvas::resizeEvent(event);
        morv::ui::UiContext::Scope scope(m_owner.m_context);
        m_owner.m_page->layoutSublayersOfLayer();
    }
    void closeEvent(QCloseEvent* event) override {
        m_owner.m_closed = true;
        event->ignore();
        m_owner.liftFingers();
        hide();
    }

  private:
    PluginWindow& m_owner;
};

void PluginWindow::ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Kept for the rest of the process: Qt does not take a second application well, and the
    // library stays loaded (it is linked not to be unloaded).
    static int argc = 1;
    static char name[] = "morvaline-plugin";
    static char* argv[] = {name, nullptr};
    // Qt's own event dispatcher, not GLib's: the host may be a GTK program whose main
    // context must not be turned from inside its own idle call.
    qputenv("QT_NO_GLIB", "1");
    new QApplication(argc, argv);
}

PluginWindow::PluginWindow(Morv_AUAudioUnit& unit, AudioUnitViewController::ParameterWriter writer,
                           uintptr_t parent, int width, int height) {
    ensureApplication();
    morv::ui::UiContext::Scope scope(m_context);
    m_context.setIdiom(morv::ui::Idiom::Pad);
    m_context.setScreenSize(QSizeF(width, height));
    // This library carries its own copy of the engine's code: its process-wide rates must
    // be the ones the instance renders at.
    if (CEngine* engine = unit.getEngine()) setGlobalSampleRate(engine->sampleRate());

    m_controller = std::make_unique<AudioUnitViewController>(std::move(writer));
    auto page = std::make_unique<ViewAU>();
    m_page = page.get();
    m_canvas = std::make_unique<Canvas>(*this, std::move(page));
    m_presenter = std::make_unique<morv::ui::WidgetPresenter>(*m_canvas);
    m_controller->setPresenter(m_presenter.get());
    m_canvas->resize(width, height);
    m_page->setFrame(QRectF(0, 0, width, height));
    m_controller->viewDidLoad(m_page);
    m_controller->setAudioUnit(&unit);

    if (parent && QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_canvas->setAttribute(Qt::WA_NativeWindow);
        m_canvas->winId();
        if (QWindow* host = QWindow::fromWinId(WId(parent))) {
            m_canvas->windowHandle()->setParent(host);
            m_embedded = true;
            m_canvas->show();
        }
    }
    m_controller->viewWillAppear();
}

namespace {
// The host drains the engine's reports on a thread of its own, which may have read the
// controller's address just before the window closed. A closed window's controller is
// therefore kept (detached, a few hundred bytes) for the rest of the process: a late report
// only sets one of its flags, which nobody reads any more.
void retire(std::unique_ptr<AudioUnitViewController> controller) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<AudioUnitViewController>> retired;
    controller->detach();
    std::lock_guard<std::mutex> lock(mutex);
    retired.push_back(std::move(controller));
}
}  // namespace

PluginWindow::~PluginWindow() {
    morv::ui::UiContext::Scope scope(m_context);
    m_controller->viewDidDisappear();
    retire(std::move(m_controller));
    m_presenter.reset();
    m_canvas.reset();
}

QWidget& PluginWindow::widget() { return *m_canvas; }

uintptr_t PluginWindow::nativeId() { return uintptr_t(m_canvas->winId()); }

bool PluginWindow::idle() {
    QCoreApplication::processEvents();
    {
        morv::ui::UiContext::Scope scope(m_context);
        m_controller->takePendingWork();
    }
    m_canvas->tick();
    return !m_closed;
}

void PluginWindow::show() {
    m_closed = false;
    m_canvas->show();
    m_canvas->raise();
}

void PluginWindow::hide() {
    liftFingers();
    if (!m_embedded) m_canvas->hide();
}

void PluginWindow::liftFingers() {
    // The release of a button held while the window goes never reaches it: its keys would sound on.
    morv::ui::UiContext::Scope scope(m_context);
    m_canvas->touches().cancelAll();
}

void PluginWindow::portEvent(uint32_t port, float value) { m_controller->portEvent(port, value); }

void PluginWindow::resize(int width, int height) {
    // The host counts device pixels; the canvas lays out in Qt's, fewer under a scale factor.
    const double ratio = m_canvas->devicePixelRatioF();
    width = std::max(1, int(std::lround(width / ratio)));
    height = std::max(1, int(std::lround(height / ratio)));
    m_canvas->resize(width, height);
    morv::ui::UiContext::Scope scope(m_context);
    // Offscreen and hidden windows get no resize event until shown.
    m_page->setFrame(QRectF(0, 0, width, height));
    m_page->layoutSublayersOfLayer();
}

QSize PluginWindow::hostSize() const {
    const double ratio = m_canvas->devicePixelRatioF();
    return {int(std::lround(m_canvas->width() * ratio)), int(std::lround(m_canvas->height() * ratio))};
}
