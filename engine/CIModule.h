#pragma once
// CIModule: the base of every engine object that is addressed by parameter ids.
//
// It gives each module a 64-character text buffer for value read-outs, 4096 float
// parameters indexed by the low 12 bits of an id, and the twelve operations callers use
// on any module, with do-nothing defaults.
class CUFile;

class CIModule {
public:
    static constexpr int kParamCount = 4096;
    static constexpr int kTextSize = 64;

    virtual ~CIModule() = default;

    virtual float tick() { return 0.0f; }
    virtual void modtick() {}
    virtual int setValue(int /*id*/, float /*value*/) { return 0; }
    virtual float getValue(int /*id*/) { return 0.0f; }
    virtual const char* getValueText(int /*id*/) { return ""; }
    virtual const char* getLabelText(int /*id*/) { return ""; }
    virtual void setDefault(int id) { setValue(id, 0.5f); }
    virtual int incrValue(int /*id*/) { return 0; }
    virtual int load(CUFile* /*file*/) { return 0; }
    virtual int save(CUFile* /*file*/) { return 0; }

    // The index part of a parameter id (its low 12 bits).
    static constexpr int paramIndex(int id) { return id & 0xFFF; }
    // The module number: the id shifted right arithmetically by 20.
    static constexpr int moduleOf(int id) { return id >> 20; }
    // The sub number: bits 12 to 19.
    static constexpr int subOf(int id) { return (id >> 12) & 0xFF; }
    static constexpr int makeId(int module, int sub, int index) { return (module << 20) | (sub << 12) | index; }

    char sValueText[kTextSize] = {};
    float iparam[kParamCount] = {};
};
