#pragma once
// A real engine with one envelope view (712 x 424, the size the envelope dialogs give it) on a
// page; touches go through a dispatcher, and a recorder stands in for the view controller.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "engine/iEngine.h"
#include "moduleeditor/EnvelopePresets.h"
#include "moduleeditor/EnvelopeView.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

namespace morv::ui::test {

struct EnvelopePoint {
    float time, level, slope;
};

class EnvelopeViewTest : public ::testing::Test {
  protected:
    static constexpr QRectF kFrame{0, 0, 712, 424};

    void SetUp() override {
        MainQueue::shared().clear();
        engine->setViewController(&host);
        synth().m_iNearestPoint = -1;
        envelopeClipboard() = {};
        view = page.addSubview(std::make_unique<EnvelopeView>(kFrame, 0u));
        page.setEngineAllSubviews(engine.get());
    }
    void TearDown() override { MainQueue::shared().clear(); }

    CEngineMORV& synth() { return engine->m_MORV; }
    sPart& part() { return synth().p[synth().currentTimbre + synth().rrprog]; }
    EnvelopeRecord env(int page) { return EnvelopeRecord(part(), page); }

    // Writes an envelope into the record as a stored sound would have it.
    void setEnvelope(int page, std::initializer_list<EnvelopePoint> points, int loop, int end, int sync = 0,
                     int fix = 0) {
        EnvelopeRecord r = env(page);
        int k = 0;
        for (const EnvelopePoint& p : points) {
            r.setTime(k, p.time);
            r.setLevel(k, p.level);
            r.setSlope(k++, p.slope);
        }
        r.setSegments(k);
        r.setLoop(loop);
        r.setEnd(end);
        r.setSync(sync);
        r.setFix(fix);
    }
    // Gives envelopes 2 to 4 their own time grid (or envelope 1's).
    void setFree(int free) { part().cENV2_FREE = part().cENV3_FREE = part().cENV4_FREE = free; }

    // Draws the view once, which fits the axis to the envelope.
    QImage show() { return renderViewToImage(*view); }
    void tap(QPointF p) { morv::ui::test::tap(touches, p); }
    void drag(QPointF from, std::initializer_list<QPointF> path) { morv::ui::test::drag(touches, from, path); }
    QPointF at(int index) {
        const EnvelopeRecord r = env(view->envPage());
        return view->pointFor(r.time(index), r.level(index));
    }

    ManualClock clock;
    EditorWindow window;
    FakeViewController host;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    RootView page{QRectF(0, 0, 800, 500)};
    EnvelopeView* view = nullptr;
    TouchDispatcher touches{page};
};

}  // namespace morv::ui::test
