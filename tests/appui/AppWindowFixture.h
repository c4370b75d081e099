#pragma once
// The app's window, launched silent (no audio device, no device MIDI) in a container and a
// settings suite of its own, with the run loop on a hand-moved clock and the pasteboard and
// mail recorded.
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <memory>
#include <vector>

#include "app/ui/MainAppDelegate.h"
#include "app/ui/MainViewController.h"
#include "app/ui/RecordingPasteboard.h"
#include "app/ui/ViewLive.h"
#include "app/ui/ViewMain.h"
#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ViewPainting.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

namespace morvtest {

class PasteboardRecorder : public RecordingPasteboard {
  public:
    void setAudioItems(const std::vector<QByteArray>& pieces, const QString& path) override {
        items = pieces;
        file = path;
        ++copies;
    }
    std::vector<QByteArray> items;
    QString file;
    int copies = 0;
};

struct AppWindow {
    // `askForAudio`: the window asks for audio on JACK, where no server runs under the name it
    // is given, instead of launching silent on purpose.
    explicit AppWindow(int width = 1024, int height = 768, bool askForAudio = false) {
        morv::MainQueue::shared().clear();
        MainAppDelegate::Options options;
        options.host.openAudio = askForAudio;
        if (askForAudio) {
            setenv("JACK_DEFAULT_SERVER", ("morv-no-server-" + std::to_string(getpid())).c_str(), 1);
            options.host.audio.api = morv::AudioOutput::Api::Jack;
            options.host.audio.connectToSystemOutput = false;
        }
        options.host.startMidi = false;
        options.host.settings = &settings;
        options.width = width;
        options.height = height;
        options.show = false;
        options.pasteboard = &pasteboard;
        delegate = std::make_unique<MainAppDelegate>();
        delegate->applicationDidFinishLaunching(options);
        scope = std::make_unique<morv::ui::UiContext::Scope>(delegate->context());
        engine()->m_MORV.universeIdx = 7;  // a fixed picture for the screenshots
        live()->newPresetView();
    }
    ~AppWindow() {
        scope.reset();
        delegate.reset();
        morv::MainQueue::shared().clear();
    }
    CEngine* engine() { return &delegate->host().getEngine(); }
    ViewMain* main() { return delegate->viewController().appView(); }
    ViewLive* live() { return main()->live(); }
    morv::ui::TouchDispatcher& touches() { return delegate->canvas().touches(); }
    QImage paint() {
        morv::ui::View& root = delegate->canvas().root();
        QImage image(root.frame().size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        morv::ui::paintViewTree(painter, root);
        return image;
    }
    // The centre of key `index` of the live range, at a height of 0 (bottom) .. 1.
    QPointF key(double index, double height = 0.5) {
        const QRectF piano = live()->pianoRect();
        const double w = piano.width() / 24.0;
        return {piano.left() + (index + 0.5) * w, piano.bottom() - height * piano.height()};
    }

    morv::ui::test::ManualClock clock;
    TempDir dir;
    morv::SettingsSuite settings{dir.path() / "settings.json"};
    PasteboardRecorder pasteboard;
    std::unique_ptr<MainAppDelegate> delegate;
    std::unique_ptr<morv::ui::UiContext::Scope> scope;
};

}  // namespace morvtest
