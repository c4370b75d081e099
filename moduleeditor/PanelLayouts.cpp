/*
 * Builds the lists of controls that make up each module panel and dialog: what kind, which number,
 * where in grid units, and where instead once the panel is unfolded. Small helpers make single
 * elements, the panel functions gather them, and module() or dialog() adds title, widths and
 * presence; the closing line panel fills its layout itself. Panels that differ only in their
 * numbers share one builder fed from a table. The two public functions at the end choose the
 * builder and give an empty layout for an unknown value.
 */
#include "moduleeditor/PanelLayouts.h"

#include <array>

#include "moduleeditor/cGUIModulBase.h"

// Converts grid cells to points. With a grid unit of 20 and a header of 30, a cell rectangle at x
// 0.5, y 0, 2 by 2, below the header becomes (10, 30) with a size of 40 by 40. The inset is
// already in points and is taken off all four sides afterwards, so it does not grow with the grid.
QRectF GridRect::toPoints() const {
    const double g = cGUIModulBase::gridUnit();
    const double top = belowHeader ? cGUIModulBase::headerHeight() : 0.0;
    return QRectF(x * g, top + y * g, w * g, h * g)
        .adjusted(insetPoints, insetPoints, -insetPoints, -insetPoints);
}

namespace {
// Named so that the last argument of a knob() call explains itself.
constexpr bool kBipolar = true;
// A matrix slot n has its amount at 2500 + n and its source at 2700 + n.
constexpr int kAmount = 2500;
constexpr int kSource = 2700;

// Sets the three fields that the helpers have in common; the rest keep their ElementSpec defaults
// until a caller fills them in.
ElementSpec spec(ElementKind kind, int id, GridRect frame) {
    ElementSpec e;
    e.kind = kind;
    e.parameter = id;
    e.frame = frame;
    return e;
}

ElementSpec header(const QString& title) {
    ElementSpec e;
    e.kind = ElementKind::Header;
    e.text = title;  // its frame is the header strip, 600 points by H
    return e;
}
// The frame is not placed below the header, so the separator begins at the panel's very top.
ElementSpec line(double w, double h) {
    return spec(ElementKind::Line, 0, {0, 0, w, h, false});
}
// A knob covers 2 by 2 cells. parameter2 carries the bipolar flag as 1 or 0 here, while scope()
// keeps a second line number in the same field, so it can be read only together with the kind.
ElementSpec knob(int id, double x, double y, bool bipolar = false) {
    ElementSpec e = spec(ElementKind::Knob, id, {x, y, 2, 2});
    e.parameter2 = bipolar ? 1 : 0;
    return e;
}
ElementSpec menu(int id, double x, double y) {
    return spec(ElementKind::Menu, id, {x, y, 2, 1});
}
ElementSpec pbutton(int id, const QString& label, double x, double y, double w = 2) {
    ElementSpec e = spec(ElementKind::PButton, id, {x, y, w, 1});
    e.text = label;
    return e;
}
// The command goes into the same field as a parameter number, and the two ranges overlap: 12 is
// the SYNC button of OSC 2 but a knob in waveguide(). The kind tells them apart.
ElementSpec button(int command, const QString& label, double x, double y) {
    ElementSpec e = spec(ElementKind::Button, command, {x, y, 2, 1});
    e.text = label;
    return e;
}
// A scope covers 8 by 3 cells from the top row. Only amp() passes a second line; the others leave
// it 0.
ElementSpec scope(int line, double x, int line2 = 0) {
    ElementSpec e = spec(ElementKind::Oscilloscope, line, {x, 0, 8, 3});
    e.parameter2 = line2;
    return e;
}
// Matrix slots keep fixed rows in every panel: the slider takes rows 6 to 10 and its source menu
// row 11. Other controls in the same column therefore have to end by row 6.
GridRect amountAt(double x) {
    return {x, 6, 2, 5};
}
GridRect sourceAt(double x) {
    return {x, 11, 2, 1};
}
// Slot 23, for instance, gives slider 2523 here and menu 2723 in source().
ElementSpec amount(int slot, double x) {
    return spec(ElementKind::Slider, kAmount + slot, amountAt(x));
}
ElementSpec source(int slot, double x) {
    return spec(ElementKind::Menu, kSource + slot, sourceAt(x));
}
// A slot whose column moves when the panel unfolds.
ElementSpec amount(int slot, double x, double xUnfolded) {
    // Only the column changes between the two places, never the rows: amount(18, 2.5, 0.5) goes
    // from column 2.5 to 0.5.
    return amount(slot, x).spreadTo(amountAt(xUnfolded));
}
ElementSpec source(int slot, double x, double xUnfolded) {
    return source(slot, x).spreadTo(sourceAt(xUnfolded));
}
// The frame is one row high at row 3 however many labels there are, so it does not tell how far
// the group reaches.
ElementSpec radios(int id, const QString& title, const QStringList& labels, double x) {
    ElementSpec e = spec(ElementKind::RadioButtons, id, {x, 3, 2, 1});
    e.text = title;
    e.labels = labels;
    return e;
}

// Every module panel but the common one opens with a line and its header.
std::vector<ElementSpec> opening(const QString& title, double lineW = 5, double lineH = 15) {
    // The separator and header lead the list; what append() adds comes after them.
    return {line(lineW, lineH), header(title)};
}

PanelLayout module(const QString& title, double folded, double unfolded, int32_t muteBits,
                   std::vector<ElementSpec> elements) {
    PanelLayout l;
    l.title = title;
    l.widthFolded = folded;
    l.widthUnfolded = unfolded;
    l.elements = std::move(elements);
    l.detail = GridRect{2.5, 0, 0, 15, false};
    // Without mute bits a panel is shown at all times, as the common panel and AMP are. Any
    // nonzero value ties its presence to being audible.
    l.presence = muteBits ? Presence::WhenAudible : Presence::Always;
    l.muteBits = muteBits;
    return l;
}

// The list is taken by value, so its elements can be moved out into the target.
void append(std::vector<ElementSpec>& to, std::vector<ElementSpec> more) {
    for (auto& e : more) to.push_back(std::move(e));
}

PanelLayout keyboard() {
    // Labels and values run in parallel, MONO with 1 and POLY with 2, so both lists must keep the
    // same order and length.
    ElementSpec voices = spec(ElementKind::ValueButton, 344, {0.5, 0, 2, 1});
    voices.labels = {"MONO", "POLY"};
    voices.values = {1, 2};
    // The folded width of 3 leaves room for one column: it starts at 0.5, is 2 wide and has half a
    // cell on each side. Controls further right are marked unfolded(). The same sum gives the
    // unfolded width, as the last column at 6.5 ends at 8.5 and the panel at 9. This panel skips
    // opening(), so it has no separator on its left.
    return module(
        "COMMON", 3, 9, 0,
        {header("COMMON"), voices, knob(2311, 0.5, 1), knob(148, 0.5, 4, kBipolar),
         pbutton(260, "PHASE", 2.5, 0).unfolded(), pbutton(267, "FINGERD", 4.5, 0).unfolded(),
         knob(145, 4.5, 1).unfolded(), knob(149, 2.5, 4, kBipolar).unfolded(), knob(146, 4.5, 4).unfolded(),
         amount(0, 0.5), source(0, 0.5), amount(1, 2.5).unfolded(), source(1, 2.5).unfolded(),
         menu(340, 6.5, 0).unfolded(), knob(341, 6.5, 1).unfolded(), knob(338, 6.5, 4, kBipolar).unfolded(),
         amount(51, 6.5).unfolded(), source(51, 6.5).unfolded()});
}

// The head every table oscillator shares: wave, pitch and fine, ratio and fine (one pair shows
// at a time), the first matrix slot, track and FM-ratio switches.
std::vector<ElementSpec> oscillatorHead(const QString& title, int wave, std::array<int, 4> pitchAndRatio,
                                        int firstSlot, int track, int fmRatio) {
    // The array holds pitch, fine, ratio and fine ratio in that order. The first and third share a
    // cell, as do the second and fourth: for OSC 1, knobs 153 and 261 both sit at (0.5, 2), and
    // 154 and 262 at (0.5, 4). Whatever shows the panel must therefore hide one pair.
    std::vector<ElementSpec> e = opening(title);
    append(e, {spec(ElementKind::Wave, wave, {0.5, 0, 2, 2}), knob(pitchAndRatio[0], 0.5, 2, kBipolar),
               knob(pitchAndRatio[1], 0.5, 4, kBipolar), knob(pitchAndRatio[2], 0.5, 2),
               knob(pitchAndRatio[3], 0.5, 4), amount(firstSlot, 0.5), source(firstSlot, 0.5),
               pbutton(track, "TRACK", 2.5, 0).unfolded(), pbutton(fmRatio, "FM RATIO", 2.5, 1).unfolded()});
    return e;
}

PanelLayout osc1() {
    // The head takes matrix slot 2; the two further columns below use slots 3 and 4.
    auto e = oscillatorHead("OSC 1", 155, {153, 154, 261, 262}, 2, 151, 152);
    append(e, {amount(3, 2.5).unfolded(), source(3, 2.5).unfolded(), pbutton(356, "6X", 4.5, 0).unfolded(),
               knob(357, 4.5, 1).unfolded(), pbutton(156, "PM", 4.5, 3).unfolded(),
               knob(1, 4.5, 4).unfolded(), amount(4, 4.5).unfolded(), source(4, 4.5).unfolded()});
    return module("OSC 1", 3, 7, 0x1, std::move(e));
}

PanelLayout osc2() {
    auto e = oscillatorHead("OSC 2", 163, {161, 162, 263, 264}, 5, 159, 160);
    // The menu and knob at column 7.5 straddle the slot columns at 6.5 and 8.5. They end at row 6,
    // where the sliders begin, so nothing overlaps.
    append(e, {button(12, "SYNC", 4.5, 0).unfolded(), button(16, "WEAK", 4.5, 1).unfolded(),
               amount(6, 2.5).unfolded(), source(6, 2.5).unfolded(), pbutton(164, "PM", 4.5, 3).unfolded(),
               knob(3, 4.5, 4).unfolded(), amount(7, 4.5).unfolded(), source(7, 4.5).unfolded(),
               amount(8, 6.5).unfolded(), source(8, 6.5).unfolded(), menu(238, 7.5, 3).unfolded(),
               knob(4, 7.5, 4).unfolded(), amount(9, 8.5).unfolded(), source(9, 8.5).unfolded()});
    return module("OSC 2", 3, 11, 0x2, std::move(e));
}

PanelLayout osc3() {
    auto e = oscillatorHead("OSC 3", 172, {170, 171, 265, 266}, 10, 168, 169);
    // Unlike the other two oscillators, this one has no PM button with a knob; menu 239 and knob 6
    // stand between the slot columns at 4.5 and 6.5.
    append(e, {button(13, "SYNC", 4.5, 0).unfolded(), button(17, "WEAK", 4.5, 1).unfolded(),
               amount(11, 2.5).unfolded(), source(11, 2.5).unfolded(), amount(12, 4.5).unfolded(),
               source(12, 4.5).unfolded(), menu(239, 5.5, 3).unfolded(), knob(6, 5.5, 4).unfolded(),
               amount(13, 6.5).unfolded(), source(13, 6.5).unfolded()});
    return module("OSC 3", 3, 9, 0x4, std::move(e));
}

// What tells the two wavetable oscillators apart.
struct WavetableIds {
    const char* title;
    int index, pitch, fine, ratio, fineRatio;
    std::array<int, 6> slots;  // the columns' slots, left to right as listed
    int position, track, fmRatio, sync, weak, aa, ip, qz, wm, phase, fmInput, fmIndex;
    int32_t muteBit;
};

PanelLayout wavetable(const WavetableIds& o) {
    auto e = opening(o.title);
    // Unfolding widens the display from 2 to 7.5 cells, so it ends at 8, just before the buttons
    // that start at 8.5. It is 4 rows high, and the knobs begin right under it.
    ElementSpec display = spec(ElementKind::Wavetable, o.index, {0.5, 0, 2, 4}).spreadTo({0.5, 0, 7.5, 4});
    // Pitch and ratio share the cell at (0.5, 4), and the two fine knobs the one at (2.5, 4), so
    // only one pair may be visible at a time. AA, IP and QZ are 1.33 wide because three of them
    // fit into the four cells that hold two normal buttons in the rows above.
    append(e, {display,
               knob(o.pitch, 0.5, 4, kBipolar),
               knob(o.fine, 2.5, 4, kBipolar).unfolded(),
               knob(o.ratio, 0.5, 4),
               knob(o.fineRatio, 2.5, 4).unfolded(),
               amount(o.slots[0], 0.5),
               source(o.slots[0], 0.5),
               amount(o.slots[1], 2.5).unfolded(),
               source(o.slots[1], 2.5).unfolded(),
               amount(o.slots[2], 4.5).unfolded(),
               source(o.slots[2], 4.5).unfolded(),
               knob(o.position, 5.5, 4).unfolded(),
               amount(o.slots[3], 6.5).unfolded(),
               source(o.slots[3], 6.5).unfolded(),
               pbutton(o.track, "TRACK", 8.5, 0).unfolded(),
               pbutton(o.fmRatio, "FM RATIO", 8.5, 1).unfolded(),
               button(o.sync, "SYNC", 10.5, 0).unfolded(),
               button(o.weak, "WEAK", 10.5, 1).unfolded(),
               pbutton(o.aa, "AA", 8.552, 2, 1.33).unfolded(),
               pbutton(o.ip, "IP", 9.83, 2, 1.33).unfolded(),
               pbutton(o.qz, "QZ", 11.105, 2, 1.33).unfolded(),
               pbutton(o.wm, "WM", 8.5, 3).unfolded(),
               knob(o.phase, 8.5, 4).unfolded(),
               amount(o.slots[4], 8.5).unfolded(),
               source(o.slots[4], 8.5).unfolded(),
               menu(o.fmInput, 10.5, 3).unfolded(),
               knob(o.fmIndex, 10.5, 4).unfolded(),
               amount(o.slots[5], 10.5).unfolded(),
               source(o.slots[5], 10.5).unfolded()});
    return module(o.title, 3, 13, o.muteBit, std::move(e));
}

PanelLayout spectrum() {
    // The separator's frame is 12 by 24 cells here instead of the usual 5 by 15. It is still
    // higher than wide, so it remains an upright strip.
    auto e = opening("SPECTRUM ", 12, 24);
    // The four slot columns end at 8.5. The spectrum display starts at 9.5 and is 16 wide, which
    // brings it to 25.5 and explains the unfolded width of 26.
    append(e, {pbutton(323, "TRACK", 0.5, 0), knob(324, 2.5, 1, kBipolar).unfolded(),
               knob(329, 4.5, 1).unfolded(), knob(64, 0.5, 1), amount(82, 0.5), source(82, 0.5),
               amount(83, 2.5).unfolded(), source(83, 2.5).unfolded(), amount(84, 4.5).unfolded(),
               source(84, 4.5).unfolded(), amount(85, 6.5).unfolded(), source(85, 6.5).unfolded(),
               knob(63, 0.5, 4), knob(61, 4.5, 4, kBipolar).unfolded(),
               spec(ElementKind::Spectrum, 0, {9.5, 0, 16, 12}).unfolded()});
    return module("SPECTRUM ", 3, 26, 0x4000, std::move(e));
}

PanelLayout waveguide() {
    auto e = opening("KARPLUS");
    // The slots follow the columns and not their numbers: 14, 15, 17 and 16 from left to right.
    append(e,
           {pbutton(177, "TRACK", 0.5, 0), pbutton(2300, "DAMPER", 0.5, 1), knob(180, 0.5, 2, kBipolar),
            knob(181, 0.5, 4, kBipolar), amount(14, 0.5), source(14, 0.5), menu(253, 2.5, 3).unfolded(),
            knob(12, 2.5, 4).unfolded(), amount(15, 2.5).unfolded(), source(15, 2.5).unfolded(),
            menu(254, 4.5, 3).unfolded(), knob(14, 4.5, 4, kBipolar).unfolded(), amount(17, 4.5).unfolded(),
            source(17, 4.5).unfolded(), pbutton(2301, "3X", 6.5, 0).unfolded(), knob(59, 6.5, 1).unfolded(),
            knob(13, 6.5, 4).unfolded(), amount(16, 6.5).unfolded(), source(16, 6.5).unfolded()});
    return module("KARPLUS", 3, 9, 0x100, std::move(e));
}

PanelLayout waveshape() {
    auto e = opening("SHAPER");
    // Unfolding adds nothing but the second slot column, hence a width of only 5.
    append(e, {spec(ElementKind::Shape, 182, {0.5, 0, 2, 2}), menu(248, 0.5, 3), knob(15, 0.5, 4),
               amount(80, 0.5), source(80, 0.5), amount(81, 2.5).unfolded(), source(81, 2.5).unfolded()});
    return module("SHAPER", 3, 5, 0x80, std::move(e));
}

PanelLayout ringmod() {
    auto e = opening("RINGMOD");
    append(e, {pbutton(345, "AM", 0.5, 0), menu(240, 0.5, 2), menu(241, 0.5, 4)});
    // Both widths are 3 and no element depends on the fold, so folding leaves this panel as it is.
    return module("RINGMOD", 3, 3, 0x8, std::move(e));
}

PanelLayout mixer() {
    auto e = opening("MIXER");
    // Folded, four menu and knob pairs are stacked in one column, three rows apart. Unfolded, they
    // stand side by side with menus on row 3 and knobs on row 4, which frees the rows from 6 down
    // for the sliders: menu 243 goes from (0.5, 3) to (2.5, 3) and knob 8 from (0.5, 4) to (2.5,
    // 4). The fifth pair, 246 and 11, is marked unfolded() because the stack has no rows left for
    // it.
    append(e, {menu(242, 0.5, 0).spreadTo({0.5, 3, 2, 1}),
               knob(7, 0.5, 1).spreadTo({0.5, 4, 2, 2}),
               menu(243, 0.5, 3).spreadTo({2.5, 3, 2, 1}),
               knob(8, 0.5, 4).spreadTo({2.5, 4, 2, 2}),
               menu(244, 0.5, 6).spreadTo({4.5, 3, 2, 1}),
               knob(9, 0.5, 7).spreadTo({4.5, 4, 2, 2}),
               menu(245, 0.5, 9).spreadTo({6.5, 3, 2, 1}),
               knob(10, 0.5, 10).spreadTo({6.5, 4, 2, 2}),
               amount(18, 2.5, 0.5).unfolded(),
               source(18, 2.5, 0.5).unfolded(),
               amount(19, 4.5, 2.5).unfolded(),
               source(19, 4.5, 2.5).unfolded(),
               amount(20, 6.5, 4.5).unfolded(),
               source(20, 6.5, 4.5).unfolded(),
               amount(21, 8.5, 6.5).unfolded(),
               source(21, 8.5, 6.5).unfolded(),
               menu(246, 10.5, 3).spreadTo({8.5, 3, 2, 1}).unfolded(),
               knob(11, 10.5, 4).spreadTo({8.5, 4, 2, 2}).unfolded(),
               amount(22, 10.5, 8.5).unfolded(),
               source(22, 10.5, 8.5).unfolded(),
               scope(7, 2.5).unfolded()});
    // The only panel tied to two mute bits, joined to 0x60.
    return module("MIXER", 3, 11, 0x20 | 0x40, std::move(e));
}

// What tells the two filters apart.
struct FilterIds {
    const char* title;
    int type, reson, cutoff;
    std::array<int, 6> slots;  // of the cutoff, track, third, drive, reson and shift columns
    int track, input, drive, shift, scopeLine;
    int32_t muteBit;
};

PanelLayout filter(const FilterIds& f) {
    auto e = opening(f.title);
    // Folded, the type, input, reson and cutoff controls share column 0.5 on rows 0, 1, 2 and 4.
    // Unfolded, reson moves to column 8.5 above its own slot, and the input menu moves to 6.5
    // above the drive knob. The third slot, at 4.5, has no knob over it. The scope spans 3.5 to
    // 11.5 on rows 0 to 2, clear of the menus on row 3.
    append(e, {menu(f.type, 0.5, 0),
               knob(f.reson, 0.5, 2).spreadTo({8.5, 4, 2, 2}),
               knob(f.cutoff, 0.5, 4),
               amount(f.slots[0], 0.5),
               source(f.slots[0], 0.5),
               knob(f.track, 2.5, 4).unfolded(),
               amount(f.slots[1], 2.5).unfolded(),
               source(f.slots[1], 2.5).unfolded(),
               amount(f.slots[2], 4.5).unfolded(),
               source(f.slots[2], 4.5).unfolded(),
               menu(f.input, 0.5, 1).spreadTo({6.5, 3, 2, 1}),
               knob(f.drive, 6.5, 4).unfolded(),
               amount(f.slots[3], 6.5).unfolded(),
               source(f.slots[3], 6.5).unfolded(),
               amount(f.slots[4], 8.5).unfolded(),
               source(f.slots[4], 8.5).unfolded(),
               knob(f.shift, 10.5, 4).unfolded(),
               amount(f.slots[5], 10.5).unfolded(),
               source(f.slots[5], 10.5).unfolded(),
               scope(f.scopeLine, 3.5).unfolded()});
    return module(f.title, 3, 13, f.muteBit, std::move(e));
}

PanelLayout formant() {
    auto e = opening("FORMANT");
    // The folded panel stacks knobs 31, 22, 25 and 28 in one column. Unfolded, they go to columns
    // 0.5, 4.5, 10.5 and 16.5 of row 4, and the six knobs marked unfolded() fill the columns
    // between and after them. That makes ten knobs over ten slots, 35 to 44, two cells apart; the
    // last column starts at 18.5 and ends at 20.5, within the width of 21. Moving one knob means
    // moving its slot too.
    append(e, {menu(327, 0.5, 0),
               knob(31, 0.5, 2).spreadTo({0.5, 4, 2, 2}),
               knob(22, 0.5, 5).spreadTo({4.5, 4, 2, 2}),
               knob(25, 0.5, 7).spreadTo({10.5, 4, 2, 2}),
               knob(28, 0.5, 9).spreadTo({16.5, 4, 2, 2}),
               menu(256, 0.5, 1),
               amount(35, 2.5, 0.5).unfolded(),
               source(35, 2.5, 0.5).unfolded(),
               knob(24, 4.5, 5).spreadTo({2.5, 4, 2, 2}).unfolded(),
               amount(36, 4.5, 2.5).unfolded(),
               source(36, 4.5, 2.5).unfolded(),
               amount(37, 6.5, 4.5).unfolded(),
               source(37, 6.5, 4.5).unfolded(),
               knob(23, 8.5, 5).spreadTo({6.5, 4, 2, 2}).unfolded(),
               amount(38, 8.5, 6.5).unfolded(),
               source(38, 8.5, 6.5).unfolded(),
               knob(27, 10.5, 5).spreadTo({8.5, 4, 2, 2}).unfolded(),
               amount(39, 10.5, 8.5).unfolded(),
               source(39, 10.5, 8.5).unfolded(),
               amount(40, 12.5, 10.5).unfolded(),
               source(40, 12.5, 10.5).unfolded(),
               knob(26, 14.5, 5).spreadTo({12.5, 4, 2, 2}).unfolded(),
               amount(41, 14.5, 12.5).unfolded(),
               source(41, 14.5, 12.5).unfolded(),
               knob(30, 16.5, 5).spreadTo({14.5, 4, 2, 2}).unfolded(),
               amount(42, 16.5, 14.5).unfolded(),
               source(42, 16.5, 14.5).unfolded(),
               amount(43, 18.5, 16.5).unfolded(),
               source(43, 18.5, 16.5).unfolded(),
               knob(29, 20.5, 5).spreadTo({18.5, 4, 2, 2}).unfolded(),
               amount(44, 20.5, 18.5).unfolded(),
               source(44, 20.5, 18.5).unfolded(),
               scope(12, 3.5).unfolded()});
    return module("FORMANT", 3, 21, 0x2000, std::move(e));
}

PanelLayout terrain() {
    // The title shown is VOCAL, although the panel's enumerator is TerrainFilter.
    auto e = opening("VOCAL");
    // Three knobs serve six slots: unfolded, 361 stands over slot 86, 362 over slot 91 and 363
    // over slot 89. Slot 91 comes between 88 and 89, since the order is that of the columns. The
    // last column ends at 12.5.
    append(
        e,
        {menu(237, 0.5, 0), menu(364, 0.5, 1), menu(365, 0.5, 2), knob(361, 0.5, 5).spreadTo({0.5, 4, 2, 2}),
         knob(362, 0.5, 7).spreadTo({6.5, 4, 2, 2}), knob(363, 0.5, 9).spreadTo({8.5, 4, 2, 2}),
         amount(86, 2.5, 0.5).unfolded(), source(86, 2.5, 0.5).unfolded(), amount(87, 4.5, 2.5).unfolded(),
         source(87, 4.5, 2.5).unfolded(), amount(88, 6.5, 4.5).unfolded(), source(88, 6.5, 4.5).unfolded(),
         amount(91, 8.5, 6.5).unfolded(), source(91, 8.5, 6.5).unfolded(), amount(89, 10.5, 8.5).unfolded(),
         source(89, 10.5, 8.5).unfolded(), amount(90, 12.5, 10.5).unfolded(),
         source(90, 12.5, 10.5).unfolded(), scope(18, 3.5).unfolded()});
    return module("VOCAL", 3, 14, 0x8000, std::move(e));
}

PanelLayout amp() {
    auto e = opening("AMP");
    // The source menu of slot 45 is not marked unfolded(), so it belongs to the folded panel as
    // well, while its slider does not. Menus 384 and 385 name the same folded cell, which does no
    // harm because both are marked unfolded(), where they take rows 2 and 3 of column 12.5. The
    // ANALOG button also grows from one row to two.
    append(e, {menu(255, 0.5, 0).spreadTo({0.5, 4, 2, 1}),
               menu(339, 0.5, 3).spreadTo({0.5, 5, 2, 1}),
               knob(60, 0.5, 1).spreadTo({2.5, 4, 2, 2}),
               amount(48, 4.5, 2.5).unfolded(),
               source(48, 4.5, 2.5).unfolded(),
               knob(62, 0.5, 5).spreadTo({4.5, 4, 2, 2}),
               amount(49, 4.5).unfolded(),
               source(49, 4.5).unfolded(),
               pbutton(271, "ANALOG", 0.5, 4).spreadTo({8.5, 4, 2, 2}),
               knob(20, 0.5, 9).spreadTo({6.5, 4, 2, 2}),
               amount(45, 4.5, 6.5).unfolded(),
               source(45, 0.5, 6.5),
               amount(46, 4.5, 8.5).unfolded(),
               source(46, 4.5, 8.5).unfolded(),
               amount(47, 4.5, 10.5).unfolded(),
               source(47, 4.5, 10.5).unfolded(),
               knob(21, 0.5, 7, kBipolar).spreadTo({12.5, 4, 2, 2}),
               amount(50, 4.5, 12.5).unfolded(),
               source(50, 4.5, 12.5).unfolded(),
               menu(384, 2.5, 0).spreadTo({12.5, 2, 2, 1}).unfolded(),
               menu(385, 2.5, 0).spreadTo({12.5, 3, 2, 1}).unfolded(),
               scope(22, 3.5, 23).unfolded()});
    // No mute bits, so the panel is always present.
    return module("AMP", 3, 15, 0, std::move(e));
}

PanelLayout last() {
    // A strip one cell wide with nothing but a separator, the same folded and unfolded. Title,
    // detail, presence and mute bits keep their defaults.
    PanelLayout l;
    l.widthFolded = l.widthUnfolded = 1;
    l.elements = {line(1, 15)};
    return l;
}

// ---------------------------------------------------------------- dialogs

PanelLayout dialog(const QString& title, double width, double detailX, std::vector<ElementSpec> elements) {
    // A dialog does not fold, so both widths are the same. It starts with a header but without the
    // separator that opening() gives a module panel.
    PanelLayout l;
    l.title = title;
    l.widthFolded = l.widthUnfolded = width;
    l.elements.push_back(header(title));
    append(l.elements, std::move(elements));
    l.detail = GridRect{detailX, 0, 0, 15, false};
    // Module panels are Always or WhenAudible; Never sets a dialog apart from both.
    l.presence = Presence::Never;
    return l;
}

PanelLayout lfo(int n) {  // 1 .. 4
    // The numbers of one LFO are 4 apart from the next one's, its slots 1 apart. LFO 3 has k = 2,
    // which gives wave 221, knobs 222 and 223, sync 224 and slots 74 and 78.
    const int k = n - 1;
    // Each LFO's sample-and-hold takes the previous LFO (LFO 1 takes LFO 4).
    const QString sampleAndHold = QStringLiteral("S&H LFO%1").arg(k == 0 ? 4 : k);
    return dialog(QStringLiteral("LFO %1").arg(n), 9, 2.5,
                  {radios(213 + 4 * k, "WAVE",
                          {"SINE", "TRIANGLE", "SQUARE", "RAMP UP", "RAMP DN", sampleAndHold, "RANDOM"}, 0.5),
                   knob(215 + 4 * k, 2.5, 4), amount(72 + k, 2.5), source(72 + k, 2.5),
                   radios(216 + 4 * k, "SYNC", {"COMMON", "TEMPO", "RANDOM", "KEY"}, 4.5),
                   knob(214 + 4 * k, 6.5, 4), amount(76 + k, 6.5), source(76 + k, 6.5)});
}

PanelLayout adsr(int n) {             // 1 .. 4
    // ADSR 2 gives p = 192 and s = 57, so its knobs are 192 to 196, its trigger is 198 and its
    // slots are 57 to 61. The number p + 5 is not used in this dialog.
    const int p = 185 + 7 * (n - 1);  // delay; attack .. release and the trigger follow it
    const int s = 52 + 5 * (n - 1);   // the time slot; attack .. release slots follow it
    // The first slot's column has no knob above it, so the caption takes that place. The first
    // knob, in the next column, has no slot, and the PUNCH button fills the source row there.
    ElementSpec caption = spec(ElementKind::Text, 0, {3, 4, 2, 2});
    caption.text = "Time mod";
    ElementSpec trigger = radios(
        p + 6, "TRIGGER", {"KEY", "KEY RESET", "KEY ONCE", "LFO 1", "LFO 2", "LFO 3", "LFO 4", "EOC"}, 1);
    return dialog(
        QStringLiteral("ADSR %1").arg(n), 16, 3,
        {trigger, caption, amount(s, 3), source(s, 3), knob(p, 5, 4), pbutton(318 + n - 1, "PUNCH", 5, 11),
         knob(p + 1, 7, 4), amount(s + 1, 7), source(s + 1, 7), knob(p + 2, 9, 4), amount(s + 2, 9),
         source(s + 2, 9), knob(p + 3, 11, 4), amount(s + 3, 11), source(s + 3, 11), knob(p + 4, 13, 4),
         amount(s + 4, 13), source(s + 4, 13)});
}

// The element gets a number counted from 0, so envelope 1 is 0. Its frame is also inset by 4
// points on every side.
PanelLayout meg(int n) {  // 1 .. 4
    return dialog(QStringLiteral("MULTI SEGMENT ENVELOPE %1").arg(n), 22, 3,
                  {spec(ElementKind::MENV, n - 1, {1, 0, 20, 12, true, 4})});
}

PanelLayout harmonics(const QString& title, int id) {
    // The display is 16 wide with a cell on either side, which makes the width of 18.
    return dialog(title, 18, 3, {spec(ElementKind::Harmonics, id, {1, 0, 16, 12})});
}
}  // namespace

PanelLayout modulePanelLayout(ModulePanel panel) {
    // These tables are filled by position, so their order must match the fields of the struct; a
    // swapped pair of ints would still compile. The second wavetable's parameters are the first's
    // plus 20 (2426 and 2446), its slots plus 6 and its two commands plus 1.
    static const WavetableIds kWT1{"WAVES 1", 0,    2426, 2427, 2431, 2432,   {92, 93, 96, 97, 94, 95},
                                   2422,      2424, 2425, 14,   18,   2433,   2434,
                                   2435,      2428, 2420, 2430, 2421, 0x10000};
    static const WavetableIds kWT2{"WAVES 2", 1,    2446, 2447, 2451, 2452,   {98, 99, 102, 103, 100, 101},
                                   2442,      2444, 2445, 15,   19,   2453,   2454,
                                   2455,      2448, 2440, 2450, 2441, 0x20000};
    // Slots are listed by column, so drive's 28 comes before reson's 26 and shift's 27.
    static const FilterIds kFilter1{"FILTER 1", 229, 17, 16,   {23, 24, 25, 28, 26, 27}, 230, 250,
                                    18,         19,  9,  0x200};
    // Only the slots keep a fixed distance of 6 from filter 1. The parameters do not (type 229 and
    // 233, cutoff 16 and 32), so they cannot be derived from the other table.
    static const FilterIds kFilter2{"FILTER 2", 233, 33, 32,    {29, 30, 31, 34, 32, 33}, 234, 257,
                                    34,         35,  13, 0x1000};
    // There is no default case, which lets a compiler warn about an enumerator that is left out. A
    // value outside the enumerators reaches the empty layout after the switch.
    switch (panel) {
        case ModulePanel::Keyboard:
            return keyboard();
        case ModulePanel::OSC1:
            return osc1();
        case ModulePanel::OSC2:
            return osc2();
        case ModulePanel::OSC3:
            return osc3();
        case ModulePanel::WT1:
            return wavetable(kWT1);
        case ModulePanel::WT2:
            return wavetable(kWT2);
        case ModulePanel::Spectrum:
            return spectrum();
        case ModulePanel::Waveguide:
            return waveguide();
        case ModulePanel::Waveshape:
            return waveshape();
        case ModulePanel::Ringmod:
            return ringmod();
        case ModulePanel::Mixer:
            return mixer();
        case ModulePanel::Filter1:
            return filter(kFilter1);
        case ModulePanel::Filter2:
            return filter(kFilter2);
        case ModulePanel::FormantFilter:
            return formant();
        case ModulePanel::TerrainFilter:
            return terrain();
        case ModulePanel::AMP:
            return amp();
        case ModulePanel::Last:
            return last();
    }
    return {};
}

// Types run in groups of four, each counted from 1 within its builder: 1 to 4 are LFOs, 5 to 8
// envelopes and 9 to 12 multi segment envelopes, so type 6 is ADSR 2 and type 11 is envelope 3.
// Zero, negative numbers and those above 16 give an empty layout.
PanelLayout dialogPanelLayout(int type) {
    if (type >= 1 && type <= 4) return lfo(type);
    if (type >= 5 && type <= 8) return adsr(type - 4);
    if (type >= 9 && type <= 12) return meg(type - 8);
    // The four editors use the same numbers as the displays in their panels: 155, 163 and 172 are
    // the Wave elements of the oscillators and 182 is the Shape element of the shaper. A number
    // changed in one place has to change in the other.
    switch (type) {
        case 13:
            return harmonics("CUSTOM WAVE OSC 1", 155);
        case 14:
            return harmonics("CUSTOM WAVE OSC 2", 163);
        case 15:
            return harmonics("CUSTOM WAVE OSC 3", 172);
        case 16:
            return harmonics("SHAPE EDITOR", 182);
        default:
            return {};
    }
}
