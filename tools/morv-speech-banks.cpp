// morv-speech-banks: builds the speech engine's word banks from their recipes during the
// build. Each word is a row of the controller's named frames; the tool shares the bank's
// frames out over the sounds, glides between them, quantises every frame to the decoding
// tables and codes the words bit by bit. It writes a C++ source with the coded bytes, and
// refuses a recipe whose bank would not fit the decoder's memory (1,024 frames, 31 words).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/mosc/LpcFrame.h"
#include "dsp/mosc/LpcPhonemeFrames.h"

namespace {

using mosc::LpcFrame;
namespace coding = mosc::lpc_coding;

constexpr int kMaxFrames = 1024;
constexpr int kMaxWords = 31;
constexpr int kNumBanks = 5;
// Weights for sharing out the spare frames in ShareFrames: a vowel gets about twice the extra
// frames of a consonant, on top of the one frame each sound has anyway.
constexpr int kVowelWeight = 2;
constexpr int kConsonantWeight = 1;

struct Word {
    std::string name;
    std::vector<int> sounds;  // frame numbers of the controller's table
};

// The frames count is the total for the bank, including the silent frame that closes each word.
struct Bank {
    int frames = -1;
    std::vector<Word> words;
};

// Exact match against the controller's names; -1 when there is none.
int SoundByName(const std::string& name) {
    for (int i = 0; i < mosc::kLpcNumPhonemeFrames; ++i)
        if (name == mosc::kLpcPhonemeNames[i]) return i;
    return -1;
}

// Returns false so that a failing check can report and return in one statement; main turns it into
// exit status 1 with a comma expression.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "morv-speech-banks: %s\n", message.c_str());
    return false;
}

// Reads line by line: a "bank" line opens a bank and the word lines after it go into that bank.
// The first bad line stops the reading with its path and line number.
bool ReadRecipes(const std::string& path, std::vector<Bank>& banks) {
    std::ifstream in(path);
    if (!in) return Fail("cannot read " + path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // Comments are cut before the line is split, so they may follow a recipe on the same line;
        // a line left blank is skipped below.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "bank") {
            int index = -1, frames = -1;
            std::string keyword;
            // The index must equal the number of banks read so far, so banks stand in the order 0,
            // 1, 2 and so on, with no gaps or repeats.
            if (!(words >> index >> keyword >> frames) || keyword != "frames" || index != static_cast<int>(banks.size()) ||
                frames <= 0)
                return Fail(where + "expected \"bank <next index> frames <count>\"");
            banks.push_back(Bank{frames, {}});
            continue;
        }
        // The colon must be joined to the word, since the line is split at white space. A word
        // before the first bank line is refused because it has no bank to go into.
        if (banks.empty() || first.back() != ':') return Fail(where + "expected \"<word>: <sounds>\" inside a bank");
        Word word{first.substr(0, first.size() - 1), {}};
        std::string sound;
        while (words >> sound) {
            const int s = SoundByName(sound);
            if (s < 0) return Fail(where + "unknown sound \"" + sound + "\"");
            word.sounds.push_back(s);
        }
        if (word.sounds.empty()) return Fail(where + "a word needs at least one sound");
        banks.back().words.push_back(word);
    }
    if (static_cast<int>(banks.size()) != kNumBanks) return Fail(path + ": expected " + std::to_string(kNumBanks) + " banks");
    return true;
}

// Frames per sound: the bank's frames less one silent frame per word, shared by weight with
// the largest remainders rounded up, and at least one per sound.
bool ShareFrames(const Bank& bank, std::vector<std::vector<int>>& lengths) {
    // A flat list over all words, in recipe order. Frame numbers below kLpcNumVowelFrames count as
    // vowels.
    std::vector<int> weights;
    for (const Word& w : bank.words)
        for (int s : w.sounds) weights.push_back(s < mosc::kLpcNumVowelFrames ? kVowelWeight : kConsonantWeight);
    // What is left once each word has its silent frame and each sound its guaranteed one. For 20
    // frames, 2 words and 5 sounds this is 13.
    const int available = bank.frames - static_cast<int>(bank.words.size()) - static_cast<int>(weights.size());
    if (available < 0) return Fail("a bank has fewer frames than its words need");
    int total_weight = 0;
    for (int w : weights) total_weight += w;
    std::vector<int> share(weights.size());
    std::vector<std::pair<double, size_t>> remainders;
    int given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // With those 13 frames, 2 vowels and 3 consonants, the total weight is 7: a vowel's exact
        // share is 3.71 and a consonant's 1.86. Rounded down they take 9, leaving 4 to hand out.
        const double exact = static_cast<double>(available) * weights[i] / total_weight;
        share[i] = 1 + static_cast<int>(exact);
        given += static_cast<int>(exact);
        remainders.push_back({exact - std::floor(exact), i});
    }
    // The sort is stable, so equal remainders keep recipe order and the same recipe gives the same
    // bank. In the example the three consonants and then the first vowel get the 4 left over:
    // lengths 5 and 4 for the vowels, 3 for each consonant, 18 in all, plus 2 silent frames.
    std::stable_sort(remainders.begin(), remainders.end(), [](auto a, auto b) { return a.first > b.first; });
    for (int i = 0; i < available - given; ++i) ++share[remainders[static_cast<size_t>(i)].second];
    size_t at = 0;
    lengths.clear();
    for (const Word& w : bank.words) {
        lengths.emplace_back();
        // Walks the shares in the same order as the weights were gathered, so lengths[w][s]
        // belongs to sound s of word w.
        for (size_t s = 0; s < w.sounds.size(); ++s) lengths.back().push_back(share[at++]);
    }
    return true;
}

// Searches first to last, both included, and returns the index, not the value. On a tie the lower
// index stays.
template <typename T, size_t N>
int Nearest(const T (&table)[N], int value, int first, int last) {
    int best = first;
    for (int i = first; i <= last; ++i)
        if (std::abs(table[i] - value) < std::abs(table[best] - value)) best = i;
    return best;
}

// The same search for coefficient k, whose table has two to the power of its bit count entries,
// read through CoefficientValue.
int NearestCoefficient(int k, int value) {
    const int size = 1 << coding::kCoefficientBits[k];
    int best = 0;
    for (int i = 1; i < size; ++i)
        if (std::abs(coding::CoefficientValue(k, i) - value) < std::abs(coding::CoefficientValue(k, best) - value)) best = i;
    return best;
}

// Packs values with their highest bit first, while each byte fills from its lowest bit up.
// Write(1, 4) followed by Write(3, 3) sets bits 3, 5 and 6 of the first byte, giving 104.
class BitWriter {
public:
    void Write(int value, int bits) {
        for (int b = bits - 1; b >= 0; --b) {
            if (bit_ == 0) bytes_.push_back(0);
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (((value >> b) & 1) << bit_));
            bit_ = (bit_ + 1) & 7;
        }
    }
    // The next word starts on a fresh byte.
    void EndWord() { bit_ = 0; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    // Position of the next bit in the last byte; 0 means that the next bit opens a new byte, which
    // is why EndWord need only reset it. The skipped bits stay zero.
    int bit_ = 0;
};

// The frame a sound glides in with: half way from the sound before.
LpcFrame Glide(const LpcFrame& from, const LpcFrame& to) {
    // Starting from a copy of the new sound keeps its period, so the glide is voiced or unvoiced
    // as that sound is; energy and the ten coefficients are averaged.
    LpcFrame f = to;
    f.energy = static_cast<uint8_t>((from.energy + to.energy) / 2);
    for (int k = 0; k < 10; ++k)
        coding::SetCoefficient(f, k, (coding::Coefficient(from, k) + coding::Coefficient(to, k)) / 2);
    return f;
}

// Codes one frame against what the decoder holds, using the repeat flag when the frame's
// coefficients are what it holds already.
void CodeFrame(const LpcFrame& target, int coded_indices[10], bool& any_coded, BitWriter& out) {
    // Index 0 and the stop index are left out of the search, so a quiet sound cannot be coded as
    // the end of the word.
    const int energy = Nearest(coding::kEnergy, target.energy, 1, coding::kStopEnergyIndex - 1);
    // Period 0 means unvoiced, so a voiced frame is matched from index 1 up and cannot turn
    // unvoiced by rounding.
    const int period = target.period ? Nearest(coding::kPeriod, target.period, 1, 63) : 0;
    const int count = period ? 10 : coding::kUnvoicedCoefficients;
    int indices[10];
    bool same = any_coded;
    for (int k = 0; k < count; ++k) {
        indices[k] = NearestCoefficient(k, coding::Coefficient(target, k));
        // Indices are compared, not the coefficients themselves, so two frames that differ
        // slightly but round to the same entries still count as a repeat.
        same = same && indices[k] == coded_indices[k];
    }
    out.Write(energy, coding::kEnergyBits);
    out.Write(same ? 1 : 0, coding::kRepeatBits);
    out.Write(period, coding::kPeriodBits);
    // Energy and period are already written, so a repeated frame can still change loudness and
    // pitch; the coefficients the decoder holds stay as they are.
    if (same) return;
    for (int k = 0; k < count; ++k) {
        out.Write(indices[k], coding::kCoefficientBits[k]);
        coded_indices[k] = indices[k];
    }
    // An unvoiced frame leaves k4 .. k9 as they were; they only count as known once coded.
    any_coded = period != 0 || any_coded;
}

// Checks the limits, shares out the frames, then codes the words one after another into a single
// byte stream. bytes is set only on success.
bool CodeBank(const Bank& bank, std::vector<uint8_t>& bytes) {
    if (static_cast<int>(bank.words.size()) > kMaxWords) return Fail("a bank holds more than 31 words");
    if (bank.frames > kMaxFrames) return Fail("a bank holds more than 1,024 frames");
    std::vector<std::vector<int>> lengths;
    if (!ShareFrames(bank, lengths)) return false;
    BitWriter out;
    for (size_t w = 0; w < bank.words.size(); ++w) {
        const Word& word = bank.words[w];
        // Starts afresh for each word, so its first frame carries its own coefficients and does
        // not lean on the word coded before it.
        int coded_indices[10] = {};
        bool any_coded = false;
        for (size_t s = 0; s < word.sounds.size(); ++s) {
            const LpcFrame& sound = mosc::kLpcPhonemeFrames[word.sounds[s]];
            for (int f = 0; f < lengths[w][s]; ++f) {
                // Only a sound's first frame glides, and not in a word's first sound, which has
                // nothing before it. A sound of one frame skips the glide, or its own setting
                // would not be heard at all.
                const bool glide = f == 0 && s > 0 && lengths[w][s] > 1;
                const LpcFrame frame = glide ? Glide(mosc::kLpcPhonemeFrames[word.sounds[s - 1]], sound) : sound;
                CodeFrame(frame, coded_indices, any_coded, out);
            }
        }
        // The silent frame ShareFrames set aside, followed by the stop code. Both consist of the
        // energy field alone, with no repeat flag, period or coefficients.
        out.Write(coding::kSilentEnergyIndex, coding::kEnergyBits);
        out.Write(coding::kStopEnergyIndex, coding::kEnergyBits);
        out.EndWord();
    }
    bytes = out.bytes();
    return true;
}

// Takes the coded banks and their recipes side by side by index. The byte arrays are written
// before the table, which names them and takes their sizes.
std::string SourceText(const std::vector<std::vector<uint8_t>>& banks, const std::vector<Bank>& recipes) {
    std::ostringstream s;
    s << "// Made by morv-speech-banks from tools/speech/word-banks.txt during the build; not edited by hand.\n"
         "#include \"dsp/mosc/SpeechWordBanks.h\"\n\n#include <cstdint>\n\nnamespace mosc {\n";
    for (size_t b = 0; b < banks.size(); ++b) {
        s << "\n// " << recipes[b].words.size() << " words, " << recipes[b].frames << " frames, " << banks[b].size()
          << " bytes.\nconst uint8_t bank_" << b << "[] = {";
        // Sixteen values to a row. The cast to int makes the stream print numbers, as a uint8_t
        // would come out as a character.
        for (size_t i = 0; i < banks[b].size(); ++i) s << (i % 16 ? " " : "\n    ") << int(banks[b][i]) << ",";
        s << "\n};\n";
    }
    s << "\nconst LPCSpeechSynthWordBankData word_banks_[kNumWordBanks] = {\n";
    for (size_t b = 0; b < banks.size(); ++b) s << "    {bank_" << b << ", sizeof bank_" << b << "},\n";
    s << "};\n\n}  // namespace mosc\n";
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string recipes, output;
    // Takes arguments in pairs of flag and value. A flag without a value is passed over, and a
    // missing path then leads to the usage text.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--recipes") recipes = argv[i + 1];
        else if (arg == "--output") output = argv[i + 1];
    }
    if (recipes.empty() || output.empty()) {
        std::fprintf(stderr, "usage: %s --recipes word-banks.txt --output SpeechWordBanks.cpp\n", argv[0]);
        return 2;
    }
    std::vector<Bank> banks;
    if (!ReadRecipes(recipes, banks)) return 1;
    // All banks are coded before any output is opened, so a refused recipe leaves an existing
    // output file as it was.
    std::vector<std::vector<uint8_t>> coded(banks.size());
    for (size_t b = 0; b < banks.size(); ++b)
        if (!CodeBank(banks[b], coded[b])) return std::fprintf(stderr, "  in bank %zu\n", b), 1;

    // Written aside and renamed, so that an interrupted build leaves no half file behind.
    const std::string temporary = output + ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << SourceText(coded, banks);
        if (!out) return Fail("cannot write " + temporary), 1;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) return Fail("cannot rename to " + output), 1;
    return 0;
}
