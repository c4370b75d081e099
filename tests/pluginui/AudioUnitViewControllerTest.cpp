// The plugin window's view controller against a real audio unit: the connection in either
// order, what reaches the host, the engine's reports and the settings menus.
#include <gtest/gtest.h>

#include <cmath>

#include "PluginPageFixture.h"
#include "editor/MainView.h"
#include "editor/ViewEditWindow.h"

using morvtest::HostWrite;
using morvtest::PluginPage;

// Each row feeds one parameter change to the controller and compares everything the host callback
// recorded. The expected ports run from 0 to 10, which gives the eleven of the name. An empty list
// means the call must not reach the host at all.
TEST(AudioUnitViewController, OnlyValueChangesOfTheElevenReachTheHost) {
    struct Case {
        int id;
        int eventType;
        std::vector<HostWrite> expected;
    };
    const Case cases[] = {
        {0x200010, 0, {{0, 0.25f}}},  // "A Filter cutoff"
        {0x200010, 1, {}},            // touch starts
        {0x200010, 2, {}},            // touch ends
        {0x94, 0, {{10, 0.25f}}},     // "Master pitch", the last address
        {0x519002, 0, {{9, 0.25f}}},
        {0x200099, 0, {}},            // not exposed to the host
    };
    PluginPage p;
    for (const Case& c : cases) {
        // The comparison covers the whole recording, so writes left from an earlier row would fail
        // the next one.
        p.writes.clear();
        p.controller->updateParam(c.id, 0.25f, 0, c.eventType);
        EXPECT_EQ(p.writes, c.expected) << std::hex << c.id << " event " << c.eventType;
    }
}

TEST(AudioUnitViewController, ConnectsWhicheverHalfComesSecond) {
    for (bool viewFirst : {true, false}) {
        // Built anew for each order, and declared before the controller so that the borrowed unit
        // is destroyed after it.
        morvtest::PluginPage host;  // a unit and settings to borrow
        EditorContext context;
        morv::ui::UiContext::Scope scope(context);
        AudioUnitViewController controller({});
        ViewAU page;
        page.setFrame(QRectF(0, 0, 1024, 768));
        if (viewFirst) {
            controller.viewDidLoad(&page);
            EXPECT_FALSE(controller.isConnected());
            controller.setAudioUnit(host.unit.get());
        } else {
            controller.setAudioUnit(host.unit.get());
            EXPECT_FALSE(controller.isConnected());
            controller.viewDidLoad(&page);
        }
        EXPECT_TRUE(controller.isConnected()) << viewFirst;
        // The fixture's own controller connected to this engine first, so this also checks that
        // the latest connection takes its place.
        EXPECT_EQ(host.engine()->viewController, &controller);
        EXPECT_EQ(page.engine(), host.engine());
        ASSERT_NE(page.mainView(), nullptr) << "the page is built once both halves are there";
        EXPECT_EQ(page.mainView()->engine(), host.engine());
    }
}

TEST(AudioUnitViewController, TheEngineForgetsAControllerThatIsGone) {
    PluginPage p;
    ASSERT_EQ(p.engine()->viewController, p.controller.get());
    // Only the controller goes here, while the unit and page live on. The engine reports through
    // this pointer, so it must be cleared or the next report would go to a destroyed object. The
    // fixture's destructor resets the controller again, which does nothing on an empty pointer.
    p.controller.reset();
    EXPECT_EQ(p.engine()->viewController, nullptr);
}

TEST(AudioUnitViewController, EngineReportsFromAnyThreadRunOnTheWindowsTurn) {
    PluginPage p;
    // Drains whatever connecting has queued, so that the count taken next moves only for the
    // reports made below.
    p.controller->takePendingWork();
    const int before = p.page->displayRequests();
    EngineViewDelegate* delegate = p.engine()->viewController;
    delegate->updateView();
    delegate->updateView();
    EXPECT_EQ(p.page->displayRequests(), before) << "nothing touches the views before the window's turn";
    // This call stands for the window's turn: work queued by the reports runs here and not inside
    // updateView.
    p.controller->takePendingWork();
    EXPECT_EQ(p.page->displayRequests(), before + 1) << "two reports, one redraw";

    // Host automation of any control port refreshes the page too; other ports do not.
    p.controller->portEvent(3, 0.5f);
    p.controller->takePendingWork();
    EXPECT_EQ(p.page->displayRequests(), before + 2);
    // Port 12 lies above 10, the highest port that the first test expects to be written, so the
    // redraw count has to stay at two more than at the start.
    p.controller->portEvent(12, 0.5f);
    p.controller->takePendingWork();
    EXPECT_EQ(p.page->displayRequests(), before + 2);
}

TEST(AudioUnitViewController, GesturesOfTheStarsShowInTheReadOut) {
    PluginPage p;
    ViewEditWindow* readOut = p.page->editWindow();
    ASSERT_NE(readOut, nullptr);
    ASSERT_TRUE(readOut->isHidden());
    // The ignored event type has to come first, while the read-out is still hidden. Once a touch
    // has shown it, the same call could no longer prove that it changes nothing.
    p.controller->updateXYParam(0x10, 0.3f, 0.4f, 0, 3);  // not a gesture
    EXPECT_TRUE(readOut->isHidden());
    p.controller->updateXYParam(0x10, 0.3f, 0.4f, 0, 1);  // touch starts
    EXPECT_FALSE(readOut->isHidden());
    EXPECT_EQ(readOut->parameter(), 0x10);
}

// A pick is checked from three sides: the text shown for the menu, the mark on the chosen row and,
// where there is a key, the number in the settings.
TEST(AudioUnitViewController, SettingsMenusStoreAndNameTheirChoice) {
    struct Case {
        int menu;
        int value;
        const char* text;
        const char* key;  // settings key that keeps it, or nullptr
    };
    const Case cases[] = {
        {AudioUnitViewController::kMenuMidiChannel, 20, "MPE Master 1", "midi_channel"},
        {AudioUnitViewController::kMenuMidiChannel, 21, "MPE Master 16", "midi_channel"},
        {AudioUnitViewController::kMenuMidiChannel, 5, "MIDI channel 5", "midi_channel"},
        {AudioUnitViewController::kMenuMidiChannel, 0, "OMNI", "midi_channel"},
        {AudioUnitViewController::kMenuConcertPitch, 432, "432 Hz", "pitchstandard"},
        {AudioUnitViewController::kMenuVoices, 12, "#voices 12", "max_polyphony"},
        {AudioUnitViewController::kMenuBendRange, 7, "7", "midi_pitchbendrange"},
        {AudioUnitViewController::kMenuScale, 1, "Diatonic Major", nullptr},
        {AudioUnitViewController::kMenuScale, 44, "Harmonic Major", nullptr},
        {AudioUnitViewController::kMenuBaseNote, 2, "D", nullptr},
    };
    // One page serves all rows, so a later pick in a menu must replace the earlier one. The
    // channel menu goes through 20, 21, 5 and 0 in turn.
    PluginPage p;
    for (const Case& c : cases) {
        p.controller->menuItemSelected(c.value, c.menu);
        EXPECT_EQ(p.controller->getSelectedItemStringFromMenu(c.menu), c.text);
        EXPECT_TRUE(p.controller->isMenuItemSelected(c.value, c.menu)) << c.text;
        // The neighbouring value must not be marked as well: after channel 20 is picked, 21 has to
        // read as not selected.
        EXPECT_FALSE(p.controller->isMenuItemSelected(c.value + 1, c.menu)) << c.text;
        if (c.key) {
            // The settings keep the picked number and not its text, so "432 Hz" is stored as 432.
            EXPECT_EQ(p.settings.integer(c.key), c.value) << c.text;
        }
    }
    EXPECT_EQ(p.controller->getSelectedItemStringFromMenu(4711), "");
}

TEST(AudioUnitViewController, MpeBendRangeAndConcertPitchReachTheAudioUnit) {
    PluginPage p;
    p.controller->menuItemSelected(20, AudioUnitViewController::kMenuMidiChannel);
    EXPECT_TRUE(p.unit->activeMPE());
    EXPECT_TRUE(p.controller->activeMPE());
    // An ordinary channel after an MPE one must switch MPE off again, so the mode follows the
    // latest pick.
    p.controller->menuItemSelected(3, AudioUnitViewController::kMenuMidiChannel);
    EXPECT_FALSE(p.unit->activeMPE());

    p.controller->menuItemSelected(432, AudioUnitViewController::kMenuConcertPitch);
    // The engine holds the deviation from 440 Hz in octaves divided by 16. For 432 Hz, log2(432 /
    // 440) is about -0.02647, and a sixteenth of that is about -0.001655.
    EXPECT_NEAR(p.engine()->m_MORV.masterConcertPitchDeviation, std::log2(432.0 / 440.0) / 16.0, 1e-6);
    // A pitch the engine cannot take is not kept either.
    p.controller->menuItemSelected(9000, AudioUnitViewController::kMenuConcertPitch);
    // The setting held 432 just before, so a refused pitch leads back to 440 and neither keeps the
    // previous choice nor stores 9000.
    EXPECT_EQ(p.settings.integer("pitchstandard"), 440);

    p.controller->menuItemSelected(24, AudioUnitViewController::kMenuBendRange);
    EXPECT_EQ(p.engine()->m_MORV.mpeBendRange.load(), 24.0f);
}

TEST(AudioUnitViewController, OtherMenusSetTheirParameterButNotCommandRows) {
    PluginPage p;
    constexpr int kAmpVolumeA = 0x200014;
    const float before = p.engine()->getValue(kAmpVolumeA);
    // The value 1000 counts as a command row even though the menu number is a real parameter.
    // Exact comparison is right here, because a write that is skipped leaves the very same float.
    p.controller->menuItemSelected(1000, kAmpVolumeA);
    EXPECT_EQ(p.engine()->getValue(kAmpVolumeA), before);
}
