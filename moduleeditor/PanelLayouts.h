#pragma once
// The element tables of the module panels and their dialogs, as data.
//
// Positions are in grid units G (yscale x 36 points); a row below the header adds the header
// height H (yscale x 48). A table row names the kind of control, what it edits, its folded
// frame, its unfolded frame when that differs, and whether it shows only while unfolded.
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

enum class ElementKind {
    Header,
    ValueButton,
    Knob,
    PButton,
    Slider,
    Menu,
    DetailBackground,
    Line,
    Wave,
    Button,
    Wavetable,
    Spectrum,
    Shape,
    Oscilloscope,
    RadioButtons,
    Harmonics,
    Text,
    MENV,
};

// A frame in grid units; y counts from below the header when `belowHeader`; the frame is moved
// in by `insetPoints` on every side.
struct GridRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool belowHeader = true;
    double insetPoints = 0;
    // In points at the current scale.
    QRectF toPoints() const;
};

struct ElementSpec {
    ElementKind kind = ElementKind::Line;
    int parameter = 0;   // the parameter id, command, oscillator, scope line or envelope
    int parameter2 = 0;  // a knob's bipolar flag, a scope's second line
    GridRect frame;
    std::optional<GridRect> unfoldedFrame;
    bool unfoldedOnly = false;
    QString text;  // title, label or caption
    QStringList labels;
    std::vector<int> values;

    // Modifiers that read like the tables' columns.
    ElementSpec& unfolded() {
        unfoldedOnly = true;
        return *this;
    }
    ElementSpec& spreadTo(GridRect r) {
        unfoldedFrame = r;
        return *this;
    }
};

// Whether a panel takes room in the row: always, while none of `muteBits` is set in the
// edited part's module mask, or never by itself (dialogs).
enum class Presence { Always, WhenAudible, Never };

struct PanelLayout {
    QString title;
    double widthFolded = 5;  // G
    double widthUnfolded = 5;
    std::vector<ElementSpec> elements;
    // The detail background; none for the closing panel.
    std::optional<GridRect> detail;
    Presence presence = Presence::Always;
    int32_t muteBits = 0;
};

// Module panels, in the row's order.
enum class ModulePanel {
    Keyboard,
    OSC1,
    OSC2,
    OSC3,
    WT1,
    WT2,
    Spectrum,
    Waveguide,
    Waveshape,
    Ringmod,
    Mixer,
    Filter1,
    Filter2,
    FormantFilter,
    TerrainFilter,
    AMP,
    Last,
};
inline constexpr int kModulePanels = 17;

PanelLayout modulePanelLayout(ModulePanel panel);
// Dialog types 1 .. 16: LFO 1 .. 4, ADSR 1 .. 4, multi-segment envelope 1 .. 4, custom wave of
// oscillator 1 .. 3, shape editor. An empty layout for other types.
PanelLayout dialogPanelLayout(int type);
