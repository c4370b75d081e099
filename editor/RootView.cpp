/*
 * Gives editor views static access to the interface state of the current EditorContext and passes
 * the engine pointer down the view tree. The accessors look the context up on every call, so they
 * follow a change of the current window. The width setter also derives the scale that loadImage
 * multiplies picture sizes by, so set the width before loading pictures.
 */
#include "editor/RootView.h"

#include <algorithm>
#include <array>

#include "editor/EditorImages.h"
#include "platform/ui/Images.h"

using morv::ui::View;

namespace {
RootViewState& state() {
    return EditorContext::current().rootView;
}

// Yields a number so that "10.3" counts as 10 and passes the tests below; as text, "10" would sort
// before "8". An empty version gives -1 and a first part that is no number gives 0, so both fail
// every test.
int majorVersion(const QString& version) {
    const QStringList parts = version.split('.');
    if (version.isEmpty() || parts.isEmpty()) return -1;
    bool ok = false;
    const int major = parts.front().toInt(&ok);
    return ok ? major : 0;
}
}  // namespace

ViewProtocol* asViewProtocol(View* view) {
    return dynamic_cast<ViewProtocol*>(view);
}

// Recursion runs through the virtual call: a RootView child stores the pointer and comes back here
// for its own children.
void handEngineToSubviews(View& view, CEngine* engine) {
    for (const auto& child : view.subviews())
        if (auto* receiver = dynamic_cast<EngineReceiver*>(child.get()))
            receiver->setEngineAllSubviews(engine);
}

RootView::RootView(const QRectF& frame) : View(frame) {}

int RootView::channel() {
    return state().channel;
}
void RootView::setChannel(int channel) {
    state().channel = channel;
}
int RootView::drumchannel() {
    return state().drumchannel;
}
void RootView::setDrumchannel(int channel) {
    state().drumchannel = channel;
}
bool RootView::midiEdit() {
    return state().midiEdit;
}
void RootView::setMidiEdit(bool on) {
    state().midiEdit = on;
}
int RootView::page() {
    return state().page;
}
void RootView::setPage(int page) {
    state().page = page;
}
int RootView::fxpage() {
    return state().fxpage;
}
void RootView::setFXPage(int page) {
    state().fxpage = page;
}
float RootView::uiwidth() {
    return state().uiwidth;
}
float RootView::uiheight() {
    return state().uiheight;
}
void RootView::setUiheight(float height) {
    state().uiheight = height;
}
float RootView::uiscale() {
    return state().uiscale;
}
void RootView::setUiwidth(float width) {
    state().uiwidth = width;
    // A width of 512 gives a scale of 0.5; the height has no part in it.
    state().uiscale = width * (1.0f / 1024.0f);
}
bool RootView::isPhone() {
    return EditorContext::current().isPhone();
}

bool RootView::isMINiOS7(const QString& v) {
    return majorVersion(v) > 6;
}
bool RootView::isMINiOS8(const QString& v) {
    return majorVersion(v) > 7;
}
bool RootView::isMINiOS9(const QString& v) {
    return majorVersion(v) > 8;
}

int RootView::getDrumFromPad(int pad) {
    static constexpr std::array<int, 9> kDrumOfPad = {6, 7, 8, 3, 4, 5, 0, 1, 2};
    if (pad < 0 || pad >= int(kDrumOfPad.size())) return 0;
    return kDrumOfPad[size_t(pad)];
}

void RootView::setEngineAllSubviews(CEngine* engine) {
    // Reaches only the subviews present now; one added later needs another call.
    m_engine = engine;
    handEngineToSubviews(*this, engine);
}

QImage RootView::loadImage(const QString& name) const {
    const QImage image = loadEditorImage(name, true);
    if (image.isNull()) return {};
    // Sizes are device-independent: 200 pixels at a pixel ratio of 2 count as 100, which a scale
    // of 0.5 turns into 50.
    const float s = uiscale();
    return morv::ui::imageWithSize(image, image.deviceIndependentSize() * s);
}
