// The voice path as one compilation unit: the per-sample loop with its envelope and amplifier
// steps, the processing stages and the sound sources. Compiled together, every module step is
// inlined into the loop that runs it 32 times per block for every voice, and the voice's
// record, part and flags are looked up once per sample instead of once per module. The four
// files are not compiled on their own (see CMakeLists.txt).
#include "engine/CEngineMORVVoice.cpp"
#include "engine/CEngineMORVFilters.cpp"
#include "engine/CEngineMORVOscillators.cpp"
#include "engine/CEngineMORVSourceRows.cpp"
