#pragma once
// The names the plugin has in LV2 hosts: its URI, its state keys and the symbols of its
// ports beyond the exposed parameters. The generated Turtle and the plugin code both read
// these.
#include <cstdint>

#include "auhost/AUExposedParams.h"

namespace morv::lv2 {

inline constexpr const char* kPluginUri = "urn:morvaline:plugin";
inline constexpr const char* kPluginName = "Morvaline";
inline constexpr const char* kStateName = "urn:morvaline:state#Name";
inline constexpr const char* kStateBinary = "urn:morvaline:state#Binary";
inline constexpr const char* kPresetUriPrefix = "urn:morvaline:preset:";
inline constexpr const char* kBinaryFile = "morvaline.so";
inline constexpr const char* kUiUri = "urn:morvaline:ui";
inline constexpr const char* kUiBinaryFile = "morvaline_ui.so";

// Ports: the exposed parameters first (port index = parameter address), then the event
// input and the two audio outputs.
inline constexpr uint32_t kEventsPort = static_cast<uint32_t>(kAUExposedParamCount);
inline constexpr uint32_t kLeftPort = kEventsPort + 1;
inline constexpr uint32_t kRightPort = kEventsPort + 2;
inline constexpr uint32_t kPortCount = kEventsPort + 3;

}  // namespace morv::lv2
