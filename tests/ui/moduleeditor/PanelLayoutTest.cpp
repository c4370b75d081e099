// The panels' element tables: what each panel holds, where, and the matrix slots across them.
#include <map>
#include <set>

#include "moduleeditor/ModulePanels.h"
#include "moduleeditor/PanelViewFactories.h"
#include "moduleeditor/SpectrumView.h"
#include "moduleeditor/cGUIElementBase.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
// Builds panels and dialogs on the fixture's page and reads their element tables without placing
// them. The frames are therefore the tables' own, measured from the panel's left edge, and do not
// depend on a neighbour, a fold animation or a scroll position.
class Layouts : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The scale is shared by all panels and may still hold another test's value. It goes into
        // the sizes when a panel is built, so it has to be set before the first one is made.
        cGUIModulBase::setYscaleForPageHeight(524);  // G = 36, H = 48
    }
    std::unique_ptr<cGUIModulBase> modulePanel(ModulePanel which) {
        return makeModulePanel(int(which), &page);
    }
    std::unique_ptr<cGUIModulBase> dialogPanel(int type) { return makeDialogPanel(type, &page, nullptr); }
    // The ids in table order, so a swapped pair shows up as well as a wrong id. Elements such as
    // the header have 0 here.
    static std::vector<int> parameters(const cGUIModulBase& p) {
        std::vector<int> ids;
        for (int i = 0; i < p.elementCount(); ++i) ids.push_back(p.element(i)->parameter);
        return ids;
    }
};
// The grid unit and the height at which the rows begin, both for the page height set in SetUp(). A
// frame at H + 3 * G starts at 48 + 108 = 156.
constexpr double G = 36, H = 48;
}  // namespace

// Widths are written in grid units: WT1 at 13 G unfolds to 468 points, while its folded 3 G are
// 108. The ring modulator has the same width in both states.
TEST_F(Layouts, EachPanelHoldsItsElementsAndWidths) {
    const struct {
        ModulePanel panel;
        int elements;
        double folded, unfolded;  // G
    } cases[] = {
        {ModulePanel::Keyboard, 18, 3, 9},
        {ModulePanel::OSC1, 19, 3, 7},
        {ModulePanel::OSC2, 25, 3, 11},
        {ModulePanel::OSC3, 21, 3, 9},
        {ModulePanel::WT1, 31, 3, 13},
        {ModulePanel::WT2, 31, 3, 13},
        {ModulePanel::Spectrum, 17, 3, 26},
        {ModulePanel::Waveguide, 21, 3, 9},
        {ModulePanel::Waveshape, 9, 3, 5},
        {ModulePanel::Ringmod, 5, 3, 3},
        {ModulePanel::Mixer, 23, 3, 11},
        {ModulePanel::Filter1, 22, 3, 13},
        {ModulePanel::Filter2, 22, 3, 13},
        {ModulePanel::FormantFilter, 35, 3, 21},
        {ModulePanel::TerrainFilter, 21, 3, 14},
        {ModulePanel::AMP, 24, 3, 15},
        {ModulePanel::Last, 1, 1, 1},
    };
    for (const auto& c : cases) {
        auto p = modulePanel(c.panel);
        EXPECT_EQ(p->elementCount(), c.elements) << int(c.panel);
        EXPECT_FLOAT_EQ(p->widthFolded, c.folded * G) << int(c.panel);
        EXPECT_FLOAT_EQ(p->widthUnfolded, c.unfolded * G) << int(c.panel);
        // The closing panel opens no dialogs, so it is the one without the tinted background that
        // lies behind a dialog.
        EXPECT_EQ(p->detail() != nullptr, c.panel != ModulePanel::Last);
    }
    // Types 1 to 4 are LFOs, 5 to 8 ADSRs, 9 to 12 multi segment envelopes, 13 to 15 custom waves
    // and 16 the shape editor. The table takes the first and last type of each group, where a
    // wrong boundary would show.
    const struct {
        int type;
        int elements;
        double width;
        const char* title;
    } dialogs[] = {{1, 9, 9, "LFO 1"},
                   {4, 9, 9, "LFO 4"},
                   {5, 19, 16, "ADSR 1"},
                   {8, 19, 16, "ADSR 4"},
                   {9, 2, 22, "MULTI SEGMENT ENVELOPE 1"},
                   {12, 2, 22, "MULTI SEGMENT ENVELOPE 4"},
                   {13, 2, 18, "CUSTOM WAVE OSC 1"},
                   {15, 2, 18, "CUSTOM WAVE OSC 3"},
                   {16, 2, 18, "SHAPE EDITOR"}};
    for (const auto& d : dialogs) {
        auto p = dialogPanel(d.type);
        // Counting from 128 keeps dialog indexes apart from the slots of the row, which end at 16.
        EXPECT_EQ(p->index, 128 + d.type);
        EXPECT_EQ(p->elementCount(), d.elements) << d.type;
        EXPECT_FLOAT_EQ(p->widthFolded, d.width * G) << d.type;
        // A dialog does not fold, so both widths are the same.
        EXPECT_FLOAT_EQ(p->widthUnfolded, d.width * G) << d.type;
        EXPECT_FALSE(p->isActive());
        auto* header = dynamic_cast<cGUIElementHeader*>(p->element(0));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->text, d.title);
    }
}

// Slot n has its amount at parameter 2500 + n and its source at 2700 + n. The slots are spread
// over the panels and the dialogs, so one left out or used twice can only be found by counting
// across them together.
TEST_F(Layouts, EveryMatrixSlotAppearsOnceWithItsSourceBelowItsAmount) {
    std::map<int, int> amounts, sources;
    std::map<int, QRectF> amountFrames;
    std::vector<std::unique_ptr<cGUIModulBase>> all;
    for (int i = 0; i < kModulePanels; ++i) all.push_back(makeModulePanel(i, &page));
    for (int type = 1; type <= 16; ++type) all.push_back(dialogPanel(type));
    for (const auto& p : all)
        for (int i = 0; i < p->elementCount(); ++i) {
            const cGUIElementBase* e = p->element(i);
            // The kind of element is checked along with the id range, so another kind of control
            // with an id in that range is not counted as an amount.
            if (dynamic_cast<const cGUIElementSlider*>(e) && e->parameter >= 2500 && e->parameter < 2700) {
                ++amounts[e->parameter - 2500];
                amountFrames[e->parameter - 2500] = e->frameUnfolded;
            }
            if (dynamic_cast<const cGUIElementMenu*>(e) && e->parameter >= 2700 && e->parameter < 2900)
                ++sources[e->parameter - 2700];
        }
    // Checked before the loop, and fatal, because reading a missing key from a map adds it with 0.
    // With 104 different slots and each of 0 to 103 found once, there can be no slot beyond 103.
    ASSERT_EQ(amounts.size(), 104u);
    ASSERT_EQ(sources.size(), 104u);
    for (int n = 0; n < 104; ++n) {
        EXPECT_EQ(amounts[n], 1) << "slot " << n;
        EXPECT_EQ(sources[n], 1) << "slot " << n;
        EXPECT_EQ(amountFrames[n].height(), 5 * G) << "slot " << n;
    }
}

TEST_F(Layouts, FilterTwoIsFilterOneWithItsOwnIds) {
    auto f1 = modulePanel(ModulePanel::Filter1);
    auto f2 = modulePanel(ModulePanel::Filter2);
    // The ids in full, as they follow no fixed distance from the table order: slot 34 comes before
    // 32 and 33. The layout is then compared with filter 1 element by element.
    EXPECT_EQ(parameters(*f2),
              (std::vector<int>{0,    0,   233, 33,   32,   2529, 2729, 234, 2530, 2730, 2531,
                                2731, 257, 34,  2534, 2734, 2532, 2732, 35,  2533, 2733, 13}));
    for (int i = 0; i < f1->elementCount(); ++i) {
        EXPECT_EQ(f1->element(i)->frameFolded, f2->element(i)->frameFolded) << i;
        EXPECT_EQ(f1->element(i)->frameUnfolded, f2->element(i)->frameUnfolded) << i;
        EXPECT_EQ(f1->element(i)->unfoldedOnly, f2->element(i)->unfoldedOnly) << i;
    }
    // Resonance moves to the fifth column and the input next to drive when unfolded.
    EXPECT_EQ(f2->elementForParameter(33)->frameUnfolded, QRectF(8.5 * G, H + 4 * G, 2 * G, 2 * G));
    // Folded, the input sits at (18, 84) in the first column. Unfolded, it moves to (234, 156).
    EXPECT_EQ(f2->elementForParameter(257)->frameFolded, QRectF(0.5 * G, H + G, 2 * G, G));
    EXPECT_EQ(f2->elementForParameter(257)->frameUnfolded, QRectF(6.5 * G, H + 3 * G, 2 * G, G));
}

TEST_F(Layouts, FramesThatChangeWithTheFoldState) {
    auto mixer = modulePanel(ModulePanel::Mixer);
    // Unfolding moves this control 2 G to the right, from 18 to 90, and leaves its height on the
    // page alone.
    EXPECT_EQ(mixer->elementForParameter(243)->frameFolded, QRectF(0.5 * G, H + 3 * G, 2 * G, G));
    EXPECT_EQ(mixer->elementForParameter(243)->frameUnfolded, QRectF(2.5 * G, H + 3 * G, 2 * G, G));
    auto wt = modulePanel(ModulePanel::WT1);
    // This element stays in place but grows from 72 to 270 points when the panel unfolds.
    EXPECT_EQ(wt->element(2)->frameFolded.width(), 2 * G);
    EXPECT_EQ(wt->element(2)->frameUnfolded.width(), 7.5 * G);
    auto amp = modulePanel(ModulePanel::AMP);
    EXPECT_EQ(amp->elementForParameter(2745)->unfoldedOnly, 0) << "slot 45's source stays when folded";
    EXPECT_NE(amp->elementForParameter(2545)->unfoldedOnly, 0);
    // The envelope editor sits 4 points inside its 20 x 12 G cell; an LFO's sync column is as
    // high as its rows and title.
    auto meg = dialogPanel(10);
    // In points this is x 40, y 52, width 712 and height 424.
    EXPECT_EQ(meg->element(1)->frameFolded, QRectF(G + 4, H + 4, 20 * G - 8, 12 * G - 8));
    // The envelope dialogs start at type 9 and their editors count from 0, so type 10 edits number
    // 1.
    EXPECT_EQ(meg->element(1)->parameter, 1);
    auto lfo3 = dialogPanel(3);
    EXPECT_EQ(lfo3->elementForParameter(224)->frameFolded, QRectF(4.5 * G, H + 3 * G, 2 * G, 5 * G));
    // Each LFO takes four ids, so LFO 3 finds its wave at 213 + 4 * 2 = 221 and its rate at 215 +
    // 8 = 223. Its S&H entry names the LFO before it, here LFO 2.
    auto* wave = dynamic_cast<cGUIElementRadioButtons*>(lfo3->elementForParameter(221));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->labels[5], "S&H LFO2");
    EXPECT_NE(lfo3->elementForParameter(223), nullptr);
}

TEST_F(Layouts, TheSpectrumEditorHoldsItsPlace) {
    auto spectrum = modulePanel(ModulePanel::Spectrum);
    // The last of the panel's 17 elements. Its view exists as soon as the panel is built, before
    // any placement.
    const cGUIElementBase* editor = spectrum->element(16);
    ASSERT_NE(dynamic_cast<SpectrumView*>(editor->view), nullptr);
    // Even the folded frame starts at 342, far outside the folded width of 108. The editor keeps
    // its unfolded position, and its right edge at 25.5 G stays inside the 26 G of the open panel.
    EXPECT_EQ(editor->frameFolded, QRectF(9.5 * G, H, 16 * G, 12 * G));
}
