#pragma once
// What the instrument library asks of the engine that holds it: reading and writing the
// sound itself, the notes, the master fade and the editor's refreshes. The engine answers
// it; tests answer it with a fake.
class CUFile;

class InstrumentLibraryHost {
  public:
    // Where an instrument file goes: the whole sound (both timbres, into the other buffer
    // pair, which then becomes current), or the file's first timbre into timbre A or B of
    // the current pair.
    enum class Target { Sound, TimbreA, TimbreB };

    virtual ~InstrumentLibraryHost() = default;

    // Reads the container that follows an instrument file's header ("mMRV" and the version
    // are taken already; the stream stands on "MORV"), handing `version` to the chunk
    // readers: CEngineMORV::load, loadTimbreA or loadTimbreB. True only when a sound was
    // read; on false the sound that plays, its notes and the names are as they were.
    // Reading the whole sound ends the notes of the current buffer pair (allRRNotesOff of
    // rrprog) once the new sound is read and before the pairs switch, and may set the
    // library's names and folder of timbre B (taking timbre A's for its fallback).
    virtual bool readInstrument(CUFile& file, int version, Target target) = 0;
    // Reads a legacy preset of the desktop predecessor (the stream stands at the file's
    // start) into the same target: its one program becomes the whole sound (both timbres,
    // through the other buffer pair, with the notes ended as above, and timbre B's names
    // those of A), or that timbre alone. True only when it was read; on false nothing changed.
    virtual bool readLegacyPreset(CUFile& file, Target target) = 0;
    // Writes the current sound's container (CEngineMORV::save) after the header the library
    // wrote. True when the container was written.
    virtual bool writeInstrument(CUFile& file) = 0;
    // Resets the synth to its initial sound (CEngineMORV::newInstrument).
    virtual void resetToInitialSound() = 0;

    // The timbre being edited (the synth's currentTimbre: 0 = A, 1 = B) and timbral mode.
    virtual int currentTimbre() const = 0;
    virtual void setCurrentTimbre(int timbre) = 0;
    virtual int timbralMode() const = 0;

    // masterEnvelope and masterDecay back to 1.0: a new sound starts at full level.
    virtual void restartMasterFade() = 0;
    // The editor's refreshes, posted to the main queue.
    virtual void postNewPresetView() = 0;
    virtual void postUpdateView() = 0;
    // Tells the editor that MIDI input changed the sound (m_bMIDIControllerReceived).
    virtual void midiControllerReceived() = 0;

    // Random sounds in timbral modes 1 and 3: switch buffer pairs seamlessly
    // (CEngineMORV::seamlessSwitch) and clear universeIdx.
    virtual void switchForRandomSound() = 0;
    // Whether a wavetable oscillator of the edited part sounds (bit 16 or 17 of its
    // cMUTEMODUL clear), and choosing random wavetables for them (setRandomWavetable).
    virtual bool editedPartUsesWavetables() const = 0;
    virtual void setRandomWavetable() = 0;
};
