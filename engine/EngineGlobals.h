#pragma once
// Process-wide rates. SAMPLERATE is 44100 until a host sets another; MODRATE, the control
// rate, is always SAMPLERATE / 32 because the engine renders in 32-frame blocks.
// BITDEPTH is the recorder's bit depth (24 until set).

// Frames per engine block; every per-block quantity depends on it.
inline constexpr unsigned kBlockFrames = 32;

extern float SAMPLERATE;
extern float MODRATE;
extern int BITDEPTH;

// Sets SAMPLERATE and MODRATE together. Rates that are not finite and positive are refused
// (returns false, nothing changes): every table divides by them.
bool setGlobalSampleRate(float rate);
