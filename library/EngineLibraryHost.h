#pragma once
// CEngineLibraryHost: the engine as the instrument and arpeggio libraries see it. It reads
// and writes the sound through the synth's container, ends the notes of the sound being
// replaced, and answers the libraries' questions about timbres, the master fade and the
// editor's refreshes.
//
// The names of timbre B that a read sound brings go to the instrument library when one is
// attached (it keeps the names the browsers show), else to the engine's own fields.
#include "library/ArpeggioLibraryHost.h"
#include "library/InstrumentLibraryHost.h"

class CEngine;
class CInstrumentLibrary;

class CEngineLibraryHost : public InstrumentLibraryHost, public ArpeggioLibraryHost {
  public:
    explicit CEngineLibraryHost(CEngine& engine) : m_engine(engine) {}
    void setInstrumentLibrary(CInstrumentLibrary* library) { m_pLibrary = library; }

    bool readInstrument(CUFile& file, int version, Target target) override;
    bool readLegacyPreset(CUFile& file, Target target) override;
    bool writeInstrument(CUFile& file) override;
    void resetToInitialSound() override;

    int currentTimbre() const override;
    void setCurrentTimbre(int timbre) override;
    int timbralMode() const override;

    void restartMasterFade() override;
    void postNewPresetView() override;
    void postUpdateView() override;
    void midiControllerReceived() override;

    void switchForRandomSound() override;
    bool editedPartUsesWavetables() const override;
    // Random user wavetables for both slots of the edited timbre.
    void setRandomWavetable() override;

    CIPolyArpeggiator* editedArpeggiator() override;

  private:
    CEngine& m_engine;
    CInstrumentLibrary* m_pLibrary = nullptr;
};
