#pragma once
// Listening with numbers: renders a sound through the engine (a held C major triad around
// middle C, then its release) and measures what a sound designer listens for: level,
// brightness, attack and how much rings on after the keys are let go. A fingerprint of band
// levels over four stretches of the note (onset, early, held, release) lets two sounds be
// compared for how differently they sound.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CEngine;

namespace morv::content {

struct SoundCheck {
    bool finite = true;
    float peak = 0.0f;
    float peakDb = -200.0f;
    float rmsDb = -200.0f;           // over the held part
    float attackMs = 0.0f;           // until the envelope first reaches 90 % of its largest value
    float centroidHz = 0.0f;         // spectral centroid of the held part
    float tailRatio = 0.0f;          // level of the release stretch over that of the held part
    std::vector<float> fingerprint;  // band levels in dB, relative to the loudest band
};

struct NotePlan {
    float sampleRate = 48000.0f;
    float holdSeconds = 0.8f;
    float releaseSeconds = 0.4f;
    int notes[3] = {60, 64, 67};
    int velocity = 100;
};

// Plays the engine's current sound (the engine is left with its notes released).
SoundCheck renderSound(CEngine& engine, const NotePlan& plan = {});

// Loads `name` (e.g. "Factory/Bass/Sub Growl #002") from `content`/instruments into a fresh
// engine and renders it; nothing when the file does not load.
std::optional<SoundCheck> renderInstrument(const std::filesystem::path& content, const std::string& name,
                                           const NotePlan& plan = {});

std::optional<SoundCheck> renderInstrumentFile(const std::filesystem::path& file, const NotePlan& plan = {});

// Writes the engine's current sound as an instrument file; false when that failed.
bool saveSoundFile(CEngine& engine, const std::filesystem::path& file);

// Mean absolute difference of two fingerprints in dB (0 for the same sound).
float fingerprintDistance(const SoundCheck& a, const SoundCheck& b);

}  // namespace morv::content
