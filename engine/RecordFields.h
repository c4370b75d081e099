#pragma once
// Helpers shared by the voice records that are also addressed as arrays of 4-byte slots:
// the modulation matrix stores float indexes into sVoiceI, module inputs float indexes into
// sVoiceII. Each record lists its fields once, as an X-macro; the struct, the index
// constants and the name table are all generated from that list, so an index can never
// drift from the field it names.
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace morv {

// One row of a record's generated name table (for listings and tests).
struct sFieldInfo {
    const char* name;
    int index;  // slot index of the field's first element
    int count;  // elements (1 for plain fields)
    int slots;  // slots of one element (2 for a pointer)
};

// The slots of a record that an index may address: all of it, unless the record keeps
// fields of its own at its end (see slotAt).
template <typename Record>
inline constexpr int kRecordSlots = static_cast<int>(sizeof(Record) / sizeof(float));

// Reads and writes a record by slot index. A slot is 4 bytes; memcpy keeps the access
// well-defined whatever the field's declared type. An index outside the first `slots` slots
// reads 0 and writes nowhere.
template <typename Record>
inline float slotGet(const Record& record, int index, int slots = kRecordSlots<Record>) {
    if (index < 0 || index >= slots) return 0.0f;
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + index * sizeof(float),
                sizeof value);
    return value;
}

template <typename Record>
inline void slotSet(Record& record, int index, float value, int slots = kRecordSlots<Record>) {
    if (index < 0 || index >= slots) return;
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + index * sizeof(float), &value, sizeof value);
}

// The same without the check, for an index already checked where it was taken (once per
// block instead of once per sample): the caller guarantees 0 <= index < sizeof(Record) / 4.
template <typename Record>
inline float slotAt(const Record& record, int index) {
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + index * sizeof(float),
                sizeof value);
    return value;
}

template <typename Record>
inline void setSlotAt(Record& record, int index, float value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + index * sizeof(float), &value, sizeof value);
}

// The address of a record's slot, for steps that read or write neighbouring slots as one
// vector (their layout checked with slotsInSteps).
template <typename Record>
inline float* slotOf(Record& record, int index) {
    return reinterpret_cast<float*>(&record) + index;
}
template <typename Record>
inline const float* slotOf(const Record& record, int index) {
    return reinterpret_cast<const float*>(&record) + index;
}

// For layout checks at compile time: whether the slots are in order, `step` apart (fields that
// a vector step reads or writes together must lie side by side).
constexpr bool slotsInSteps(std::initializer_list<int> slots, int step) {
    int next = *slots.begin();
    for (int slot : slots) {
        if (slot != next) return false;
        next = slot + step;
    }
    return true;
}

}  // namespace morv

// Generators used with the field lists: F(type, name) is a plain field, FA(type, name, n) an
// array of n elements.
#define MORV_DECLARE_FIELD(type, name) type name;
#define MORV_DECLARE_ARRAY(type, name, n) type name[n];
#define MORV_INDEX_OF(Record, name) static_cast<int>(offsetof(Record, name) / sizeof(float))
