// Controls come and go on the main thread while another thread moves their learned
// controllers: no MIDI call may reach a control that is gone, nor a redraw it handed to the
// main queue run after it. Run under AddressSanitizer and ThreadSanitizer, where any such
// call is a report.
#include <atomic>
#include <thread>

#include "moduleeditor/GUIKnob.h"
#include "moduleeditor/GUISlider.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "moduleeditor/ViewPowerButton.h"
#include "moduleeditor/ViewSlider.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
constexpr int kIds[] = {kStored, kPitch, 6, 7};
constexpr int kControllers = 16;

class MIDILearnStress : public ControlTest {
  protected:
    // Controller n on the first channel drives kIds[n % 4]; no control is bound yet.
    void learnControllers() {
        for (int cc = 0; cc < kControllers; ++cc) {
            map().learnControllerForObject(nullptr, kIds[cc % 4]);
            map().setValue(0.0f, cc, 0);
        }
        morv::MainQueue::shared().pump();
    }

    std::unique_ptr<ParameterControl> makeControl(int round, int id) {
        switch (round % 6) {
            case 0: return std::make_unique<GUIKnob>(id, QRectF(0, 0, 60, 70), false);
            case 1: return std::make_unique<ViewKnob>(id, QPointF(100, 100), 30, true);
            case 2: return std::make_unique<GUISlider>(id, QRectF(0, 0, 40, 160));
            case 3: return std::make_unique<ViewSlider>(id, QString(), QRectF(0, 0, 30, 160));
            case 4: return std::make_unique<ViewPowerButton>(id, QRectF(0, 0, 40, 40));
            default: return std::make_unique<ViewPButton>(id, QRectF(0, 0, 60, 40));
        }
    }
};
}  // namespace

TEST_F(MIDILearnStress, ControlsComeAndGoWhileTheirControllersMove) {
    learnControllers();
    std::atomic<bool> stop{false};
    std::atomic<long> messages{0};
    MIDILearn* midi = &map();
    std::thread decoder([&] {
        for (int n = 0; !stop.load(); ++n) {
            midi->setValue(float(n % 128) / 127.0f, n % kControllers, 0);
            messages.fetch_add(1, std::memory_order_relaxed);
        }
    });

    // On a busy machine the decoder may start late: the rounds begin once it runs, and go on
    // past their number until a control has been moved at least once.
    while (messages.load() == 0) std::this_thread::yield();
    int redraws = 0;
    constexpr int kRounds = 600, kMostRounds = 60000;
    for (int round = 0; round < kRounds || (redraws == 0 && round < kMostRounds); ++round) {
        std::vector<ParameterControl*> made;
        for (int i = 0; i < 4; ++i) {
            ParameterControl* c = add(makeControl(round + i, kIds[(round + i) % 4]));
            // Registration is what a first drawing does; drawing itself would read the engine
            // values the other thread writes, which the engine allows by design.
            c->registerMIDILearn();
            made.push_back(c);
        }
        if (round % 3 == 0) made[0]->setParameter(kIds[(round + 1) % 4]);
        redraws += morv::MainQueue::shared().pump();
        for (ParameterControl* c : made) c->removeFromSuperview();
        if (round % 50 == 0) std::this_thread::yield();
    }
    stop.store(true);
    decoder.join();
    redraws += morv::MainQueue::shared().pump();

    EXPECT_GT(messages.load(), 0);
    EXPECT_GT(redraws, 0) << "controls were moved while they lived";
    for (int cc = 0; cc < kControllers; ++cc) {
        EXPECT_EQ(map().objectAt(0, cc), nullptr) << cc;
        EXPECT_EQ(map().parameterAt(0, cc), kIds[cc % 4]) << "assignments outlive their controls";
    }
}
