// Screenshots of the performance page with its keyboard (one sound and two layered sounds
// playing, landscape and portrait), of the help overlay over it and of the about panel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/GUIOscilloscope.h"
#include "editor/MainView.h"
#include "editor/ViewAbout.h"
#include "editor/ViewHelp.h"
#include "editor/ViewKeys.h"
#include "engine/iEngine.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// Array entries 0 and 1 belong to the two timbres; pitch is a single value because play sets it
// for timbre 0 alone.
struct Sound {
    int timbralMode;
    float pitch, volume[2], envelope[2], dryWet[2], cutoff[2], resonance[2];
    std::vector<int> held;
};
const Sound kSingle{
    0, 0.5f, {0.8f, 0.8f}, {0.3f, 0.3f}, {0.2f, 0.2f}, {0.65f, 0.65f}, {0.15f, 0.15f}, {48, 52, 55}};
const Sound kLayered{
    1, 0.62f, {0.7f, 0.35f}, {0.55f, 0.2f}, {0.4f, 0.85f}, {0.3f, 0.75f}, {0.45f, 0.6f}, {53, 57, 60, 64}};

// Puts a sound into the engine by hand: parameters, held notes, output lines and peaks. No note is
// released, so the notes are still held when the screen is rendered.
void play(CEngine& engine, const Sound& s) {
    auto& synth = engine.m_MORV;
    synth.timbralMode = s.timbralMode;
    synth.setTimbreValue(0, 148, s.pitch);
    for (int t = 0; t < 2; ++t) {
        synth.setTimbreValue(t, 20, s.volume[t]);
        synth.setTimbreValue(t, 338, s.envelope[t]);
        synth.setTimbreValue(t, 16, s.cutoff[t]);
        synth.setTimbreValue(t, 17, s.resonance[t]);
        synth.effectHost(synth.rrprog + t)->setValue(MainView::kDryWet, s.dryWet[t]);
    }
    for (int note : s.held) engine.noteOn(0, note, 100);
    // The scope shows a fixed picture of the sound: one trace per timbre.
    const bool layered = s.timbralMode != 0;
    for (int i = 0; i < GUIOscilloscope::kSamples; ++i) {
        const double phase = 2 * M_PI * i / GUIOscilloscope::kSamples;
        synth.moduleOutBuffer[synth.readBufferNo][22][i] = float(2.2 * std::sin(4 * phase) * std::cos(phase));
        // With one sound the second trace is the first with its fast sine shifted by 0.3 radians,
        // which keeps the two apart in the picture.
        synth.moduleOutBuffer[synth.readBufferNo][23][i] =
            layered ? float(1.7 * std::sin(6 * phase + 0.5))
                    : float(2.2 * std::sin(4 * phase + 0.3) * std::cos(phase));
    }
    // The alpha of the traces follows the sum of the peaks, and 0.6 + 0.5 is well past the point
    // where they are at full strength.
    engine.peakMasterL.store(0.6f);
    engine.peakMasterR.store(0.5f);
}

// The page as the programs lay it out: the menu bar's band on top, the stars down to 65 %
// of the height, the keyboard below.
std::unique_ptr<RootView> buildScreen(CEngine& engine, float width, float height) {
    // The scale comes from the EditorWindow, which the caller has to make first and with the same
    // width. At 1024 x 768, m is 499.2 and the keyboard gets 268.8 points; at 768 x 1024 the page
    // starts at 37.5 and m is 665.6.
    RootView::setUiheight(height);
    const float u = RootView::uiscale();
    auto screen = std::make_unique<RootView>(QRectF(0, 0, width, height));
    screen->setBackgroundColor(QColor::fromRgbF(0.03, 0.03, 0.1));
    const float m = height * 0.65f;
    screen->addSubview(
        std::make_unique<MainView>(QRectF(0, 50 * u, width, m - 50 * u), EditorProgram::App, 3));
    screen->addSubview(std::make_unique<ViewKeys>(QRectF(0, m, width, height - m), EditorProgram::App));
    // Comes after both addSubview calls, so that the page and the keyboard are there to receive
    // the engine.
    screen->setEngineAllSubviews(&engine);
    return screen;
}

// sound has to point at kSingle or kLayered themselves: the test names below are chosen by
// address, so a copy of kSingle would be called Layered.
struct Shot {
    const char* name;
    const Sound* sound;
    float width, height;
};
}  // namespace

class PerformanceScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(PerformanceScreenshot, MatchesItsReference) {
    const Shot& shot = GetParam();
    // The clock is not advanced in this test, so animations stay where they begin and the picture
    // can be repeated.
    test::ManualClock clock;
    test::EditorWindow window(shot.width);
    auto engine = std::make_unique<CEngine>();
    engine->m_iKeyboardOffset[0] = 48;
    play(*engine, *shot.sound);
    auto screen = buildScreen(*engine, shot.width, shot.height);
    test::expectMatchesReference(renderViewToImage(*screen), shot.name);
}

INSTANTIATE_TEST_SUITE_P(Pages, PerformanceScreenshot,
                         ::testing::Values(Shot{"performance-single-1024x768.png", &kSingle, 1024, 768},
                                           Shot{"performance-layered-1024x768.png", &kLayered, 1024, 768},
                                           Shot{"performance-single-768x1024.png", &kSingle, 768, 1024},
                                           Shot{"performance-layered-768x1024.png", &kLayered, 768, 1024}),
                         [](const auto& info) {
                             // Gives names such as Single1024 and Layered768; googletest needs
                             // them to be unique and free of the dashes and dots in the file
                             // names.
                             return std::string(info.param.sound == &kSingle ? "Single" : "Layered") +
                                    std::to_string(int(info.param.width));
                         });

class HelpScreenshot : public ::testing::TestWithParam<QSize> {};

TEST_P(HelpScreenshot, TheOverlayOverThePerformancePageMatchesItsReference) {
    const QSize size = GetParam();
    test::ManualClock clock;
    test::EditorWindow window(float(size.width()));
    auto engine = std::make_unique<CEngine>();
    engine->m_iKeyboardOffset[0] = 48;
    play(*engine, kSingle);
    auto screen = buildScreen(*engine, float(size.width()), float(size.height()));
    // Added last, so it is drawn over the page and the keyboard.
    screen->addSubview(std::make_unique<ViewHelp>())->setHelpID(0);
    test::expectMatchesReference(renderViewToImage(*screen),
                                 QString("help-overlay-%1x%2.png").arg(size.width()).arg(size.height()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpScreenshot, ::testing::Values(QSize(1024, 768), QSize(768, 1024)),
                         [](const auto& info) { return std::to_string(info.param.width()); });

TEST(AboutScreenshot, ThePanelMatchesItsReference) {
    test::ManualClock clock;
    test::EditorWindow window(1024);
    // Without buildScreen the height has to be set here, before the panel is built.
    RootView::setUiheight(768);
    ViewAbout about;
    test::expectMatchesReference(renderViewToImage(about), "about-1024x768.png");
}
