/*
 * Turns layout tables into panels. Two factories choose a panel type, one by row position and one
 * by dialog type, and that type's constructor hands its table to cGUIModulTable. There makeElement
 * turns each table entry into a control, and the finished control passes to the base class. Once a
 * panel is built, the code here only decides whether it is present, from its table and the mute
 * bits of the current part.
 */
#include "moduleeditor/ModulePanels.h"

#include "engine/iEngine.h"
#include "moduleeditor/cGUIElementBase.h"

using morv::ui::View;

namespace {
// Makes the control for one table entry; the caller takes ownership. Each kind reads only the
// fields its constructor needs, so a field can be set in the table and have no effect. The switch
// has no default, which lets a compiler point out a kind that lacks a case; such a kind would
// leave `made` null.
std::unique_ptr<cGUIElementBase> makeElement(View* page, cGUIModulBase* panel, const ElementSpec& e) {
    // A header ignores the table's frame: it starts at the origin, 600 wide and as high as the
    // shared header height.
    const QRectF frame = e.kind == ElementKind::Header
                             ? QRectF(0, 0, 600, double(cGUIModulBase::headerHeight()))
                             : e.frame.toPoints();
    // The constructors take this flag as a number: 1 for an element that belongs to the unfolded
    // panel only, else 0.
    const int only = e.unfoldedOnly ? 1 : 0;
    std::unique_ptr<cGUIElementBase> made;
    switch (e.kind) {
        case ElementKind::Header:
            made = std::make_unique<cGUIElementHeader>(page, panel, e.text, frame, only);
            break;
        case ElementKind::ValueButton:
            made =
                std::make_unique<cGUIElementValueButton>(page, e.parameter, e.labels, e.values, frame, only);
            break;
        case ElementKind::Knob:
            // For a knob parameter2 is merely a yes/no flag: any value but 0 means true.
            made = std::make_unique<cGUIElementKnob>(page, e.parameter, e.parameter2 != 0, frame, only);
            break;
        case ElementKind::PButton:
            made = std::make_unique<cGUIElementPButton>(page, e.parameter, e.text, frame, only);
            break;
        case ElementKind::Slider:
            made = std::make_unique<cGUIElementSlider>(page, e.parameter, frame, only);
            break;
        case ElementKind::Menu:
            made = std::make_unique<cGUIElementMenu>(page, panel, e.parameter, frame, only);
            break;
        case ElementKind::DetailBackground:
            made = std::make_unique<cGUIElementDetailBackground>(page, panel, e.text, frame, only);
            break;
        case ElementKind::Line:
            made = std::make_unique<cGUIElementLine>(page, frame, only);
            break;
        case ElementKind::Wave:
            made = std::make_unique<cGUIElementWave>(page, panel, e.parameter, frame, only);
            break;
        case ElementKind::Button:
            made = std::make_unique<cGUIElementButton>(page, e.parameter, e.text, frame, only);
            break;
        case ElementKind::Wavetable:
            made = std::make_unique<cGUIElementWavetable>(page, panel, e.parameter, frame, only);
            break;
        case ElementKind::Spectrum:
            made = std::make_unique<cGUIElementSpectrum>(page, e.parameter, frame, only);
            break;
        case ElementKind::Shape:
            made = std::make_unique<cGUIElementShape>(page, panel, e.parameter, frame, only);
            break;
        case ElementKind::Oscilloscope:
            // Here parameter2 is passed on as a number of its own, unlike the knob's use of it as
            // a flag.
            made = std::make_unique<cGUIElementOscilloscope>(page, panel, e.parameter, e.parameter2, frame,
                                                             only);
            break;
        case ElementKind::RadioButtons:
            made = std::make_unique<cGUIElementRadioButtons>(page, panel, e.parameter, e.labels, e.text,
                                                             frame, only);
            break;
        case ElementKind::Harmonics:
            made = std::make_unique<cGUIElementHarmonics>(page, e.parameter, frame, only);
            break;
        case ElementKind::Text:
            made = std::make_unique<cGUIElementText>(page, e.text, frame, only);
            break;
        case ElementKind::MENV:
            made = std::make_unique<cGUIElementMENV>(page, panel, e.parameter, frame, only);
            break;
    }
    // The constructors take a single frame, so a separate unfolded one is set afterwards. Entries
    // without it keep what the constructor left in frameUnfolded.
    if (made && e.unfoldedFrame) made->frameUnfolded = e.unfoldedFrame->toPoints();
    return made;
}
}  // namespace

cGUIModulTable::cGUIModulTable(View* page, int panelIndex, const QRectF& panelFrame, PanelLayout layout,
                               cGUIModulBase* parent)
    : cGUIModulBase(page, panelIndex, parent, panelFrame), m_layout(std::move(layout)) {
    // Called here and not in the base constructor, because m_layout is filled only after the base
    // is built. During construction this call reaches cGUIModulTable::add even for a derived
    // class, so a derived panel has to pass its content in through `layout`.
    add();
}

void cGUIModulTable::add() {
    // The table gives widths in grid units: with a unit of 25, a width of 10 becomes 250.
    const float g = gridUnit();
    widthFolded = float(m_layout.widthFolded) * g;
    widthUnfolded = float(m_layout.widthUnfolded) * g;
    // Elements are added in table order. ModulPage measures a dialog's x from element(0), so
    // reordering a table can shift where dialogs open.
    for (const ElementSpec& spec : m_layout.elements) addElement(makeElement(parentView, this, spec));
    // The detail background is optional and goes through setDetail, apart from the ordinary
    // elements. It is built directly, not by makeElement, and its last argument 0 means it isn't
    // limited to the unfolded panel.
    if (m_layout.detail)
        setDetail(std::make_unique<cGUIElementDetailBackground>(parentView, this, QStringLiteral("DETAIL"),
                                                                m_layout.detail->toPoints(), 0));
}

// Always and Never settle the answer from the table alone; WhenAudible leaves the switch and asks
// the engine.
bool cGUIModulTable::isActive() {
    switch (m_layout.presence) {
        case Presence::Always:
            return true;
        case Presence::Never:
            return false;
        case Presence::WhenAudible:
            break;
    }
    CEngine* e = engine();
    // With no engine to ask, the panel counts as present.
    if (!e) return true;
    const CEngineMORV& synth = e->m_MORV;
    const int part = synth.rrprog + synth.currentTimbre;
    // Checked before p is indexed; an index outside the parts also leaves the panel present.
    if (part < 0 || part >= CEngineMORV::kParts) return true;
    // One shared bit is enough to make the panel inactive: with cMUTEMODUL at 6, muteBits 4 gives
    // 4 and the panel is inactive, while muteBits 8 gives 0 and it is active. A table with
    // muteBits 0 is active whatever is muted.
    return (synth.p[part].cMUTEMODUL & m_layout.muteBits) == 0;
}

// Makes the dialog for types 1 to 16, owned by the caller and tied to `parent`. The case numbers
// must agree with the cGUIModulDialog aliases, whose template argument selects the layout.
std::unique_ptr<cGUIModulBase> makeDialogPanel(int type, View* page, cGUIModulBase* parent) {
    // Unlike the row panels' frames, this one is not multiplied by yscale().
    const QRectF frame(0, 0, 250, 400);
    // Dialog indices count up from kFirstDialogIndex: type 5 gets kFirstDialogIndex + 5.
    const int index = cGUIModulBase::kFirstDialogIndex + type;
    switch (type) {
        case 1:
            return std::make_unique<cGUIModulLFO1>(page, parent, index, frame);
        case 2:
            return std::make_unique<cGUIModulLFO2>(page, parent, index, frame);
        case 3:
            return std::make_unique<cGUIModulLFO3>(page, parent, index, frame);
        case 4:
            return std::make_unique<cGUIModulLFO4>(page, parent, index, frame);
        case 5:
            return std::make_unique<cGUIModulADSR1>(page, parent, index, frame);
        case 6:
            return std::make_unique<cGUIModulADSR2>(page, parent, index, frame);
        case 7:
            return std::make_unique<cGUIModulADSR3>(page, parent, index, frame);
        case 8:
            return std::make_unique<cGUIModulADSR4>(page, parent, index, frame);
        case 9:
            return std::make_unique<cGUIModulMEG1>(page, parent, index, frame);
        case 10:
            return std::make_unique<cGUIModulMEG2>(page, parent, index, frame);
        case 11:
            return std::make_unique<cGUIModulMEG3>(page, parent, index, frame);
        case 12:
            return std::make_unique<cGUIModulMEG4>(page, parent, index, frame);
        case 13:
            return std::make_unique<cGUIModulWave1>(page, parent, index, frame);
        case 14:
            return std::make_unique<cGUIModulWave2>(page, parent, index, frame);
        case 15:
            return std::make_unique<cGUIModulWave3>(page, parent, index, frame);
        case 16:
            return std::make_unique<cGUIModulShape>(page, parent, index, frame);
        // Any other type yields null, so a caller has to test the result before using it.
        default:
            return nullptr;
    }
}

std::unique_ptr<cGUIModulBase> makeModulePanel(int position, View* page) {
    const float s = cGUIModulBase::yscale();
    // At a scale of 0.5 a panel starts as 125 by 200, and the spectrum panel, twice as high, as
    // 125 by 400. The scale is read once here, so it has to be set before the panels are made.
    const QRectF frame(0, 0, 250 * s, (position == int(ModulePanel::Spectrum) ? 800 : 400) * s);
    // The enumerator's number is the row position, and ModulPage uses that same number as the
    // slot, so renumbering ModulePanel reorders the row.
    switch (ModulePanel(position)) {
        case ModulePanel::Keyboard:
            return std::make_unique<cGUIModulKeyboard>(page, position, frame);
        case ModulePanel::OSC1:
            return std::make_unique<cGUIModulOSC1>(page, position, frame);
        case ModulePanel::OSC2:
            return std::make_unique<cGUIModulOSC2>(page, position, frame);
        case ModulePanel::OSC3:
            return std::make_unique<cGUIModulOSC3>(page, position, frame);
        case ModulePanel::WT1:
            return std::make_unique<cGUIModulWT1>(page, position, frame);
        case ModulePanel::WT2:
            return std::make_unique<cGUIModulWT2>(page, position, frame);
        case ModulePanel::Spectrum:
            return std::make_unique<cGUIModulSpectrum>(page, position, frame);
        case ModulePanel::Waveguide:
            return std::make_unique<cGUIModulWaveguide>(page, position, frame);
        case ModulePanel::Waveshape:
            return std::make_unique<cGUIModulWaveshape>(page, position, frame);
        case ModulePanel::Ringmod:
            return std::make_unique<cGUIModulRingmod>(page, position, frame);
        case ModulePanel::Mixer:
            return std::make_unique<cGUIModulMixer>(page, position, frame);
        case ModulePanel::Filter1:
            return std::make_unique<cGUIModulFilter1>(page, position, frame);
        case ModulePanel::Filter2:
            return std::make_unique<cGUIModulFilter2>(page, position, frame);
        case ModulePanel::FormantFilter:
            return std::make_unique<cGUIModulFormantFilter>(page, position, frame);
        case ModulePanel::TerrainFilter:
            return std::make_unique<cGUIModulTerrainFilter>(page, position, frame);
        case ModulePanel::AMP:
            return std::make_unique<cGUIModulAMP>(page, position, frame);
        case ModulePanel::Last:
            return std::make_unique<cGUIModulLast>(page, position, frame);
    }
    // Reached for a position that names no panel; ModulPage then simply has an empty slot.
    return nullptr;
}
