// The bundle's window library loaded as a host loads it: found through the plugin's Turtle,
// opened beside a real instance of the plugin (instance-access), with the host's write
// function recorded and its idle calls made by hand.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "auhost/LilvTestHost.h"
#include "auhost/lv2/MorvalineLV2Uris.h"

namespace {

// The window library the plugin's description names, loaded once.
const LV2UI_Descriptor* uiDescriptor() {
    static const LV2UI_Descriptor* descriptor = [] () -> const LV2UI_Descriptor* {
        const std::string library = std::string(MORV_LV2_BUNDLE_DIR) + morv::lv2::kUiBinaryFile;
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(handle, "lv2ui_descriptor"));
        return entry ? entry(0) : nullptr;
    }();
    return descriptor;
}

struct HostWrite {
    uint32_t port;
    uint32_t size;
    uint32_t protocol;
    float value;
};

// One open window of one instance, as a host keeps it.
class OpenWindow {
  public:
    explicit OpenWindow(morvtest::PluginInstance& plugin, bool withInstance = true) {
        m_instanceAccess = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(plugin.instance())};
        m_resize = {this, [](LV2UI_Feature_Handle h, int width, int height) {
                        static_cast<OpenWindow*>(h)->asked = {width, height};
                        return 0;
                    }};
        m_resizeFeature = {LV2_UI__resize, &m_resize};
        m_features[0] = withInstance ? &m_instanceAccess : nullptr;
        m_features[1] = withInstance ? &m_resizeFeature : nullptr;
        m_features[2] = nullptr;
        const LV2UI_Descriptor* d = uiDescriptor();
        m_handle = d->instantiate(d, morv::lv2::kPluginUri, MORV_LV2_BUNDLE_DIR, &OpenWindow::write, this,
                                  &m_widget, m_features);
        if (m_handle) m_idle = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
    }
    ~OpenWindow() {
        if (m_handle) uiDescriptor()->cleanup(m_handle);
    }
    bool open() const { return m_handle != nullptr; }
    int idle() { return m_idle->idle(m_handle); }
    void portEvent(uint32_t port, float value) { uiDescriptor()->port_event(m_handle, port, sizeof value, 0, &value); }
    LV2UI_Widget widget() const { return m_widget; }
    // The host resizes the window, in its own pixels.
    void resize(int width, int height) {
        auto* r = static_cast<const LV2UI_Resize*>(uiDescriptor()->extension_data(LV2_UI__resize));
        r->ui_resize(m_handle, width, height);
    }
    std::vector<HostWrite> writes;
    std::pair<int, int> asked{0, 0};  // the size the window asked the host for

  private:
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer) {
        float value = 0;
        if (size == sizeof value) std::memcpy(&value, buffer, sizeof value);
        static_cast<OpenWindow*>(controller)->writes.push_back({port, size, protocol, value});
    }
    LV2_Feature m_instanceAccess{};
    LV2UI_Resize m_resize{};
    LV2_Feature m_resizeFeature{};
    const LV2_Feature* m_features[3] = {};
    LV2UI_Handle m_handle = nullptr;
    LV2UI_Widget m_widget = nullptr;
    const LV2UI_Idle_Interface* m_idle = nullptr;
};

}  // namespace

TEST(PluginWindowLibrary, TheBundleDescribesItsWindow) {
    LilvWorld* world = morvtest::PluginWorld::shared().world();
    const LilvPlugin* plugin = morvtest::PluginWorld::shared().plugin();
    ASSERT_NE(plugin, nullptr);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), morv::lv2::kUiUri);
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    const std::string binary = lilv_node_as_uri(lilv_ui_get_binary_uri(ui));
    EXPECT_NE(binary.find(morv::lv2::kUiBinaryFile), std::string::npos);
    lilv_node_free(x11);
    lilv_uis_free(uis);
    ASSERT_NE(uiDescriptor(), nullptr);
    EXPECT_STREQ(uiDescriptor()->URI, morv::lv2::kUiUri);
    EXPECT_EQ(uiDescriptor()->extension_data(LV2_UI__idleInterface) != nullptr, true);
    EXPECT_EQ(uiDescriptor()->extension_data(LV2_UI__showInterface) != nullptr, true);
}

TEST(PluginWindowLibrary, MovesOfTheEditorReachTheHostAsAutomation) {
    morvtest::PluginInstance plugin;
    ASSERT_TRUE(plugin.valid());
    OpenWindow window(plugin);
    ASSERT_TRUE(window.open());
    EXPECT_NE(window.widget(), nullptr);
    EXPECT_EQ(window.idle(), 0);
    EngineViewDelegate* controller = plugin.engine().viewController;
    ASSERT_NE(controller, nullptr) << "the window is the engine's view controller";
    controller->updateParam(0x200010, 0.25f, 0, 1);
    controller->updateParam(0x200010, 0.25f, 0, 0);
    controller->updateParam(0x200010, 0.25f, 0, 2);
    ASSERT_EQ(window.writes.size(), 1u);
    EXPECT_EQ(window.writes[0].port, 0u);
    EXPECT_EQ(window.writes[0].size, sizeof(float));
    EXPECT_EQ(window.writes[0].protocol, 0u);
    EXPECT_EQ(window.writes[0].value, 0.25f);
    // The host's own changes arrive as port events; odd ones are ignored.
    window.portEvent(0, 0.5f);
    window.portEvent(99, 0.5f);
    EXPECT_EQ(window.idle(), 0);
}

TEST(PluginWindowLibrary, NeedsTheInstanceItEdits) {
    morvtest::PluginInstance plugin;
    OpenWindow window(plugin, false);
    EXPECT_FALSE(window.open());
}

TEST(PluginWindowLibrary, OpensAndClosesManyTimesWhileThePluginRenders) {
    morvtest::PluginInstance plugin;
    ASSERT_TRUE(plugin.valid());
    std::atomic<bool> running{true};
    std::thread render([&] {
        int note = 48;
        while (running) {
            plugin.noteOn(plugin.frame(), note);
            plugin.render(512, 256);
            plugin.noteOff(plugin.frame(), note);
            note = note == 72 ? 48 : note + 1;
        }
    });
    for (int i = 0; i < 12; ++i) {
        OpenWindow window(plugin);
        ASSERT_TRUE(window.open());
        for (int turn = 0; turn < 5; ++turn) {
            EXPECT_EQ(window.idle(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    running = false;
    render.join();
    EXPECT_EQ(plugin.engine().viewController, nullptr) << "a closed window is never reported to";
}

TEST(PluginWindowLibrary, TwoInstancesSideBySideKeepTheirOwnWindows) {
    morvtest::PluginInstance first, second;
    OpenWindow a(first), b(second);
    ASSERT_TRUE(a.open() && b.open());
    EngineViewDelegate* controllerA = first.engine().viewController;
    EngineViewDelegate* controllerB = second.engine().viewController;
    ASSERT_NE(controllerA, nullptr);
    ASSERT_NE(controllerB, nullptr);
    EXPECT_NE(controllerA, controllerB);
    controllerB->updateParam(0x300011, 0.75f, 0, 0);
    EXPECT_TRUE(a.writes.empty());
    ASSERT_EQ(b.writes.size(), 1u);
    EXPECT_EQ(b.writes[0].port, 3u);
    // Each window keeps its own settings choice of the menus apart from the other's engine.
    controllerA->menuItemSelected(1, 8011);
    EXPECT_EQ(controllerA->getSelectedItemStringFromMenu(8011), "Diatonic Major");
    EXPECT_EQ(controllerB->getSelectedItemStringFromMenu(8011), "Chromatic");
    EXPECT_EQ(a.idle(), 0);
    EXPECT_EQ(b.idle(), 0);
}

// Under a scale factor (a HiDPI desktop: QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS or Xft.dpi)
// the host's pixels are device pixels and the window's layout pixels are fewer. The window
// asks the host for the room it covers, and a size the host sets is the size it covers: it
// covered twice the host's room both ways, and only its top-left quarter showed. The scale is
// chosen when Qt starts, so the case runs in a program of its own at scale 2.
TEST(PluginWindowLibrary, TheHostsPixelsAreDevicePixelsUnderAScaleFactor) {
    if (!std::getenv("MORV_TEST_AT_SCALE")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        env.insert(QStringLiteral("MORV_TEST_AT_SCALE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral(
                "--gtest_filter=PluginWindowLibrary.TheHostsPixelsAreDevicePixelsUnderAScaleFactor")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    morvtest::PluginInstance plugin;
    ASSERT_TRUE(plugin.valid());
    OpenWindow window(plugin);
    ASSERT_TRUE(window.open());
    QWidget* canvas = QWidget::find(WId(reinterpret_cast<uintptr_t>(window.widget())));
    ASSERT_NE(canvas, nullptr);
    const double ratio = canvas->devicePixelRatioF();
    ASSERT_EQ(ratio, 2.0);
    const auto covered = [&] {
        return std::pair<int, int>(int(std::lround(canvas->width() * ratio)),
                                   int(std::lround(canvas->height() * ratio)));
    };
    EXPECT_EQ(window.asked, covered()) << "the room asked for";
    window.resize(1600, 1000);
    EXPECT_EQ(covered(), std::make_pair(1600, 1000)) << "the room the host gave";
    EXPECT_EQ(window.idle(), 0);
}
