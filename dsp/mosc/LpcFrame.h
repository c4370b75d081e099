#pragma once
// The frames of the linear-prediction speech synth and how words of them are coded: the
// decoding tables of each field and the bit layout (that of TMS5220 speech data). Header-only
// and free of the rest of the engine, because the word-bank builder, which runs during the
// build, codes words with the same tables the decoder reads them with.
#include <cstddef>
#include <cstdint>

namespace mosc {

// One frame: energy /256, pitch period in lattice samples (0 = unvoiced), k0 and k1 /32768,
// k2 .. k9 /128. 14 bytes.
struct LpcFrame {
    uint8_t energy = 0;
    uint8_t period = 0;
    int16_t k0 = 0;
    int16_t k1 = 0;
    int8_t k[8] = {};  // k2 .. k9
};
static_assert(sizeof(LpcFrame) == 14);

namespace lpc_coding {

inline constexpr int kEnergyBits = 4;
inline constexpr int kRepeatBits = 1;
inline constexpr int kPeriodBits = 6;
inline constexpr int kStopEnergyIndex = 15;   // ends the word
inline constexpr int kSilentEnergyIndex = 0;  // a silent frame, nothing else coded
// Bits of the reflection coefficients k0 .. k9; k4 .. k9 are coded for voiced frames only.
inline constexpr int kCoefficientBits[10] = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};
inline constexpr int kUnvoicedCoefficients = 4;

inline constexpr uint8_t kEnergy[16] = {0, 2, 3, 4, 5, 7, 10, 15, 20, 32, 41, 57, 81, 114, 161, 255};
inline constexpr uint8_t kPeriod[64] = {
    0,  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,  36,  37,  38,  39,  40,
    41, 42, 43, 45, 47, 49, 51, 53, 54, 57, 59, 61, 63, 66, 69, 71, 73, 77, 79, 81, 85, 87, 92, 95, 99, 102,
    106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160};
inline constexpr int16_t kK0[32] = {-32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848,
                                    -30592, -30336, -30016, -29696, -29376, -28928, -28480, -27968,
                                    -26368, -24256, -21632, -18368, -14528, -10048, -5184,  0,
                                    5184,   10048,  14528,  18368,  21632,  24256,  26368,  27968};
inline constexpr int16_t kK1[32] = {-20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272,
                                    -3712,  -1088,  1536,   4160,   6720,   9216,   11584, 13824,
                                    15936,  17856,  19648,  21248,  22656,  24000,  25152, 26176,
                                    27072,  27840,  28544,  29120,  29632,  30080,  30464, 32384};
inline constexpr int8_t kK2[16] = {-110, -97, -83, -70, -56, -43, -29, -16, -2, 11, 25, 38, 52, 65, 79, 92};
inline constexpr int8_t kK3[16] = {-82, -68, -54, -40, -26, -12, 1, 15, 29, 43, 57, 71, 85, 99, 113, 126};
inline constexpr int8_t kK4[16] = {-82, -70, -59, -47, -35, -24, -12, -1, 11, 23, 34, 46, 57, 69, 81, 92};
inline constexpr int8_t kK5[16] = {-64, -53, -42, -31, -20, -9, 3, 14, 25, 36, 47, 58, 69, 80, 91, 102};
inline constexpr int8_t kK6[16] = {-77, -65, -53, -41, -29, -17, -5, 7, 19, 31, 43, 55, 67, 79, 90, 102};
inline constexpr int8_t kK7[8] = {-64, -40, -16, 7, 31, 55, 79, 102};
inline constexpr int8_t kK8[8] = {-64, -44, -24, -4, 16, 37, 57, 77};
inline constexpr int8_t kK9[8] = {-51, -33, -15, 4, 22, 32, 59, 77};

// Value of coefficient `i` (0..9) at table index `index`.
inline constexpr int CoefficientValue(int i, int index) {
    switch (i) {
        case 0: return kK0[index];
        case 1: return kK1[index];
        case 2: return kK2[index];
        case 3: return kK3[index];
        case 4: return kK4[index];
        case 5: return kK5[index];
        case 6: return kK6[index];
        case 7: return kK7[index];
        case 8: return kK8[index];
        default: return kK9[index];
    }
}

inline void SetCoefficient(LpcFrame& frame, int i, int value) {
    if (i == 0) frame.k0 = static_cast<int16_t>(value);
    else if (i == 1) frame.k1 = static_cast<int16_t>(value);
    else frame.k[i - 2] = static_cast<int8_t>(value);
}

inline int Coefficient(const LpcFrame& frame, int i) { return i == 0 ? frame.k0 : i == 1 ? frame.k1 : frame.k[i - 2]; }

// Reads the coded bytes as a bit stream: each byte from its least significant bit, each field
// most significant bit first. Past the end it reads nothing and reports it.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next `bits` bits as a number, or -1 when the stream ends before them.
    int Read(int bits) {
        int value = 0;
        for (int b = 0; b < bits; ++b) {
            if (byte_ >= size_) return -1;
            value = (value << 1) | ((data_[byte_] >> bit_) & 1);
            if (++bit_ == 8) {
                bit_ = 0;
                ++byte_;
            }
        }
        return value;
    }
    // Bytes touched so far, the one in progress included.
    size_t bytes_used() const { return byte_ + (bit_ ? 1 : 0); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t byte_ = 0;
    int bit_ = 0;
};

}  // namespace lpc_coding
}  // namespace mosc
