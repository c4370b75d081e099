#pragma once
// A preset as an audio unit lists it: factory presets have numbers from 0 on, user presets
// negative numbers.
#include <cstdint>
#include <string>

struct AUAudioUnitPreset {
    int64_t number = 0;
    std::string name;
};
