#pragma once
// The module panels and dialog panels, each built from its element table.
#include "moduleeditor/PanelLayouts.h"
#include "moduleeditor/cGUIModulBase.h"

// A panel whose elements come from a layout table.
class cGUIModulTable : public cGUIModulBase {
  public:
    // Builds the elements at once (the table is the panel's whole content).
    cGUIModulTable(morv::ui::View* page, int index, const QRectF& frame, PanelLayout layout,
                   cGUIModulBase* parent = nullptr);
    void add() override;
    bool isActive() override;
    const PanelLayout& layout() const { return m_layout; }

  private:
    PanelLayout m_layout;
};

// The module panel at position `Panel` of the row.
template <ModulePanel Panel>
class cGUIModulPanel final : public cGUIModulTable {
  public:
    cGUIModulPanel(morv::ui::View* page, int index, const QRectF& frame)
        : cGUIModulTable(page, index, frame, modulePanelLayout(Panel)) {}
};

// The dialog panel of type `Type`.
template <int Type>
class cGUIModulDialog final : public cGUIModulTable {
  public:
    cGUIModulDialog(morv::ui::View* page, cGUIModulBase* parent, int index, const QRectF& frame)
        : cGUIModulTable(page, index, frame, dialogPanelLayout(Type), parent) {}
};

using cGUIModulKeyboard = cGUIModulPanel<ModulePanel::Keyboard>;
using cGUIModulOSC1 = cGUIModulPanel<ModulePanel::OSC1>;
using cGUIModulOSC2 = cGUIModulPanel<ModulePanel::OSC2>;
using cGUIModulOSC3 = cGUIModulPanel<ModulePanel::OSC3>;
using cGUIModulWT1 = cGUIModulPanel<ModulePanel::WT1>;
using cGUIModulWT2 = cGUIModulPanel<ModulePanel::WT2>;
using cGUIModulSpectrum = cGUIModulPanel<ModulePanel::Spectrum>;
using cGUIModulWaveguide = cGUIModulPanel<ModulePanel::Waveguide>;
using cGUIModulWaveshape = cGUIModulPanel<ModulePanel::Waveshape>;
using cGUIModulRingmod = cGUIModulPanel<ModulePanel::Ringmod>;
using cGUIModulMixer = cGUIModulPanel<ModulePanel::Mixer>;
using cGUIModulFilter1 = cGUIModulPanel<ModulePanel::Filter1>;
using cGUIModulFilter2 = cGUIModulPanel<ModulePanel::Filter2>;
using cGUIModulFormantFilter = cGUIModulPanel<ModulePanel::FormantFilter>;
using cGUIModulTerrainFilter = cGUIModulPanel<ModulePanel::TerrainFilter>;
using cGUIModulAMP = cGUIModulPanel<ModulePanel::AMP>;
using cGUIModulLast = cGUIModulPanel<ModulePanel::Last>;

using cGUIModulLFO1 = cGUIModulDialog<1>;
using cGUIModulLFO2 = cGUIModulDialog<2>;
using cGUIModulLFO3 = cGUIModulDialog<3>;
using cGUIModulLFO4 = cGUIModulDialog<4>;
using cGUIModulADSR1 = cGUIModulDialog<5>;
using cGUIModulADSR2 = cGUIModulDialog<6>;
using cGUIModulADSR3 = cGUIModulDialog<7>;
using cGUIModulADSR4 = cGUIModulDialog<8>;
using cGUIModulMEG1 = cGUIModulDialog<9>;
using cGUIModulMEG2 = cGUIModulDialog<10>;
using cGUIModulMEG3 = cGUIModulDialog<11>;
using cGUIModulMEG4 = cGUIModulDialog<12>;
using cGUIModulWave1 = cGUIModulDialog<13>;
using cGUIModulWave2 = cGUIModulDialog<14>;
using cGUIModulWave3 = cGUIModulDialog<15>;
using cGUIModulShape = cGUIModulDialog<16>;

// The module panel at a row position 0 .. 16 with its frame at the current scale.
std::unique_ptr<cGUIModulBase> makeModulePanel(int position, morv::ui::View* page);
