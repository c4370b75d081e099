#pragma once
// What plays the lattice synth: the word banks (coded words decoded into frames on demand)
// and the controller that walks through frames, either scanning them by an address or playing
// a word or a sound frame by frame on a trigger.
#include <cstddef>
#include <cstdint>

#include "dsp/mosc/BufferAllocator.h"
#include "dsp/mosc/LpcSpeechSynth.h"

namespace mosc {

struct LPCSpeechSynthWordBankData {
    const uint8_t* data;
    size_t size;
};

class LPCSpeechSynthWordBank {
public:
    static constexpr int kMaxFrames = 1024;
    static constexpr int kMaxWords = 31;  // the boundaries hold one more entry: the end

    // Takes the frame memory (1,024 frames) from the allocator; no bank is loaded.
    void Init(const LPCSpeechSynthWordBankData* banks, int num_banks, dspkit::BufferAllocator* allocator);
    void Reset();
    // Decodes bank `bank` unless it is loaded already or does not exist; true when it decoded
    // now. Decoding stops at 1,024 frames and 31 words.
    bool Load(int bank);
    // Appends the frames of the word coded at `data` (at most `size` bytes) and returns the
    // bytes it took: up to and including the byte that holds its stop code.
    size_t LoadNextWord(const uint8_t* data, size_t size);

    int loaded_bank() const { return loaded_bank_; }
    int num_frames() const { return num_frames_; }
    int num_words() const { return num_words_; }
    const int* word_boundaries() const { return word_boundaries_; }
    const LpcFrame* frames() const { return frames_; }

private:
    const LPCSpeechSynthWordBankData* word_banks_ = nullptr;
    int num_banks_ = 0;
    int loaded_bank_ = -1;
    int num_frames_ = 0;
    int num_words_ = 0;
    int word_boundaries_[kMaxWords + 1] = {};
    LpcFrame* frames_ = nullptr;
};

class LPCSpeechSynthController {
public:
    void Init(LPCSpeechSynthWordBank* word_bank);
    // bank -1 plays the built-in vowel and consonant frames. A trigger plays a word (or a
    // consonant) frame by frame; without one the address scans the frames.
    void Render(bool free_running, bool trigger, int bank, float f0, float prosody_amount, float speed, float address,
                float formant_shift, float gain, float* excitation, float* output, size_t size,
                dspkit::Random& random);
    int playback_frame() const { return playback_frame_; }

private:
    float clock_phase_ = 0.0f;
    float sample_[2] = {};
    float next_sample_[2] = {};
    float gain_ = 0.0f;
    LPCSpeechSynth synth_;
    int playback_frame_ = -1;
    int last_playback_frame_ = -1;
    size_t remaining_frame_samples_ = 0;
    LPCSpeechSynthWordBank* word_bank_ = nullptr;
};

}  // namespace mosc
