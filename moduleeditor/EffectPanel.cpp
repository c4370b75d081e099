/*
 * Lays out an effect's controls from a constant table and paints the coloured panel with its
 * large, faint title. The constructor walks the table: an entry's index is its column, and columnX
 * turns that into a position, scaled from a design 1024 wide. Messages and state queries from the
 * controls are passed on to owner(). The effect views at the end mainly pick a title and a table.
 */
#include "moduleeditor/EffectPanel.h"

#include <QPainter>

#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "platform/ui/TextDrawing.h"

using Kind = EffectPanelControl::Kind;

namespace {
// Offsets from the column's centre line and the panel's half height, in 1/1024 of the panel's
// width.
constexpr QRectF kChorusButton(-30, -27, 45, 56);

// An entry's place in its table is its column, so reordering entries moves the controls. The flag
// after the id marks a bipolar knob.
constexpr EffectPanelControl kDistortionRow[] = {
    {Kind::Knob, 0x613003}, {Kind::Knob, 0x613004}, {Kind::Knob, 0x613005}};
// Low and high shelf frequency, then the mid band's frequency, Q and gain. The two shelf gains are
// on the strip's tab instead.
constexpr EffectPanelControl kEQRow[] = {{Kind::Knob, 0x612002},
                                         {Kind::Knob, 0x612004},
                                         {Kind::Knob, 0x612006},
                                         {Kind::Knob, 0x612007},
                                         {Kind::Knob, 0x612005, true}};
constexpr EffectPanelControl kPhaserRow[] = {
    {Kind::Knob, 0x611003}, {Kind::Knob, 0x611004}, {Kind::Knob, 0x611001, true}};
constexpr EffectPanelControl kFlangerRow[] = {
    {Kind::Knob, 0x617003, true}, {Kind::Knob, 0x617004}, {Kind::Knob, 0x617001, true}};
constexpr EffectPanelControl kChorusRow[] = {
    {Kind::Knob, 0x610002}, {Kind::Knob, 0x610003, true}, {Kind::Knob, 0x610004},
    {Kind::Knob, 0x610006}, {Kind::Knob, 0x610001},       {Kind::Button, 0x610007, false, kChorusButton}};
// Eight knobs fill columns 0 to 7; at a width of 1024 the last is centred at 828. The tab carries
// 0x616002 and 0x616007, so they are left out here.
constexpr EffectPanelControl kReverbRow[] = {
    {Kind::Knob, 0x616001}, {Kind::Knob, 0x616003}, {Kind::Knob, 0x616004}, {Kind::Knob, 0x616005},
    {Kind::Knob, 0x61600A}, {Kind::Knob, 0x616006}, {Kind::Knob, 0x616008}, {Kind::Knob, 0x616009, true}};
}  // namespace

EffectPanel::EffectPanel(const QRectF& frame, const QColor& colour, const QString& title,
                         std::span<const EffectPanelControl> row, EditorProgram program)
    : RootView(frame),
      m_BkgColor(colour),
      knobradius(frame.width() * 32 / 1024),
      titlesize(frame.width() * 48 / 1024),
      baseFrame(frame),
      m_title(title),
      m_program(program) {
    setMultipleTouchEnabled(true);
    setOpaque(false);
    const double u = frame.width() / 1024, y = frame.height() / 2;
    // The row is read only during construction; later changes go through the created views.
    for (size_t n = 0; n < row.size(); ++n) {
        const EffectPanelControl& c = row[n];
        if (c.kind == Kind::Knob) {
            addKnob(int(n), c.id, c.bipolar);
        } else {
            // On a panel 512 wide u is 0.5, so the chorus button in column 5 has its left edge at
            // 314 - 15 = 299 and is 22.5 wide.
            const QRectF box(columnX(int(n)) + c.box.x() * u, y + c.box.y() * u, c.box.width() * u,
                             c.box.height() * u);
            m_Button.push_back(addSubview(std::make_unique<ViewPButton>(c.id, box)));
        }
    }
}

EffectPanel::~EffectPanel() = default;

ViewKnob* EffectPanel::addKnob(int column, int id, bool bipolar) {
    // Uses baseFrame, the frame given at construction, so positions do not follow a later resize.
    auto* knob = addSubview(std::make_unique<ViewKnob>(id, QPointF(columnX(column), baseFrame.height() / 2),
                                                       knobradius, bipolar));
    m_Knob.push_back(knob);
    return knob;
}

double EffectPanel::columnX(int n) const {
    // At a width of 1024 the centres are 128, 228, 328 and so on.
    return baseFrame.width() / 8 + n * baseFrame.width() * 100 / 1024;
}

// Right-aligns the title with a margin of 10 in the app, and a wider one in the plugin, 50 on a
// phone and 80 otherwise.
double EffectPanel::titleLeft(double titleWidth) const {
    const double w = frame().width();
    if (m_program == EditorProgram::App) return w - (titleWidth + 10);
    return w - (titleWidth + (isPhone() ? 50 : 80));
}

void EffectPanel::drawRect(QPainter& painter, const QRectF& dirty) {
    // Fills just the area being redrawn, while the title is placed from the whole frame.
    painter.fillRect(dirty, m_BkgColor);
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Light"), titlesize,
                                    QColor::fromRgbF(1, 1, 1, 0.5)};
    const QSizeF size = morv::ui::measureText(m_title, style);
    morv::ui::drawText(painter, m_title, {titleLeft(size.width()), frame().height() - size.height()}, style);
}

bool EffectPanel::isStateOnFor(int command) {
    ViewProtocol* up = owner();
    // Without an owner each state reads as off.
    return up && up->isStateOnFor(command);
}

void EffectPanel::setStateFor(int command, bool state) {
    if (ViewProtocol* up = owner()) up->setStateFor(command, state);
}

void EffectPanel::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* up = owner()) up->updateParameter(id, gestureState, location);
}

void EffectPanel::menuItemSelected(const sMenuItem&, int menu) {
    // Picks from any other menu need no redraw of the panel.
    if (menu == kRedrawMenu) setNeedsDisplay();
}

EffectViewDistortion::EffectViewDistortion(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("DISTORTION"), kDistortionRow, program) {}

EffectViewEQ::EffectViewEQ(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("EQUALIZER"), kEQRow, program) {}

EffectViewPhaser::EffectViewPhaser(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("PHASER"), kPhaserRow, program) {}

EffectViewFlanger::EffectViewFlanger(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("FLANGER"), kFlangerRow, program) {}

EffectViewChorus::EffectViewChorus(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("CHORUS"), kChorusRow, program) {}

double EffectViewChorus::titleLeft(double titleWidth) const {
    // The margin is a tenth of the title's width, the same in app and plugin: a title 200 wide
    // starts 220 from the right edge.
    return frame().width() - 1.1 * titleWidth;
}

EffectViewReverb::EffectViewReverb(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("REV"), kReverbRow, program) {}
