/*
 * Lets a test drive the plugin's page without a host or a visible window. The constructor makes
 * the unit, the controller and the page, then joins them; from there parameter changes pass
 * through the controller and end up in a vector that the test reads. The unit, controller and page
 * share one settings file in a temporary folder, so a choice stored by one can be checked from
 * outside. A small helper turns points into touches on the page, and the page can be painted into
 * an image.
 */
#pragma once
// A plugin page connected to a real audio unit in a window context of its own, with the
// host's parameter writes recorded and the run loop on a hand-moved clock.
#include <QImage>
#include <QPainter>
#include <memory>
#include <utility>
#include <vector>

#include "auhost/Morv_AUAudioUnit.h"
#include "auhost/ui/AudioUnitViewController.h"
#include "auhost/ui/ViewAU.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/ViewPainting.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

namespace morvtest {

struct HostWrite {
    // The defaulted comparison matches floats exactly, so expected values should be ones that pass
    // through unchanged, such as 0.25.
    uint32_t port;
    float value;
    bool operator==(const HostWrite&) const = default;
};

struct PluginPage {
    explicit PluginPage(double width = 1024, double height = 768, bool keyboard = true) : scope(context) {
        Morv_AUAudioUnit::Options options;
        options.contentFolder = MORV_CONTENT_DIR;
        options.settings = &settings;
        options.sampleRate = 48000.0f;
        unit = std::make_unique<Morv_AUAudioUnit>(options);
        // Stored before the page is made, so the choice is in place whenever the page first reads
        // it.
        settings.setBoolean("keyboard-show", keyboard);
        engine()->m_MORV.universeIdx = 7;  // a fixed picture for the screenshots
        // The callback keeps this fixture's address. The declared destructor and the unique_ptr
        // members rule out moving or copying the fixture, so the address stays good.
        controller = std::make_unique<AudioUnitViewController>(
            [this](uint32_t port, float value) { writes.push_back({port, value}); }, &settings);
        page = std::make_unique<ViewAU>(&settings);
        page->setContext(&context);
        page->setFrame(QRectF(0, 0, width, height));
        controller->viewDidLoad(page.get());
        controller->setAudioUnit(unit.get());
    }
    ~PluginPage() {
        // The controller was handed both the page and the unit, so it goes first. Left to the
        // members' reverse order, the recording and the page would be destroyed before it.
        controller.reset();
        page.reset();
    }
    CEngine* engine() { return unit->getEngine(); }
    void resize(double width, double height) {
        page->setFrame(QRectF(0, 0, width, height));
        page->layoutSublayersOfLayer();
    }
    QImage paint() {
        QImage image(page->frame().size().toSize(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before anything is drawn.
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        morv::ui::paintViewTree(painter, *page);
        return image;
    }
    // A point on the keyboard: key `index` of the live range, at a height of 0 (bottom) .. 1.
    QPointF key(double index, double height = 0.5) const {
        const QRectF piano = page->pianoRect();
        const double w = piano.width() / 24.0;
        // The half added to the index aims at the middle of a key. On a piano 480 wide and 100
        // high, index 2 lies 2.5 * 20 = 50 from the left, and height 0.25 lies 25 above the
        // bottom, since y grows downwards.
        return {piano.left() + (index + 0.5) * w, piano.bottom() - height * piano.height()};
    }

    morv::ui::test::ManualClock clock;
    TempDir dir;
    morv::SettingsSuite settings{dir.path() / "settings.json"};
    EditorContext context;
    // Must stay below the context, because members are built in declaration order and this one is
    // built from it.
    morv::ui::UiContext::Scope scope;
    std::unique_ptr<Morv_AUAudioUnit> unit;
    std::unique_ptr<AudioUnitViewController> controller;
    std::unique_ptr<ViewAU> page;
    std::vector<HostWrite> writes;
};

// Fingers on the page: each keeps its number from landing to lifting.
class Fingers {
  public:
    explicit Fingers(ViewAU& page) : m_page(page) {}
    void down(int finger, QPointF at) { send(finger, at, morv::ui::TouchPhase::Began); }
    void move(int finger, QPointF at) { send(finger, at, morv::ui::TouchPhase::Moved); }
    void up(int finger, QPointF at) { send(finger, at, morv::ui::TouchPhase::Ended); }
    void tap(int finger, QPointF at) {
        down(finger, at);
        up(finger, at);
    }

  private:
    void send(int finger, QPointF at, morv::ui::TouchPhase phase) {
        morv::ui::Touch t;
        t.finger = finger;
        t.phase = phase;
        // All three locations get the same point, so even a moved touch shows no distance between
        // them.
        t.windowLocation = t.previousWindowLocation = t.startWindowLocation = at;
        t.view = &m_page;
        // The set points at a local touch that ends with this call, so only the finger number
        // links one call to the next.
        const morv::ui::Touches touches{&t};
        switch (phase) {
            case morv::ui::TouchPhase::Began: m_page.touchesBegan(touches); break;
            case morv::ui::TouchPhase::Moved: m_page.touchesMoved(touches); break;
            default: m_page.touchesEnded(touches); break;
        }
    }
    ViewAU& m_page;
};

}  // namespace morvtest
