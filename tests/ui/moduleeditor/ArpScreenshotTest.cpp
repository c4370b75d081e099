// Pictures of the arpeggiator page with a pattern playing and of the arpeggio selector bar
// beside the name view. They land under the build tree and are compared with the references
// (MORV_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "moduleeditor/ArpPage.h"
#include "moduleeditor/ArpView.h"
#include "moduleeditor/ObjectSelector.h"
#include "platform/core/Log.h"
#include "platform/ui/ViewPainting.h"
#include "support/TempDir.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

// A two-bar pattern with ties, accents, octave jumps and a few keys picked.
void fillPattern(CIPolyArpeggiator& arp) {
    arp.reset();
    arp.iLength = 20;
    const int16_t notes[] = {0, 3, 7, 12 - 12, -200, 5, 3, 2, 0, -5, -200, 6, 4, 2, 0, -3, 1, -200, 3, 5};
    for (int k = 0; k < 32; ++k) {
        arp.iaTranspose[k] = k < 20 ? notes[k] : int16_t(-200);
        arp.baAccent[k] = k % 4 == 0;
        arp.baTie[k] = k == 6 || k == 13;
        arp.iaOctave[k] = int16_t(k == 3 || k == 11 ? 1 : k == 9 ? -1 : 0);
        arp.iaOrder[k] = int16_t(k % 5 == 2 ? (k % 3) + 1 : 0);
    }
    arp.iARP_TYP = 1;
    arp.m_iCurrStep = 6;
}

TEST(ArpScreenshot, PageWithAPatternPlaying) {
    ManualClock clock;
    EditorWindow window;
    TempDir dir;
    auto engine = std::make_unique<CEngine>();
    engine->m_sArpeggioName = "Bounce";
    ArpPage page(QRectF(0, 0, 1024, 520));
    page.setEngineAllSubviews(engine.get());
    fillPattern(*page.stepEditor()->arpeggiator());
    engine->setValue(0xD000, 0.5f, false);
    engine->setValue(0xD002, 0.5f, false);  // "Key latch"
    engine->setValue(0xD003, 5.5f, false);  // "1/8 D", the widest texts the menus show
    clock.advance(0.25);  // the play mark's first ticks
    expectMatchesReference(renderViewToImage(page, 1.0, Qt::black), "arp-page.png");
}

TEST(ArpScreenshot, ObjectSelector) {
    morv::setLogQuiet(true);
    ManualClock clock;
    EditorWindow window;
    TempDir dir;
    auto engine = std::make_unique<CEngine>();
    std::filesystem::create_directories(dir.container() / "arpeggios");
    for (const char* name : {"Bounce", "Climb"}) engine->arpeggios().saveArpeggio(name);
    engine->arpeggios().getObjectList();
    engine->arpeggios().selectObject(2);
    engine->m_sArpeggioName = "Climb";
    engine->presetPrintName = "Glass Bells";
    RootView back(QRectF(0, 0, 360, 130));
    back.setBackgroundColor(QColor::fromRgbF(0.2, 0.1, 0.1));
    back.addSubview(std::make_unique<ObjectView>(QRectF(20, 10, 320, 32)));
    back.addSubview(std::make_unique<ViewArpeggioName>(QRectF(20, 50, 320, 32)));
    back.addSubview(std::make_unique<ViewPresetName>(QRectF(20, 90, 320, 32)));
    back.setEngineAllSubviews(engine.get());
    expectMatchesReference(renderViewToImage(back, 1.0, Qt::black), "object-selector.png");
    morv::setLogQuiet(false);
}

}  // namespace
