// The bundle's window library loaded as a host loads it: found through the plugin's Turtle,
// opened beside a real instance of the plugin (instance-access), with the host's write
// function recorded and its idle calls made by hand.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <atomic>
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
        m_features[0] = withInstance ? &m_instanceAccess : nullptr;
        m_features[1] = nullptr;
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
    std::vector<HostWrite> writes;

  private:
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer) {
        float value = 0;
        if (size == sizeof value) std::memcpy(&value, buffer, sizeof value);
        static_cast<OpenWindow*>(controller)->writes.push_back({port, size, protocol, value});
    }
    LV2_Feature m_instanceAccess{};
    const LV2_Feature* m_features[2] = {};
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
