#pragma once
// A page with a real engine for the module editor's controls: it records what the controls
// tell it, touches go through a dispatcher on a hand-moved clock, the engine's MIDI learn map
// lives in a folder of the test's own, and a recorder stands in for the plugin's view
// controller.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "editor/MIDILearn.h"
#include "engine/iEngine.h"
#include "moduleeditor/ParameterControl.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

namespace morv::ui::test {

class RecordingPage : public RootView {
  public:
    using RootView::RootView;
    std::vector<int> touched;
    std::vector<std::pair<int, QPointF>> gestures;  // state, location
    int displayUpdates = 0;
    void updateParameter(int id) override { touched.push_back(id); }
    void updateParameter(int, int state, QPointF location) override { gestures.emplace_back(state, location); }
    void updateParameterDisplay() override { ++displayUpdates; }
};

// The plugin's view controller: every gesture report as (id, value, event type).
class GestureRecorder : public EngineViewDelegate {
  public:
    std::vector<std::tuple<int, float, int>> reports;
    void updateParam(int id, float value, uint64_t, int type) override { reports.emplace_back(id, value, type); }
};

// Parameters of the synth's edited part with plain 0..1 values: the pitch (default 0.5,
// label "PITCH") and a stored-only slot that keeps whatever it is given.
constexpr int kPitch = 148;
constexpr int kStored = 5;

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainQueue::shared().clear();
        engine->midiLearn = std::make_unique<MIDILearn>(engine.get(), dir.path() / "midictrl");
        engine->setViewController(&host);
    }
    void TearDown() override {
        ParameterControl::setHostGestureReports(false);
        RootView::setMidiEdit(false);
        MainQueue::shared().clear();
    }

    template <typename T>
    T* add(std::unique_ptr<T> control) {
        T* raw = page.addSubview(std::move(control));
        page.setEngineAllSubviews(engine.get());
        return raw;
    }
    // A touch that lands and lifts at once.
    void tapAt(QPointF p) {
        touches.begin(1, p);
        touches.end(1, p);
    }
    MIDILearn& map() { return *engine->midiLearn; }

    ManualClock clock;
    EditorWindow window;
    TempDir dir;
    GestureRecorder host;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    RecordingPage page{QRectF(0, 0, 800, 600)};
    TouchDispatcher touches{page};
};

}  // namespace morv::ui::test
