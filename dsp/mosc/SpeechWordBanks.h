#pragma once
// The five banks of spoken words, coded frame by frame. Their bytes are made during the build
// by morv-speech-banks from the word recipes in tools/speech/word-banks.txt.
#include "dsp/mosc/LpcSpeechController.h"

namespace mosc {

inline constexpr int kNumWordBanks = 5;
extern const LPCSpeechSynthWordBankData word_banks_[kNumWordBanks];

}  // namespace mosc
