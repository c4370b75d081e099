// The LV2 entry points of the plugin's window: the UI descriptor with its idle, show and
// resize interfaces, each a thin call into PluginWindow. The window reaches the instance
// it edits through instance-access and tells the host parameter moves through its write
// function (so the host records them).
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <exception>

#include "auhost/lv2/MorvalineLV2Uris.h"
#include "auhost/lv2/MorvalinePlugin.h"
#include "auhost/ui/PluginWindow.h"
#include "auhost/ui/ViewAU.h"

namespace {

PluginWindow* self(LV2UI_Handle handle) { return static_cast<PluginWindow*>(handle); }

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, morv::lv2::kPluginUri) != 0) return nullptr;
    // Without the instance there is no engine to show: the host falls back to its own controls.
    auto* instance = static_cast<morv::lv2::MorvalinePlugin*>(
        const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI)));
    if (!instance || !write) return nullptr;
    const auto parent = reinterpret_cast<uintptr_t>(feature(features, LV2_UI__parent));
    try {
        if (bundlePath) ViewAU::setUniverseFolder(QString::fromLocal8Bit(bundlePath) + QStringLiteral("/universe"));
        auto writer = [write, controller](uint32_t port, float value) {
            write(controller, port, sizeof value, 0, &value);
        };
        auto* window = new PluginWindow(instance->unit(), writer, parent);
        if (widget) *widget = reinterpret_cast<LV2UI_Widget>(window->nativeId());
        if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize)))
            resize->ui_resize(resize->handle, window->hostSize().width(), window->hostSize().height());
        return window;
    } catch (const std::exception&) {
        return nullptr;  // no exception crosses into the host
    }
}

void cleanup(LV2UI_Handle handle) { delete self(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float) || !buffer) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    self(handle)->portEvent(port, value);
}

int idle(LV2UI_Handle handle) { return self(handle)->idle() ? 0 : 1; }

int show(LV2UI_Handle handle) {
    self(handle)->show();
    return 0;
}

int hide(LV2UI_Handle handle) {
    self(handle)->hide();
    return 0;
}

int resize(LV2UI_Feature_Handle handle, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    static_cast<PluginWindow*>(handle)->resize(width, height);
    return 0;
}

const LV2UI_Idle_Interface kIdle = {idle};
const LV2UI_Show_Interface kShow = {show, hide};
const LV2UI_Resize kResize = {nullptr, resize};

const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &kShow;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {morv::lv2::kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
