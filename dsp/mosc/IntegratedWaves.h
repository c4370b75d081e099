#pragma once
// The single-cycle waves of the wavetable and chord engines: three banks of 8 x 8 waves, each
// 256 samples of one cycle followed by its first four samples again (so four-point reads
// never wrap), stored integrated (as a running sum) in signed 16 bits. Readers interpolate the
// running sum and differentiate, which keeps the reads band-limited at high pitches.
#include <cstdint>

namespace mosc {

inline constexpr int kWaveLength = 256;
inline constexpr int kWaveStride = kWaveLength + 4;
inline constexpr int kWaveBankSide = 8;
inline constexpr int kWaveBanks = 3;
inline constexpr int kWaveCount = kWaveBanks * kWaveBankSide * kWaveBankSide;  // 192
inline constexpr int kChordWaveCount = 15;

// Wave n (bank n / 64, column n % 8, row n / 8 % 8) at wav_integrated_waves() + n * kWaveStride.
const int16_t* wav_integrated_waves();
inline const int16_t* IntegratedWave(int n) { return wav_integrated_waves() + n * kWaveStride; }

// The 15 waves the chord engine's wavetable voices scan, dull to bright.
const int16_t* const* wavetable();

// A derivative of the running sum taken once per sample at a frequency f (cycles per sample)
// comes out about 256 f times the wave; this many units of the stored sum per sample of the
// wave make the loudest wave of a bank reach full scale after the readers' scaling.
inline constexpr float kWaveUnitsPerFullScale = 512.0f;

}  // namespace mosc
