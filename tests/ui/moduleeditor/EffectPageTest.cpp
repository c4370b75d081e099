// The effect page: the strip's layout by the chain order, tab selection, dragging a tab to
// another place in the chain, which panel a touched control shows, and what the page passes
// on to its superview.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/iEngine.h"
#include "moduleeditor/EffectPage.h"
#include "moduleeditor/EffectPanel.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPowerButton.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

constexpr double W = 1024, H = 400;
using Order = std::array<unsigned, 8>;
constexpr Order kDefaultOrder{0, 1, 2, 3, 4, 5, 6, 7};

// The page's superview: records what the page forwards.
class Host : public RootView {
  public:
    using RootView::RootView;
    std::vector<int> forwarded;
    void updateParameter(int id, int, QPointF) override { forwarded.push_back(id); }
};

class ViewTracker : public EngineViewDelegate {
  public:
    int updates = 0;
    void updateView() override { ++updates; }
};

class EffectPageTest : public ::testing::Test {
  protected:
    void SetUp() override { RootView::setFXPage(0); }
    void TearDown() override { RootView::setFXPage(0); }
    EffectPage* makePage(EditorProgram program = EditorProgram::Plugin) {
        page = host.addSubview(std::make_unique<EffectPage>(QRectF(0, 0, W, H), program));
        host.setEngineAllSubviews(engine.get());
        return page;
    }
    Order order() const {
        Order o{};
        const CIEffect* fx = engine->m_MORV.effectHost(0);
        std::copy(std::begin(fx->m_FX), std::end(fx->m_FX), o.begin());
        return o;
    }
    double c() const { return (W + 2) / 8; }
    // A point on tab k clear of its controls (between the lower knob and the panel).
    QPointF onTab(double column) const { return {column * c() + 0.3 * c(), 0.685 * H}; }
    void drag(int fromTab, QPointF to) {
        touches.begin(1, onTab(fromTab));
        clock.advance(0.3);
        touches.move(1, to);
        touches.end(1, to);
    }

    ManualClock clock;
    EditorWindow window;
    TempDir dir;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    Host host{QRectF(0, 0, W, H)};
    TouchDispatcher touches{host};
    EffectPage* page = nullptr;
};

TEST_F(EffectPageTest, StripControlsStandInTheColumnsOfTheirSlots) {
    for (Idiom idiom : {Idiom::Pad, Idiom::Phone}) {
        EditorWindow w(1024, idiom);
        if (page) page->removeFromSuperview();
        makePage();
        const double switchInset = idiom == Idiom::Pad ? 58 : 30;
        EXPECT_DOUBLE_EQ(page->columnWidth(), c());
        page->setViewPositions();
        for (int k = 0; k < 8; ++k) {
            EXPECT_DOUBLE_EQ(page->powerButtons()[size_t(k)]->frame().x(), (k + 1) * c() - switchInset) << k;
            EXPECT_DOUBLE_EQ(page->powerButtons()[size_t(k)]->frame().width(), 0.3 * c());
        }
        // Upper knobs of every tab and the lower ones (the drive's is its type menu).
        EXPECT_EQ(page->knobs().size(), 15u);
        EXPECT_DOUBLE_EQ(page->knobs()[0]->frame().x(), W / 16 - (W / 32 + 4));
        EXPECT_DOUBLE_EQ(page->typeMenu()->frame().x(), c());

        // Moving the delay to slot 2 moves its controls there and the others one right.
        engine->m_MORV.effectHost(0)->setFXinSlot(5, 2);
        page->setViewPositions();
        EXPECT_DOUBLE_EQ(page->powerButtons()[5]->frame().x(), 3 * c() - switchInset);
        EXPECT_DOUBLE_EQ(page->powerButtons()[2]->frame().x(), 4 * c() - switchInset);
        engine->m_MORV.effectHost(0)->setFXinSlot(5, 5);
    }
}

TEST_F(EffectPageTest, DraggingATabMovesItsEffectInTheChain) {
    makePage();
    drag(5, onTab(2));
    EXPECT_EQ(order(), (Order{0, 1, 5, 2, 3, 4, 6, 7}));
    EXPECT_EQ(page->selectedSlot(), 2);
    EXPECT_EQ(RootView::fxpage(), 5);
    EXPECT_FALSE(page->isDragging());

    drag(2, onTab(5));
    EXPECT_EQ(order(), kDefaultOrder);
    EXPECT_EQ(page->selectedSlot(), 5);
}

TEST_F(EffectPageTest, DropsOutsideTheEffectColumnsChangeNothingButEndTheDrag) {
    makePage();
    const QPointF drops[] = {onTab(0), {4.5 * c(), 0.8 * H}, {4.5 * c(), -20}, {-30, 0.5 * H}};
    for (QPointF drop : drops) {
        drag(3, drop);
        EXPECT_EQ(order(), kDefaultOrder) << drop.x() << "," << drop.y();
        EXPECT_FALSE(page->isDragging());
    }
}

TEST_F(EffectPageTest, ADropPastTheRightEdgeTakesTheLastSlot) {
    makePage();
    drag(5, {W + 60, 0.5 * H});
    EXPECT_EQ(order(), (Order{0, 1, 2, 3, 4, 6, 7, 5}));
    EXPECT_EQ(page->selectedSlot(), 7);
    EXPECT_EQ(page->getHelpID(), 45);
}

TEST_F(EffectPageTest, ATabDragsOnlyAfterAMoveLaterThanAFifthOfASecond) {
    makePage();
    // Just left of column 1: the common tab, which selects and never drags.
    touches.begin(1, {c() - 0.5, 0.685 * H});
    EXPECT_EQ(page->selectedSlot(), 0);
    EXPECT_FALSE(page->waitsForDrag());
    touches.end(1, {c() - 0.5, 0.685 * H});

    touches.begin(1, onTab(3));
    EXPECT_EQ(page->selectedSlot(), 3);
    EXPECT_TRUE(page->waitsForDrag());
    clock.advance(0.1);
    touches.move(1, onTab(1));
    EXPECT_FALSE(page->isDragging());
    clock.advance(0.2);  // held 0.3 s: still no drag until the finger moves
    EXPECT_FALSE(page->isDragging());
    touches.move(1, onTab(1) + QPointF(3, 0));
    EXPECT_TRUE(page->isDragging());
    EXPECT_EQ(page->dragLocation(), onTab(1) + QPointF(3, 0));
    renderViewToImage(host);  // the dragged tab is drawn where the finger is
    touches.end(1, onTab(1));
    EXPECT_EQ(order(), (Order{0, 3, 1, 2, 4, 5, 6, 7}));
}

TEST_F(EffectPageTest, TouchedControlsShowTheirEffectsPanel) {
    makePage();
    auto showsAfter = [&](int id) {
        page->setEffect(0);
        page->updateParameter(id);
        return page->selectedSlot();
    };
    // A switch that is off opens its panel; one that is on leaves the shown panel.
    engine->setValue(0x611000, 0.0f, false);
    EXPECT_EQ(showsAfter(0x611000), 3);
    engine->setValue(0x611000, 1.0f, false);
    EXPECT_EQ(showsAfter(0x611000), 0);
    const struct {
        int id;
        int slot;
    } cases[] = {{0x613002, 1}, {0x612001, 2}, {0x612003, 2}, {0x617005, 4}, {0x60F005, 5}, {0x60F002, 5},
                 {0x610002, 6}, {0x616007, 7}, {0x613001, 0}, {0x619001, 0}, {0x619003, 0}, {0x612005, 0}};
    for (const auto& c : cases) EXPECT_EQ(showsAfter(c.id), c.slot) << std::hex << c.id;
    page->setEffect(4);
    page->updateParameter(0x619002);
    EXPECT_EQ(page->selectedSlot(), 0);

    // Through a finger on the phaser's switch: off, the panel opens; the tap switches it on.
    engine->setValue(0x611000, 0.0f, false);
    page->setEffect(0);
    touches.tap(page->powerButtons()[3]->frame().center());
    EXPECT_EQ(page->selectedSlot(), 3);
    EXPECT_GT(engine->getValue(0x611000), 0.0f);
    page->setEffect(0);
    touches.tap(page->powerButtons()[3]->frame().center());
    EXPECT_EQ(page->selectedSlot(), 0);
    // The distortion type's menu opens its menu only.
    page->setEffect(4);
    touches.tap(page->typeMenu()->frame().center());
    EXPECT_EQ(page->selectedSlot(), 4);

    // Drawn, the page shows the selected effect's panel only.
    page->setEffect(page->getSlotFor(6));
    renderViewToImage(host);
    for (int e = 0; e < 8; ++e) EXPECT_EQ(page->panel(e)->isHidden(), e != 6) << e;
}

TEST_F(EffectPageTest, HelpAndEqualizerFollowTheSelectedSlot) {
    makePage();
    page->setEffect(7);
    EXPECT_EQ(page->getHelpID(), 47);
    EXPECT_FALSE(page->isEQOpen());
    page->setEffect(2);
    EXPECT_TRUE(page->isEQOpen());
    engine->m_MORV.effectHost(0)->setFXinSlot(2, 6);
    EXPECT_FALSE(page->isEQOpen());  // slot 2 now holds the phaser
    page->setEffect(6);
    EXPECT_TRUE(page->isEQOpen());
    EXPECT_EQ(RootView::fxpage(), 2);
    EXPECT_EQ(page->getSlotFor(2), 6);
    EXPECT_EQ(page->getSlotFor(9), 0);
    EffectPage loose(QRectF(0, 0, W, H));
    EXPECT_EQ(loose.getSlotFor(6), 6);
}

TEST_F(EffectPageTest, GesturesGoUpInThePluginAndRefreshTheEqualizerInTheApp) {
    ViewTracker tracker;
    engine->setViewController(&tracker);
    makePage(EditorProgram::Plugin);
    page->updateParameter(0x616002, 1, {});
    page->updateParameter(0x617000, 1, {});
    EXPECT_EQ(host.forwarded, (std::vector<int>{0x616002, 0x617000}));
    EXPECT_EQ(page->selectedSlot(), 4);  // an on switch shows its panel whatever its value
    EXPECT_EQ(tracker.updates, 0);
    page->removeFromSuperview();

    makePage(EditorProgram::App);
    host.forwarded.clear();
    page->updateParameter(0x612004, 0, {});
    page->updateParameter(0x616002, 0, {});
    EXPECT_TRUE(host.forwarded.empty());
    EXPECT_EQ(tracker.updates, 1);
}

}  // namespace
