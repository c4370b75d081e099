/*
 * Draws the star, shadow, help and about pictures with QPainter instead of loading them from
 * files. Each drawing function takes a painter and a size; registerPerformanceImages files them
 * under names in the image registry, while paintHelpPicture and paintAboutPicture call the same
 * functions directly on a given painter. The star colours and the help pages come from two
 * constant tables, so a picture's name, its contents and its help id stay together in one row. The
 * full-screen layouts use fixed points meant for a screen 1024 wide.
 */
#include "editor/PerformanceImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <mutex>
#include <random>

#include "platform/ui/Images.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;

namespace {
const QColor kCream = QColor::fromRgbF(1, 1, 0.8, 1);
const QColor kCallout = QColor::fromRgbF(1, 0.85, 0.3, 1);
const QString kFont = QStringLiteral("Helvetica");
const QString kFontBold = QStringLiteral("Helvetica-Bold");

// The size every full-screen picture is drawn for; views scale it with the interface.
constexpr QSizeF kScreen(1024, 768);

struct StarColour {
    const char* name;
    double r, g, b;
};
constexpr std::array<StarColour, 6> kStarColours = {{{"star-white", 1.0, 1.0, 1.0},
                                                     {"star-red", 1.0, 0.25, 0.2},
                                                     {"star-yellow", 1.0, 0.9, 0.2},
                                                     {"star-green", 0.3, 1.0, 0.35},
                                                     {"star-blue", 0.3, 0.6, 1.0},
                                                     {"star-pink", 1.0, 0.45, 0.85}}};

// Builds a closed star by alternating outer and inner corners around c. The first corner lies at
// -90 degrees, which is straight up because y grows downwards, and the corners are pi / points
// apart. With 4 points that makes 8 corners at 45 degree steps: the even ones reach the outer
// radius, the odd ones sit on the inner one.
QPainterPath starShape(QPointF c, double outer, double inner, int points) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double a = -M_PI / 2 + i * M_PI / points;
        const double r = i % 2 == 0 ? outer : inner;
        const QPointF p = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// A glowing star: a soft halo in its colour and a bright four-pointed core.
void drawStar(QPainter& p, QSizeF size, const StarColour& c) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    // Half the shorter side, so the halo stays a circle inside the picture at any proportion. At
    // the registered 100 x 100 it is 50, giving a core that reaches 27.5 and a white centre of
    // radius 5.
    const double r = std::min(size.width(), size.height()) / 2;
    QRadialGradient halo(centre, r);
    halo.setColorAt(0.0, QColor::fromRgbF(c.r, c.g, c.b, 0.85));
    halo.setColorAt(0.25, QColor::fromRgbF(c.r, c.g, c.b, 0.35));
    // The last stop keeps the star's colour and drops only the alpha, so the rim fades out without
    // a visible edge.
    halo.setColorAt(1.0, QColor::fromRgbF(c.r, c.g, c.b, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, r, r);
    p.fillPath(starShape(centre, r * 0.55, r * 0.09, 4), QColor::fromRgbF(c.r, c.g, c.b, 0.9));
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.95));
    p.drawEllipse(centre, r * 0.1, r * 0.1);
}

// A soft shadow falling from the top edge onto the keyboard.
void drawKeyboardShadow(QPainter& p, QSizeF size) {
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.55));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.fillRect(QRectF(QPointF(0, 0), size), shade);
}

// --- help pictures ---

void wash(QPainter& p, QSizeF size) {
    // Only partly opaque, so whatever was painted before stays visible, dimmed, behind the notes.
    p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0, 0, 0.05, 0.6));
}

void title(QPainter& p, const QString& text, QPointF at) {
    morv::ui::drawText(p, text, at, TextStyle{kFontBold, 26, kCream});
}

// A note in a box at `box`, with a line and a dot to the control at `target`.
void callout(QPainter& p, const QString& text, QPointF boxAt, QPointF target) {
    const TextStyle style{kFont, 15, kCallout};
    const QSizeF size = morv::ui::measureText(text, style);
    // The extra 16 and 10 are the padding, 8 at each side and 5 above and below, matching the text
    // offset at the end.
    const QRectF box(boxAt, QSizeF(size.width() + 16, size.height() + 10));
    // The line leaves the box at the point nearest the target in x, from the top edge if the
    // target is above the box and otherwise from the bottom edge. For the box at (20, 80) and the
    // target (40, 25) it starts at (40, 80), as long as the box reaches that far right.
    const QPointF from(std::clamp(target.x(), box.left(), box.right()),
                       target.y() < box.top() ? box.top() : box.bottom());
    p.setPen(QPen(kCallout, 1.5));
    p.drawLine(from, target);
    p.setPen(Qt::NoPen);
    p.setBrush(kCallout);
    p.drawEllipse(target, 4, 4);
    // The frame is painted after the line and before the text, so its dark fill covers any part of
    // the line that runs behind it.
    QPainterPath frame;
    frame.addRoundedRect(box, 6, 6);
    p.fillPath(frame, QColor::fromRgbF(0.05, 0.05, 0.12, 0.9));
    p.strokePath(frame, QPen(kCallout, 1));
    morv::ui::drawText(p, text, box.topLeft() + QPointF(8, 5), style);
}

void lines(QPainter& p, const QStringList& text, QPointF at, double size = 16) {
    const TextStyle style{kFont, size, kCream};
    // Measured once on a capital and a descender, so the spacing is even whatever letters each
    // line holds.
    const double step = morv::ui::measureText(QStringLiteral("Ag"), style).height() * 1.25;
    for (int i = 0; i < text.size(); ++i) morv::ui::drawText(p, text[i], at + QPointF(0, i * step), style);
}

// The performance page as both programs lay it out on a 1024 x 768 screen: the menu bar in
// the top 50 points, the stars down to 65 % of the height, the keyboard below.
void drawHelpPerformance(QPainter& p, QSizeF size) {
    wash(p, size);
    // Sizes here are in layout points. Notes for the keyboard hang from keysTop and move with the
    // height, while those for the menu bar use fixed positions. At 1024 x 768 keysTop is 499.2 and
    // a key is about 42.7 wide.
    const double keysTop = size.height() * 0.65, key = size.width() / 24;
    callout(p, QStringLiteral("About"), {20, 80}, {40, 25});
    callout(p, QStringLiteral("Sound A: tap to browse, arrows step"), {150, 125}, {330, 25});
    callout(p, QStringLiteral("Timbral mode"), {420, 80}, {510, 25});
    callout(p, QStringLiteral("Sound B"), {590, 80}, {650, 25});
    callout(p, QStringLiteral("Voices | load"), {700, 125}, {780, 25});
    callout(p, QStringLiteral("Random sound"), {790, 170}, {885, 25});
    callout(p, QStringLiteral("Settings"), {900, 80}, {935, 25});

    title(p, QStringLiteral("Drag a star"), {60, 215});
    lines(p,
          {QStringLiteral("left and right set timbre A,"), QStringLiteral("up and down set timbre B"),
           QStringLiteral("(B is full at the top)")},
          {60, 255});
    // Matched to kStarColours by index: the first role belongs to the white star, the last to the
    // pink one. A colour added there needs a role here, or roles[i] runs past the end.
    const QStringList roles = {QStringLiteral("pitch of A (stays on the bottom edge)"),
                               QStringLiteral("volume"),
                               QStringLiteral("envelope time"),
                               QStringLiteral("effect mix"),
                               QStringLiteral("filter cutoff"),
                               QStringLiteral("filter resonance")};
    for (int i = 0; i < int(kStarColours.size()); ++i) {
        const auto& c = kStarColours[size_t(i)];
        // Rows are 34 points apart, so the six dots run from y = 225 to y = 395.
        const QPointF dot(560, 225 + i * 34);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(c.r, c.g, c.b, 1));
        p.drawPath(starShape(dot, 12, 3, 4));
        morv::ui::drawText(p, roles[i], dot + QPointF(22, -10), TextStyle{kFont, 16, kCream});
    }

    callout(p, QStringLiteral("Octave down"), {20, keysTop - 85}, {key / 2, keysTop - key / 2});
    callout(p, QStringLiteral("Octave up"), {925, keysTop - 85}, {size.width() - key / 2, keysTop - key / 2});
    callout(p,
            QStringLiteral(
                "Keys follow the scale: slide sideways to bend, the height of a finger is the mod wheel"),
            {400, size.height() - 60}, {560, keysTop + 60});
}

// The pages the editor itself does not open carry their title and what they are for.
struct HelpPage {
    int id;
    const char* name;
    const char* title;
    const char* line1;
    const char* line2;
};
// Searched by id, so the order is free and gaps are allowed. Id 0 is absent because
// drawHelpPerformance draws that picture. Keep the count equal to the rows: a row left over would
// be zeroed, and its id 0 would then match the performance page in paintHelpPicture.
constexpr std::array<HelpPage, 10> kHelpPages = {{
    {1, "help_mod", "Module page", "Each panel edits one module of the voice.",
     "Tap a knob and drag up or down; a long press opens its menu."},
    {2, "help_arp", "Arpeggiator", "The steps play the held keys in turn.",
     "Tap a step to switch it, drag to set its velocity."},
    {40, "help_fx_common", "Effects", "Up to seven effects run in the order shown.",
     "Drag an effect to move it; the mix sets how much is heard."},
    {41, "help_fx_distortion", "Distortion", "Drive pushes the sound into the shaper.",
     "Tone darkens or brightens what comes out."},
    {42, "help_fx_eq", "Equalizer", "Drag a band's point to set its frequency and gain.",
     "Pinch to make the band wider or narrower."},
    {43, "help_fx_phaser", "Phaser", "Sweeping notches move through the sound.",
     "Rate and depth set how fast and how far."},
    {44, "help_fx_flanger", "Flanger", "A short swept delay mixed with the sound.",
     "Feedback makes the sweep ring."},
    {45, "help_fx_delay", "Delay", "Echoes in time with the tempo or free.",
     "Feedback sets how long the echoes go on."},
    {46, "help_fx_chorus", "Chorus", "Detuned copies widen the sound.",
     "Spread sets how far apart they sit."},
    {47, "help_fx_reverb", "Reverb", "The room the sound plays in.", "Size and damping shape its tail."},
}};

void drawHelpPage(QPainter& p, QSizeF size, const HelpPage& page) {
    wash(p, size);
    title(p, QString::fromUtf8(page.title), {60, 120});
    lines(p, {QString::fromUtf8(page.line1), QString::fromUtf8(page.line2)}, {60, 170}, 18);
}

// --- about ---

void drawAbout(QPainter& p, QSizeF size) {
    p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0.02, 0.02, 0.07, 1));
    // A fixed sky: the same seed draws the same stars every time.
    std::mt19937 sky(1977);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 240; ++i) {
        const QPointF at(unit(sky) * size.width(), unit(sky) * size.height());
        // Radii run from 0.4 to 1.6 and the alpha below from 0.3 to 0.9. Each star takes its
        // numbers from the same generator, so one more draw in the loop would change the whole
        // sky.
        const double r = 0.4 + unit(sky) * 1.2;
        p.setBrush(QColor::fromRgbF(1, 1, 0.9, 0.3 + unit(sky) * 0.6));
        p.drawEllipse(at, r, r);
    }
    // The ring is centred at y = 300, the middle of the title's rectangle (250 to 350). The title
    // is drawn later and so lies over the ring.
    const QPointF orbit(size.width() / 2, 300);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 0.4, 0.2, 0.9), 2));
    p.drawEllipse(orbit, 260, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    // The offset (200, -45) lies almost exactly on the ellipse with radii 260 and 70, so the dot
    // sits on the ring at the upper right.
    p.drawEllipse(orbit + QPointF(200, -45), 6, 6);
    morv::ui::drawTextCentred(p, QStringLiteral("MORVALINE"), QRectF(0, 250, size.width(), 100),
                              TextStyle{kFontBold, 64, kCream});
    morv::ui::drawTextCentred(p, QStringLiteral("a polyphonic synthesizer of two timbres"),
                              QRectF(0, 400, size.width(), 40), TextStyle{kFont, 22, kCream});
    morv::ui::drawTextCentred(p, QStringLiteral("Tap anywhere to go back"), QRectF(0, 560, size.width(), 30),
                              TextStyle{kFont, 16, QColor::fromRgbF(0.7, 0.7, 0.75, 1)});
}
}  // namespace

void registerPerformanceImages() {
    static std::once_flag once;
    // The flag makes repeated calls harmless, so every view can call this before it loads a
    // picture. The star and page lambdas capture their table row by value and do not depend on the
    // loop variable.
    std::call_once(once, [] {
        for (const StarColour& c : kStarColours)
            morv::ui::registerImage(QString::fromUtf8(c.name), {100, 100},
                                    [c](QPainter& p, QSizeF size) { drawStar(p, size, c); });
        morv::ui::registerImage(QStringLiteral("kb_shadow_big"), {1024, 24}, drawKeyboardShadow);
        morv::ui::registerImage(QStringLiteral("help_syn"), kScreen, drawHelpPerformance);
        for (const HelpPage& page : kHelpPages)
            morv::ui::registerImage(QString::fromUtf8(page.name), kScreen,
                                    [page](QPainter& p, QSizeF size) { drawHelpPage(p, size, page); });
        morv::ui::registerImage(QStringLiteral("about"), kScreen, drawAbout);
    });
}

QString helpImageName(int helpId) {
    // Answered before the search because the table has no row for it.
    if (helpId == 0) return QStringLiteral("help_syn");
    for (const HelpPage& page : kHelpPages)
        if (page.id == helpId) return QString::fromUtf8(page.name);
    return {};
}

bool paintHelpPicture(QPainter& painter, int helpId, QSizeF size, double scale) {
    // Tested before the divisions below.
    if (scale <= 0) return false;
    const HelpPage* page = nullptr;
    for (const HelpPage& candidate : kHelpPages)
        if (candidate.id == helpId) page = &candidate;
    // From here on a null page means id 0, the performance page.
    if (helpId != 0 && !page) return false;
    // Laid out for a width of 1024 points: the menu bar's controls sit where the bar puts
    // them at this scale, the keyboard where the page puts it at this height.
    painter.save();
    painter.scale(scale, scale);
    // The painter is scaled up, so the size is scaled down to match: a 1280 x 800 area at scale
    // 1.25 is laid out as 1024 x 640, which puts the top of the keyboard at 416 and still fills
    // the area.
    const QSizeF laidOut(size.width() / scale, size.height() / scale);
    if (page)
        drawHelpPage(painter, laidOut, *page);
    else
        drawHelpPerformance(painter, laidOut);
    // Gives the caller its painter back without the scale, pen and brush set here.
    painter.restore();
    return true;
}

void paintAboutPicture(QPainter& painter, QSizeF size) {
    drawAbout(painter, size);
}
