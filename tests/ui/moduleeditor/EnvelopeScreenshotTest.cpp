// The envelope editor as its dialog shows it, in each of its modes: free time with a selected
// point and sounding voices, sync time on an envelope with its own grid, and insert/delete
// mode on a looping envelope. The pictures land under the build tree and are compared with
// the references (MORV_UPDATE_REFERENCES=1 writes them).
#include "ui/ScreenshotCompare.h"
#include "ui/moduleeditor/EnvelopeFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

class EnvelopeScreenshot : public EnvelopeViewTest {
  protected:
    // Voice v sounds in `segment` of envelope `page`, `fraction` of the way, at `level`.
    void sound(int v, int segment, float fraction, float level) {
        CEngineMORV& s = synth();
        s.iVSVoiceMuteCounter[v] = 0;
        s.vi[v].cEG_CURSEG_I = segment;
        s.vi[v].cEG_MODTICKS_I = 0;
        s.vi[v].cEG_MODTICKE_I = 10000;
        s.vi[v].cEG_MODTICK_I = int(fraction * 10000);
        s.vi[v].cEG1_V_I = level;
    }
    void expectShot(const QString& name) {
        show();  // the first drawing fits the axis
        expectMatchesReference(renderViewToImage(*view, 1.0, QColor::fromRgbF(0.78, 0.8, 0.82)), name);
    }
};

}  // namespace

TEST_F(EnvelopeScreenshot, FreeTimeWithASelectedPointAndVoices) {
    view->preset(2);  // ADSR
    env(0).setFix(1);
    synth().m_iNearestPoint = 2;
    sound(0, 2, 0.05f, 0.7f);
    sound(1, 2, 0.3f, 0.18f);
    sound(3, 3, 0.5f, 0.01f);
    expectShot("envelope-free.png");
}

TEST_F(EnvelopeScreenshot, SyncTimeOnItsOwnGrid) {
    setFree(1);
    view->setPage(1);
    view->preset(4);  // 16th
    expectShot("envelope-sync.png");
}

TEST_F(EnvelopeScreenshot, InsertDeleteModeOnALoopingEnvelope) {
    view->preset(5);  // Loop
    view->setInsertDeleteMode(true);
    synth().m_iNearestPoint = 3;
    expectShot("envelope-insert.png");
}
