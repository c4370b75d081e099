/*
 * The word bank unpacks a coded bank into frames plus the index at which each word starts. The
 * controller's Render picks a pair of frames for the block, either by stepping through a triggered
 * sound or word or by scanning with the address, and then runs the synth at its own slower clock
 * and resamples the result to the output rate. playback_frame_ is -1 when nothing is queued, and
 * the address takes over once remaining_frame_samples_ has also run out.
 */
#include "dsp/mosc/LpcSpeechController.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/LpcPhonemeFrames.h"
#include "dsp/mosc/PitchTables.h"

namespace mosc {

// ---------------------------------------------------------------- word bank

void LPCSpeechSynthWordBank::Init(const LPCSpeechSynthWordBankData* banks, int num_banks,
                                  dspkit::BufferAllocator* allocator) {
    word_banks_ = banks;
    num_banks_ = num_banks;
    // If this yields null, Load refuses every bank, the frame count stays 0 and the controller
    // keeps to the built-in frames.
    frames_ = allocator->Allocate<LpcFrame>(kMaxFrames);
    Reset();
}

void LPCSpeechSynthWordBank::Reset() {
    loaded_bank_ = -1;
    num_frames_ = num_words_ = 0;
    std::fill(word_boundaries_, word_boundaries_ + kMaxWords + 1, 0);
}

// True only when new frames were decoded; false covers both a bank already in place and one that
// cannot be loaded. The caller uses true to drop playback positions that refer to the old frames.
bool LPCSpeechSynthWordBank::Load(int bank) {
    if (bank == loaded_bank_ || bank < 0 || bank >= num_banks_ || !frames_) return false;
    num_frames_ = num_words_ = 0;
    const LPCSpeechSynthWordBankData& b = word_banks_[bank];
    size_t at = 0;
    while (at < b.size && num_words_ < kMaxWords && num_frames_ < kMaxFrames) {
        word_boundaries_[num_words_++] = num_frames_;
        // Words start on whole bytes, as the used count includes a partly read byte. At least one
        // byte is consumed per call, so the loop ends.
        at += LoadNextWord(b.data + at, b.size - at);
    }
    // A closing boundary, so that word w always spans boundaries w to w + 1, the last word
    // included.
    word_boundaries_[num_words_] = num_frames_;
    loaded_bank_ = bank;
    return true;
}

size_t LPCSpeechSynthWordBank::LoadNextWord(const uint8_t* data, size_t size) {
    using namespace lpc_coding;
    BitReader bits(data, size);
    LpcFrame frame;  // every value 0 at the start of a word
    while (true) {
        const int energy = bits.Read(kEnergyBits);
        if (energy < 0 || energy == kStopEnergyIndex) break;
        if (energy == kSilentEnergyIndex) {
            // Period and coefficients stay as they were, so a later repeat frame can still build
            // on them.
            frame.energy = 0;
        } else {
            const int repeat = bits.Read(kRepeatBits);
            const int period = bits.Read(kPeriodBits);
            if (repeat < 0 || period < 0) break;
            frame.energy = kEnergy[energy];
            frame.period = kPeriod[period];
            // A repeat frame takes 11 bits and keeps the previous coefficients. A full unvoiced
            // frame takes 29 and sets only k0 to k3, leaving the higher ones from earlier frames.
            if (!repeat) {
                const int coded = frame.period ? kLpcOrder : kUnvoicedCoefficients;
                bool complete = true;
                for (int k = 0; k < coded && complete; ++k) {
                    const int index = bits.Read(kCoefficientBits[k]);
                    if (index < 0) complete = false;
                    else SetCoefficient(frame, k, CoefficientValue(k, index));
                }
                // A frame cut off by the end of the data is not stored.
                if (!complete) break;
            }
        }
        // Frames past the memory's end are read over but dropped.
        if (num_frames_ < kMaxFrames) frames_[num_frames_++] = frame;
    }
    return bits.bytes_used();
}

// ---------------------------------------------------------------- controller

void LPCSpeechSynthController::Init(LPCSpeechSynthWordBank* word_bank) {
    clock_phase_ = gain_ = 0.0f;
    sample_[0] = sample_[1] = next_sample_[0] = next_sample_[1] = 0.0f;
    synth_.Init();
    playback_frame_ = last_playback_frame_ = -1;
    remaining_frame_samples_ = 0;
    word_bank_ = word_bank;
}

void LPCSpeechSynthController::Render(bool free_running, bool trigger, int bank, float f0, float prosody_amount,
                                      float speed, float address, float formant_shift, float gain, float* excitation,
                                      float* output, size_t size, dspkit::Random& random) {
    const float rate = dspkit::SemitonesToRatio(36.0f * (formant_shift - 0.5f));
    float duration_shift = 0.0f;
    // Towards the extremes, frame length offsets the lattice rate: at shift 0 the rate drops 18
    // semitones and frames lengthen by 18, so a frame still spans about 200 lattice samples.
    // Between 0.4 and 0.6 the length stays put.
    if (formant_shift < 0.4f) duration_shift = -45.0f * (formant_shift - 0.4f);
    else if (formant_shift > 0.6f) duration_shift = -45.0f * (formant_shift - 0.6f);
    const size_t frame_duration =
        static_cast<size_t>(1200.0f * dspkit::SemitonesToRatio(-24.0f * speed + duration_shift));

    const LpcFrame* frames = kLpcPhonemeFrames;
    int num_frames = kLpcNumPhonemeFrames + 1;
    // Just under 4, so address 1 gives i = 3 and the pair ends on the last vowel instead of
    // reaching into the triggered sounds.
    float address_scale = kLpcNumVowelFrames - 1.0001f;
    bool vowel_mode = bank < 0 || !word_bank_;
    if (!vowel_mode) {
        if (word_bank_->Load(bank)) playback_frame_ = last_playback_frame_ = -1;
        if (word_bank_->num_frames() < 2) {
            vowel_mode = true;  // nothing to speak: fall back to the built-in frames
        } else {
            frames = word_bank_->frames();
            num_frames = word_bank_->num_frames();
            address_scale = num_frames - 1.0001f;
        }
    }
    if (trigger) {
        if (vowel_mode) {
            const int t = static_cast<int>((7.0f * f0 + 3.0f * formant_shift + address) * 8.0f);
            // The double remainder keeps the index in 0 .. 9 even for a negative t; t = 16 gives
            // sound 6, which is frame 11.
            const int sound = ((t % 10) + 10) % 10;
            playback_frame_ = kLpcNumVowelFrames + sound;
            last_playback_frame_ = playback_frame_ + 1;
        } else {
            const int n = word_bank_->num_words();
            // Address 1 would give n, one past the last word, hence the limit.
            const int w = std::min(static_cast<int>(n * address), n - 1);
            playback_frame_ = word_bank_->word_boundaries()[w];
            last_playback_frame_ = word_bank_->word_boundaries()[w + 1] - 1;
        }
        // Makes the new sound start in this block instead of waiting for the current frame to
        // finish.
        remaining_frame_samples_ = 0;
    }
    // A frame and the one after it; past the decoded frames the second is the first again.
    auto frame = [&](int i) -> const LpcFrame& { return frames[std::clamp(i, 0, num_frames - 1)]; };

    if (playback_frame_ >= 0 || remaining_frame_samples_ > 0) {
        if (remaining_frame_samples_ == 0) {
            synth_.PlayFrame(frame(playback_frame_), frame(playback_frame_ + 1), 0.0f);
            remaining_frame_samples_ = frame_duration;
            ++playback_frame_;
            if (playback_frame_ >= last_playback_frame_)
                playback_frame_ = free_running || vowel_mode ? -1 : last_playback_frame_;
        }
        // The minimum stops the unsigned count from wrapping below 0. Frames change only at block
        // starts, so 1200 samples in blocks of 512 last three blocks.
        remaining_frame_samples_ -= std::min(remaining_frame_samples_, size);
    } else {
        const float v = address_scale * Clamp(address, 0.0f, 1.0f);
        const int i = static_cast<int>(v);
        synth_.PlayFrame(frame(i), frame(i + 1), v - static_cast<float>(i));
    }

    // The lattice runs at a sixth of the output rate (times the formant shift) and is held
    // between its samples, with band-limited steps.
    const float clock = rate / 6.0f;
    // Relative to 100 Hz at 48 kHz, which is a period of 80 lattice samples at the unshifted rate.
    // Dividing by rate keeps the pitch in place when the formants move.
    const float pitch_shift = f0 / (rate * 100.0f / 48000.0f);
    BlockRamp g(&gain_, gain, size);
    for (size_t i = 0; i < size; ++i) {
        float this_sample[2] = {next_sample_[0], next_sample_[1]};
        next_sample_[0] = next_sample_[1] = 0.0f;
        clock_phase_ += clock;
        if (clock_phase_ >= 1.0f) {
            clock_phase_ -= 1.0f;
            const float ago = std::min(clock_phase_ / clock, 0.999999f);
            float fresh[2];
            synth_.Render(prosody_amount, pitch_shift, &fresh[0], &fresh[1], 1, random);
            for (int c = 0; c < 2; ++c) {
                // Only the change from the held value is band-limited; the held value itself is
                // added below for every output sample, which delays the output by one sample.
                const float jump = fresh[c] - sample_[c];
                this_sample[c] += jump * BlepThis(ago);
                next_sample_[c] += jump * BlepNext(ago);
                sample_[c] = fresh[c];
            }
        }
        next_sample_[0] += sample_[0];
        next_sample_[1] += sample_[1];
        const float level = g.Next();
        excitation[i] = level * this_sample[0];
        output[i] = level * this_sample[1];
    }
}

}  // namespace mosc
