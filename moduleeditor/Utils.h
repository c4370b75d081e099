#pragma once
// Utils: the equalizer editor's unit conversions, and whether an audio file can be read.
#include <filesystem>

class Utils {
  public:
    // Hz over 2000.
    static float convertToNormF0(float f);
    // -12.5 dB .. +12.5 dB onto 0 .. 1.
    static float convertToNormGain(float dB);
    // The bandwidth in octaves of a filter of quality Q.
    static float convertToBandwidth(float Q);
    // 0 .. 1 onto 20 Hz .. 20 kHz, three decades.
    static float convertToLogFrequency(float x);
    static float intepolateValueFrom(float a, float b, float t);
    // Whether the audio library reads the file; nothing stays open.
    static bool coreAudioCanOpenURL(const std::filesystem::path& file);
};
