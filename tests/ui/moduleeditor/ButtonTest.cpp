// The module editor's parameter buttons: switches and MIDI-edit mode, the value button's
// stepping (also with lists of unequal length), radio columns and the LFO dialog toggle.
#include "moduleeditor/GUIButton.h"
#include "moduleeditor/GUIRadioButtons.h"
#include "moduleeditor/GUIValueButton.h"
#include "moduleeditor/ViewPButton.h"
#include "moduleeditor/ViewPowerButton.h"
#include "moduleeditor/cGUIModulBase.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
class Buttons : public ControlTest {
  protected:
    // Reads the engine's value rather than the control's, so a check shows that the tap reached
    // the parameter.
    float stored() { return engine->getValue(kStored); }
};
constexpr int kVoiceMode = 344;
}  // namespace

TEST_F(Buttons, SwitchesToggleOnReleaseAndLearnInMIDIEditMode) {
    ParameterControl::setHostGestureReports(true);
    auto* power = add(std::make_unique<ViewPowerButton>(kStored, QRectF(0, 0, 40, 40)));
    // Both buttons work on the same parameter, so the second tap undoes the first: 0 becomes 1 and
    // then 0 again.
    auto* pbutton = add(std::make_unique<ViewPButton>(kStored, QRectF(100, 0, 60, 40)));
    engine->setValue(kStored, 0.0f, false);
    tapAt({20, 20});
    EXPECT_EQ(stored(), 1.0f);
    EXPECT_EQ(page.touched, std::vector<int>{kStored});
    tapAt({130, 20});
    EXPECT_EQ(stored(), 0.0f);
    EXPECT_EQ(host.reports, (std::vector<std::tuple<int, float, int>>{{kStored, 0.0f, int(kGestureChange)}}))
        << "only the parameter button reports, on release";

    // The mode is static and so holds for all views, not for one button.
    RootView::setMidiEdit(true);
    tapAt({20, 20});
    EXPECT_EQ(map().getLearningObject(), power->midiLearnControl());
    tapAt({130, 20});
    EXPECT_EQ(map().getLearningObject(), pbutton->midiLearnControl());
    EXPECT_EQ(stored(), 0.0f) << "learning toggles nothing";
    // The parameter button was tapped last, so it is the one that learns. The channel counts from
    // 0 here and from 1 in the overlay, hence 15 shows as ch16.
    map().setValue(0.0f, 5, 15);
    EXPECT_EQ(pbutton->midiOverlayText(), "ch16:cc05");
}

TEST_F(Buttons, PanelButtonsToggleAParameterOrAskTheirSuperview) {
    auto* param = add(std::make_unique<GUIButton>(kStored, QRectF(0, 0, 60, 30), "ON"));
    // The button is inset by 5 and takes about 5/6 of the width and 2/3 of the height: 60 by 30
    // gives roughly 50 by 20.
    EXPECT_EQ(param->buttonRect(), QRectF(5, 5, 60 * double(0.8333333f), 30 * double(0.6666666f)));
    // Any value other than 0 counts as on, so the first tap from 0.3 gives 0 and the next a full
    // 1.
    engine->setValue(kStored, 0.3f, false);
    tapAt({30, 15});
    EXPECT_EQ(stored(), 0.0f);
    tapAt({30, 15});
    EXPECT_EQ(stored(), 1.0f);
    EXPECT_FALSE(param->isCommand());
    EXPECT_TRUE(add(GUIButton::commandButton(163, QRectF(0, 50, 60, 30), "FOLD"))->isCommand());
}

TEST_F(Buttons, ValueButtonStepsThroughItsValues) {
    auto* mode = add(std::make_unique<GUIValueButton>(kVoiceMode, QRectF(0, 0, 60, 30), QStringList{"MONO", "POLY"},
                                                      std::vector<int>{1, 2}));
    // The value 2 is entry 1, the last, so the first tap wraps round to entry 0 and writes its
    // value, 1.
    engine->setValue(kVoiceMode, 2.0f, false);
    ASSERT_EQ(mode->currentIndex(), 1);
    tapAt({30, 15});
    EXPECT_EQ(engine->getValue(kVoiceMode), 1.0f);
    EXPECT_EQ(mode->currentIndex(), 0);
    tapAt({30, 15});
    EXPECT_EQ(engine->getValue(kVoiceMode), 2.0f);

    // A sound from the desktop predecessor keeps its voice count (8 here): the engine plays
    // and names it POLY, and so does the button; one tap makes it MONO.
    engine->setValue(kVoiceMode, 8.0f, false);
    ASSERT_STREQ(engine->getValueText(kVoiceMode), "POLY");
    EXPECT_EQ(mode->currentIndex(), 1);
    tapAt({30, 15});
    EXPECT_EQ(engine->getValue(kVoiceMode), 1.0f);
}

TEST_F(Buttons, ValueButtonWithAnUnlistedValueOrUnequalLists) {
    struct Case {
        QStringList labels;
        std::vector<int> values;
        float start, after;
    };
    // The shorter list sets the number of entries, and stepping past the last wraps to the first:
    // with two values under three labels, 20 goes back to 10. Unlike the voice mode above, an
    // unlisted value steps as if it were the first entry, so 7 and 30 both lead to 20.
    const Case cases[] = {
        {{"A", "B", "C"}, {10, 20, 30}, 7, 20},  // not listed: the second entry
        {{"A", "B", "C"}, {10, 20}, 20, 10},     // fewer values: two entries only
        {{"A"}, {10, 20, 30}, 10, 10},           // fewer labels: one entry, it stays
        {{"A", "B"}, {10, 20}, 30, 20},
    };
    for (const Case& c : cases) {
        auto* b = add(std::make_unique<GUIValueButton>(kStored, QRectF(0, 0, 60, 30), c.labels, c.values));
        engine->setValue(kStored, c.start, false);
        tapAt({30, 15});
        EXPECT_EQ(stored(), c.after) << c.labels.size() << " labels, " << c.values.size() << " values";
        b->removeFromSuperview();
        clock.advance(1.0);
    }
    // With no entries there is nothing to step to, and a tap must leave the parameter as it was.
    auto* none = add(std::make_unique<GUIValueButton>(kStored, QRectF(0, 0, 60, 30), QStringList{}, std::vector<int>{}));
    engine->setValue(kStored, 3.0f, false);
    tapAt({30, 15});
    EXPECT_EQ(stored(), 3.0f);
    EXPECT_EQ(none->entries(), 0);
}

TEST_F(Buttons, RadioColumnSelectsRowsAndTogglesTheLFODialog) {
    // Without a panel there is nobody to open the dialog, and create returns null instead of a
    // column.
    EXPECT_EQ(GUIRadioButtons::create(kStored, nullptr, QRectF(0, 0, 60, 20), {"ONLY"}, "WAVE"), nullptr);

    cGUIModulBase panel(&page, 3);
    auto* column = add(GUIRadioButtons::create(kStored, &panel, QRectF(100, 50, 60, 20),
                                               {"SINE", "SAW", "S&H LFO4"}, "WAVE"));
    ASSERT_NE(column, nullptr);
    // The rect passed to create is one row; the column is 4 * 20 = 80 high, one row more than its
    // three labels. That extra row comes first, which puts row 2 at y = 60.
    EXPECT_EQ(column->frame(), QRectF(100, 50, 60, 80));
    EXPECT_EQ(column->rowRect(2), QRectF(5, 60, 60 * double(0.8333333f), 20 * double(0.6666666f)));

    // rowRect is in the column's coordinates while taps are given in the window's.
    auto rowCentre = [&](int row) { return column->convertToWindow(column->rowRect(row).center()); };
    engine->setValue(kStored, 0.0f, false);
    tapAt(rowCentre(0));  // the selected "SINE": nothing
    EXPECT_FALSE(panel.dialogOpen);
    tapAt(rowCentre(2));  // an unselected row is selected
    // The parameter holds the index of the selected row.
    EXPECT_EQ(stored(), 2.0f);
    EXPECT_FALSE(panel.dialogOpen);
    clock.advance(1.0);
    tapAt(rowCentre(2));  // the selected LFO row opens its dialog at the column's right edge
    EXPECT_TRUE(panel.dialogOpen);
    // The type comes from the row's label, "S&H LFO4", and dialogX is the column's left edge plus
    // its width, 100 + 60.
    EXPECT_EQ(panel.dialogType, 4);
    EXPECT_EQ(panel.dialogX, 160);
    clock.advance(1.0);
    tapAt(rowCentre(2));
    EXPECT_FALSE(panel.dialogOpen);
    // The label has to match in its spacing too: "LFO 2" names dialog 2, while "LFO2" gives 0, no
    // dialog type.
    EXPECT_EQ(GUIRadioButtons::dialogTypeForLabel("LFO 2"), 2);
    EXPECT_EQ(GUIRadioButtons::dialogTypeForLabel("LFO2"), 0);
}
