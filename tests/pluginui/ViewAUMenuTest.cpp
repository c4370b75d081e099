// The plugin's own menu bar, made by a harness (no page of the plugin makes it): its fixed
// layout, its drawing with the buttons it never makes, its touches and timbral menu.
#include <gtest/gtest.h>

#include "PluginPageFixture.h"
#include "auhost/ui/ViewAUMenu.h"
#include "editor/ViewPresetName.h"
#include "editor/sMenuItem.h"
#include "ui/FakePresenter.h"
#include "ui/ScreenshotCompare.h"

using morvtest::PluginPage;

namespace {
// A page that records the commands its bar passes up.
class CommandPage : public RootView {
  public:
    // Keeps the command and drops the flag, so tests can check which commands arrive and in what
    // order.
    void setStateFor(int command, bool) override { commands.push_back(command); }
    std::vector<int> commands;
};

struct MenuHarness {
    MenuHarness() {
        root = std::make_unique<CommandPage>();
        root->setFrame(QRectF(0, 0, 1024, 60));
        bar = root->addSubview(std::make_unique<ViewAUMenu>(QRectF(0, 0, 1024, 50)));
        root->setEngineAllSubviews(page.engine());
        bar->setEngineAllSubviews(page.engine());
    }
    // Declared first and so destroyed last: the bar and its root use the engine that this page's
    // unit owns.
    PluginPage page;
    std::unique_ptr<CommandPage> root;
    // Owned by the root, so it is valid only as long as the root is.
    ViewAUMenu* bar;
};
}  // namespace

TEST(ViewAUMenu, LaysOutInFixedPoints) {
    MenuHarness h;
    EXPECT_EQ(h.bar->pageRect(), QRectF(100, 0, 65, 45));
    EXPECT_EQ(h.bar->presetListRectA(), QRectF(200, 10, 280, 32));
    EXPECT_EQ(h.bar->presetListRectB(), QRectF(560, 10, 200, 32));
    EXPECT_EQ(h.bar->timbralModeRect(), QRectF(500, 0, 50, 50));
    EXPECT_EQ(h.bar->pageTitle(), "MORVALINE");
}

TEST(ViewAUMenu, TouchesOpenTheBrowsersAndPassThePageUp) {
    MenuHarness h;
    struct Case {
        QPointF at;
        int command;
    };
    // The points follow the fixed layout. List A covers y from 10 to 42, so a touch at 45 hits
    // only because the area reaches 4 points further, to 46.
    for (const Case c : {Case{{130, 20}, 113}, Case{{300, 20}, ViewAUMenu::kPresetsA},
                         Case{{300, 45}, ViewAUMenu::kPresetsA},  // grown by 4 points
                         Case{{600, 20}, ViewAUMenu::kPresetsB}}) {
        h.root->commands.clear();
        h.bar->touchAt(c.at);
        ASSERT_EQ(h.root->commands.size(), 1u) << c.at.x();
        EXPECT_EQ(h.root->commands[0], c.command);
    }
    h.root->commands.clear();
    // x = 440 lies within list A, which spans 200 to 480, yet no browser command may go up: the
    // "next" area takes precedence there.
    h.bar->touchAt({440, 20});  // the "next" area loads a sound instead
    EXPECT_TRUE(h.root->commands.empty());
}

TEST(ViewAUMenu, TimbralMenuSetsTheModeAndDrawsWithoutTheButtonsItNeverMakes) {
    MenuHarness h;
    CEngine* e = h.page.engine();
    sMenuItem layered{};
    layered.value = 2;
    h.bar->menuItemSelected(layered, ViewAUMenu::kTimbralMenu);
    EXPECT_EQ(e->m_MORV.getUITimbralMode(), 2u);
    EXPECT_TRUE(h.bar->isMenuItemSelected(layered, ViewAUMenu::kTimbralMenu));
    // The same item under another menu number must not count as selected, so the answer depends on
    // the menu as well as the value.
    EXPECT_FALSE(h.bar->isMenuItemSelected(layered, 8000));

    QImage image(1024, 50, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&image);
        morv::ui::paintViewTree(painter, *h.bar);
    }
    EXPECT_FALSE(h.bar->presetNameB()->isHidden()) << "A + B shows timbre B's name";
    morv::ui::test::expectMatchesReference(image, QStringLiteral("plugin-menu-bar-layered.png"));
}

TEST(ViewAUMenu, OpensTheTimbralMenuFromTheEnginesController) {
    MenuHarness h;
    morv::ui::test::FakeViewController presenter;
    h.page.controller->setPresenter(&presenter);
    // The point lies in the timbral square, which spans 500 to 550 across. The popover must be
    // anchored to that whole square and not to the touched point.
    h.bar->touchAt({520, 20});
    ASSERT_EQ(presenter.popovers.size(), 1u);
    EXPECT_EQ(presenter.popovers[0].anchor.sourceRect, QRectF(500, 0, 50, 50));
    // The presenter is a local declared after the harness, so it is destroyed first. Taking it
    // back here keeps the controller from holding a dead pointer while the harness is torn down.
    h.page.controller->setPresenter(nullptr);
}
