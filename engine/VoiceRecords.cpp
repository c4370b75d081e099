// Name tables of the voice records, generated from their field lists.
#include "engine/sVoiceI.h"
#include "engine/sVoiceII.h"

// Size of one element in floats, rounded down: with four-byte floats an int32_t counts 1 and an
// eight-byte pointer 2.
#define MORV_SLOTS(type) static_cast<int>(sizeof(type) / sizeof(float))

#define MORV_VI_ROW(type, name) {#name, VI::name, 1, MORV_SLOTS(type)},
// The last column still measures a single element, so the whole array takes n times that many
// slots.
#define MORV_VI_ROW_ARRAY(type, name, n) {#name, VI::name, n, MORV_SLOTS(type)},
const morv::sFieldInfo kVoiceIFields[] = {MORV_SVOICEI_FIELDS(MORV_VI_ROW, MORV_VI_ROW_ARRAY)};
const int kVoiceIFieldCount = static_cast<int>(sizeof kVoiceIFields / sizeof kVoiceIFields[0]);

#define MORV_VII_ROW(type, name) {#name, VII::name, 1, MORV_SLOTS(type)},
#define MORV_VII_ROW_ARRAY(type, name, n) {#name, VII::name, n, MORV_SLOTS(type)},
const morv::sFieldInfo kVoiceIIFields[] = {MORV_SVOICEII_FIELDS(MORV_VII_ROW, MORV_VII_ROW_ARRAY)};
const int kVoiceIIFieldCount = static_cast<int>(sizeof kVoiceIIFields / sizeof kVoiceIIFields[0]);
