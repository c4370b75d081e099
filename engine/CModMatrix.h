#pragma once
// CModMatrix: turns the three choices of a matrix slot (source, destination, amount) into what
// the control tick applies to every voice: the float index of the source value in the voice's
// control record, an additive and a multiplicative destination index in the same record, a
// constant offset, and a depth computed from the amount by the transfer curve of the pair.
//
// The slot operations hold no state: each works on a part slot of the synth that it is handed.
// The object keeps only the control tick's compiled matrices from one tick to the next
// (tickMatrices). The routing tables are generated at compile time (CModMatrixTables.h); the slot
// layout (fixed destination, label, menu title, default source and amount) is kSlotTable.
//
// Sources and destinations arrive from sound files and hosts. A source outside 0..46 or a
// destination outside 0..97 (negative, fractional below 0, NaN) never indexes a table: such a
// slot is switched off (no source, both destinations the sink, depth 0) and shows no text.
#include <array>
#include <cstdint>
#include <memory>

class CEngineMORV;
struct sPart;
namespace morv::mod1 {
struct MatrixCache;
}

class CModMatrix {
  public:
    CModMatrix();
    ~CModMatrix();
    // Each part slot's matrix as the control tick last compiled it (render thread only).
    morv::mod1::MatrixCache& tickMatrices() { return *tickMatrices_; }

    static constexpr int kSources = 47;
    static constexpr int kDestinations = 98;
    static constexpr int kSlots = 104;

    // What a transfer curve may change besides the depth: the slot's offset and its source
    // index. Only the unipolar level curve sets the offset; none sets the source.
    struct sCurveOverride {
        bool setOffset = false;
        float offset = 0.0f;
        bool setSource = false;
        int source = 0;
    };
    // A transfer curve: x = amount * 128 (0..128, 64 = no modulation); writes its value text
    // (at most 64 bytes) when text is not null; returns the depth.
    using MXFunc = float (*)(float x, char* text, sCurveOverride& o);

    // One row of the slot layout. -1 means "not set" (no default source or amount, no fill).
    struct sSlot {
        int slot;
        int destination;
        const char* label;
        const char* title;
        int initialSource;
        float initialAmount;
        int fillSource;
    };
    static const sSlot kSlotTable[kSlots];

    // --- the routing tables (s = source, d = destination) ---
    static const std::array<std::array<int, kDestinations>, kSources> iaMX_Source;  // [s][d]
    static const std::array<std::array<int, kSources>, kDestinations> iaMX_ADest;   // [d][s]
    static const std::array<std::array<int, kSources>, kDestinations> iaMX_MDest;   // [d][s]
    static const std::array<std::array<float, kSources>, kDestinations> faMX_Offset;
    static const std::array<std::array<MXFunc, kSources>, kDestinations> faMX_Func;
    // Bits of the part's mute mask that a destination belongs to (0: always audible).
    static const std::array<uint32_t, kDestinations> iaMX_ModuleBits;

    // --- slot operations on part slot `part` of the synth; each returns the slot's depth ---
    // The source (or destination) just stored raw is selected: the slot's four part fields
    // are recomputed from the tables, then the depth from the slot's raw amount.
    float MXSelectSource(CEngineMORV* synth, int part, int i, float source) const;
    float MXSelectDestination(CEngineMORV* synth, int part, int i, float destination) const;
    // The depth of an amount with the slot's current pair, and the curve's overrides.
    float MXSetAmount(CEngineMORV* synth, int part, int i, float amount) const;
    // A loader's whole slot at once.
    float MXSetAmountSourceDest(CEngineMORV* synth, int part, int i, float amount, unsigned source,
                                unsigned destination) const;
    // The value text of an amount with the slot's pair ("" without a source).
    void MXGetAmountText(CEngineMORV* synth, int part, int i, float amount, char* out) const;
    // The name of a source ("" for 0, 19, 20 and anything outside 0..46).
    static void MXGetSourceText(unsigned source, char* out);
    static const char* sourceName(int source);

    // A raw source or destination as a table index, or -1 when it would index nothing.
    static int sourceNumber(float raw);
    static int destinationNumber(float raw);

    // --- the transfer curves ---
    static float fMXStandard(float x, char* text, sCurveOverride& o);
    static float fMXStandardHalf(float x, char* text, sCurveOverride& o);
    static float fMXSpektrum(float x, char* text, sCurveOverride& o);
    static float fMXPitchStandard(float x, char* text, sCurveOverride& o);
    static float fMXUnipolarLevel(float x, char* text, sCurveOverride& o);
    static float fMXBipolarLevel(float x, char* text, sCurveOverride& o);
    static float fMXUnipolarTime(float x, char* text, sCurveOverride& o);
    static float fMXBipolarTime(float x, char* text, sCurveOverride& o);
    static float fMXBipolarTimeAlt(float x, char* text, sCurveOverride& o);
    static float fMXFM(float x, char* text, sCurveOverride& o);
    static float fMXPitchFM(float x, char* text, sCurveOverride& o);
    static float fMXPitch(float x, char* text, sCurveOverride& o);
    static float fMXPitchPitch(float x, char* text, sCurveOverride& o);
    static float fMXCutoff(float x, char* text, sCurveOverride& o);
    static float fMXPitchCutoff(float x, char* text, sCurveOverride& o);

  private:
    std::unique_ptr<morv::mod1::MatrixCache> tickMatrices_;

    // Sets the slot's four fields for a pair (an invalid pair switches the slot off) and
    // returns the depth of the amount.
    static float applyPair(sPart& part, int i, float amount, int s, int d);
    static float depthOf(sPart& part, int i, float amount, int s, int d);
};
