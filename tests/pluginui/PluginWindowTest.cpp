// The plugin window as a host drives it: shown, closed by the user or hidden by the host,
// and shown again, with the mouse on its keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "auhost/Morv_AUAudioUnit.h"
#include "auhost/ui/PluginWindow.h"
#include "auhost/ui/ViewAU.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "support/TempDir.h"

namespace {

void mouse(QWidget& widget, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(PluginWindow, AKeyHeldWhenTheWindowGoesIsReleased) {
    TempDir dir;
    // The window's page reads the shared suite.
    morv::SettingsSuite& shared = morv::SettingsSuite::shared();
    const bool keyboardShown = shared.boolean("keyboard-show");
    shared.setBoolean("keyboard-show", true);
    morv::SettingsSuite settings(dir.path() / "settings.json");
    Morv_AUAudioUnit::Options options;
    options.contentFolder = MORV_CONTENT_DIR;
    options.settings = &settings;
    options.sampleRate = 48000.0f;
    Morv_AUAudioUnit unit(options);
    CEngine* e = unit.getEngine();
    e->m_iKeyboardOffset[0] = 48;
    PluginWindow window(unit, {}, 0);
    // The mouse button is still down when the window goes: its release never reaches it.
    const struct {
        const char* how;
        void (*away)(PluginWindow&);
    } cases[] = {
        {"closed by the user", [](PluginWindow& w) { w.widget().close(); }},
        {"hidden by the host", [](PluginWindow& w) { w.hide(); }},
    };
    for (const auto& c : cases) {
        window.show();
        window.idle();
        const QRectF piano = window.page().pianoRect();
        ASSERT_GT(piano.height(), 0);
        const QPointF key(piano.left() + piano.width() / 24 * 2.5, piano.center().y());
        mouse(window.widget(), QEvent::MouseButtonPress, key);
        ASSERT_TRUE(e->m_Keyboard[0].KeyIsOn(0, 50)) << c.how;
        c.away(window);
        window.idle();
        EXPECT_FALSE(e->m_Keyboard[0].KeyIsOn(0, 50)) << c.how;
        EXPECT_EQ(window.page().heldKeys(), 0) << c.how;
    }
    shared.setBoolean("keyboard-show", keyboardShown);
}

}  // namespace
