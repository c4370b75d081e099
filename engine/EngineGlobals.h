#pragma once
// Process-wide rates. SAMPLERATE is 44100 until a host sets another; MODRATE, the control
// rate, is always SAMPLERATE / 32 because the engine renders in 32-frame blocks.
// BITDEPTH is the recorder's bit depth (24 until set).

// Frames per engine block; every per-block quantity depends on it.
inline constexpr unsigned kBlockFrames = 32;

extern float SAMPLERATE;
extern float MODRATE;
extern int BITDEPTH;

// Whether a rate can be taken: finite and within 1000..768000 Hz (every table divides by it,
// and the effects' delay lines are sized for the highest).
bool isSupportedSampleRate(float rate);

// Sets SAMPLERATE and MODRATE together. Unsupported rates are refused (returns false,
// nothing changes). A running engine changes its rate through CEngine::setSampleRate.
bool setGlobalSampleRate(float rate);
