// Every kind of module editor control in its states, on a dark strip (the effect and
// arpeggiator pages' controls) and a light panel (the module panels' controls), once as
// played and once in MIDI-learn mode with learned controllers. The pictures land under the
// build tree and are compared with the references (MORV_UPDATE_REFERENCES=1 writes them).
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "moduleeditor/GUIButton.h"
#include "moduleeditor/GUIKnob.h"
#include "moduleeditor/GUIRadioButtons.h"
#include "moduleeditor/GUISlider.h"
#include "moduleeditor/GUIValueButton.h"
#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/ViewIField.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "moduleeditor/ViewPText.h"
#include "moduleeditor/ViewPowerButton.h"
#include "moduleeditor/ViewRButton.h"
#include "moduleeditor/ViewSlider.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/Images.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
// A page that answers its command buttons: command 1 is on.
class Sheet : public RecordingPage {
  public:
    using RecordingPage::RecordingPage;
    // Puts both looks of a command button in one picture: of the two that build() adds, FOLD
    // (command 1) is lit and HELP (command 2) is not.
    bool isStateOnFor(int command) override { return command == 1; }
};

// Names the key-hold switch, which the engine leaves without a label.
class HoldLabel : public ParameterDelegate {
  public:
    // Agrees with the 1.0 that build() stores in the engine for this switch, so the switch counts
    // as on whichever source is asked.
    float getValueForPID(int) override { return 1; }
    void setValueForPID(float, int) override {}
    bool activeForPID(int) override { return true; }
    void setDefaultValueforPID(int) override {}
    QString getLabelTextForPID(int) override { return QStringLiteral("HOLD"); }
    QString getValueTextForPID(int) override { return {}; }
};

// Paints the pictures in code, so the radio buttons and the value field need no image files. The
// names must match the strings that build() passes to ViewRButton and ViewIField.
void registerFieldImages() {
    registerImage("shot_radio_on", QSizeF(24, 24), [](QPainter& p, QSizeF s) {
        p.setBrush(QColor::fromRgbF(1, 1, 0.7));
        p.drawEllipse(QRectF(QPointF(2, 2), s - QSizeF(4, 4)));
    });
    registerImage("shot_radio_off", QSizeF(24, 24), [](QPainter& p, QSizeF s) {
        // The 2 wide pen straddles the outline, so the ring covers 1 to 23 of the 24 units and is
        // not cut off at the edge.
        p.setPen(QPen(QColor::fromRgbF(1, 1, 0.7), 2));
        p.drawEllipse(QRectF(QPointF(2, 2), s - QSizeF(4, 4)));
    });
    registerImage("shot_field_off", QSizeF(56, 24), [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor::fromRgbF(0.2, 0.25, 0.3));
    });
    registerImage("shot_field_plus", QSizeF(56, 24), [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor::fromRgbF(0.2, 0.25, 0.3));
        // Only the right half, from x = 28 to 56, is lighter, which tells this picture apart from
        // the plain field.
        p.fillRect(QRectF(s.width() / 2, 0, s.width() / 2, s.height()), QColor::fromRgbF(0.4, 0.5, 0.6));
    });
}

// Draws its own sheet instead of the fixture's page, so the fixture's add() and tapAt() do not
// reach these controls. The engine and the learn map are the fixture's.
class ControlScreenshot : public ControlTest {
  protected:
    // Fills the sheet in three steps: register the images, store a value and add its control, then
    // connect the engine. Nearly every control has a parameter of its own, so one state cannot
    // disturb another. Moving a rectangle or changing a value alters both reference pictures.
    void build() {
        registerFieldImages();
        sheet.setBackgroundColor(QColor::fromRgbF(0.05, 0.05, 0.12));
        // Added before the panel's controls so that it lies behind them. They are its siblings,
        // not its children, so their rectangles are in the sheet's coordinates, from x = 330 on.
        auto* panelBack = sheet.addSubview(std::make_unique<RootView>(QRectF(330, 0, 310, 420)));
        panelBack->setBackgroundColor(QColor::fromRgbF(0.78, 0.8, 0.82));

        // Dark strip: view knobs (unipolar 0 and 0.7, bipolar 0.5 and 0.2), sliders, switches.
        const struct {
            int id;
            float value;
            bool bipolar;
            QPointF at;
        } knobs[] = {{148, 0.0f, false, {50, 50}}, {20, 0.7f, false, {140, 50}},
                     {21, 0.5f, true, {230, 50}},  {22, 0.2f, true, {50, 150}}};
        for (const auto& k : knobs) {
            engine->setValue(k.id, k.value, false);
            sheet.addSubview(std::make_unique<ViewKnob>(k.id, k.at, 30, k.bipolar));
        }
        engine->setValue(2500, 0.8f, false);
        sheet.addSubview(std::make_unique<ViewSlider>(2500, QString(), QRectF(120, 110, 30, 150)));
        engine->setValue(23, 0.3f, false);
        sheet.addSubview(std::make_unique<ViewSlider>(23, QString(), QRectF(170, 110, 30, 150)));
        engine->setValue(30, 1.0f, false);
        sheet.addSubview(std::make_unique<ViewPowerButton>(30, QRectF(220, 110, 44, 44)));
        engine->setValue(31, 0.0f, false);
        sheet.addSubview(std::make_unique<ViewPowerButton>(31, QRectF(270, 110, 44, 44)));
        engine->setValue(32, 1.0f, false);
        sheet.addSubview(std::make_unique<ViewPButton>(32, QRectF(220, 170, 90, 40)));
        engine->setValue(33, 0.0f, false);
        sheet.addSubview(std::make_unique<ViewPButton>(33, QRectF(220, 220, 90, 40)));
        engine->setValue(0xC00008, 1.0f, false);
        sheet.addSubview(std::make_unique<ViewPButton>(0xC00008, QRectF(20, 290, 90, 30)))->setDelegate(&hold);
        // Both radio buttons share parameter 213 and stand for choices 0 and 2. A selection of 2
        // therefore leaves the first off and turns the second on.
        engine->setSelectionValue(213, 2);
        sheet.addSubview(std::make_unique<ViewRButton>(213, 0, "shot_radio_on", "shot_radio_off", QPointF(130, 293)));
        sheet.addSubview(std::make_unique<ViewRButton>(213, 2, "shot_radio_on", "shot_radio_off", QPointF(160, 293)));
        // Shares parameter 148 with the first knob, so its value here is the 0 set in the loop
        // above, not the default 0.5.
        sheet.addSubview(std::make_unique<ViewPText>(148, 14, QRectF(20, 340, 140, 20)));
        // 12 lies outside the usual 0..1 range; this slot is used because it keeps the number as
        // given.
        engine->setValue(kStored, 12.0f, false);
        sheet.addSubview(
            std::make_unique<ViewIField>(kStored, "shot_field_plus", "shot_field_off", "shot_field_off", QPointF(200, 340)));

        // Light panel: header, panel knobs, sliders, buttons, a radio column, captions, marks.
        sheet.addSubview(std::make_unique<GUIHeader>(QRectF(340, 0, 290, 36), &panel, "OSC 1"));
        sheet.addSubview(std::make_unique<GUILine>(QRectF(340, 38, 290, 2)));
        engine->setValue(24, 0.35f, false);
        sheet.addSubview(std::make_unique<GUIKnob>(24, QRectF(340, 44, 70, 84), false));
        engine->setValue(25, 0.5f, false);
        sheet.addSubview(std::make_unique<GUIKnob>(25, QRectF(410, 44, 70, 84), true));
        engine->setValue(2501, 0.25f, false);
        sheet.addSubview(std::make_unique<GUISlider>(2501, QRectF(490, 44, 40, 120)));
        engine->setValue(26, 0.6f, false);
        sheet.addSubview(std::make_unique<GUISlider>(26, QRectF(540, 44, 40, 120)));
        sheet.addSubview(std::make_unique<GUIText>("DETUNE", QRectF(340, 130, 80, 24)));
        engine->setValue(27, 1.0f, false);
        sheet.addSubview(std::make_unique<GUIButton>(27, QRectF(340, 170, 80, 30), "SYNC"));
        sheet.addSubview(GUIButton::commandButton(1, QRectF(430, 170, 80, 30), "FOLD"));
        sheet.addSubview(GUIButton::commandButton(2, QRectF(520, 170, 80, 30), "HELP"));
        // The lists pair MONO with 1 and POLY with 2, so a stored 2 means POLY. These are plain
        // numbers, not normalised values.
        engine->setValue(344, 2.0f, false);
        sheet.addSubview(std::make_unique<GUIValueButton>(344, QRectF(340, 210, 80, 30), QStringList{"MONO", "POLY"},
                                                          std::vector<int>{1, 2}));
        // Takes the slot after kStored, so the radio column does not overwrite the field's 12.
        engine->setValue(kStored + 1, 1.0f, false);
        sheet.addSubview(GUIRadioButtons::create(kStored + 1, &panel, QRectF(440, 210, 80, 24),
                                                 {"SINE", "SAW", "S&H LFO4"}, "WAVE"));
        sheet.addSubview(std::make_unique<GUIDetailBackground>(QRectF(540, 210, 90, 96), &panel, "LFO 4"));
        // One mark is switched on and the next keeps its initial state, so the two can be
        // compared.
        sheet.addSubview(std::make_unique<LoopMark>(QRectF(340, 260, 30, 10)))->setState(true);
        sheet.addSubview(std::make_unique<LoopMark>(QRectF(380, 260, 30, 10)));
        // Must stay after the last addSubview: it hands the engine to the subviews present at that
        // moment.
        sheet.setEngineAllSubviews(engine.get());
    }

    QImage shot() { return renderViewToImage(sheet, 1.0, Qt::black); }

    HoldLabel hold;
    // Declared before the sheet, as hold is, so both are destroyed after the controls that point
    // to them. The sheet is not yet constructed when its address is passed here, so the panel's
    // constructor may only keep the pointer.
    cGUIModulBase panel{&sheet, 1};
    Sheet sheet{QRectF(0, 0, 640, 420)};
};
}  // namespace

// The fixture's TearDown clears the static MIDI edit flag, so the controls appear as played even
// after the learn-mode test.
TEST_F(ControlScreenshot, ControlsInTheirStates) {
    build();
    morv::ui::test::expectMatchesReference(shot(), "module-controls.png");
}

// Learning takes turns: arm one control, send a controller message for it to take, then arm the
// next. The final picture thus holds two learned controls and one still waiting.
TEST_F(ControlScreenshot, ControlsInMIDILearnMode) {
    build();
    RootView::setMidiEdit(true);
    shot();  // the first drawing binds every control to the map
    // Knob 20 learns controller 74 of channel 2; the first power switch is learning now.
    for (const auto& child : sheet.subviews()) {
        // The cast skips the panel background and other plain views. Only direct children of the
        // sheet are visited, so a control nested in another view would not be found.
        auto* control = dynamic_cast<ParameterControl*>(child.get());
        if (control && control->parameter() == 20) map().learnControllerForObject(control->midiLearnControl(), 20);
    }
    // The channel argument counts from 0, so 1 is channel 2. The message must arrive before the
    // next control is armed, or knob 20 would not be the one that learns it.
    map().setValue(0.5f, 74, 1);
    for (const auto& child : sheet.subviews()) {
        auto* control = dynamic_cast<ParameterControl*>(child.get());
        if (control && control->parameter() == 2500) map().learnControllerForObject(control->midiLearnControl(), 2500);
    }
    // Gives slider 2500 controller 9 on channel 1, a different pair from the knob's.
    map().setValue(0.5f, 9, 0);
    for (const auto& child : sheet.subviews()) {
        auto* control = dynamic_cast<ViewPowerButton*>(child.get());
        if (control) {
            map().learnControllerForObject(control->midiLearnControl(), control->parameter());
            // Stops at switch 30, the first one added, so that switch 31 is not armed as well. No
            // message follows, which keeps switch 30 in its waiting state for the picture.
            break;
        }
    }
    morv::ui::test::expectMatchesReference(shot(), "module-controls-midi.png");
}
