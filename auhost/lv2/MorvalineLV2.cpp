// The LV2 entry points of the plugin: the descriptor and the state and worker interfaces,
// each a thin call into MorvalinePlugin.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <new>

#include "auhost/lv2/MorvalinePlugin.h"

namespace {

using morv::lv2::MorvalinePlugin;

// The handle is the pointer create() returned, carried through the host as void*, so the cast back
// must name exactly the same type.
MorvalinePlugin* self(LV2_Handle handle) { return static_cast<MorvalinePlugin*>(handle); }

// When create() returns null because the host lacks urid:map, that null goes out as the handle,
// which is how LV2 reports a failed instantiation.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    try {
        return MorvalinePlugin::create(rate, bundlePath, features);
    } catch (const std::exception&) {
        return nullptr;  // no exception crosses into the host
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { self(handle)->connectPort(port, data); }
void activate(LV2_Handle handle) { self(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { self(handle)->run(frames); }
// Nothing to stop here: activate() does the reset, and the engine stays allocated until cleanup.
void deactivate(LV2_Handle) {}
// Ends the ownership create() handed over when it released its unique_ptr.
void cleanup(LV2_Handle handle) { delete self(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    try {
        return self(handle)->save(store, state);
    } catch (const std::exception&) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
    try {
        return self(handle)->restore(retrieve, state);
    } catch (const std::exception&) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// Nothing is sent through respond: MorvalinePlugin::work leaves that argument unused, so
// workResponse below has nothing to deliver.
LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle respondHandle,
                       uint32_t size, const void* data) {
    try {
        return self(handle)->work(respond, respondHandle, size, data);
    } catch (const std::exception&) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const LV2_State_Interface kStateInterface = {save, restore};
// The null is end_run, which LV2 lets a plugin leave out.
const LV2_Worker_Interface kWorkerInterface = {work, workResponse, nullptr};

// Both tables are static, so the returned pointers stay valid for as long as the library is
// loaded. Null tells the host that an interface is not supported.
const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &kWorkerInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {morv::lv2::kPluginUri, instantiate, connectPort, activate, run,
                                    deactivate, cleanup, extensionData};

}  // namespace

// Hosts count the index up from 0 until they get null, so index 1 ends the list after this one
// plugin.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
