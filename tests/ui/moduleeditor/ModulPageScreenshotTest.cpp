// The module page folded (the whole row, at half size), unfolded and with a dialog open,
// written under the build tree and compared with the references.
#include "moduleeditor/ModulPage.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
class PageShot : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        view = ModulView::create(QRectF(0, 0, 1024, 524));
        view->setEngineAllSubviews(engine.get());
        modul = view->page();
    }
    // Lays the row out as a redraw would, lets the moves end, then draws the view.
    QImage shot(View& what, double scale = 1.0) {
        renderViewToImage(*view);
        view->setEngineAllSubviews(engine.get());
        clock.advance(0.5);
        return renderViewToImage(what, scale, QColor::fromRgbF(0.85, 0.85, 0.85));
    }
    std::unique_ptr<ModulView> view;
    ModulPage* modul = nullptr;
};
}  // namespace

TEST_F(PageShot, TheWholeRowFolded) {
    engine->m_MORV.p[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].cMUTEMODUL = 0;  // every module
    expectMatchesReference(shot(*modul, 0.5), "module-page-folded.png");
}

TEST_F(PageShot, UnfoldedPanels) {
    for (int slot : {0, 1, 2}) modul->setCommand(ModulPage::kFoldCommand, slot);
    expectMatchesReference(shot(*view), "module-page-unfolded.png");
}

TEST_F(PageShot, AnLFODialogOpenBesideItsSelector) {
    modul->setCommand(ModulPage::kFoldCommand, 1);
    shot(*view);
    // OSC 1 starts at 108; its slot-3 source selector ends 162 further right.
    modul->setCommand(ModulPage::kDialogCommand, (1 << 20) | (1 << 12) | (108 + 162));
    expectMatchesReference(shot(*view), "module-page-dialog.png");
}
