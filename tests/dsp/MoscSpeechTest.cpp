// The speech engine: its word banks and their decoder, the choice of synth by harmonics, the
// envelope it reports, and the glottal pulse.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/mosc/LpcSpeechSynth.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/SpeechEngine.h"
#include "dsp/mosc/SpeechWordBanks.h"
#include "tests/dsp/MoscTestSupport.h"

namespace {

using mosc::EngineParameters;
using mosc::LPCSpeechSynthWordBank;
using mosc_test::Standalone;

EngineParameters Params(float harmonics, int trigger, float morph = 0.3f, float accent = 0.7f) {
    EngineParameters p;
    p.note = 60.0f;
    p.timbre = 0.5f;
    p.morph = morph;
    p.harmonics = harmonics;
    p.trigger = trigger;
    p.accent = accent;
    return p;
}

// A word bank over its own frame memory.
struct Bank {
    alignas(16) unsigned char memory[mosc::kVoiceBufferBytes] = {};
    LPCSpeechSynthWordBank bank;
    Bank(const mosc::LPCSpeechSynthWordBankData* data, int count) {
        dspkit::BufferAllocator allocator(memory, sizeof memory);
        bank.Init(data, count, &allocator);
    }
};

// Bytes from a string of bits in stream order (each byte filled from its least significant
// bit); spaces are ignored.
std::vector<uint8_t> Bits(const std::string& bits) {
    std::vector<uint8_t> bytes;
    int n = 0;
    for (char c : bits) {
        if (c == ' ') continue;
        if (n % 8 == 0) bytes.push_back(0);
        if (c == '1') bytes.back() = static_cast<uint8_t>(bytes.back() | (1 << (n % 8)));
        ++n;
    }
    return bytes;
}

TEST(MoscSpeech, EveryBankDecodesToItsWordsAndFramesAndEndsAtItsLastByte) {
    const int words[mosc::kNumWordBanks] = {7, 11, 26, 26, 22};
    const int frames[mosc::kNumWordBanks] = {229, 229, 524, 604, 926};
    auto b = std::make_unique<Bank>(mosc::word_banks_, mosc::kNumWordBanks);
    for (int i = 0; i < mosc::kNumWordBanks; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(b->bank.Load(i));
        EXPECT_EQ(b->bank.num_words(), words[i]);
        EXPECT_EQ(b->bank.num_frames(), frames[i]);
        EXPECT_EQ(b->bank.word_boundaries()[0], 0);
        EXPECT_EQ(b->bank.word_boundaries()[words[i]], frames[i]);
        for (int w = 0; w < words[i]; ++w) EXPECT_LT(b->bank.word_boundaries()[w], b->bank.word_boundaries()[w + 1]);
        // Word by word, the last word ends exactly on the bank's last byte.
        const mosc::LPCSpeechSynthWordBankData& data = mosc::word_banks_[i];
        size_t at = 0;
        int count = 0;
        auto scratch = std::make_unique<Bank>(mosc::word_banks_, mosc::kNumWordBanks);
        while (at < data.size) {
            at += scratch->bank.LoadNextWord(data.data + at, data.size - at);
            ++count;
        }
        EXPECT_EQ(at, data.size);
        EXPECT_EQ(count, words[i]);
        // Every word is heard: it has voiced frames with energy.
        for (int w = 0; w < words[i]; ++w) {
            bool voiced = false;
            for (int f = b->bank.word_boundaries()[w]; f < b->bank.word_boundaries()[w + 1]; ++f)
                voiced = voiced || (b->bank.frames()[f].energy > 0 && b->bank.frames()[f].period > 0);
            EXPECT_TRUE(voiced) << "word " << w;
        }
    }
}

TEST(MoscSpeech, DecoderReadsTheBitLayout) {
    // An unvoiced frame: energy 1, no repeat, period 0, k0 31, k1 0, k2 15, k3 1; a voiced
    // frame repeating those with period 63; a voiced frame with every coefficient; a silent
    // frame; the stop code. Then a second word in the next byte.
    const std::vector<uint8_t> word = Bits(
        "0001 0 000000 11111 00000 1111 0001"
        " 1110 1 111111"
        " 0010 0 000001 00001 11110 0000 1110 0011 0100 0101 001 010 111"
        " 0000 1111");
    std::vector<uint8_t> stream = word;
    stream.push_back(0xF0);  // a silent frame and a stop: a word of one frame
    auto b = std::make_unique<Bank>(nullptr, 0);
    EXPECT_EQ(b->bank.LoadNextWord(stream.data(), stream.size()), word.size());
    ASSERT_EQ(b->bank.num_frames(), 4);
    const mosc::LpcFrame* f = b->bank.frames();
    EXPECT_EQ(f[0].energy, 2);
    EXPECT_EQ(f[0].period, 0);
    EXPECT_EQ(f[0].k0, 27968);
    EXPECT_EQ(f[0].k1, -20992);
    EXPECT_EQ(f[0].k[0], 92);
    EXPECT_EQ(f[0].k[1], -68);
    EXPECT_EQ(f[0].k[2], 0) << "an unvoiced frame reads no k4";
    EXPECT_EQ(f[1].energy, 161);
    EXPECT_EQ(f[1].period, 160);
    EXPECT_EQ(f[1].k0, 27968) << "a repeated frame keeps the coefficients";
    EXPECT_EQ(f[2].energy, 3);
    EXPECT_EQ(f[2].period, 16);
    EXPECT_EQ(f[2].k0, -31872);
    EXPECT_EQ(f[2].k1, 30464);
    const int8_t k2_to_k9[8] = {-110, 113, -47, -20, -17, -40, -24, 77};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f[2].k[i], k2_to_k9[i]) << i;
    EXPECT_EQ(f[3].energy, 0);
    EXPECT_EQ(f[3].period, 16) << "a silent frame keeps the rest of the frame before";
    EXPECT_EQ(f[3].k1, 30464);
    EXPECT_EQ(b->bank.LoadNextWord(stream.data() + word.size(), 1), 1u);
    EXPECT_EQ(b->bank.num_frames(), 5);
}

TEST(MoscSpeech, DecoderStopsAtItsBoundsAndAtTheEndOfTheBytes) {
    // 40 words of one silent frame each: only 31 fit the boundaries.
    const std::vector<uint8_t> many_words(40, 0xF0);
    // One word of 1,500 silent frames (two per byte), then a stop: only 1,024 fit the memory.
    std::vector<uint8_t> long_word(750, 0x00);
    long_word.push_back(0x0F);
    // A word cut short: no stop code before the end.
    const std::vector<uint8_t> truncated = Bits("0001 0 000000 11111 000");
    const mosc::LPCSpeechSynthWordBankData banks[3] = {
        {many_words.data(), many_words.size()}, {long_word.data(), long_word.size()}, {truncated.data(), truncated.size()}};
    auto b = std::make_unique<Bank>(banks, 3);
    ASSERT_TRUE(b->bank.Load(0));
    EXPECT_EQ(b->bank.num_words(), 31);
    EXPECT_EQ(b->bank.num_frames(), 31);
    EXPECT_EQ(b->bank.word_boundaries()[31], 31);
    ASSERT_TRUE(b->bank.Load(1));
    EXPECT_EQ(b->bank.num_words(), 1);
    EXPECT_EQ(b->bank.num_frames(), 1024);
    ASSERT_TRUE(b->bank.Load(2));
    EXPECT_EQ(b->bank.num_words(), 1);
    EXPECT_EQ(b->bank.num_frames(), 0);
    // Loading the loaded bank again, or a bank that does not exist, changes nothing.
    EXPECT_FALSE(b->bank.Load(2));
    EXPECT_FALSE(b->bank.Load(3));
    EXPECT_FALSE(b->bank.Load(-1));
    EXPECT_EQ(b->bank.loaded_bank(), 2);
}

TEST(MoscSpeech, HarmonicsPicksTheSynthAndTheEnvelopeRule) {
    struct Case {
        float harmonics;
        int trigger;
        bool enveloped;
        int step;  // 0: vowels through the controller; 1..5: word banks
    };
    const Case cases[] = {
        {0.0f, mosc::kTriggerRisingEdge, false, 0},
        {2.0f / 6.0f, mosc::kTriggerRisingEdge, false, 0},
        {2.01f / 6.0f, mosc::kTriggerRisingEdge, false, 0},  // words range, but still the vowels
        {0.6f, mosc::kTriggerRisingEdge, true, 2},
        {0.6f, 0, true, 2},
        {0.6f, mosc::kTriggerUnpatched, false, 2},  // free running: the voice shapes the level
        {1.0f, mosc::kTriggerRisingEdge, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.harmonics);
        Standalone<mosc::SpeechEngine> speech;
        speech.enveloped = !c.enveloped;
        float out[32], aux[32];
        speech.Render(Params(c.harmonics, c.trigger), out, aux, 32);
        EXPECT_EQ(speech.enveloped, c.enveloped);
        EXPECT_EQ(speech.engine.word_bank_step(), c.step);
        EXPECT_EQ(speech.engine.word_bank().loaded_bank(), c.step - 1);
    }
}

// Equal to within the rounding of a blend at its end point.
void ExpectSameSignal(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6f) << i;
}

TEST(MoscSpeech, HarmonicsZeroSixthAndTwoSixthsAreThePlainSynths) {
    // The engine at these points plays one synth alone: the same samples as that synth on its
    // own, the glottal source in aux.
    const size_t n = 256;
    auto engine_output = [&](float harmonics, std::vector<float>& aux) {
        Standalone<mosc::SpeechEngine> speech;
        std::vector<float> out(n);
        aux.resize(n);
        for (size_t at = 0; at < n; at += 32) speech.Render(Params(harmonics, 0), out.data() + at, aux.data() + at, 32);
        return out;
    };
    const float f0 = mosc::NoteToFrequency(60.0f);
    std::vector<float> out(n), exc(n), temp(32), aux;

    mosc::NaiveSpeechSynth naive;
    naive.Init();
    for (size_t at = 0; at < n; at += 32) naive.Render(false, f0, 0.3f, 0.5f, temp.data(), exc.data() + at, out.data() + at, 32);
    ExpectSameSignal(engine_output(0.0f, aux), out);
    ExpectSameSignal(aux, exc);

    mosc::SAMSpeechSynth sam;
    sam.Init();
    for (size_t at = 0; at < n; at += 32) sam.Render(false, f0, 0.3f, 0.5f, exc.data() + at, out.data() + at, 32);
    ExpectSameSignal(engine_output(1.0f / 6.0f, aux), out);
    ExpectSameSignal(aux, exc);

    mosc::LPCSpeechSynthController lattice;
    lattice.Init(nullptr);
    dspkit::Random random;
    random.Seed(7);
    for (size_t at = 0; at < n; at += 32)
        lattice.Render(false, false, -1, f0, 0.0f, 0.0f, 0.3f, 0.5f, 1.0f, exc.data() + at, out.data() + at, 32, random);
    ExpectSameSignal(engine_output(2.0f / 6.0f, aux), out);
    ExpectSameSignal(aux, exc);
}

TEST(MoscSpeech, OnlyALoneTriggerEdgeClicks) {
    // Trigger 3 (an edge flagged as free running) is no click for the two plainer synths.
    for (float harmonics : {0.0f, 1.0f / 6.0f}) {
        auto render = [&](int trigger) {
            Standalone<mosc::SpeechEngine> speech;
            std::vector<float> out(512), aux(512);
            for (size_t at = 0; at < out.size(); at += 32) {
                speech.Render(Params(harmonics, at ? trigger & ~mosc::kTriggerRisingEdge : trigger), out.data() + at,
                              aux.data() + at, 32);
            }
            return out;
        };
        EXPECT_EQ(render(3), render(mosc::kTriggerUnpatched)) << harmonics;
        EXPECT_NE(render(mosc::kTriggerRisingEdge), render(0)) << harmonics;
    }
}

TEST(MoscSpeech, ATriggeredWordPlaysThroughAndHoldsItsLastFrameUnlessFreeRunning) {
    for (int trigger : {int(mosc::kTriggerRisingEdge), mosc::kTriggerRisingEdge | mosc::kTriggerUnpatched}) {
        Standalone<mosc::SpeechEngine> speech;
        float out[32], aux[32];
        // Bank 0, word 3 of 7.
        const float morph = 3.5f / 7.0f;
        speech.Render(Params(0.45f, trigger, morph), out, aux, 32);
        const auto& bank = speech.engine.word_bank();
        ASSERT_EQ(bank.loaded_bank(), 0);
        const int last = bank.word_boundaries()[4] - 1;
        for (int b = 0; b < 4000; ++b) speech.Render(Params(0.45f, trigger & ~mosc::kTriggerRisingEdge, morph), out, aux, 32);
        EXPECT_EQ(speech.engine.lpc_controller().playback_frame(), trigger & mosc::kTriggerUnpatched ? -1 : last);
    }
}

TEST(MoscSpeech, AnotherEngineInBetweenLeavesTheBankToBeDecodedAgain) {
    auto fixture = std::make_unique<mosc_test::VoiceFixture>();
    mosc_test::Render(fixture->voice, 7, Params(1.0f, 0), 64);
    // The particle engine writes over the whole work memory, decoded frames included.
    mosc_test::Render(fixture->voice, 10, Params(0.5f, mosc::kTriggerUnpatched), 4096);
    const auto r = mosc_test::Render(fixture->voice, 7, Params(1.0f, 0), 4096);
    const auto* speech = dynamic_cast<const mosc::SpeechEngine*>(fixture->voice.engine(7));
    ASSERT_NE(speech, nullptr);
    EXPECT_EQ(speech->word_bank().loaded_bank(), 4);
    EXPECT_EQ(speech->word_bank().num_frames(), 926);
    double energy = 0.0;
    for (float x : r.out) energy += x * x;
    EXPECT_GT(energy, 0.0);
}

TEST(MoscSpeech, GlottalPulsePassesThroughItsPoints) {
    const int8_t* pulse = mosc::lut_lpc_excitation_pulse();
    const int every_32nd[20] = {0, 48, 127, 1, -30, -35, -25, -29, -64, -19, -13, 21, 13, 34, 21, 26, 11, 6, -7, -2};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pulse[32 * i], every_32nd[i]) << 32 * i;
    EXPECT_EQ(pulse[61], 127);
    EXPECT_EQ(pulse[245], -73);
    EXPECT_EQ(*std::max_element(pulse, pulse + 640), 127);
    EXPECT_EQ(*std::min_element(pulse, pulse + 640), -73);
    // Smooth: no step between neighbours larger than the steepest rise between the points.
    for (int i = 1; i < 640; ++i) EXPECT_LE(std::abs(pulse[i] - pulse[i - 1]), 6) << i;
}

}  // namespace
