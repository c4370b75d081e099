/*
 * Shows a slot's wavetable and lets the player change it. The display loop polls the table and
 * asks for a redraw when it has changed; drawRect then strokes the points tracePoints computes
 * from the engine's table. Touches step through the library or open the browser, which calls back
 * through loadWavetable and addWavetables. An import runs from addWavetables through the file
 * picker to documentPickerDidPick, which copies the files and loads the first copy. The import
 * folder is held in m_subFolder4Import between those steps.
 */
#include "moduleeditor/GUIWavetable.h"

#include <QFileDialog>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>

#include "dsp/CWavetable.h"
#include "editor/EnginePresenter.h"
#include "engine/iEngine.h"
#include "library/LibraryPaths.h"
#include "moduleeditor/GraphicEditorMenus.h"
#include "moduleeditor/ViewNotifications.h"
#include "moduleeditor/WavetablesTableController.h"
#include "platform/core/HostClock.h"
#include "platform/core/Log.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextDrawing.h"

namespace fs = std::filesystem;

namespace {

// One picker is shared by all displays and built on first use. While it is empty,
// presentFilePicker falls back to the Qt dialog.
GUIWavetable::FilePicker& filePicker() {
    static GUIWavetable::FilePicker picker;
    return picker;
}

const QColor kGreen = QColor::fromRgbF(0.5, 1.0, 0.5, 1);
const QColor kYellow = QColor::fromRgbF(1.0, 1.0, 0.3, 1);
const QColor kNameColour = QColor::fromRgbF(1.0, 1.0, 0.5, 1);
const QColor kArrowColour = QColor::fromRgbF(1.0, 0.3, 0.3, 1);
const char* const kEllipsis = "...";

// The audio files the loader's library reads, as the picker offers them.
const char* const kAudioFilter =
    "Audio files (*.wav *.wave *.aif *.aiff *.aifc *.flac *.ogg *.oga *.opus *.caf *.au *.snd *.w64 *.rf64)";

}  // namespace

GUIWavetable::GUIWavetable(int parameter, cGUIModulBase* modul, const QRectF& frame)
    : RootView(frame), m_parameter(parameter), m_modul(modul) {
    setOpaque(false);
    const QRectF b(QPointF(0, 0), frame.size());
    // Small displays start without the inset: at 60 by 60 the whole area is used, at 72 by 72 an
    // area of 60 by 60. This holds until the first drawRect, which insets at any size.
    m_waveRect = frame.width() >= 72 && frame.height() >= 72 ? b.adjusted(kInset, kInset, -kInset, -kInset) : b;
    m_labelRect = m_waveRect;
    // A rebuilt wave elsewhere in the editor: redraw, whoever posted it.
    ViewNotifications::defaultCenter().addObserver(this, ViewNotifications::kWave,
                                                   [this](const void*) { setNeedsDisplay(); });
    // Starts the chain of timed calls; from then on loopDisplay schedules its own successor.
    performAfter(1.0, [this] { loopDisplay(); });
}

GUIWavetable::~GUIWavetable() {
    // The observer's callback captures this, so it must be gone before the display is.
    ViewNotifications::defaultCenter().removeObserver(this);
}

void GUIWavetable::setFilePicker(FilePicker picker) {
    filePicker() = std::move(picker);
}

CWavetable* GUIWavetable::table() const {
    if (!engine() || slot() > 1) return nullptr;
    CEngineMORV& synth = engine()->m_MORV;
    // The first index is the slot, the second the part being edited, so the same display follows a
    // change of timbre without being told.
    return &synth.wavetable[slot()][synth.rrprog + synth.currentTimbre];
}

// ---------------------------------------------------------------- the traces

float GUIWavetable::waveBase(unsigned n, unsigned count) {
    // A single wave sits at mid height, and the early return also keeps the divisor below from
    // being zero. Three waves get 0.84, 0.46 and 0.08.
    if (count <= 1) return 0.5f;
    // Single precision on purpose: the stack's places follow from these constants.
    return 0.84f - float(n) * 0.76f / float(count - 1);
}

float GUIWavetable::waveScale(unsigned count) {
    // Negative because y grows downwards while a positive sample must point up. A lone wave swings
    // half the height either way, a stacked one a tenth.
    return count <= 1 ? -0.5f : -0.1f;
}

float GUIWavetable::positionBase(float position) {
    // Uses the same end points as waveBase, so the highlighted trace lies over the stack: position
    // 0 is on the first wave, 1 on the last, and 0.5 on the middle one of three.
    return 0.84f - 0.76f * position;
}

std::vector<QPointF> GUIWavetable::tracePoints(int n) const {
    std::vector<QPointF> points;
    const CWavetable* t = table();
    if (!t) return points;
    const unsigned count = t->numWT();
    // An empty result stands for no table, no waves or an index past the last wave; the stroke in
    // drawRect skips it.
    if (count == 0 || (n >= 0 && unsigned(n) >= count)) return points;
    const float b = n < 0 ? positionBase(t->lastPOS) : waveBase(unsigned(n), count);
    const float s = n < 0 ? -0.1f : waveScale(count);
    const QRectF& r = m_waveRect;
    const double width = r.width();
    // One point per point of width, however wide the display is.
    points.reserve(size_t(std::max(0.0, width)) + 1);
    for (int i = 0; i < width; ++i) {
        // Phase runs from 0 up to but not including 1, so a trace shows one cycle; at a width of
        // 200, point 50 reads phase 0.25.
        const float x = float(i / width);
        const float v = n < 0 ? t->getWaveValue(x) : t->getWaveValue(n, x);
        points.emplace_back(r.x() + i, r.y() + r.height() * (b + s * v));
    }
    return points;
}

QString GUIWavetable::fileName() const {
    if (!engine() || slot() > 1) return {};
    // The mask keeps the timbre index at 0 or 1.
    const fs::path path(engine()->wavetablePath[slot()][engine()->m_MORV.currentTimbre & 1]);
    if (path.empty()) return {};
    // Drops the extension but keeps the folder, so Pads/Warm.wav is shown as Pads/Warm.
    const fs::path shown = path.parent_path() / path.stem();
    return QString::fromStdString(shown.generic_string());
}

QString GUIWavetable::fittedName(double width) const {
    QString name = fileName();
    // The style must match the one in drawName, or the text would be measured at one size and
    // drawn at another.
    const morv::ui::TextStyle style{"Helvetica", m_labelRect.height() * 0.0625, kNameColour};
    const double room = 0.86 * width;
    const double ellipsis = morv::ui::measureText(kEllipsis, style).width();
    // The ellipsis is counted even for a whole name. With a width of 200 the room is 172, so if
    // the ellipsis takes 10, names up to 162 wide stay whole and longer ones lose characters from
    // the front.
    if (morv::ui::measureText(name, style).width() + ellipsis <= room) return name;
    while (!name.isEmpty() && morv::ui::measureText(name, style).width() + ellipsis > room) name.remove(0, 1);
    return QString::fromUtf8(kEllipsis) + name;
}

// ---------------------------------------------------------------- display loop and drawing

void GUIWavetable::loopDisplay() {
    if (!isHidden() && alpha() > 0 && engine()) {
        if (CWavetable* t = table()) {
            // A change noticed while drawing is left for a later pass.
            if (t->hasChanged() && !inDraw) setNeedsDisplay();
            // Tables a load replaced are freed here, on the main thread.
            t->releaseRetired(morv::hostClockNow());
        }
    }
    // Scheduled even when the display is hidden or has no engine, because a pass that did not
    // renew itself would end the loop for good.
    performAfter(kRedrawSeconds, [this] { loopDisplay(); });
}

void GUIWavetable::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    // Set after the early return above, so the flag cannot stay on when there is no engine.
    inDraw = true;
    const QRectF drawn(QPointF(0, 0), frame().size());
    // Taken from the current frame on each draw, so a resized display gets fitting areas;
    // tracePoints and the popover anchor read the result.
    m_waveRect = drawn.adjusted(kInset, kInset, -kInset, -kInset);
    m_labelRect = m_waveRect;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgbF(0.3, 0.3, 0.3, 1), 1));
    painter.setBrush(QColor::fromRgbF(0.1, 0.1, 0.1, 1));
    painter.drawRoundedRect(m_labelRect.adjusted(-2, -2, 2, 2), 5, 5);

    const CWavetable* t = table();
    const unsigned count = t ? t->numWT() : 0;
    auto stroke = [&](const std::vector<QPointF>& points, const QColor& colour, double width) {
        if (points.size() < 2) return;
        QPainterPath path(points.front());
        for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        painter.strokePath(path, QPen(colour, width));
    };
    QColor stacked = kGreen;
    // Stacked waves are thinner and partly transparent so that they stay apart where they overlap.
    if (count > 1) stacked.setAlphaF(0.7);
    for (unsigned n = 0; n < count; ++n) stroke(tracePoints(int(n)), stacked, count > 1 ? 0.5 : 1.0);
    // Stroked last to lie on top of the stack. With a single wave there is no position to point
    // out.
    if (count >= 2) stroke(tracePoints(-1), kYellow, 1.5);
    // The name and arrows appear only in displays wider than they are high, but touchesBegan acts
    // on its zones in any shape.
    if (drawn.width() > drawn.height()) {
        drawName(painter, drawn);
        drawArrows(painter, drawn);
    }
    inDraw = false;
}

void GUIWavetable::drawName(QPainter& painter, const QRectF& drawn) {
    const morv::ui::TextStyle style{"Helvetica", m_labelRect.height() * 0.0625, kNameColour};
    const QString name = fittedName(drawn.width());
    const QSizeF size = morv::ui::measureText(name, style);
    // A name that differs from fileName was shortened; it starts at 5% of the width, while a whole
    // name is centred.
    const double x = name != fileName() ? m_labelRect.x() + 0.05 * m_labelRect.width()
                         : m_labelRect.x() + (m_labelRect.width() - size.width()) / 2;
    morv::ui::drawText(painter, name, QPointF(x, m_labelRect.y() + m_labelRect.height() - 0.9 * size.height()),
                       style);
}

void GUIWavetable::drawArrows(QPainter& painter, const QRectF& drawn) {
    const double w = drawn.width(), h = drawn.height();
    // Arrow size and place follow the height. At 200 by 100 the arrows are 6 high from y 90.4,
    // with tips at x 6 and x 194.
    const double a = 0.06 * h, t = 0.904 * h;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kArrowColour);
    const QPointF right[3] = {{w - 2 * a, t}, {w - a, t + a / 2}, {w - 2 * a, t + a}};
    const QPointF left[3] = {{a, t + a / 2}, {2 * a, t}, {2 * a, t + a}};
    painter.drawPolygon(right, 3);
    painter.drawPolygon(left, 3);
}

// ---------------------------------------------------------------- touches and the browser

void GUIWavetable::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty() || !engine()) return;
    const double x = touches.front()->locationIn(this).x();
    const double w = frame().width();
    // The zones cover the full height, not just the arrows. In a frame 200 wide, x below 60 steps
    // back, above 140 steps forward, and 60 to 140 opens the browser.
    if (x < 0.3 * w) {
        engine()->loadPrevWavetable(static_cast<unsigned short>(slot()));
        setNeedsDisplay();
    } else if (x > 0.7 * w) {
        engine()->loadNextWavetable(static_cast<unsigned short>(slot()));
        setNeedsDisplay();
    } else {
        openWavetables();
    }
}

void GUIWavetable::openWavetables() {
    morv::ui::Presenter* presenter = enginePresenter(engine());
    if (!presenter) return;
    auto stack = WavetablesTableController::browserFor(engine(), this, browserFrame(), slot());
    // Title and bar are set before the stack is moved into the presenter, after which it is no
    // longer ours to use.
    stack->top()->setTitle(QStringLiteral("Wavetables"));
    stack->updateBar();
    morv::ui::PopoverAnchor anchor;
    anchor.sourceView = this;
    anchor.sourceRect = m_waveRect;
    anchor.arrows = morv::ui::kArrowAny;
    presenter->presentPopover(std::move(stack), std::move(anchor));
}

void GUIWavetable::openMenu() {
    // The slots have no menu of their own: only a parameter with the waveform menu opens one.
    if (!engine() || engine()->getMenu(m_parameter) != 200) return;
    graphic_editor_menus::presentWaveMenuPopover(*this, m_parameter, bounds(),
                                                 morv::ui::kArrowLeft | morv::ui::kArrowRight);
}

void GUIWavetable::loadWavetable(const fs::path& url) {
    if (!engine()) return;
    engine()->loadWavetableFromURL(static_cast<unsigned short>(slot()), url);
    setNeedsDisplay();
}

void GUIWavetable::addWavetables(const std::string& folder) {
    morv::logLine("addWavetables: %s\n", folder.c_str());
    // A folder the library does not accept ends the import here, before anything is stored or
    // shown.
    const auto safe = morv::normalizeLibraryFolder(folder);
    if (!safe) return;
    // Stored before the picker opens, since a replacement picker may deliver its files at once and
    // documentPickerDidPick reads this folder.
    m_subFolder4Import = *safe;
    presentFilePicker();
}

void GUIWavetable::presentFilePicker() {
    if (filePicker()) {
        filePicker()(*this);
        return;
    }
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Add wavetables"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QString::fromUtf8(kAudioFilter));
    dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog has no parent, so closing it is what frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A later view could occupy the same address, so the pointer is checked together with this
    // serial.
    const uint64_t serial = morv::ui::viewSerial(this);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [this, serial](const QStringList& files) {
        // The display may have gone while the dialog showed.
        if (!morv::ui::viewIsAlive(this, serial)) return;
        std::vector<fs::path> urls;
        for (const QString& f : files) urls.emplace_back(f.toStdString());
        documentPickerDidPick(urls);
    });
    // Returns at once; the chosen files arrive later through the signal above.
    dialog->open();
}

std::vector<fs::path> GUIWavetable::documentPickerDidPick(const std::vector<fs::path>& urls) {
    std::vector<fs::path> copies;
    if (!engine()) return copies;
    QStringList refused;
    for (const fs::path& url : urls) {
        morv::logLine("wavetable picked: %s\n", url.c_str());
        const CWavetableLibrary::ImportResult result = engine()->wavetables().importAudioFile(url, m_subFolder4Import);
        if (!result.ok()) {
            morv::logLine("%s\n", result.error.c_str());
            refused << QString::fromStdString(result.error);
            // One refused file does not stop the rest; its message is kept for the single alert
            // below.
            continue;
        }
        copies.push_back(result.file);
    }
    // The first copy plays, by its place in the library, so the sound stores a path there.
    if (!copies.empty()) loadWavetable(copies.front());
    if (!refused.isEmpty()) {
        // Without a presenter the refusals are still in the log.
        if (morv::ui::Presenter* presenter = enginePresenter(engine())) {
            morv::ui::Alert alert;
            alert.title = QStringLiteral("Not imported");
            alert.message = refused.join(QStringLiteral("\n"));
            alert.actions.push_back({QStringLiteral("OK"), morv::ui::AlertActionStyle::Cancel, {}});
            presenter->presentAlert(std::move(alert));
        }
    }
    return copies;
}
