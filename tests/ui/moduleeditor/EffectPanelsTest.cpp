// The effect panels: each one's row of controls and title, the delay's Link switch and tap
// tempo, and the common panel's dice and stored switch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editor/DiceView.h"
#include "editor/ViewButton.h"
#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "moduleeditor/EffectPanel.h"
#include "moduleeditor/EffectViewCommon.h"
#include "moduleeditor/EffectViewDelay.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

// With this width the column pitch is W * 100 / 1024 = 100 and the first column stands at W / 8 =
// 128, so the knobs are expected at 128, 228, 328 and so on.
constexpr double W = 1024, H = 120;
const QRectF kFrame(0, 0, W, H);
const QColor kColour = QColor::fromRgbF(0.5, 0.14, 0.14, 0.8);

// The page under a panel: records what the panel passes up.
class Owner : public RootView {
  public:
    using RootView::RootView;
    // Counts calls instead of reacting to them, so a test can ask for exactly one update after a
    // dice throw.
    int currentViewUpdates = 0;
    std::vector<int> forwarded;
    void updateCurrentView() override { ++currentViewUpdates; }
    // Keeps the parameter number alone; the gesture's other two arguments are dropped.
    void updateParameter(int id, int, QPointF) override { forwarded.push_back(id); }
    // Says yes to 77 and to no other command. A panel that reports 77 as on can therefore only
    // have asked its page.
    bool isStateOnFor(int command) override { return command == 77; }
};

class TempoTracker : public EngineViewDelegate {
  public:
    // Tempos in the order they were proposed, so both their number and their values can be
    // checked.
    std::vector<double> proposed;
    void proposeLinkTempo(double bpm) override { proposed.push_back(bpm); }
};

class EffectPanelsTest : public ::testing::Test {
  protected:
    // Moves the panel into the page and hands back a plain pointer, which the page's ownership
    // keeps valid until the panel is removed. The engine is set on the whole page after the panel
    // was added, because a panel that joins later would otherwise have none.
    template <typename T, typename... A>
    T* adopt(std::unique_ptr<T> panel) {
        T* raw = owner.addSubview(std::move(panel));
        owner.setEngineAllSubviews(engine.get());
        return raw;
    }
    // Members are destroyed in reverse order: the dispatcher goes before the page it refers to,
    // the page with its panels before the engine they use, and the clock and window last. Keep
    // this order when adding members.
    ManualClock clock;
    EditorWindow window;
    TempDir dir;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    Owner owner{QRectF(0, 0, W, H)};
    TouchDispatcher touches{owner};
};

// What one panel should hold. The three lists are compared as whole vectors, so a missing, extra
// or swapped control fails; bipolar repeats those entries of knobs that are bipolar, in the same
// order.
struct RowCase {
    const char* title;
    // A factory rather than a panel, so each panel is built only when its own case runs.
    std::function<std::unique_ptr<EffectPanel>()> make;
    std::vector<int> knobs;
    std::vector<int> bipolar;
    std::vector<int> buttons;
};

TEST_F(EffectPanelsTest, EachPanelCarriesItsRowAndTitle) {
    using P = EditorProgram;
    const RowCase cases[] = {
        {"DISTORTION",
         [] { return std::make_unique<EffectViewDistortion>(kFrame, kColour); },
         {0x613003, 0x613004, 0x613005},
         {},
         {}},
        {"EQUALIZER",
         [] { return std::make_unique<EffectViewEQ>(kFrame, kColour); },
         {0x612002, 0x612004, 0x612006, 0x612007, 0x612005},
         {0x612005},
         {}},
        {"PHASER",
         [] { return std::make_unique<EffectViewPhaser>(kFrame, kColour); },
         {0x611003, 0x611004, 0x611001},
         {0x611001},
         {}},
        {"FLANGER",
         [] { return std::make_unique<EffectViewFlanger>(kFrame, kColour); },
         {0x617003, 0x617004, 0x617001},
         {0x617003, 0x617001},
         {}},
        {"CHORUS",
         [] { return std::make_unique<EffectViewChorus>(kFrame, kColour); },
         {0x610002, 0x610003, 0x610004, 0x610006, 0x610001},
         {0x610003},
         {0x610007}},
        {"REV",
         [] { return std::make_unique<EffectViewReverb>(kFrame, kColour); },
         {0x616001, 0x616003, 0x616004, 0x616005, 0x61600A, 0x616006, 0x616008, 0x616009},
         {0x616009},
         {}},
        {"DELAY",
         [] { return std::make_unique<EffectViewDelay>(kFrame, kColour, P::App); },
         {0x60F003, 0x60F004, 0x60F006, 0x800000},
         {},
         {0x60F001, 0x60F007}},
        {"EFFX", [] { return std::make_unique<EffectViewCommon>(kFrame, kColour); }, {}, {}, {}},
    };
    const double d = W * 100 / 1024;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.title);
        auto panel = c.make();
        EXPECT_EQ(panel->title(), QString(c.title));
        EXPECT_DOUBLE_EQ(panel->knobRadius(), 32.0);
        EXPECT_DOUBLE_EQ(panel->titleSize(), 48.0);
        std::vector<int> knobs, bipolar, buttons;
        for (const ViewKnob* k : panel->knobs()) {
            knobs.push_back(k->parameter());
            if (k->isBipolar()) bipolar.push_back(k->parameter());
            // The midpoint is converted to window coordinates first, since a knob's own midpoint
            // says nothing about where it stands in the row. For H = 120 it must come out at 60.
            EXPECT_DOUBLE_EQ(k->convertToWindow(k->midPoint()).y(), H / 2);
        }
        for (const ViewPButton* b : panel->buttons()) buttons.push_back(b->parameter());
        EXPECT_EQ(knobs, c.knobs);
        EXPECT_EQ(bipolar, c.bipolar);
        EXPECT_EQ(buttons, c.buttons);
        // Knobs stand in the columns of their place, the delay's tempo in column 5.
        for (size_t n = 0; n < panel->knobs().size(); ++n) {
            // The tempo is the delay's fourth knob, so n is 3 and would give x = 428. Columns 3
            // and 4 belong to the delay's two buttons, and the knob is expected in column 5, at
            // 128 + 5 * 100 = 628.
            const size_t column = panel->knobs()[n]->parameter() == 0x800000 ? 5 : n;
            EXPECT_DOUBLE_EQ(panel->knobs()[n]->convertToWindow(panel->knobs()[n]->midPoint()).x(),
                             W / 8 + column * d);
        }
    }
}

TEST_F(EffectPanelsTest, ButtonsSitAroundTheirColumns) {
    EffectViewChorus chorus(kFrame, kColour);
    const double x5 = chorus.columnX(5);
    // Chorus fills columns 0 to 4 with knobs, so its one button takes column 5. The frame is not
    // centred there: it runs from 30 left of the column to 15 right of it.
    EXPECT_EQ(chorus.buttons()[0]->frame(), QRectF(x5 - 30, H / 2 - 27, 45, 56));
    EffectViewDelay delay(kFrame, kColour);
    // Both delay buttons are centred on their columns, 90 wide and 72 high, hence the offsets of
    // 45 and 36.
    EXPECT_EQ(delay.buttons()[0]->frame(), QRectF(delay.columnX(3) - 45, H / 2 - 36, 90, 72));
    EXPECT_EQ(delay.buttons()[1]->frame(), QRectF(delay.columnX(4) - 45, H / 2 - 36, 90, 72));
    EXPECT_EQ(delay.linkSwitch()->frame(), QRectF(delay.columnX(1) - 70, H / 2 - 50, 40, 24));
    // The tap area begins 75 to the right of the tempo knob's column and ends at 225. With a knob
    // radius of 32 the two do not overlap, so a tap cannot land on the knob.
    EXPECT_EQ(delay.tapFrame(), QRectF(delay.columnX(5) + 100 - 25, H / 2 - 25, 150, 50));
    EXPECT_TRUE(delay.tempoKnob()->hiRes());
}

TEST_F(EffectPanelsTest, TitlesKeepTheirDistanceFromTheRightEdge) {
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Light"), 48, Qt::white};
    const double phaser = morv::ui::measureText("PHASER", style).width();
    const double chorus = morv::ui::measureText("CHORUS", style).width();
    // The phaser's title keeps a fixed gap to the right edge, 10 in the app and 80 in the plugin,
    // whatever the title's width.
    EXPECT_DOUBLE_EQ(EffectViewPhaser(kFrame, kColour, EditorProgram::App).titleLeft(phaser),
                     W - phaser - 10);
    EXPECT_DOUBLE_EQ(EffectViewPhaser(kFrame, kColour, EditorProgram::Plugin).titleLeft(phaser),
                     W - phaser - 80);
    // Here the gap is a tenth of the title's own width and the same in both programs: a title 200
    // wide would start at 1024 - 220 = 804, leaving 20.
    EXPECT_DOUBLE_EQ(EffectViewChorus(kFrame, kColour, EditorProgram::App).titleLeft(chorus),
                     W - 1.1 * chorus);
    EXPECT_DOUBLE_EQ(EffectViewChorus(kFrame, kColour, EditorProgram::Plugin).titleLeft(chorus),
                     W - 1.1 * chorus);
    // Only this second window changes before the plugin case is asked again, and the gap drops
    // from 80 to 50. The panel thus takes the idiom from the window in force, not from an
    // argument.
    EditorWindow phone(1024, Idiom::Phone);
    EXPECT_DOUBLE_EQ(EffectViewPhaser(kFrame, kColour, EditorProgram::Plugin).titleLeft(phaser),
                     W - phaser - 50);
}

// An interval d stands for 60 / d beats per minute. For 0.4 s that is 150, and 0.8 * 120 + 0.2 *
// 150 = 126; for 0.25 s it is 240, giving 144. Both limits are exclusive, as the 3.0 case shows by
// leaving the tempo alone.
TEST_F(EffectPanelsTest, TapsPullTheTempoAFifthOfTheWayTowardTheTappedOne) {
    const struct {
        double interval;
        float tempo;
    } cases[] = {
        {0.5, 120.0f}, {0.4, 126.0f},  {0.25, 144.0f},  // 0.8 x 120 + 0.2 x 60 / d
        {3.0, 120.0f}, {0.15, 120.0f}, {5.0, 120.0f},   // outside (0.2, 3): only restarts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // The engine is shared by the cases and the one before may have moved its tempo, so each
        // starts again from 120.
        engine->m_Clock.setTempo(120.0f);
        auto* delay = adopt(std::make_unique<EffectViewDelay>(kFrame, kColour));
        const QPointF tap = delay->tapFrame().center();
        touches.tap(tap);  // the first tap only starts the measurement
        EXPECT_EQ(engine->m_Clock.m_fTempo, 120.0f);
        EXPECT_EQ(delay->lastTap(), clock.now());
        clock.advance(c.interval);
        // Press and release are sent separately, unlike the first tap, so that inTap can be seen
        // while the finger is still down.
        touches.begin(1, tap);
        EXPECT_TRUE(delay->inTap());
        touches.end(1, tap);
        EXPECT_FALSE(delay->inTap());
        EXPECT_NEAR(engine->m_Clock.m_fTempo, c.tempo, 1e-3);
        // Takes the panel off the page, so the next case's taps meet its own panel and one with no
        // tap behind it.
        delay->removeFromSuperview();
    }
}

TEST_F(EffectPanelsTest, OnlyTheAppProposesTheTappedTempoToTheSession) {
    TempoTracker tracker;
    engine->setViewController(&tracker);
    engine->m_Clock.setTempo(120.0f);
    // Plugin runs first and App last. The single proposal must then equal the tempo the engine
    // ends with, which would not hold if the plugin's taps came afterwards.
    for (EditorProgram program : {EditorProgram::Plugin, EditorProgram::App}) {
        auto* delay = adopt(std::make_unique<EffectViewDelay>(kFrame, kColour, program));
        touches.tap(delay->tapFrame().center());
        clock.advance(0.4);
        touches.tap(delay->tapFrame().center());
        delay->removeFromSuperview();
    }
    // An assertion rather than an expectation, because the next line reads the first element. One
    // entry also shows that the app's opening tap, which has no interval yet, proposes nothing.
    ASSERT_EQ(tracker.proposed.size(), 1u);
    EXPECT_NEAR(tracker.proposed[0], engine->m_Clock.m_fTempo, 1e-6);
    // A touch outside the area taps nothing.
    auto* delay = adopt(std::make_unique<EffectViewDelay>(kFrame, kColour));
    // The corner lies far left of the tap area, which starts beyond column 5. A lastTap of 0 is
    // the state of a panel that was never tapped.
    touches.begin(1, {5, 5});
    EXPECT_FALSE(delay->inTap());
    EXPECT_EQ(delay->lastTap(), 0.0);
}

TEST_F(EffectPanelsTest, LinkSwitchTogglesWhateverTheButtonReports) {
    auto* delay = adopt(std::make_unique<EffectViewDelay>(kFrame, kColour));
    // The starting state is read, not assumed; the later checks compare only the on or off side of
    // the value with it.
    const float before = engine->getValue(EffectViewDelay::kLink);
    const QPointF link = delay->linkSwitch()->frame().center();
    touches.tap(link);
    EXPECT_NE(engine->getValue(EffectViewDelay::kLink) > 0, before > 0);
    EXPECT_EQ(delay->isStateOnFor(EffectViewDelay::kLinkCommand),
              engine->getValue(EffectViewDelay::kLink) > 0);
    // The same state is reported twice on purpose. Each report flips the switch, so after the
    // first tap these two cancel out and the last tap returns it to where it began. Storing the
    // reported state instead would break that count.
    delay->setStateFor(EffectViewDelay::kLinkCommand, true);
    delay->setStateFor(EffectViewDelay::kLinkCommand, true);
    touches.tap(link);
    EXPECT_EQ(engine->getValue(EffectViewDelay::kLink) > 0, before > 0);
    // Other commands go to the page.
    EXPECT_TRUE(delay->isStateOnFor(77));
}

TEST_F(EffectPanelsTest, DiceThrowsARandomChainAndTellsThePage) {
    // A settings file in the temporary directory keeps the test off any stored settings and starts
    // it without a "globalFX" entry.
    morv::SettingsSuite settings(dir.path() / "settings.json");
    auto* common =
        adopt(std::make_unique<EffectViewCommon>(kFrame, kColour, EditorProgram::Plugin, &settings));
    EXPECT_EQ(common->dice()->frame().topLeft(), QPointF(W * 0.03, H * 0.1));
    CIEffect* host = engine->m_MORV.effectHost(0);
    const float before = host->m_EQ.getValue(1);
    // A fixed seed makes the throw repeat from run to run, so the later check for a changed
    // equalizer value cannot fail now and then by drawing the old one.
    std::srand(7);
    touches.tap(common->dice()->frame().center());
    EXPECT_EQ(owner.currentViewUpdates, 1);
    EXPECT_NE(host->m_EQ.getValue(1), before);

    // The stored switch lives in the settings suite under "globalFX".
    EXPECT_FALSE(common->isStateOnFor(EffectViewCommon::kGlobalFX));
    // Set through the panel and then read straight from the suite, which proves the value was
    // stored and not just kept in the panel.
    common->setStateFor(EffectViewCommon::kGlobalFX, true);
    EXPECT_EQ(settings.integer("globalFX"), 1);
    EXPECT_TRUE(common->isStateOnFor(EffectViewCommon::kGlobalFX));

    // Without an engine the dice does nothing.
    EffectViewCommon loose(kFrame, kColour, EditorProgram::Plugin, &settings);
    // The check is that this call returns: the panel was given neither an engine nor a page.
    loose.setStateFor(EffectViewCommon::kRandomChain, true);
}

TEST_F(EffectPanelsTest, PanelsPassGesturesUpAndRedrawForTheirMenu) {
    auto* phaser = adopt(std::make_unique<EffectViewPhaser>(kFrame, kColour));
    phaser->updateParameter(0x611003, 1, {});
    EXPECT_EQ(owner.forwarded, std::vector<int>{0x611003});
    // Adopting the panel may already have asked for redraws, so the menu checks count from here.
    const int before = phaser->displayRequests();
    phaser->menuItemSelected(sMenuItem{}, 108);
    EXPECT_EQ(phaser->displayRequests(), before);
    phaser->menuItemSelected(sMenuItem{}, EffectPanel::kRedrawMenu);
    EXPECT_EQ(phaser->displayRequests(), before + 1);
}

}  // namespace
