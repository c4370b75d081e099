// The module editor's value fields, headers and unit conversions.
#include <fstream>

#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/Utils.h"
#include "moduleeditor/ViewIField.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/Images.h"
#include "ui/moduleeditor/ControlFixture.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

#include <sndfile.h>

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
// Taps the editor's number field and panel header on a fixture page and reads back what changed:
// the engine's stored value for the field, the fold and dialog flags for the headers. The tap
// position decides the action, so the x coordinates are chosen around each view's dividing line.
// The remaining tests call the static conversion and file-probing helpers directly, without a
// page. The pictures must be registered before a field is built.
class Fields : public ControlTest {};

void registerFieldImages() {
    // The field is given only an origin, so its 60 by 24 frame comes from these pictures. The
    // painters draw nothing because the tests read values, not pixels.
    for (const char* name : {"test_field_plus", "test_field_minus", "test_field_off"})
        registerImage(name, QSizeF(60, 24), [](QPainter&, QSizeF) {});
}
}  // namespace

TEST_F(Fields, IntegerFieldStepsWithinOneToNinetyNine) {
    registerFieldImages();
    add(std::make_unique<ViewIField>(kStored, "test_field_plus", "test_field_minus", "test_field_off", QPointF(0, 0)));
    struct Case {
        float start;
        double x;
        float after;
    };
    // The step comes first and the limit after it: 0 minus 1 is raised to 1, and 500 minus 1 is
    // cut to 99. The 60-point field splits at x = 30.
    const Case cases[] = {{99, 50, 99}, {1, 10, 1}, {0, 10, 1}, {0, 50, 1}, {42, 50, 43}, {42, 10, 41}, {500, 10, 99}};
    for (const Case& c : cases) {
        engine->setValue(kStored, c.start, false);
        tapAt({c.x, 12});
        EXPECT_EQ(engine->getValue(kStored), c.after) << c.start << (c.x < 30 ? " minus" : " plus");
        clock.advance(1.0);
    }
}

TEST_F(Fields, HeaderFoldsAPanelOrClosesADialogFromItsLeftPart) {
    cGUIModulBase panel(&page, 2);
    // The dialog is linked to the panel through its third argument, so a tap on the dialog's
    // header clears the flag on the panel.
    cGUIModulBase dialog(&page, 132, &panel);
    panel.dialogOpen = true;
    add(std::make_unique<GUIHeader>(QRectF(0, 0, 300, 40), &panel, "OSC 1"));
    add(std::make_unique<GUIHeader>(QRectF(0, 100, 300, 40), &dialog, "LFO 4"));
    tapAt({200, 20});  // beyond 4.5 x 40: only a redraw
    EXPECT_TRUE(panel.folded);
    tapAt({100, 20});
    EXPECT_FALSE(panel.folded);
    EXPECT_TRUE(panel.dialogOpen) << "no dialog attached to close";
    tapAt({100, 120});
    EXPECT_FALSE(panel.dialogOpen);
}

TEST(Utils, Conversions) {
    // Both expected widths agree with 2 * asinh(1 / (2 * Q)) / ln 2, the bandwidth in octaves for
    // a given Q.
    EXPECT_NEAR(Utils::convertToBandwidth(float(1 / std::sqrt(2.0))), 1.8999686f, 1e-6);
    EXPECT_NEAR(Utils::convertToBandwidth(1.0f), 1.3885f, 1e-4);
    EXPECT_EQ(Utils::convertToNormGain(0), 0.5f);
    EXPECT_EQ(Utils::convertToNormGain(-12.5f), 0.0f);
    EXPECT_EQ(Utils::convertToNormF0(1000), 0.5f);
    EXPECT_FLOAT_EQ(Utils::convertToLogFrequency(0), 20);
    EXPECT_FLOAT_EQ(Utils::convertToLogFrequency(1), 20000);
    EXPECT_FLOAT_EQ(Utils::intepolateValueFrom(2, 4, 0.25f), 2.5f);
}

TEST(Utils, CanOpenOnlyWhatTheAudioLibraryReads) {
    TempDir dir;
    const auto wav = dir.path() / "tone.wav";
    std::vector<float> samples(64, 0.0f);
    samples[0] = 0.5f;
    ASSERT_TRUE(libtest::writeWavFile(wav, samples, 1, 44100, SF_FORMAT_PCM_16));
    const auto junk = dir.path() / "notes.txt";
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the file is probed.
    std::ofstream(junk) << "not audio at all";

    EXPECT_TRUE(Utils::coreAudioCanOpenURL(wav));
    EXPECT_FALSE(Utils::coreAudioCanOpenURL(junk));
    EXPECT_FALSE(Utils::coreAudioCanOpenURL(dir.path() / "missing.wav"));
}

// On a window of two device pixels per point the field's pictures carry twice the pixels, but
// the field still lays out and splits minus from plus at its middle in points.
TEST_F(Fields, IntegerFieldSplitsAtItsMiddleInPointsOnAHiDpiWindow) {
    registerFieldImages();
    window.context.setDevicePixelRatio(2);
    ViewIField* field = add(std::make_unique<ViewIField>(kStored, "test_field_plus", "test_field_minus",
                                                         "test_field_off", QPointF(0, 0)));
    EXPECT_EQ(field->frame().size(), QSizeF(60, 24));
    engine->setValue(kStored, 42, false);
    // Were the split taken in device pixels it would lie at 60, and x = 40 would step down to 41.
    tapAt({40, 12});
    EXPECT_EQ(engine->getValue(kStored), 43) << "right of the middle steps up";
    clock.advance(1.0);
    tapAt({20, 12});
    EXPECT_EQ(engine->getValue(kStored), 42) << "left of it steps down";
}
